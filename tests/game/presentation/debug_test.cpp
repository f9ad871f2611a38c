// The testers' debug panel and frame-rate readout, on the shipped scene.
#include "game/presentation/debug_manager.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/platform/frame_loop.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"
#include "engine/ui/ui_controls.h"
#include "game/board/grid.h"
#include "support/comma_locale.h"
#include "tests/game/game_fixture.h"
#include "toolkit/utilities/fps_counter.h"

namespace {

using Trevalin::FPSCounter;

// Every test starts one frame into a row of three cells, so the marker counts below can rely on
// exactly three markers and on a scene that has already started.
class DebugPanelTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    gametest::GameTest::SetUp();
    gametest::SceneSetup s;
    s.placedLevel = gametest::RowLevel({BlockType::Moon, BlockType::Star, BlockType::Moon}, {{BlockType::Moon, 2}});
    Load(s);
    Step();
  }
  static DebugManager* debug() { return engine::FindFirst<DebugManager>(); }
  static void Click(const char* name) {
    // A queued click takes effect only when a frame reads it, hence the step. ASSERT_TRUE returns
    // from this helper alone, so after a missing control the calling test still runs on, and its
    // later failures follow from this one.
    ASSERT_TRUE(engine::QueueClickOnUiControl(name)) << name;
    Step();
  }
  static std::string LastAction() { return debug()->lastActionText->text; }
  // The cells' markers, on or off.
  static std::vector<engine::GameObject*> Markers() {
    // Children are matched by name and not by active state, so markers that are switched off are
    // listed too. The size of the result is the number of markers, and MarkersOn tells how many of
    // them show.
    std::vector<engine::GameObject*> out;
    for (Grid* cell : engine::FindAll<Grid>())
      for (engine::Transform* child : cell->transform()->children())
        if (child->gameObject()->name == "Marker") out.push_back(child->gameObject());
    return out;
  }
  static int MarkersOn() {
    int n = 0;
    // activeSelf() is a bool and adds 1 for each marker that is on.
    for (auto* m : Markers()) n += m->activeSelf();
    return n;
  }
};

TEST_F(DebugPanelTest, ButtonOpensThePanelAndItsCloseButtonClosesIt) {
  EXPECT_FALSE(debug()->isOpen());
  Click("DebugButton");
  EXPECT_TRUE(debug()->isOpen());
  EXPECT_EQ(LastAction(), "Last Action\nDebug Panel Opened");
  EXPECT_TRUE(debug()->timeScaleSlider->interactable);
  Click("DebugCloseButton");
  EXPECT_FALSE(debug()->isOpen());
  EXPECT_EQ(LastAction(), "Last Action\nDebug Panel Closed");
  EXPECT_FALSE(debug()->timeScaleSlider->interactable);
}

// The rows are laid top down from authored spacings; the last must still lie in the window.
TEST_F(DebugPanelTest, OpenPanelLiesOnScreenWithEveryRowInsideItsWindow) {
  Click("DebugButton");
  // The click has already run one frame with the panel opening; the rectangles are read a frame
  // later.
  Step();
  engine::Transform* window = debug()->debugPanel->transform()->Find("Window");
  ASSERT_NE(window, nullptr);
  const engine::Rect w = window->GetComponent<engine::RectTransform>()->GetScreenRect();
  const float sw = static_cast<float>(engine::Screen::width()), sh = static_cast<float>(engine::Screen::height());
  // The far edges get half a pixel of slack for float rounding; the near edges must not go below
  // zero at all.
  EXPECT_TRUE(w.x >= 0 && w.y >= 0 && w.x + w.width <= sw + 0.5f && w.y + w.height <= sh + 0.5f);
  for (engine::Transform* row : window->children()) {
    const engine::Rect r = row->GetComponent<engine::RectTransform>()->GetScreenRect();
    // Only the vertical extent is compared, as the rows are stacked by height. A row that is too
    // wide would not be noticed here.
    EXPECT_TRUE(r.y >= w.y - 0.5f && r.y + r.height <= w.y + w.height + 0.5f) << row->gameObject()->name;
  }
}

TEST_F(DebugPanelTest, KeyDOpensThePanelWithTheLevelName) {
  // The key goes through the input queue like a real press, so the panel opens during the next
  // frame and not in this call.
  engine::Input::QueueKey(engine::Key::D, true);
  Step();
  ASSERT_TRUE(debug()->isOpen());
  EXPECT_FALSE(debug()->levelNameText->text->empty());
}

TEST_F(DebugPanelTest, GizmoToggleFlipsTheCellMarkersAndReportsTheState) {
  ASSERT_EQ(Markers().size(), 3u);
  // All markers are forced on first; otherwise a count of 0 after opening could just mean that
  // they were off already.
  for (auto* m : Markers()) m->SetActive(true);
  Click("DebugButton");
  EXPECT_EQ(MarkersOn(), 0) << "opening applies the default Off";
  std::vector<DebugState> told;
  // The listener joins after the first opening, so it hears nothing of the default Off applied
  // there. The list at the end holds one entry per toggle, which also shows that reopening the
  // panel does not report a change.
  debug()->onGizmosVisibilityChange.AddListener([&](DebugState s) { told.push_back(s); });
  Click("GizmosButton");
  EXPECT_EQ(debug()->gizmosText->text, "Gizmos\nON");
  EXPECT_EQ(LastAction(), "Last Action\nToggle Gizmos Visibility to <b>On</b>");
  EXPECT_EQ(MarkersOn(), 3);
  Click("DebugCloseButton");
  EXPECT_EQ(MarkersOn(), 3) << "closing keeps the gizmos as they are";
  Click("DebugButton");
  // This toggle leads to Off only because the On from before the panel was closed has survived the
  // closing and reopening.
  Click("GizmosButton");
  EXPECT_EQ(debug()->gizmosText->text, "Gizmos\nOFF");
  EXPECT_EQ(LastAction(), "Last Action\nToggle Gizmos Visibility to <b>Off</b>");
  EXPECT_EQ(MarkersOn(), 0);
  EXPECT_EQ(told, (std::vector<DebugState>{DebugState::On, DebugState::Off}));
}

TEST_F(DebugPanelTest, SliderSetsTheTimeScaleOnlyWhileThePanelIsOpen) {
  // The label rounds to one decimal with halves going up, while the time scale keeps the exact
  // value: 0.25 sets 0.25 but reads 0.3, and 0.35 reads 0.4. A plain printf with one decimal would
  // give 0.2 for 0.25, since that half is exact in binary and goes to the even digit.
  const struct {
    float value, scale;
    const char* label;
    const char* action;
  } cases[] = {{2, 2, "Current Time Scale : 2.0", "Last Action\nTime Scale set to : 2.0"},
               {0.25f, 0.25f, "Current Time Scale : 0.3", "Last Action\nTime Scale set to : 0.3"},
               {0.35f, 0.35f, "Current Time Scale : 0.4", "Last Action\nTime Scale set to : 0.4"},
               {0, 0, "Current Time Scale : 0.0", "Last Action\nTime Scale set to : 0.0"}};
  Click("DebugButton");
  engine::Slider* slider = debug()->timeScaleSlider.get();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    slider->SetValue(c.value);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.scale);
    EXPECT_EQ(debug()->timeScaleText->text, c.label);
    EXPECT_EQ(LastAction(), c.action);
  }
  Click("DebugCloseButton");
  // The last case left the time scale at 0, so any effect of this 3 would show.
  slider->SetValue(3);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0) << "a closed panel's slider drives nothing";
}

TEST_F(DebugPanelTest, APanelOpenedTwiceStopsDrivingTheTimeScaleWhenItCloses) {
  Click("DebugButton");
  // If each opening attached one more slider listener and closing took away just one, the slider
  // would go on driving the time scale after the panel closed. The 3 set below would then replace
  // the 2.
  Click("DebugButton");
  engine::Slider* slider = debug()->timeScaleSlider.get();
  slider->SetValue(2);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2);
  Click("DebugCloseButton");
  slider->SetValue(3);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2) << "a closed panel's slider drives nothing";
  EXPECT_EQ(debug()->timeScaleText->text, "Current Time Scale : 2.0");
}

// The numbers follow the device's number formatting; the reset's fixed texts stay as written.
TEST_F(DebugPanelTest, TimeScaleAndFrameRateNumbersUseTheDevicesDecimalSeparator) {
  Click("DebugButton");
  // The comma locale holds from here to the end of the test, so the reset at the bottom runs under
  // it as well and must still write 1.0 with a point.
  tapheap_test::CommaLocale comma;
  debug()->timeScaleSlider->SetValue(0.25f);
  EXPECT_EQ(debug()->timeScaleText->text, "Current Time Scale : 0,3");
  EXPECT_EQ(LastAction(), "Last Action\nTime Scale set to : 0,3");
  auto* counter = engine::FindFirst<FPSCounter>();
  ASSERT_NE(counter, nullptr);
  // The smoothed frame length is set straight to the length of the coming frame, so one step is
  // enough: 1/60 s is 16.67 ms and reads 16,7.
  counter->deltaTime = 1.0f / 60;
  engine::FrameLoop::Step(1.0 / 60);
  EXPECT_EQ(counter->fpsText->text, "MS: 16,7\nFPS:  60");
  debug()->ResetTimeScale();
  EXPECT_EQ(debug()->timeScaleText->text, "Current Time Scale : 1.0");
  EXPECT_EQ(LastAction(), "Last Action\nTime Scale reset to : 1.0");
}

TEST_F(DebugPanelTest, ANegativeOrNotANumberValueSetsTimeScaleZero) {
  // NaN compares false with everything, so a plain check for values below zero would let it
  // through. The handler is called directly, which keeps the slider from altering these values on
  // the way.
  for (float value : {-0.5f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(value);
    // Back to 1 before each value, so that the 0 comes from this call and is not left over from
    // the one before.
    engine::Time::setTimeScale(1);
    debug()->OnTimeScaleValueChanged(value);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_EQ(debug()->timeScaleText->text, "Current Time Scale : 0.0");
    EXPECT_EQ(LastAction(), "Last Action\nTime Scale set to : 0.0");
  }
}

TEST_F(DebugPanelTest, ResetTimeScaleLeavesTheResetTexts) {
  Click("DebugButton");
  debug()->timeScaleSlider->SetValue(3);
  // The slider goes from 3 back to 1 while the panel is open, and a slider change writes the "set
  // to" wording. The "reset to" wording has to be the one that remains.
  debug()->ResetTimeScale();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FLOAT_EQ(debug()->timeScaleSlider->value(), 1);
  EXPECT_EQ(debug()->timeScaleText->text, "Current Time Scale : 1.0");
  EXPECT_EQ(LastAction(), "Last Action\nTime Scale reset to : 1.0");
}

TEST_F(DebugPanelTest, ResetDataDeletesEveryKeyAndTellsItsListeners) {
  // Two keys are stored first so that there is something to delete. The empty key list afterwards
  // also means that the reset writes no defaults back.
  engine::Store::SetInt("LevelKey", 4);
  engine::Store::SetInt("Sounds", 0);
  int told = 0;
  debug()->onDataReset.AddListener([&] { ++told; });
  Click("DebugButton");
  Click("ResetDataButton");
  EXPECT_TRUE(engine::Store::Keys().empty());
  EXPECT_EQ(told, 1);
  EXPECT_EQ(LastAction(), "Last Action\nReset saved data");
}

// The readout settles on the frame length it is fed, whatever the time scale.
TEST_F(DebugPanelTest, FrameRateReadoutSettlesAndIsColouredByTheRate) {
  // The rates 30 and 20 already take the lower colour: 35 is green and 30 orange, 25 is orange and
  // 20 red. The milliseconds are 1000 divided by the rate, so 35 gives 28.57 and reads 28.6.
  const struct {
    double fps;
    const char* text;
    engine::Color color;
  } cases[] = {{60, "MS: 16.7\nFPS:  60", FPSCounter::GreenColor}, {35, "MS: 28.6\nFPS:  35", FPSCounter::GreenColor},
               {30, "MS: 33.3\nFPS:  30", FPSCounter::OrangeColor}, {25, "MS: 40.0\nFPS:  25", FPSCounter::OrangeColor},
               {20, "MS: 50.0\nFPS:  20", FPSCounter::RedColor}};
  Click("DebugButton");
  engine::Time::setTimeScale(0);
  auto* counter = engine::FindFirst<FPSCounter>();
  ASSERT_NE(counter, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    // The counter keeps its smoothed length from the previous case, so it needs many frames of the
    // new length to come close to it.
    for (int i = 0; i < 300; ++i) engine::FrameLoop::Step(1.0 / c.fps);
    // Settled to float precision, so the colour bands' edges are exact.
    counter->deltaTime = static_cast<float>(1.0 / c.fps);
    engine::FrameLoop::Step(1.0 / c.fps);
    EXPECT_EQ(counter->fpsText->text, c.text);
    EXPECT_EQ(counter->fpsText->color, c.color);
  }
}

}  // namespace
