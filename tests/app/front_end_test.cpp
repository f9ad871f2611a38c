// The front end: baked sounds, recorded scripts, and drawing through the offscreen driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "app/runtime.h"
#include "app/script.h"
#include "app/window_session.h"
#include "engine/render/gl/image_file.h"
#include "support/binary.h"
#include "synth.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tapheap_test::BinaryTest;
using tapheap_test::ReadFile;

namespace {

TEST(SoundSynthTest, EveryCueIsAsLongAsItsRowAndPeaksAtTheCueLevel) {
  const std::pair<const char*, float> rows[] = {{"Tap", 0.15f},         {"MatchCombo1", 0.4f}, {"MatchCombo6", 0.4f},
                                                {"LevelCompleted", 1.5f}, {"LevelFail", 1.2f},  {"WoodTap", 0.2f},
                                                {"WoordBlast", 0.5f},     {"GumStretch", 0.5f}, {"Unknown", 0.3f}};
  for (auto [clip, seconds] : rows) {
    SCOPED_TRACE(clip);
    auto s = soundsynth::Cue(clip, seconds);
    EXPECT_EQ(s.size(), static_cast<size_t>(std::lround(seconds * soundsynth::kRate)));
    EXPECT_NEAR(soundsynth::Peak(s), soundsynth::kCuePeak, 0.01f);
    EXPECT_FLOAT_EQ(s.back(), 0.0f) << "ends faded out, so a cut never clicks";
  }
}

TEST(SoundSynthTest, ATapIsAShortClickAndTheMusicSitsWellUnderTheCues) {
  auto tap = soundsynth::Cue("Tap", 0.15f);
  // After 80 ms the click has died away.
  float late = 0;
  for (size_t i = static_cast<size_t>(0.08 * soundsynth::kRate); i < tap.size(); ++i) late = std::max(late, std::abs(tap[i]));
  EXPECT_LT(late, 0.01f);
  auto music = soundsynth::Music(16);
  EXPECT_EQ(music.size(), static_cast<size_t>(16 * soundsynth::kRate));
  EXPECT_LT(20 * std::log10(soundsynth::Peak(music) / soundsynth::kCuePeak), -18.0f);
}

TEST(SoundSynthTest, TheWavHeaderDescribesTheSamples) {
  auto wav = soundsynth::Wav({0.0f, 1.0f, -1.0f, 2.0f});
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  auto i16 = [&](size_t at) { return static_cast<int16_t>(wav[at] | wav[at + 1] << 8); };
  EXPECT_EQ(i16(44 + 2), 32767);
  EXPECT_EQ(i16(44 + 4), -32767);
  EXPECT_EQ(i16(44 + 6), 32767) << "clamped";
}

TEST(RecordedScriptTest, RecordedLinesParseAndArriveOnTheFrameTheyWereRecordedIn) {
  using engine::HostInput;
  HostInput down;
  down.kind = HostInput::Kind::Pointer;
  down.pointer = engine::PointerEventKind::Down;
  down.pointerId = 11;
  down.position = {120.5f, 300.25f};
  HostInput key;
  key.key = engine::Key::LeftControl;
  key.down = true;
  const int frames[] = {1, 7, 60, 61, 3601};
  std::string text = "# replay: ...\n";
  for (int f : frames) text += app::RecordedLine(f, f % 2 ? down : key) + "\n";
  app::ScriptEvents events;
  app::Script script = app::ParseScript(text, "rec.txt", events);
  ASSERT_EQ(script.events.size(), std::size(frames));
  for (size_t i = 0; i < std::size(frames); ++i) {
    EXPECT_EQ(app::DeliveryFrame(script.events[i].time, app::Runtime::kStep), frames[i]);
    EXPECT_EQ(script.events[i].name, frames[i] % 2 ? "down" : "keydown");
  }
}

// Drawing needs EGL through SDL's offscreen driver; without it these skip.
class OffscreenTest : public BinaryTest {
 protected:
  void SetUp() override {
    BinaryTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The GL driver keeps small allocations to the end and is unloaded before the leak
    // check runs, so its leaks show without a module to suppress them by: in sanitizer
    // builds the drawn runs check for everything but leaks.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", ((asan && *asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0").c_str(), 1);
  }
  tapheap_test::Result RunDrawn(std::vector<std::string> args) {
    auto r = Run(args);
    if (r.status != 0 && (r.err.find("OpenGL ES") != std::string::npos || r.err.find("SDL video") != std::string::npos ||
                          r.err.find("cannot open a window") != std::string::npos))
      skip = r.err;
    return r;
  }
  std::string skip;
};

TEST_F(OffscreenTest, AHeadlessScreenshotIsAPngOfTheScreenSize) {
  auto r = RunDrawn({"--headless", "--data-dir", P("data"), "--frames", "30", "--screen", "360x640", "--screenshot",
                     P("shot.png"), "--at", "0.25"});
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(r.status, 0) << r.err;
  engine::Image8 png = engine::ReadPng(dir / "shot.png");
  EXPECT_EQ(png.width, 360);
  EXPECT_EQ(png.height, 640);
  // Not a blank frame: the top and the bottom of the background differ (the gradient).
  auto at = [&](int x, int y) { return png.rgba[(static_cast<size_t>(y) * png.width + x) * 4 + 2]; };
  EXPECT_NE(at(5, 5), at(5, 635));
}

TEST_F(OffscreenTest, TheLargestShippedLevelDrawsItsBlocksInFewDrawCalls) {
  auto r = RunDrawn({"--headless", "--data-dir", P("data"), "--frames", "5", "--level",
                     std::string(TAPHEAP_SOURCE_DIR) + "/content/levels/012.json", "--stats", "--dump", P("dump.json")});
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(r.status, 0) << r.err;
  json render = json::parse(ReadFile(dir / "dump.json"))["render"];
  ASSERT_TRUE(render.is_object()) << render;
  // Blocks, shadow and particles; the background and the UI; the whole frame well under 40.
  EXPECT_LE(render["drawCalls"].get<int>(), 12);
  EXPECT_GT(render["triangles"].get<int>(), 53 * 100) << "every block is drawn";
}

TEST_F(OffscreenTest, AScreenshotIntoAMissingFolderIsRefusedBeforeTheRun) {
  auto r = Run({"--headless", "--data-dir", P("data"), "--screenshot", P("nowhere/shot.png")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
}

}  // namespace
