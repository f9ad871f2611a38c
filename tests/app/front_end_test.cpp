// The front end: baked sounds, recorded scripts, and a build without the desktop back ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "app/runtime.h"
#include "app/script.h"
#include "app/window_session.h"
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
    // The product is rounded because seconds such as 0.15f are not exact, and truncation could
    // lose a sample.
    EXPECT_EQ(s.size(), static_cast<size_t>(std::lround(seconds * soundsynth::kRate)));
    EXPECT_NEAR(soundsynth::Peak(s), soundsynth::kCuePeak, 0.01f);
    EXPECT_FLOAT_EQ(s.back(), 0.0f) << "ends faded out, so a cut never clicks";
  }
}

TEST(SoundSynthTest, ATapIsAShortClickAndTheMusicSitsWellUnderTheCues) {
  auto tap = soundsynth::Cue("Tap", 0.15f);
  // After 80 ms the click has died away.
  float late = 0;
  // Only the last 70 ms of the 150 ms cue are scanned. A cue shorter than 80 ms would leave late
  // at 0 and pass, so the length check in the test above matters here.
  for (size_t i = static_cast<size_t>(0.08 * soundsynth::kRate); i < tap.size(); ++i) late = std::max(late, std::abs(tap[i]));
  EXPECT_LT(late, 0.01f);
  auto music = soundsynth::Music(16);
  EXPECT_EQ(music.size(), static_cast<size_t>(16 * soundsynth::kRate));
  // A level of -18 dB is a ratio of about 0.126, so the music must peak below roughly an eighth of
  // the cue peak.
  EXPECT_LT(20 * std::log10(soundsynth::Peak(music) / soundsynth::kCuePeak), -18.0f);
}

TEST(SoundSynthTest, TheWavHeaderDescribesTheSamples) {
  auto wav = soundsynth::Wav({0.0f, 1.0f, -1.0f, 2.0f});
  // A 44-byte header and four samples of two bytes each. The test stops here on a mismatch because
  // the reads below go up to byte 51.
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  // WAV samples are little-endian, so the low byte comes first.
  auto i16 = [&](size_t at) { return static_cast<int16_t>(wav[at] | wav[at + 1] << 8); };
  EXPECT_EQ(i16(44 + 2), 32767);
  // Full scale is 32767 on both sides, so -1 does not become -32768.
  EXPECT_EQ(i16(44 + 4), -32767);
  // Unclamped, 2.0 would scale to 65534, past the int16_t range.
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
  // The leading # line must yield no event, or the count below would be six.
  std::string text = "# replay: ...\n";
  // Odd frames record a pointer press and even ones a key press, so of these five only 60 is a
  // key.
  for (int f : frames) text += app::RecordedLine(f, f % 2 ? down : key) + "\n";
  app::ScriptEvents events;
  app::Script script = app::ParseScript(text, "rec.txt", events);
  ASSERT_EQ(script.events.size(), std::size(frames));
  for (size_t i = 0; i < std::size(frames); ++i) {
    // The recorded time has been through text and must still fall on its own frame; one frame
    // early or late fails.
    EXPECT_EQ(app::DeliveryFrame(script.events[i].time, app::Runtime::kStep), frames[i]);
    EXPECT_EQ(script.events[i].name, frames[i] % 2 ? "down" : "keydown");
  }
}

// A build without the desktop back ends (arm64) still runs every window-less path.
TEST_F(BinaryTest, WithoutTheDesktopBackEndsAWindowRunFallsBackToHeadlessAndDrawingIsRefused) {
  if (app::WindowSessionsAvailable()) GTEST_SKIP() << "this build has the desktop back ends";
  auto windowed = Run({"--data-dir", P("data"), "--frames", "3"});
  // The fallback counts as success, unlike the two drawing options below, which exit with 1.
  EXPECT_EQ(windowed.status, 0) << windowed.err;
  EXPECT_NE(windowed.out.find("no window (this build has no window"), std::string::npos) << windowed.out;
  for (const char* option : {"--stats", "--screenshot"}) {
    SCOPED_TRACE(option);
    // With --headless given, the refusal comes from the option itself and not from asking for a
    // window.
    std::vector<std::string> args = {"--headless", "--data-dir", P("data"), "--frames", "3", option};
    if (std::string(option) == "--screenshot") args.push_back(P("shot.png"));
    auto r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("-DTAPHEAP_DESKTOP_BACKENDS=OFF"), std::string::npos) << r.err;
  }
}

}  // namespace
