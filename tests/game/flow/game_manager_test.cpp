/*
 * Loads small one-row levels into the game scene and checks how a level is chosen, counted, won,
 * lost and skipped. A scene comes either from a list of templates, picked by the stored level
 * index, or from a level placed directly in it; both happen at load, while the "started" report
 * waits for the first frame. Some tests then call Match or ControlWinLose directly on a prepared
 * state, others go through taps, keys and elapsed time. Results are read from the panels, the
 * stored index and the recorded analytics, sounds and haptics, which have to be cleared between
 * cases that compare exact lists.
 */
#include "game/level/game_manager.h"

#include <gtest/gtest.h>

#include "tests/game/game_fixture.h"

namespace {

using engine::IVec3;
using gametest::AnalyticsEvent;
using gametest::RowLevel;

class GameManagerTest : public gametest::GameTest {
 protected:
  // Five templates told apart by their width: template i is i + 1 cells wide.
  void LoadTemplates() {
    gametest::SceneSetup s;
    for (int i = 0; i < 5; ++i) s.levelTemplates.push_back(RowLevel(std::vector<BlockType>(i + 1, BlockType::Moon)));
    Load(s);
  }
  // Writes the slots directly, with no tap, flight or match resolution, so a test can set up an
  // exact number of occupied slots. The index is not checked against the tray, so pass no more
  // blocks than it has slots.
  void FillTray(const std::vector<Block*>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i) tray()->slots[i]->occupiedBlock = engine::Ref<Block>(blocks[i]);
  }
  // The count is 1 while the level is undecided and 0 once a win or a loss has stopped the input.
  int StoppedInputListeners() { return Trevalin::InputPanel::Instance()->OnPointerDownFullInfo.ListenerCount(); }
};

TEST_F(GameManagerTest, TemplateIsChosenByStoredIndexModuloCountAndReportedOneBased) {
  struct Case {
    int stored, templateWidth, reported;
  };
  // A stored negative index reads as 0: the first template, reported as level 1.
  const Case cases[] = {{0, 1, 1}, {7, 3, 8}, {10, 1, 11}, {-3, 1, 1}};
  // With five templates, stored index 7 gives 7 % 5 = 2, the template three cells wide, yet the
  // reported level is 7 + 1 = 8. Index 10 wraps to the first template and reports 11.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    analytics.clear();
    // The index must be stored before the load, because the template is already chosen when the
    // load returns.
    Registry::SetLevelIndex(c.stored);
    LoadTemplates();
    ASSERT_TRUE(game()->currentLevel);
    EXPECT_EQ(game()->currentLevel->gridLength.x, c.templateWidth);
    EXPECT_EQ(static_cast<int>(game()->allBlocks.size()), c.templateWidth);
    EXPECT_TRUE(analytics.empty());  // reported on the first frame, not at scene start
    engine::LogCapture log;
    Step();
    EXPECT_EQ(analytics, (std::vector<AnalyticsEvent>{{"started", c.reported}}));
    EXPECT_EQ(log.Count("XXXLevelStarted" + std::to_string(c.reported)), 1);
  }
}

TEST_F(GameManagerTest, LevelPlacedInTheSceneWinsOverTheTemplatesAndObjectivesAreCopies) {
  gametest::SceneSetup s;
  s.levelTemplates.push_back(RowLevel({BlockType::Moon}));
  s.placedLevel = RowLevel({BlockType::Heart, BlockType::Star}, {{BlockType::Heart, 2}});
  s.placedLevel->useCameraZ = true;
  s.placedLevel->cameraZ = -14;
  Load(s);
  EXPECT_EQ(game()->currentLevel->gridLength.x, 2);
  EXPECT_EQ(engine::FindAll<Level>().size(), 1u);  // no template copy
  ASSERT_EQ(game()->levelObjectives.size(), 1u);
  // Using up the running objective must leave the level's own count at 2, or a level definition
  // would be altered by playing it.
  game()->levelObjectives[0].count = 0;
  EXPECT_EQ(game()->currentLevel->levelObjectiveList[0].count, 2);
  EXPECT_FLOAT_EQ(engine::Camera::main()->transform()->localPosition().z, -14);
  Step();
  EXPECT_FLOAT_EQ(input()->cameraZ, -14);  // captured after the level placed the camera
}

TEST_F(GameManagerTest, MatchCountsOnlyBlocksWhoseObjectiveIsOpenOrAbsent) {
  LoadPlaced(RowLevel({BlockType::Heart, BlockType::Heart, BlockType::Heart, BlockType::Star},
                      {{BlockType::Heart, 2}, {BlockType::Moon, 1}}));
  Block* heart = BlockAt({0, 0, 0});
  Block* star = BlockAt({3, 0, 0});
  // The same block can be passed repeatedly because Match is called directly here: the Heart
  // objective goes 2, 1, 0 and income rises by one for each of the first two calls.
  game()->Match(heart);
  game()->Match(heart);
  EXPECT_EQ(game()->levelObjectives[0].count, 0);
  EXPECT_EQ(game()->income, 2);
  game()->Match(heart);  // objective already met: not counted
  EXPECT_EQ(game()->levelObjectives[0].count, 0);
  EXPECT_EQ(game()->income, 2);
  game()->Match(star);  // no objective for the symbol: counted
  EXPECT_EQ(game()->income, 3);
  EXPECT_EQ(game()->levelObjectives[1].count, 1);
}

TEST_F(GameManagerTest, WinIsTestedBeforeLossAndAFreeSlotDecidesNothing) {
  // Seven blocks are enough to fill the whole tray.
  const std::vector<BlockType> seven(7, BlockType::Paw);
  struct Case {
    const char* name;
    int objectiveLeft;
    int filled;
    const char* outcome;  // "success", "fail" or ""
  };
  const Case cases[] = {
      {"met, tray full", 0, 7, "success"},
      {"met, tray empty", 0, 0, "success"},
      {"open, tray full", 1, 7, "fail"},
      {"open, one slot free", 1, 6, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, since a win raises the stored index. Index 2 is reported as level
    // 3, and a win stores 3.
    Registry::SetLevelIndex(2);
    analytics.clear();
    LoadPlaced(RowLevel(seven, {{BlockType::Paw, 3}}));
    Step();
    // The frame above reported the level start; dropping it leaves just the outcome's event to
    // compare.
    analytics.clear();
    // The remaining count is written straight into the running objectives, so a win or a loss
    // needs no real matches.
    game()->levelObjectives[0].count = c.objectiveLeft;
    std::vector<Block*> blocks;
    for (int i = 0; i < c.filled; ++i) blocks.push_back(BlockAt({i, 0, 0}));
    FillTray(blocks);
    engine::LogCapture log;
    game()->ControlWinLose();
    const std::string outcome = c.outcome;
    EXPECT_EQ(ui()->levelSuccessPanel->activeSelf(), outcome == "success");
    EXPECT_EQ(ui()->levelFailedPanel->activeSelf(), outcome == "fail");
    EXPECT_EQ(log.Count("Success"), outcome == "success" ? 1 : 0);
    EXPECT_EQ(log.Count("Fail"), outcome == "fail" ? 1 : 0);
    if (outcome == "success") {
      EXPECT_EQ(analytics, (std::vector<AnalyticsEvent>{{"completed", 3}}));
      EXPECT_EQ(Registry::LevelIndex(), 3);
      EXPECT_EQ(engine::Haptics::Count(engine::HapticPulse::Success), 1);
      EXPECT_EQ(SoundsPlayed(), (std::vector<std::string>{"LevelCompleted"}));
    } else if (outcome == "fail") {
      EXPECT_EQ(analytics, (std::vector<AnalyticsEvent>{{"failed", 3}}));
      EXPECT_EQ(Registry::LevelIndex(), 2);
      EXPECT_EQ(engine::Haptics::Count(engine::HapticPulse::Failure), 1);
      EXPECT_EQ(SoundsPlayed(), (std::vector<std::string>{"LevelFail"}));
    } else {
      EXPECT_TRUE(analytics.empty());
      EXPECT_TRUE(SoundsPlayed().empty());
    }
    EXPECT_EQ(StoppedInputListeners(), outcome.empty() ? 1 : 0);
    // Sounds and haptics are compared as exact lists and counts, so what this case recorded must
    // not reach the next one.
    engine::Audio::RecordingBackend()->Clear();
    engine::Haptics::Reset();
  }
}

TEST_F(GameManagerTest, LevelFinishPlaysOnlyWhenEveryBlockWasMatched) {
  LoadPlaced(RowLevel({BlockType::Fire, BlockType::Fire}, {}));
  // Flags alone are set, with no vanishing played. The objective list is empty, so the win holds
  // at once, and the sound for a cleared board comes before the one for the win.
  for (const auto& b : game()->allBlocks) b->isMatched = true;
  game()->ControlWinLose();
  EXPECT_EQ(SoundsPlayed(), (std::vector<std::string>{"LevelFinish", "LevelCompleted"}));
}

TEST_F(GameManagerTest, ThreeOfAKindPlayedToTheEnd) {
  LoadPlaced(RowLevel({BlockType::Heart, BlockType::Heart, BlockType::Heart}, {{BlockType::Heart, 3}}));
  Step();
  for (int x = 0; x < 3; ++x) {
    // The wait comes before the second and third taps and not after the last, so the checks below
    // see the run of three before it resolves.
    if (x > 0) StepFor(0.6f);  // the previous flight has landed
    Tap(BlockAt({x, 0, 0}));
  }
  EXPECT_EQ(TrayText(), "HHH....");
  EXPECT_TRUE(tray()->isControlInProgress);
  // The run is still in its slots after 0.2 s and gone after 0.3 s in total, so the resolution
  // must finish between the two.
  StepFor(0.2f);
  EXPECT_EQ(TrayText(), "HHH....");
  StepFor(0.1f);
  EXPECT_EQ(TrayText(), ".......");
  EXPECT_EQ(game()->income, 3);
  EXPECT_EQ(game()->levelObjectives[0].count, 0);
  EXPECT_TRUE(ui()->levelSuccessPanel->activeSelf());
  EXPECT_EQ(Registry::LevelIndex(), 1);
  EXPECT_EQ(SoundCount(SoundType::LevelFinish), 1);
  EXPECT_EQ(SoundCount(SoundType::MatchCombo1), 3);
  EXPECT_EQ(analytics.back(), (AnalyticsEvent{"completed", 1}));
}

TEST_F(GameManagerTest, LevelWithoutObjectivesIsWonAtTheFirstSettledTrayChange) {
  LoadPlaced(RowLevel({BlockType::Leaf, BlockType::Rocket}, {}));
  // With no objective open a win would already hold, but passing time alone does not test for it;
  // the tap below does.
  StepFor(1);
  EXPECT_FALSE(ui()->levelSuccessPanel->activeSelf());
  Tap(BlockAt({0, 0, 0}));
  EXPECT_TRUE(ui()->levelSuccessPanel->activeSelf());
  EXPECT_EQ(SoundCount(SoundType::LevelFinish), 0);  // a block is left
}

TEST_F(GameManagerTest, KeyNSkipsTheLevelWithoutAnalytics) {
  Registry::SetLevelIndex(4);
  LoadPlaced(RowLevel({BlockType::Sun}));
  Step();
  // The id is kept to tell the two managers apart, because the reload replaces the object.
  const int before = game()->GetInstanceID();
  analytics.clear();
  engine::Input::QueueKey(engine::Key::N, true);
  Step();
  EXPECT_EQ(Registry::LevelIndex(), 5);
  EXPECT_NE(game()->GetInstanceID(), before);  // the scene was loaded again
  EXPECT_EQ(SoundCount(SoundType::Button), 1);
  EXPECT_TRUE(analytics.empty());
  // The first frame of the reloaded scene reports its start: stored index 5, level 6.
  Step();
  EXPECT_EQ(analytics, (std::vector<AnalyticsEvent>{{"started", 6}}));
}

TEST_F(GameManagerTest, NoLevelAtAllIsReportedAndTheSceneStillRuns) {
  // The capture has to exist before the load, as the error is logged during it.
  engine::LogCapture log;
  Load(gametest::SceneSetup{});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GameManager: no level in the scene and levelList is empty"));
  EXPECT_FALSE(game()->currentLevel);
  // A few frames must run with currentLevel null.
  Step(3);
}

}  // namespace
