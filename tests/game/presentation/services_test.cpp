/*
 * Drives the sound, analytics and haptics services through their singletons and compares what
 * reaches the recording audio backend, the trace, the log and the fixture's analytics list. Each
 * test starts from a small loaded level that has run one step and whose recordings were then
 * emptied, so the counts cover only what the test itself sets off. A sound type's numeric value
 * doubles as its row in the sound table, which the checks on names, missing clips and sources lean
 * on.
 */
#include <gtest/gtest.h>

#include "engine/services/trace.h"
#include "game/presentation/analytics.h"
#include "game/presentation/sound_manager.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::AnalyticsEvent;

class ServicesTest : public gametest::GameTest {
 protected:
  // The step comes before the clearing, so sounds or events raised by loading the level and by its
  // first step do not show up in a test's expected lists.
  void SetUp() override {
    GameTest::SetUp();
    LoadPlaced(gametest::RowLevel({BlockType::Crown, BlockType::World}, {{BlockType::Paw, 1}}));
    Step();
    engine::Audio::RecordingBackend()->Clear();
    analytics.clear();
  }
  static SoundManager* sounds() { return SoundManager::Instance(); }
};

TEST_F(ServicesTest, SoundTypeValuesAreTableRowsWithTheirNames) {
  const char* names[] = {"Tap",         "MatchCombo1", "MatchCombo2", "MatchCombo3",    "MatchCombo4",
                         "MatchCombo5", "MatchCombo6", "LevelFinish", "LevelCompleted", "Button",
                         "WoodTap",     "WoordBlast",  "GumStretch",  "LevelFail"};
  for (int i = 0; i < kSoundTypeCount; ++i) EXPECT_EQ(SoundTypeName(static_cast<SoundType>(i)), names[i]);
  EXPECT_EQ(SoundTypeName(static_cast<SoundType>(14)), "");
}

TEST_F(ServicesTest, PlaySoundIsAOneShotAtTheOriginWithTheRowsVolumeAndATraceLine) {
  engine::TraceCapture trace;
  sounds()->PlaySound(SoundType::Button);
  sounds()->PlaySound(SoundType::Tap);
  sounds()->PlaySound(SoundType::Tap);  // overlaps the first
  const auto plays = CueEvents(engine::Audio::RecordingBackend()->Plays());
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0].clip, "clip_Button");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.8f);
  EXPECT_EQ(plays[0].position, engine::Vec3(0));
  // No step has run since the three calls, so all three must still be sounding: the second Tap may
  // not cut off the first.
  EXPECT_EQ(CueEvents(engine::Audio::RecordingBackend()->Playing()).size(), 3u);
  std::vector<std::string> cues;
  for (const auto& line : trace.OfKind("sound")) cues.push_back(line["sound"]);
  // Our cue names, beside the engine's own lines with the clip names.
  EXPECT_EQ(std::count(cues.begin(), cues.end(), "Tap"), 2);
  EXPECT_EQ(std::count(cues.begin(), cues.end(), "Button"), 1);
}

TEST_F(ServicesTest, MissingTableRowIsReportedNotPlayed) {
  // Leaves rows 0 to 4, so LevelFail at row 13 falls past the end, while MatchCombo2 at row 2 is
  // inside but has no clip. Both must log an error and play nothing.
  sounds()->sounds.resize(5);
  sounds()->sounds[2].sound = nullptr;
  engine::LogCapture log;
  sounds()->PlaySound(SoundType::LevelFail);
  sounds()->PlaySound(SoundType::MatchCombo2);
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Error, "SoundManager: the sound table has no clip for LevelFail (row 13 of 5)"));
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Error, "SoundManager: the sound table has no clip for MatchCombo2 (row 2 of 5)"));
  EXPECT_TRUE(CueEvents(engine::Audio::RecordingBackend()->Plays()).empty());
}

TEST_F(ServicesTest, StopSoundDestroysTheSourceOfAPlayingCueOnly) {
  sounds()->StopSound(SoundType::Button);  // nothing playing: nothing happens
  EXPECT_EQ(sounds()->GetSource(SoundType::Button), nullptr);
  sounds()->PlaySound(SoundType::Button);
  sounds()->PlaySound(SoundType::Tap);
  engine::AudioSource* source = sounds()->GetSource(SoundType::Button);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->clip, sounds()->sounds[9].sound);
  // The reference tests false once its object is destroyed, and the step gives the destruction
  // time to take effect before the check.
  engine::Ref<engine::GameObject> object(source->gameObject());
  sounds()->StopSound(SoundType::Button);
  Step();
  EXPECT_FALSE(object);
  EXPECT_NE(sounds()->GetSource(SoundType::Tap), nullptr);
}

TEST_F(ServicesTest, AnalyticsSendsTheEventAndLogsItsLine) {
  engine::LogCapture log;
  Analytics* a = Analytics::Instance();
  a->SendLevelStart(3);
  a->SendLevelComplete(5, true);
  a->SendLevelComplete(5, false);
  a->SendChallengeStart(9);
  EXPECT_EQ(analytics, (std::vector<AnalyticsEvent>{{"started", 3}, {"completed", 5}, {"failed", 5}}));
  std::vector<std::string> lines;
  for (const auto& l : log.Lines()) lines.push_back(l.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"XXXLevelStarted3", "XXXLevelCompleted5", "XXXLevelFailed5",
                                             "XXXChallengeStart9"}));
}

TEST_F(ServicesTest, WinReportsTheLevelPlayedNotTheNextOne) {
  Registry::SetLevelIndex(4);
  LoadPlaced(gametest::RowLevel({BlockType::Crown}));
  Step();
  analytics.clear();
  // The stored index 4 is reported as level 5. The win also moves the index to 5, so an event
  // built after that move would carry 6.
  game()->LevelSuccess();
  EXPECT_EQ(analytics, (std::vector<AnalyticsEvent>{{"completed", 5}}));
  EXPECT_EQ(Registry::LevelIndex(), 5);
}

TEST_F(ServicesTest, VibrationsOffSilencesPulsesButNotSoundsOrAnalytics) {
  engine::Haptics::SetEnabled(false);
  Tap(BlockAt({0, 0, 0}));
  StepFor(0.6f);
  game()->LevelFail();
  EXPECT_EQ(engine::Haptics::TotalCount(), 0);
  EXPECT_EQ(SoundCount(SoundType::Tap), 1);
  EXPECT_EQ(SoundCount(SoundType::LevelFail), 1);
  EXPECT_EQ(analytics, (std::vector<AnalyticsEvent>{{"failed", 1}}));
  engine::Haptics::SetEnabled(true);
}

}  // namespace
