// The player's settings, the settings panel and the pointer hand, on the shipped scene.
#include "game/presentation/options.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/services/trace.h"
#include "engine/ui/ui_controls.h"
#include "game/input/hand.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Vec2;
using Project::Scripts::Managers::Options;

class OptionsTest : public gametest::GameTest {
 protected:
  // Stores the given settings (absent ones stay absent), then loads the scene and runs
  // its first frame.
  void LoadWith(std::map<std::string, int> stored = {}, bool handAlwaysFollows = false) {
    // The settings are applied from the store on the first frame, so they have to be in place
    // before the load.
    for (auto& [key, value] : stored) engine::Store::SetInt(key, value);
    gametest::SceneSetup s;
    // The objective asks for a Paw, which none of the three blocks is, so tapping them cannot
    // complete the level.
    s.placedLevel = gametest::RowLevel({BlockType::Moon, BlockType::Star, BlockType::Moon}, {{BlockType::Paw, 1}});
    // The flag is captured by value, so the function stays valid whenever the load calls it.
    s.editValues = [handAlwaysFollows](app::SceneValues& v) { v.ui.hand.alwaysFollow = handAlwaysFollows; };
    Load(s);
    Step();
  }
  static Options* options() { return Options::Instance(); }
  // Which look of each toggle shows: "on", "off", or "both"/"none" for a broken pair.
  static std::string Look(const std::vector<engine::Ref<engine::GameObject>>& looks) {
    // The first entry is the look for on and the second the look for off; at() throws if a toggle
    // lacks one of them.
    const bool on = looks.at(0)->activeSelf(), off = looks.at(1)->activeSelf();
    return on && !off ? "on" : off && !on ? "off" : on ? "both" : "none";
  }
  static void Click(const char* name) {
    // ASSERT_TRUE leaves only this helper, so a test goes on after a missing control. The step
    // lets a frame read the queued click.
    ASSERT_TRUE(engine::QueueClickOnUiControl(name)) << name;
    Step();
  }
  static Hand* hand() { return engine::FindFirst<Hand>(); }
  static Vec2 HandAt() { return Vec2(hand()->transform()->position()); }
};

TEST_F(OptionsTest, StoredSettingsAreAppliedOnTheFirstFrame) {
  struct Case {
    const char* name;
    std::map<std::string, int> stored;
    bool sounds, musics, vibrations;
  };
  const Case cases[] = {
      {"fresh install: all on", {}, true, true, true},
      {"sounds off", {{"Sounds", 0}}, false, true, true},
      {"music off", {{"Musics", 0}}, true, false, true},
      {"vibrations off", {{"Vibrations", 0}}, true, true, false},
      {"any value but 0 is on", {{"Sounds", -1}, {"Musics", 2}, {"Vibrations", 7}}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store, and a key left by an earlier case would hide the default that an
    // absent key stands for.
    engine::Store::DeleteAll();
    // Tracing begins before the load, so that the music starting on the first frame is caught.
    engine::TraceCapture trace;
    LoadWith(c.stored);
    EXPECT_EQ(options()->soundsOn, c.sounds);
    EXPECT_EQ(options()->musicsOn, c.musics);
    EXPECT_EQ(options()->vibrationsOn, c.vibrations);
    // Sounds off pauses the whole listener, while the music counts as playing by its own setting.
    // With only sounds off, the music is still started and traced, but held.
    EXPECT_EQ(engine::AudioListener::paused(), !c.sounds);
    EXPECT_EQ(engine::Haptics::Enabled(), c.vibrations);
    EXPECT_EQ(options()->musicPlaying(), c.musics);
    EXPECT_EQ(trace.OfKind("music").size(), c.musics ? 1u : 0u);
    EXPECT_EQ(Look(options()->sounds), c.sounds ? "on" : "off");
    EXPECT_EQ(Look(options()->musics), c.musics ? "on" : "off");
    EXPECT_EQ(Look(options()->vibrations), c.vibrations ? "on" : "off");
    // Reading settings stores nothing.
    for (const char* key : {"Sounds", "Musics", "Vibrations"})
      EXPECT_EQ(engine::Store::HasKey(key), c.stored.count(key) > 0) << key;
  }
}

TEST_F(OptionsTest, TogglesStoreAtOnceApplyAndSwitchTheirLooks) {
  LoadWith();
  // Tracing begins after the load, so the music's own start is not among the events. The two
  // expected below come from the music toggle alone, as switching sounds off and on adds none.
  engine::TraceCapture trace;
  Click("SettingsButton");
  Click("SoundsToggle");
  // The fallback of -5 is neither 0 nor 1, so a toggle that failed to store its value would be
  // noticed.
  EXPECT_EQ(engine::Store::GetInt("Sounds", -5), 0);
  EXPECT_TRUE(engine::AudioListener::paused());
  EXPECT_TRUE(options()->musicPlaying());  // held by the listener, not stopped
  EXPECT_EQ(Look(options()->sounds), "off");
  Click("SoundsToggle");
  EXPECT_EQ(engine::Store::GetInt("Sounds", -5), 1);
  EXPECT_FALSE(engine::AudioListener::paused());

  Click("MusicToggle");
  EXPECT_EQ(engine::Store::GetInt("Musics", -5), 0);
  EXPECT_FALSE(options()->musicPlaying());
  EXPECT_EQ(Look(options()->musics), "off");
  Click("MusicToggle");
  EXPECT_TRUE(options()->musicPlaying());
  auto music = trace.OfKind("music");
  ASSERT_EQ(music.size(), 2u);
  EXPECT_EQ(music[0]["playing"], false);
  EXPECT_EQ(music[1]["playing"], true);

  Click("VibrationsToggle");
  EXPECT_EQ(engine::Store::GetInt("Vibrations", -5), 0);
  EXPECT_FALSE(engine::Haptics::Enabled());
  EXPECT_EQ(Look(options()->vibrations), "off");
  Click("VibrationsToggle");
  EXPECT_EQ(engine::Store::GetInt("Vibrations", -5), 1);
  EXPECT_TRUE(engine::Haptics::Enabled());
  EXPECT_EQ(Look(options()->vibrations), "on");
}

TEST_F(OptionsTest, OpenSettingsPanelKeepsTapsOffTheHeap) {
  LoadWith();
  Block* block = BlockAt({1, 0, 0});
  EXPECT_FALSE(options()->settingsOpen());
  EXPECT_FALSE(engine::FindUiControl("SoundsToggle"));  // the toggles are on the closed panel
  Click("SettingsButton");
  ASSERT_TRUE(options()->settingsOpen());
  // The same tap is repeated once the panel is closed and then works, so it is the open panel that
  // stops this one and not a bad position.
  Tap(block);
  // Forty frames give a tap that did get through time to show, so the checks are not passed just
  // by being early.
  Step(40);
  EXPECT_FALSE(block->isInInventory);
  EXPECT_TRUE(input()->pointerDatas.empty());
  Click("SettingsCloseButton");
  EXPECT_FALSE(options()->settingsOpen());
  Tap(block);
  EXPECT_TRUE(block->isInInventory);
}

// The settings lie above the HUD and the result panels: the button is never covered, and
// the panel opens over a result panel.
TEST_F(OptionsTest, SettingsButtonAndPanelLieAboveTheHudAndTheResultPanels) {
  LoadWith();
  // Names the control that a press on the centre of the given one would reach. A fatal assertion
  // cannot be used in a lambda that returns a value, so a missing control is reported and then
  // named "nothing", which fails the caller's comparison too.
  auto topmostAt = [](const char* control) {
    const auto centre = engine::UiControlScreenCenter(control);
    EXPECT_TRUE(centre) << control;
    auto* hit = centre ? engine::UiEventSystem::RaycastTopmost(*centre) : nullptr;
    return hit ? hit->name : std::string("nothing");
  };
  EXPECT_EQ(topmostAt("SettingsButton"), "SettingsButton");
  // Pointers to members let one loop cover both panels. They are switched on directly, so no win
  // or loss has to be played first.
  for (auto panel : {&UIManager::levelSuccessPanel, &UIManager::levelFailedPanel}) {
    (ui()->*panel)->SetActive(true);
    EXPECT_EQ(topmostAt("SettingsButton"), "SettingsButton");
    Click("SettingsButton");
    EXPECT_EQ(topmostAt("SoundsToggle"), "SoundsToggle");
    Click("SettingsCloseButton");
    (ui()->*panel)->SetActive(false);
  }
}

TEST_F(OptionsTest, HandTakesItsDownLookAndFollowsOnlyWhileThePointerIsHeld) {
  LoadWith();
  // The first look is the one for a held pointer and the second the one for a released pointer.
  auto& looks = hand()->handSpriteRenderers;
  ASSERT_EQ(looks.size(), 2u);
  const Vec2 start = HandAt();
  // Before the first press neither look shows.
  EXPECT_FALSE(looks[0]->enabled() || looks[1]->enabled());

  // The mouse moves here with no button held, which must not carry the hand along.
  engine::Input::QueueMouse({30, 40});
  Step();
  EXPECT_EQ(HandAt(), start);  // no finger down: it stays
  Press({100, 200});
  Step();
  EXPECT_TRUE(looks[0]->enabled());
  EXPECT_FALSE(looks[1]->enabled());
  EXPECT_NEAR(glm::distance(HandAt(), Vec2(100, 200)), 0, 1e-3f);
  Move({150, 260});
  Step();
  EXPECT_NEAR(glm::distance(HandAt(), Vec2(150, 260)), 0, 1e-3f);
  Release({150, 260});
  Step();
  EXPECT_FALSE(looks[0]->enabled());
  EXPECT_TRUE(looks[1]->enabled());
  // After the release the hand stays where the pointer was last held, (150, 260), and ignores this
  // move.
  engine::Input::QueueMouse({30, 40});
  Step();
  EXPECT_NEAR(glm::distance(HandAt(), Vec2(150, 260)), 0, 1e-3f);
  // Its pictures take no presses: a tap under the hand still reaches what lies beneath.
  EXPECT_EQ(engine::UiEventSystem::RaycastTopmost(HandAt())->name, "InputPanel");
}

TEST_F(OptionsTest, HandThatAlwaysFollowsTracksTheMouseWithoutAPress) {
  LoadWith({}, true);
  engine::Input::QueueMouse({30, 40});
  Step();
  EXPECT_NEAR(glm::distance(HandAt(), Vec2(30, 40)), 0, 1e-3f);
  // A second position shows that the hand tracks the mouse frame by frame, and did not merely take
  // its place once.
  engine::Input::QueueMouse({300, 500});
  Step();
  EXPECT_NEAR(glm::distance(HandAt(), Vec2(300, 500)), 0, 1e-3f);
}

}  // namespace
