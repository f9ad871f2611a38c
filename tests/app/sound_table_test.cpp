// The scene's sound table: each cue plays the clip of the row that carries its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/game_fixture.h"
#include "game/presentation/sound_manager.h"
#include "support/binary.h"

namespace {

class SoundTableTest : public gametest::GameTest {
 protected:
  // Plays every cue once and returns the clip each one played, in cue order.
  static std::vector<std::string> ClipOfEachCue() {
    std::vector<std::string> clips;
    for (int32_t i = 0; i < kSoundTypeCount; ++i) {
      engine::Audio::RecordingBackend()->Clear();
      SoundManager::Instance()->PlaySound(static_cast<SoundType>(i));
      auto plays = engine::Audio::RecordingBackend()->Plays();
      std::erase_if(plays, [](const engine::AudioEvent& e) { return e.kind != engine::AudioEventKind::Play || e.loop; });
      clips.push_back(plays.size() == 1 ? plays[0].clip : "(" + std::to_string(plays.size()) + " plays)");
    }
    return clips;
  }
};

TEST_F(SoundTableTest, TheShippedRowsPlayTheClipsNamedForTheirCues) {
  gametest::SceneSetup setup;
  setup.placedLevel = gametest::RowLevel({BlockType::Heart});
  // The shipped clips, not the fixture's counted ones.
  setup.editValues = [](app::SceneValues& v) { v.sounds = gametest::ShippedValues().sounds; };
  Load(setup);
  Step();
  std::vector<std::string> expected;
  for (const auto& row : gametest::ShippedValues().sounds) expected.push_back(row.clip);
  EXPECT_EQ(ClipOfEachCue(), expected);
  EXPECT_EQ(ClipOfEachCue()[0], "Tap");
  EXPECT_EQ(ClipOfEachCue()[13], "LevelFail");
}

// The table is built by name: rows handed over in another order still land on their cues.
TEST_F(SoundTableTest, RowsInAnotherOrderStillPlayTheirOwnCues) {
  gametest::SceneSetup setup;
  setup.placedLevel = gametest::RowLevel({BlockType::Heart});
  setup.editValues = [](app::SceneValues& v) { std::reverse(v.sounds.begin(), v.sounds.end()); };
  Load(setup);
  Step();
  std::vector<std::string> expected;
  for (int32_t i = 0; i < kSoundTypeCount; ++i) expected.push_back("clip_" + std::string(SoundTypeName(static_cast<SoundType>(i))));
  EXPECT_EQ(ClipOfEachCue(), expected);
}

}  // namespace

namespace {

// A copy of the shipped content with its sound table changed, run through the binary.
class SoundTableBinaryTest : public tapheap_test::BinaryTest {
 protected:
  void SetUp() override {
    BinaryTest::SetUp();
    std::filesystem::copy(TAPHEAP_CONTENT_DIR, dir / "content", std::filesystem::copy_options::recursive);
  }
};

TEST_F(SoundTableBinaryTest, RowsOutOfTheirPlaceAreRefusedBeforeTheRun) {
  using nlohmann::json;
  const json shipped = json::parse(tapheap_test::ReadFile(dir / "content" / "scene.json"));
  const struct {
    const char* what;
    std::function<void(json&)> edit;
    const char* says;
  } cases[] = {
      {"Tap and LevelFail swapped", [](json& s) { std::swap(s["sounds"][0], s["sounds"][13]); },
       "scene.json: sounds[0].name: \"LevelFail\" is not the cue of row 0, expected \"Tap\""},
      {"a misspelt cue", [](json& s) { s["sounds"][11]["name"] = "WoodBlast"; },
       "scene.json: sounds[11].name: unknown cue \"WoodBlast\""},
      {"a cue twice", [](json& s) { s["sounds"][3]["name"] = "MatchCombo2"; },
       "scene.json: sounds[3].name: a second row for the cue \"MatchCombo2\""},
      {"a row without its name", [](json& s) { s["sounds"][6].erase("name"); }, "scene.json: sounds[6].name: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json scene = shipped;
    c.edit(scene);
    std::ofstream(dir / "content" / "scene.json") << scene.dump(2);
    auto r = Run({"--headless", "--content", P("content"), "--data-dir", P("data"), "--trace", P("trace.jsonl")});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(P("content/scene.json")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(tapheap_test::ReadFile(dir / "trace.jsonl"), "") << "nothing ran";
  }
  // The shipped table as it is runs.
  std::ofstream(dir / "content" / "scene.json") << shipped.dump(2);
  auto r = Run({"--headless", "--content", P("content"), "--data-dir", P("data"), "--frames", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
