/*
 * Runs the SDL backend against a driver chosen through the environment: an unknown name to make
 * opening fail, and SDL's dummy driver to play without hardware. Voices are built by hand and
 * passed straight to the backend, with no scene or sources involved, and the results are read from
 * the active voice count and the captured log. Tests that need a device skip themselves when the
 * dummy driver cannot be opened.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/audio/sdl_audio_backend.h"
#include "engine/services/log.h"
#include "tests/engine/audio/wav_bytes.h"

using namespace engine;

namespace {

// Sets SDL's audio driver choice for one test and puts the old one back.
class AudioDriver {
 public:
  // Create this before the backend, so that the choice is in place when SDL opens audio. Locals
  // are destroyed in reverse order, so the backend is gone before the old value returns.
  explicit AudioDriver(const char* driver) {
    // The old value is copied because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
    setenv("SDL_AUDIODRIVER", driver, 1);
  }
  ~AudioDriver() {
    if (old_)
      setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::optional<std::string> old_;
};

AudioVoice VoiceOf(int id, std::shared_ptr<AudioClip> clip, bool loop = false) {
  AudioVoice v;
  v.id = id;
  v.clip = std::move(clip);
  v.loop = loop;
  return v;
}

std::shared_ptr<AudioClip> TestClip() {
  std::string error;
  // Two seconds, so nothing ends by itself during the test.
  auto clip = AudioClip::FromWav("beep", testing_wav::MakeWav({.rate = 22050, .frames = 44100}), &error);
  EXPECT_NE(clip, nullptr) << error;
  return clip;
}

TEST(SdlAudioBackendTest, NoDeviceFailsSoftlyWithOneWarning) {
  AudioDriver driver("no-such-driver");
  LogCapture log;
  SdlAudioBackend backend;
  auto clip = TestClip();
  backend.Play(VoiceOf(1, clip));
  backend.Play(VoiceOf(2, clip));
  backend.SetListenerPaused(true);
  backend.SetVolume(1, 0.5f);
  backend.Stop(1);
  EXPECT_FALSE(backend.isOpen());
  // Two plays and this explicit Open all fail, yet only one warning may appear among the captured
  // lines.
  EXPECT_FALSE(backend.Open());
  EXPECT_EQ(backend.activeVoiceCount(), 0);
  int warnings = 0;
  for (auto& l : log.Lines())
    if (l.level == LogLevel::Warning && l.text.rfind("Audio: ", 0) == 0 &&
        l.text.find("playing without sound") != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST(SdlAudioBackendTest, PlaysHoldsAndStopsVoicesOnADevice) {
  AudioDriver driver("dummy");
  SdlAudioBackend backend;
  if (!backend.Open()) GTEST_SKIP() << "SDL's dummy audio driver is not available here";
  auto clip = TestClip();

  backend.Play(VoiceOf(1, clip));
  backend.Play(VoiceOf(2, clip, true));
  backend.Play(VoiceOf(3, AudioClip::Silent("placeholder", 1)));  // nothing to hear
  // The silent clip takes no channel, so three plays give two active voices.
  EXPECT_EQ(backend.activeVoiceCount(), 2);

  // Held voices keep their channel.
  backend.SetListenerPaused(true);
  backend.SetPaused(2, true);
  EXPECT_EQ(backend.activeVoiceCount(), 2);
  backend.SetListenerPaused(false);
  backend.SetPaused(2, false);

  backend.Stop(1);
  EXPECT_EQ(backend.activeVoiceCount(), 1);
  backend.Stop(1);   // already gone
  backend.Stop(99);  // never known
  backend.End(2);
  EXPECT_EQ(backend.activeVoiceCount(), 0);
}

TEST(SdlAudioBackendTest, UndecodableClipWarnsAndPlaysNothing) {
  AudioDriver driver("dummy");
  SdlAudioBackend backend;
  if (!backend.Open()) GTEST_SKIP() << "SDL's dummy audio driver is not available here";
  // Valid to our reader, but 64-bit float samples are more than the mixer takes.
  std::string error;
  auto clip = AudioClip::FromWav("odd", testing_wav::MakeWav({.format = 3, .bits = 64, .frames = 100}), &error);
  ASSERT_NE(clip, nullptr) << error;
  // The capture starts after the clip has been built, so it holds only what the backend logs.
  LogCapture log;
  backend.Play(VoiceOf(1, clip));
  backend.Play(VoiceOf(2, clip));
  if (backend.activeVoiceCount() > 0) GTEST_SKIP() << "this mixer decodes 64-bit float";
  int warnings = 0;
  for (auto& l : log.Lines())
    if (l.text.rfind("Audio: cannot decode clip 'odd'", 0) == 0) ++warnings;
  EXPECT_EQ(warnings, 1) << "one warning per clip, not per play";
}

}  // namespace
