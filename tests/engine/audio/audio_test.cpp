/*
 * Drives the audio layer through simulated frames and compares what sources report with the
 * events, plays and live voices that a recording backend keeps. The AudioTest cases start from an
 * empty scene, a reset clock and a fresh look at that backend, then advance time only by stepping
 * the frame loop, so a clip length turns into an exact number of frames. The ClipFileTest cases
 * leave the clock alone: they write WAV files into a temporary content directory and check what
 * loading returns, what it logs and when a clip is shared. The last test covers the lengths given
 * to silent clips.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/services/log.h"
#include "engine/storage/paths.h"
#include "engine/time/time.h"
#include "tests/engine/audio/wav_bytes.h"

using namespace engine;
using engine::testing_wav::MakeWav;
using engine::testing_wav::WavLayout;

namespace {

struct AudioTest : ::testing::Test {
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    // Setting a null backend still leaves a recording backend in place, which the assertion below
    // relies on. The pointer is borrowed, so a test that installs another backend has to fetch it
    // again.
    Audio::SetBackend(nullptr);
    AudioListener::SetPause(false);
    rec = Audio::RecordingBackend();
    ASSERT_NE(rec, nullptr);
  }
  void TearDown() override {
    SceneManager::CreateEmpty();
    // TearDown also runs when a failed ASSERT leaves a test body early, so a changed time scale or
    // a listener pause cannot leak into the next test.
    Time::setTimeScale(1);
    AudioListener::SetPause(false);
    Audio::SetBackend(nullptr);
  }
  // The expectations count 60 of these steps to a second, so 0.5 s is 30 frames.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::Step(FrameLoop::kFixedStep);
  }
  RecordingAudioBackend* rec = nullptr;
};

TEST_F(AudioTest, OneShotPlaysAtItsPointAndGoesAwayAfterTheClip) {
  auto clip = AudioClip::Silent("Tap", 0.5f);
  // Three frames pass first so that the recorded time and frame number differ from zero: 3 / 60 =
  // 0.05 s at frame 3.
  Frames(3);
  AudioSource* src = Audio::PlayClipAtPoint(clip, {1, 2, 3}, 0.4f);
  ASSERT_NE(src, nullptr);
  // The object is destroyed later in the test, so it is held through a Ref, which then tests
  // empty, where a raw pointer would dangle.
  Ref<GameObject> obj(src->gameObject());
  EXPECT_EQ(obj->transform()->position(), Vec3(1, 2, 3));
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->clip, clip);

  auto plays = rec->Plays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].clip, "Tap");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
  EXPECT_EQ(plays[0].position, Vec3(1, 2, 3));
  EXPECT_NEAR(plays[0].time, 3 / 60.0, 1e-9);
  EXPECT_EQ(plays[0].frame, 3);
  EXPECT_FALSE(plays[0].held);

  // The clip lasts 0.5 s, or 30 frames. After 29 the object must still exist, and the 30th removes
  // it.
  Frames(29);
  ASSERT_TRUE(obj) << "still there before the clip's end";
  EXPECT_EQ(FindAll<AudioSource>().size(), 1u);
  Frames(1);
  EXPECT_FALSE(obj) << "destroyed once the clip's length has passed";
  EXPECT_TRUE(FindAll<AudioSource>().empty());
  EXPECT_TRUE(rec->Playing().empty());
  // Play is event 0 and End is event 1. A clip that runs out is recorded as End, while a source
  // cut off early gives Stop.
  ASSERT_EQ(rec->events().size(), 2u);
  EXPECT_EQ(rec->events()[1].kind, AudioEventKind::End);
  EXPECT_EQ(rec->events()[1].clip, "Tap");
}

TEST_F(AudioTest, OneShotsInOneFrameOverlap) {
  auto clip = AudioClip::Silent("Tap", 0.3f);
  AudioSource* a = Audio::PlayClipAtPoint(clip, Vec3(0), 1);
  AudioSource* b = Audio::PlayClipAtPoint(clip, Vec3(0), 1);
  EXPECT_EQ(rec->PlayCount("Tap"), 2);
  // Each play needs a voice of its own; with a shared id the second play would replace or stop the
  // first.
  EXPECT_NE(a->voice(), b->voice());
  Frames(5);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  EXPECT_EQ(rec->Playing().size(), 2u);
  // This makes 25 frames in all, past the 18 that 0.3 s takes. Plays() is a history and keeps both
  // entries, while Playing() holds only live voices.
  Frames(20);
  EXPECT_TRUE(FindAll<AudioSource>().empty());
  EXPECT_EQ(rec->Plays().size(), 2u);
}

TEST_F(AudioTest, NullClipIsRefused) {
  LogCapture log;
  EXPECT_EQ(Audio::PlayClipAtPoint(nullptr, Vec3(0), 1), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "PlayClipAtPoint without a clip"));
  EXPECT_TRUE(rec->events().empty());
  // The refusal comes without a leftover object: nothing is added to the scene for a sound that
  // cannot play.
  EXPECT_EQ(ActiveScene().objectCount(), 0u);
}

// The sound table's lookup: the first active source whose clip is the very same object.
AudioSource* SourceOf(const std::shared_ptr<AudioClip>& clip) {
  // FindAll returns active components in creation order, so the earliest matching source wins. The
  // comparison is between shared pointers, so an equal name is not a match.
  for (AudioSource* s : FindAll<AudioSource>())
    if (s->clip == clip) return s;
  return nullptr;
}

TEST_F(AudioTest, SourcesAreFoundByClipIdentity) {
  auto tap = AudioClip::Silent("Tap", 1);
  auto tapTwin = AudioClip::Silent("Tap", 1);  // same name, another clip
  auto button = AudioClip::Silent("Button", 1);
  // The button and the twin are created before the real tap sources. A lookup that took the first
  // source, or matched by name, would therefore return the wrong one.
  Audio::PlayClipAtPoint(button, Vec3(0), 1);
  AudioSource* twin = Audio::PlayClipAtPoint(tapTwin, Vec3(0), 1);
  AudioSource* first = Audio::PlayClipAtPoint(tap, Vec3(0), 1);
  AudioSource* second = Audio::PlayClipAtPoint(tap, Vec3(0), 1);

  EXPECT_EQ(SourceOf(tap), first);
  EXPECT_EQ(SourceOf(tapTwin), twin);
  first->gameObject()->SetActive(false);
  EXPECT_EQ(SourceOf(tap), second) << "switched-off sources are not searched";
  EXPECT_FALSE(first->isPlaying()) << "switching a source off stops it";

  // Stopping a cue by destroying its source's object.
  Destroy(second->gameObject());
  // The source drops out of searches as soon as Destroy is called, but the object itself goes at
  // the end of the frame, so the Stop event is checked after one more step.
  EXPECT_EQ(SourceOf(tap), nullptr);
  Frames(1);
  EXPECT_EQ(rec->events().back().kind, AudioEventKind::Stop);
  EXPECT_EQ(SourceOf(AudioClip::Silent("Music", 1)), nullptr);
}

TEST_F(AudioTest, ListenerPauseHoldsSourcesThatDoNotIgnoreIt) {
  auto clip = AudioClip::Silent("Music", 1.0f);
  auto* held = CreateObject("held")->AddComponent<AudioSource>();
  auto* free = CreateObject("free")->AddComponent<AudioSource>();
  free->ignoreListenerPause = true;
  for (auto* s : {held, free}) {
    s->clip = clip;
    s->Play();
  }
  // Six frames bring both sources to 0.1 s before the pause. The 30 paused frames then move only
  // the free one, to 36 / 60 = 0.6 s, and six more after the resume take the held one to 0.2 s.
  Frames(6);
  AudioListener::SetPause(true);
  EXPECT_TRUE(AudioListener::paused());
  EXPECT_TRUE(rec->listenerPaused());
  // Started under the pause, this one-shot is recorded as held. Its object still goes after 0.2 s,
  // or 12 frames, because its lifetime follows the game clock and not the playback position.
  Ref<AudioSource> shot(Audio::PlayClipAtPoint(AudioClip::Silent("Tap", 0.2f), Vec3(0), 1));
  EXPECT_TRUE(rec->Plays().back().held);
  Frames(30);
  EXPECT_NEAR(held->time(), 0.1f, 1e-4) << "held sources stand still";
  EXPECT_TRUE(held->isPlaying());
  EXPECT_NEAR(free->time(), 0.6f, 1e-4);
  EXPECT_FALSE(Exists(shot)) << "a one-shot still goes after its clip length";

  AudioListener::SetPause(false);
  Frames(6);
  EXPECT_NEAR(held->time(), 0.2f, 1e-4);
  // Comparing the whole list also shows that the SetPause(false) in SetUp, which changes nothing,
  // leaves no resume event.
  std::vector<AudioEventKind> listener;
  for (auto& e : rec->events())
    if (e.kind == AudioEventKind::ListenerPause || e.kind == AudioEventKind::ListenerResume) listener.push_back(e.kind);
  EXPECT_EQ(listener, (std::vector{AudioEventKind::ListenerPause, AudioEventKind::ListenerResume}));
}

TEST_F(AudioTest, NewBackendLearnsTheListenerPause) {
  // The pause is set before the new backend exists, so the backend can only know of it if it is
  // told on being installed.
  AudioListener::SetPause(true);
  Audio::SetBackend(std::make_unique<RecordingAudioBackend>());
  ASSERT_NE(Audio::RecordingBackend(), nullptr);
  EXPECT_TRUE(Audio::RecordingBackend()->listenerPaused());
}

TEST_F(AudioTest, SourcePlaybackOnTheGameClock) {
  struct Case {
    const char* what;
    bool loop;
    float pitch;
    float timeScale;
    int frames;
    bool playing;
    float time;
  };
  // At normal speed the 0.5 s clip takes 30 frames. Looping for 45 frames gives 0.75 s, which
  // wraps to 0.25 s. Pitch 2 covers the clip in 15 frames, and a time scale of 0.5 leaves 59
  // frames at 29.5 / 60 s, just short of the end. A source that has finished reports time 0.
  const Case cases[] = {
      {"plays through", false, 1, 1, 29, true, 29 / 60.0f},
      {"stops at the end", false, 1, 1, 30, false, 0},
      {"loops wrap", true, 1, 1, 45, true, 15 / 60.0f},
      {"pitch speeds it up", false, 2, 1, 15, false, 0},
      {"time scale slows it", false, 1, 0.5f, 59, true, 29.5f / 60.0f},
  };
  auto clip = AudioClip::Silent("Loop", 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets an empty scene and a reset clock before its own scale, so no source from the
    // case before plays on.
    SceneManager::CreateEmpty();
    Time::Reset();
    Time::setTimeScale(c.timeScale);
    auto* s = CreateObject("s")->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = c.loop;
    s->pitch = c.pitch;
    s->Play();
    Frames(c.frames);
    EXPECT_EQ(s->isPlaying(), c.playing);
    EXPECT_NEAR(s->time(), c.time, 1e-4);
  }
  Time::setTimeScale(1);
}

TEST_F(AudioTest, CopyOfAPlayingSourceTakesTheSettingsButNotThePlayback) {
  GameObject* go = CreateObject("music");
  auto* s = go->AddComponent<AudioSource>();
  // A source with playOnAwake set starts when its copy becomes active, which would hide whether
  // the copy had inherited the running playback.
  s->playOnAwake = false;
  s->clip = AudioClip::Silent("Music", 10);
  s->volume = 0.25f;
  s->Play();
  Frames(6);
  ASSERT_TRUE(s->isPlaying());
  AudioSource* copy = Instantiate(*go)->GetComponent<AudioSource>();
  EXPECT_FALSE(copy->isPlaying());
  EXPECT_EQ(copy->time(), 0);
  // Voice 0 means that the source has no voice; sharing the original's id would let the copy
  // control the original's sound.
  EXPECT_EQ(copy->voice(), 0);
  EXPECT_EQ(copy->volume, 0.25f);
  EXPECT_EQ(copy->clip, s->clip);
  EXPECT_TRUE(s->isPlaying()) << "the original plays on";
}

TEST_F(AudioTest, PlayOnAwakeStopAndPause) {
  auto clip = AudioClip::Silent("Music", 10);
  GameObject* tpl = ActiveScene().CreateTemplate("music");
  // The clip goes onto the template, so the copy already has it when it becomes active. On a live
  // object the hooks run inside AddComponent, before a clip could be assigned.
  tpl->AddComponent<AudioSource>()->clip = clip;
  AudioSource* s = Instantiate(*tpl)->GetComponent<AudioSource>();
  EXPECT_TRUE(s->isPlaying()) << "plays on becoming active";
  EXPECT_EQ(rec->Plays().size(), 1u);

  // The pause comes before any frame has passed, so the time must stay at exactly 0 until UnPause.
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  Frames(10);
  EXPECT_EQ(s->time(), 0);
  s->UnPause();
  Frames(10);
  EXPECT_NEAR(s->time(), 10 / 60.0f, 1e-4);

  s->Stop();
  s->Stop();  // a second stop records nothing
  std::vector<AudioEventKind> kinds;
  for (auto& e : rec->events()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector{AudioEventKind::Play, AudioEventKind::Pause, AudioEventKind::Resume,
                                 AudioEventKind::Stop}));

  LogCapture log;
  s->clip = nullptr;
  s->Play();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "AudioSource on 'music': Play without a clip"));
}

TEST_F(AudioTest, PlayWhileSwitchedOffIsRefused) {
  auto clip = AudioClip::Silent("Music", 10);
  GameObject* off = CreateObject("off");
  off->SetActive(false);
  GameObject* disabled = CreateObject("disabled");
  GameObject* tpl = ActiveScene().CreateTemplate("template");
  // These are three ways of being switched off: an inactive object, a disabled component on an
  // active object, and a template, which is never active in the scene.
  const struct {
    GameObject* host;
    bool disable;
  } cases[] = {{off, false}, {disabled, true}, {tpl, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.host->name);
    auto* s = c.host->AddComponent<AudioSource>();
    s->clip = clip;
    if (c.disable) s->SetEnabled(false);
    // A capture for each case keeps a warning from an earlier host from satisfying this one.
    LogCapture log;
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "AudioSource on '" + c.host->name + "': Play while switched off"));
  }
  EXPECT_TRUE(rec->events().empty());
}

TEST_F(AudioTest, VolumeChangesReachTheBackend) {
  auto* s = CreateObject("s")->AddComponent<AudioSource>();
  s->clip = AudioClip::Silent("Music", 10);
  s->volume = 3;  // clamped
  s->Play();
  EXPECT_FLOAT_EQ(rec->Plays().back().volume, 1);
  s->volume = 0.25f;
  // A change made during playback is looked for after one step, once the source has had a frame in
  // which to pass it on.
  Frames(1);
  EXPECT_FLOAT_EQ(rec->Playing().at(0).volume, 0.25f);
  // Mute reaches the backend as volume 0. The voice stays in Playing(), so it goes on running
  // unheard.
  s->mute = true;
  Frames(1);
  EXPECT_FLOAT_EQ(rec->Playing().at(0).volume, 0);
}

// Counts what reaches a device behind the recording back end.
class CountingBackend : public AudioBackend {
 public:
  // The counters are borrowed from the test body, while the backend stays installed until
  // TearDown. Every voice must have ended before the body returns.
  explicit CountingBackend(int* plays, int* stops) : plays_(plays), stops_(stops) {}
  void Play(const AudioVoice&) override { ++*plays_; }
  void Stop(int) override { ++*stops_; }
  void SetVolume(int, float) override {}
  void SetPaused(int, bool) override {}
  void SetListenerPaused(bool) override {}

 private:
  int* plays_;
  int* stops_;
};

TEST_F(AudioTest, RecordingBackendPassesCallsOn) {
  int plays = 0, stops = 0;
  Audio::SetBackend(std::make_unique<RecordingAudioBackend>(std::make_unique<CountingBackend>(&plays, &stops)));
  // The fixture's pointer belongs to the backend just replaced, so it is fetched again before use.
  rec = Audio::RecordingBackend();
  Audio::PlayClipAtPoint(AudioClip::Silent("Tap", 0.1f), Vec3(0), 1);
  // Ten frames are more than the six that 0.1 s takes, so the clip ends by itself and nobody calls
  // Stop on the source.
  Frames(10);
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(stops, 1) << "the end on the game clock reaches the device as a stop";
  EXPECT_EQ(rec->PlayCount("Tap"), 1);
}

struct ClipFileTest : ::testing::Test {
  void SetUp() override {
    // The test's name is part of the directory, so tests of this fixture do not see each other's
    // files.
    dir = std::filesystem::temp_directory_path() /
          ("tapheap-clips-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "sounds");
    Paths::SetContentDir(dir);
    Paths::SetAssetsDir(dir / "assets");  // no baked cues: only the files a test writes
    // Clips are cached by name, and the tests reuse names such as "Tap". Clearing here and in
    // TearDown keeps a clip from one test out of the next.
    AudioClip::ClearCache();
  }
  void TearDown() override {
    Paths::SetContentDir({});
    Paths::SetAssetsDir({});
    AudioClip::ClearCache();
    std::filesystem::remove_all(dir);
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Opening the stream truncates an existing file, which lets the loops below rewrite one name
    // for each case. Binary mode keeps the bytes as given.
    std::ofstream out(dir / "sounds" / (name + ".wav"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path dir;
};

TEST_F(ClipFileTest, LoadsWavFilesByName) {
  struct Case {
    const char* what;
    WavLayout layout;
    float length;
    int channels;
  };
  // The length is frames divided by rate, for example 4000 / 8000 = 0.5 s and 12000 / 48000 = 0.25
  // s. In the last case the reader has to step over three bytes and a pad byte to find the fmt
  // chunk.
  const Case cases[] = {
      {"16-bit mono", {}, 0.5f, 1},
      {"24-bit stereo", {.channels = 2, .rate = 48000, .bits = 24, .frames = 12000}, 0.25f, 2},
      {"float", {.format = 3, .rate = 44100, .bits = 32, .frames = 44100}, 1.0f, 1},
      {"extensible PCM", {.channels = 2, .rate = 22050, .frames = 11025, .extensible = true}, 0.5f, 2},
      {"padded chunk before fmt", {.frames = 800, .oddChunkFirst = true}, 0.1f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = MakeWav(c.layout);
    Write("clip", bytes);
    // Every case writes the same name, so the cache is cleared to make Load read the new file.
    AudioClip::ClearCache();
    auto clip = AudioClip::Load("clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->wavData(), bytes) << "the whole file, byte for byte";
    EXPECT_EQ(clip->name, "clip");
    EXPECT_NEAR(clip->length(), c.length, 1e-6);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), static_cast<int>(c.layout.rate));
    EXPECT_FALSE(clip->isSilent());
  }
}

TEST_F(ClipFileTest, BrokenFilesAreReportedWithTheirPath) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string problem;
  };
  std::vector<uint8_t> notWav = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Ten 16-bit mono frames are 20 bytes, and 100 more are claimed, hence 20 of 120. One 16-bit
  // channel needs a block of 2 bytes, so a delta of 1 gives the reported 3.
  const Case cases[] = {
      {"not a WAV", notWav, "not a RIFF/WAVE file"},
      {"empty", {}, "not a RIFF/WAVE file"},
      {"compressed", MakeWav({.format = 2, .bits = 4}), "unsupported sample format 2 (PCM or float only)"},
      {"no data", MakeWav({.omitData = true}), "no data chunk"},
      {"cut short", MakeWav({.frames = 10, .claimExtraData = 100}), "data chunk is cut short (20 of 120 bytes)"},
      {"bad block size", MakeWav({.blockAlignDelta = 1}), "block size 3 does not match 1 channels of 16 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("bad", c.bytes);
    LogCapture log;
    // The cache is not cleared between cases. A failed load must not be remembered, or the next
    // case would not report its own problem.
    EXPECT_EQ(AudioClip::Load("bad"), nullptr);
    std::string path = (dir / "sounds" / "bad.wav").string();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Audio clip file " + path + ": " + c.problem))
        << (log.Lines().empty() ? "" : log.Lines()[0].text);
    // The placeholder path still gives something to play.
    auto silent = AudioClip::LoadOrSilent("bad", 0.3f);
    ASSERT_NE(silent, nullptr);
    EXPECT_TRUE(silent->isSilent());
    EXPECT_FLOAT_EQ(silent->length(), 0.3f);
  }
}

TEST_F(ClipFileTest, MissingFilesAndBadNames) {
  LogCapture log;
  EXPECT_EQ(AudioClip::Load("Tap"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning,
                           "Audio clip 'Tap' not found: " + (dir / "sounds" / "Tap.wav").string()));
  log.Clear();
  auto placeholder = AudioClip::LoadOrSilent("Tap", 0.2f);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->name, "Tap");
  EXPECT_FLOAT_EQ(placeholder->length(), 0.2f);
  // LoadOrSilent keeps quiet about a missing file, whereas Load warns. A file that exists but is
  // broken is an error, as the test above shows.
  EXPECT_TRUE(log.Lines().empty()) << "a missing placeholder file is expected";

  for (const char* name : {"../secret", "/etc/passwd", ""}) {
    SCOPED_TRACE(name);
    log.Clear();
    EXPECT_EQ(AudioClip::Load(name), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the reason after it open.
    EXPECT_EQ(log.Lines()[0].text.rfind("Audio clip name '" + std::string(name) + "' is not usable: ", 0), 0u);
  }
}

TEST_F(ClipFileTest, LoadingTwiceGivesTheSameClip) {
  Write("Tap", MakeWav({}));
  auto a = AudioClip::Load("Tap");
  // LoadOrSilent shares Load's cache. The file exists, so the fallback length of 1 is not used and
  // both pointers are equal.
  auto b = AudioClip::LoadOrSilent("Tap", 1);
  EXPECT_EQ(a, b);
  a.reset();
  b.reset();
  EXPECT_NE(AudioClip::Load("Tap"), nullptr) << "reloaded once nothing holds it";
}

// Negative, NaN and infinite lengths all become 0, so a clip's length can be used as a duration
// without further checks.
TEST(AudioClipTest, SilentLengthsAreSane) {
  const struct {
    float given, length;
  } cases[] = {{0.25f, 0.25f}, {0, 0}, {-1, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
               {std::numeric_limits<float>::infinity(), 0}};
  for (auto& c : cases) EXPECT_EQ(AudioClip::Silent("s", c.given)->length(), c.length) << c.given;
}

}  // namespace
