/*
 * Drives matches, wins and panel openings on a loaded level and checks what the HUD shows, often
 * frame by frame: objective rows, labels, hints, result panels and the reward phase. HudTest loads
 * levels with chosen objectives, and RewardPhaseTest builds on it with a level already won from a
 * chosen stored total. Stored progress outlives a scene reload but the UI objects do not, so tests
 * that cross a reload hold Refs to the old scene's objects and tell the scenes apart by the game
 * manager's instance id.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/presentation/ui_manager.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Vec3;
using gametest::RowLevel;

class HudTest : public gametest::GameTest {
 protected:
  // The objective counts are independent of the blocks placed, so a single heart can stand in a
  // level that asks for nine.
  void LoadObjectives(std::vector<LevelObjective> objectives, std::vector<BlockType> blocks = {BlockType::Heart}) {
    LoadPlaced(RowLevel(blocks, std::move(objectives)));
  }
  // at() throws for a missing row, so the test fails there instead of reading past the end of the
  // list.
  static Objective* Row(int i) { return ui()->objectiveList.at(i).get(); }
  static float CountScale(int i) { return Row(i)->blockCountText->transform()->localScale().x; }
};

TEST_F(HudTest, RowsAreCreatedOnceInObjectiveOrderWithoutAPunch) {
  LoadObjectives({{BlockType::Heart, 9}, {BlockType::Star, 6}});
  ASSERT_EQ(ui()->objectiveList.size(), 2u);
  EXPECT_EQ(Row(0)->blockType, BlockType::Heart);
  EXPECT_EQ(Row(0)->blockCountText->text, "9");
  EXPECT_EQ(Row(0)->blockImage->sprite, gametest::SpriteName(BlockType::Heart));
  EXPECT_EQ(Row(1)->blockCountText->text, "6");
  // The last count starts equal to the goal; a different start would make the first refresh look
  // like a change and punch the row.
  EXPECT_EQ(Row(1)->lastCount, 6);
  EXPECT_EQ(Row(0)->transform()->parent(), ui()->objectiveParent.get());
  EXPECT_FALSE(Row(0)->tickSprite->activeSelf());
  // A punch peaks after 0.1 s, which is 6 frames, so ten frames would reveal one that began when
  // the row was made.
  for (int f = 0; f < 10; ++f) {
    Step();
    EXPECT_FLOAT_EQ(CountScale(0), 1);
  }
  ui()->UpdateObjectiveText();
  EXPECT_EQ(ui()->objectiveList.size(), 2u);  // never created twice
}

TEST_F(HudTest, ChangedCountPunchesOnlyItsOwnRow) {
  LoadObjectives({{BlockType::Heart, 9}, {BlockType::Star, 6}}, {BlockType::Heart});
  Block* heart = BlockAt({0, 0, 0});
  game()->Match(heart);
  EXPECT_EQ(Row(0)->blockCountText->text, "8");
  EXPECT_EQ(Row(1)->blockCountText->text, "6");
  float peak = 0, starPeak = 0;
  // The scale is sampled every frame and the highest kept, so the check does not hang on which
  // frame the peak falls.
  for (int f = 0; f < 6; ++f) {
    Step();
    peak = std::max(peak, CountScale(0));
    starPeak = std::max(starPeak, CountScale(1));
  }
  EXPECT_NEAR(peak, 1.5f, 0.05f);  // out to 1.5 at 0.1 s
  EXPECT_FLOAT_EQ(starPeak, 1);
  // With the 6 frames above this makes 0.25 s, past the 0.2 s a punch lasts.
  StepFor(0.15f);
  EXPECT_NEAR(CountScale(0), 1, 1e-4f);  // and back by 0.2 s

  // Matching the same block again counts again, so the two calls within one frame take the count
  // from 8 to 6.
  game()->Match(heart);
  game()->Match(heart);
  EXPECT_EQ(Row(0)->blockCountText->text, "6");
  EXPECT_EQ(Row(0)->lastCount, 6);
}

TEST_F(HudTest, OverlappingPunchesSettleBackAtScaleOne) {
  struct Case {
    const char* name;
    int matchesPerFrame;
    int frames;  // frames between the bursts of matches
    int bursts;
  };
  // A punch that built on the current scale instead of on 1 would climb past 1.5 or settle off 1
  // in these cases. The second restarts after 4 frames, on the way out, and the third after 6, at
  // the peak. At most 6 of the 9 hearts are matched, so the count never reaches zero, where the
  // number would shrink away.
  const Case cases[] = {
      {"a match of three in one frame", 3, 0, 1},
      {"punches restarted while running", 1, 4, 5},
      {"two matches of three 0.1 s apart", 3, 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadObjectives({{BlockType::Heart, 9}});
    Block* heart = BlockAt({0, 0, 0});
    float peak = 0;
    for (int b = 0; b < c.bursts; ++b) {
      for (int m = 0; m < c.matchesPerFrame; ++m) game()->Match(heart);
      for (int f = 0; f < c.frames; ++f) {
        Step();
        peak = std::max(peak, CountScale(0));
      }
    }
    for (int f = 0; f < 30; ++f) {  // 0.5 s
      Step();
      peak = std::max(peak, CountScale(0));
    }
    EXPECT_LE(peak, 1.5f + 1e-4f);
    EXPECT_FLOAT_EQ(CountScale(0), 1);
  }
}

TEST_F(HudTest, ReachingZeroShrinksTheNumberAndPopsTheTickOnce) {
  LoadObjectives({{BlockType::Heart, 1}});
  game()->Match(BlockAt({0, 0, 0}));
  Objective* row = Row(0);
  EXPECT_EQ(row->blockCountText->text, "0");
  EXPECT_TRUE(row->isFinished);
  EXPECT_TRUE(row->tickSprite->activeSelf());
  // No frame has run since the match: the tick is already active but still has no size, so it
  // cannot flash at full size before its pop.
  EXPECT_FLOAT_EQ(row->tickSprite->transform()->localScale().x, 0);
  float tickPeak = 0;
  for (int f = 0; f < 20; ++f) {
    Step();
    tickPeak = std::max(tickPeak, row->tickSprite->transform()->localScale().x);
  }
  EXPECT_GT(tickPeak, 1.01f);  // out-back overshoot
  EXPECT_NEAR(row->tickSprite->transform()->localScale().x, 1, 1e-4f);
  EXPECT_NEAR(CountScale(0), 0, 1e-4f);

  ui()->UpdateObjectiveText();  // a later refresh with 0 plays nothing more
  StepFor(0.3f);
  EXPECT_NEAR(CountScale(0), 0, 1e-4f);
  EXPECT_NEAR(row->tickSprite->transform()->localScale().x, 1, 1e-4f);
}

TEST_F(HudTest, ObjectiveMetAtTheStartShowsItsTickDuringInitialize) {
  // A goal of 0 is met without any match, so no match ever comes to switch its tick on.
  LoadObjectives({{BlockType::Heart, 0}, {BlockType::Star, 2}});
  EXPECT_TRUE(Row(0)->isFinished);
  EXPECT_TRUE(Row(0)->tickSprite->activeSelf());
  EXPECT_FALSE(Row(1)->isFinished);
}

TEST_F(HudTest, NoObjectivesNoRows) {
  LoadObjectives({});
  EXPECT_TRUE(ui()->objectiveList.empty());
  EXPECT_EQ(ui()->objectiveParent->childCount(), 0);
}

TEST_F(HudTest, LabelsShowTheOneBasedLevelAndTheStoredMoney) {
  struct Case {
    int index;
    const char* label;
  };
  for (const Case c : {Case{0, "Level 1"}, Case{41, "Level 42"}}) {
    // Both values are stored before the load because the labels are filled from them as the scene
    // starts. Index 41 gives "Level 42" and a total of 410.
    Registry::SetLevelIndex(c.index);
    Registry::SetMoneyCount(c.index * 10);
    LoadObjectives({});
    for (const auto& t : ui()->levelTexts) EXPECT_EQ(t->text, c.label);
    EXPECT_EQ(ui()->totalCoinText->text, std::to_string(c.index * 10));
  }
}

TEST_F(HudTest, HintShownAtSceneStartFollowsTheFlagsAndTheLevel) {
  struct Case {
    const char* name;
    bool tapDone, zoomDone, zoomLevel;
    int shown;  // -1: none
  };
  // The zoom hint wins on a zoom level as long as it has not been shown, whether or not the tap
  // hint has. Otherwise the tap hint shows until it has been done, and after that none. So "zoomed
  // before, zoom level" falls back to the tap hint, 0.
  const Case cases[] = {
      {"fresh, plain level", false, false, false, 0},      {"fresh, zoom level", false, false, true, 2},
      {"tapped, plain level", true, false, false, -1},     {"tapped, zoom level", true, false, true, 2},
      {"zoomed before, zoom level", false, true, true, 0}, {"all done", true, true, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Registry::SetTutorialShown(c.tapDone);
    Registry::SetTutorial3Shown(c.zoomDone);
    LevelDefinition level = RowLevel({BlockType::Moon});
    level.showTutorialZoom = c.zoomLevel;
    LoadPlaced(level);
    EXPECT_EQ(ui()->tutorial1->activeSelf(), c.shown == 0);
    EXPECT_EQ(ui()->tutorial2->activeSelf(), false);
    EXPECT_EQ(ui()->tutorial3->activeSelf(), c.shown == 2);
  }
  // The index counts from zero, so 1 is the second hint, which no scene start above shows. An
  // index that fits no hint, such as 7, hides them all.
  ui()->ShowTutorial(1);
  EXPECT_TRUE(ui()->tutorial2->activeSelf());
  ui()->ShowTutorial(7);
  EXPECT_FALSE(ui()->tutorial1->activeSelf() || ui()->tutorial2->activeSelf() || ui()->tutorial3->activeSelf());
}

// ---- Result panels ----

TEST_F(HudTest, PanelsStayInvisibleForHalfASecondThenGrowWithOvershoot) {
  for (bool success : {true, false}) {
    SCOPED_TRACE(success ? "success" : "failure");
    LoadObjectives({});
    game()->income = 7;
    // A marker text: it is still there after the failure panel opens, so only the success panel
    // writes the income.
    ui()->incomeText->text = "untouched";
    engine::GameObject* panel = success ? ui()->levelSuccessPanel.get() : ui()->levelFailedPanel.get();
    if (success)
      ui()->OpenLevelSuccessPanel();
    else
      ui()->OpenLevelFailedPanel();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(ui()->incomeText->text, success ? "7" : "untouched");
    // Just short of the half second. The panel is active by now, so its zero scale is what keeps
    // it out of sight.
    StepFor(0.47f);
    EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0);
    float peak = 0;
    // 18 frames are 0.3 s, which takes the panel from 0.47 s to 0.77 s, through the overshoot and
    // back to scale 1.
    for (int f = 0; f < 18; ++f) {
      Step();
      peak = std::max(peak, panel->transform()->localScale().x);
    }
    EXPECT_GT(peak, 1.01f);
    EXPECT_NEAR(panel->transform()->localScale().x, 1, 1e-4f);
  }
}

// ---- Reward phase ----

class RewardPhaseTest : public HudTest {
 protected:
  // Wins a level with `income` coins on a stored total of `money`: the win stores them.
  void LoadWith(int coins, int money, int income) {
    // The total must be stored before the load, since the counter takes its starting text from it.
    // The win below adds the income to the stored total but leaves that text alone.
    Registry::SetMoneyCount(money);
    gametest::SceneSetup s;
    s.placedLevel = RowLevel({BlockType::Moon});
    s.coinCount = coins;
    Load(s);
    Step();
    game()->income = income;
    game()->LevelSuccess();
    // A reload brings a new game manager with another instance id, so comparing ids detects it
    // without touching the old object.
    sceneId = game()->GetInstanceID();
  }
  bool Reloaded() const { return game()->GetInstanceID() != sceneId; }
  int sceneId = 0;
};

TEST_F(RewardPhaseTest, TheWinStoresTheCoinsAndThePhaseOnlyCountsThemIn) {
  LoadWith(10, 100, 12);
  // Stored with the level index: a game closed on the success panel keeps both.
  EXPECT_EQ(Registry::MoneyCount(), 112);
  EXPECT_EQ(Registry::LevelIndex(), 1);
  EXPECT_EQ(ui()->totalCoinText->text, "100");  // the counter runs only in the phase
  // The old scene's coins, counter and pulsing parent are held as Refs from before the phase,
  // because ui() leads to the new scene's objects once the reload has happened.
  std::vector<engine::Ref<engine::GameObject>> coins = ui()->coinImages;
  engine::Ref<engine::Text> counter = ui()->totalCoinText;
  engine::Ref<engine::Transform> pulse(ui()->coinImageTransform->parent());
  ui()->StartLevelSuccessPhase();
  EXPECT_EQ(SoundCount(SoundType::Button), 1);
  EXPECT_TRUE(coins[0]->activeSelf());  // the first coin leaves at once
  EXPECT_FALSE(coins[1]->activeSelf());
  EXPECT_EQ(coins[0]->transform()->parent(), ui()->coinImageTransform.get());

  ui()->StartLevelSuccessPhase();  // a second press is ignored
  EXPECT_EQ(SoundCount(SoundType::Button), 1);

  // Coins leave 0.05 s apart, so by 0.1 s the second and third are on their way.
  StepFor(0.1f);
  EXPECT_TRUE(coins[1]->activeSelf());
  EXPECT_TRUE(coins[2]->activeSelf());
  EXPECT_GT(pulse->localScale().x, 1.05f);
  StepFor(0.1f);
  EXPECT_FALSE(coins[0]->activeSelf());  // landed after 0.15 s

  StepFor(0.25f);  // 0.45 s: the count-up is halfway from 100 to 112
  // Halfway between 100 and 112 is 106; one coin of leeway covers rounding and the frame the check
  // falls on.
  EXPECT_NEAR(std::stoi(counter->text), 106, 1);
  EXPECT_EQ(Registry::MoneyCount(), 112);

  // The phase lasts 0.05 s for each coin and 0.3 s more, so ten coins make 0.8 s. The waits so far
  // add up to 0.78 s here and to 0.82 s after the next one.
  StepFor(0.33f);  // just before 0.8 s
  EXPECT_FALSE(Reloaded());
  StepFor(0.04f);
  EXPECT_TRUE(Reloaded());
  EXPECT_EQ(Registry::MoneyCount(), 112);  // not added a second time
  EXPECT_EQ(Registry::LevelIndex(), 1);
  EXPECT_EQ(SoundCount(SoundType::Button), 2);  // the press and the reload
  EXPECT_EQ(ui()->totalCoinText->text, "112");  // the new scene starts from the stored total
  EXPECT_FALSE(ui()->successPhaseStarted());
}

TEST_F(RewardPhaseTest, EmptyCoinListReloadsAfterPointThreeSeconds) {
  LoadWith(0, 5, 3);
  ui()->StartLevelSuccessPhase();
  // With no coins only the fixed 0.3 s remain; the two waits end at 0.28 s and 0.32 s, on either
  // side of it.
  StepFor(0.28f);
  EXPECT_FALSE(Reloaded());
  StepFor(0.04f);
  EXPECT_TRUE(Reloaded());
  EXPECT_EQ(Registry::MoneyCount(), 8);
}

TEST_F(RewardPhaseTest, ZeroIncomeKeepsTheCounterAndTheStoredTotal) {
  LoadWith(3, 40, 0);
  engine::Ref<engine::Text> counter = ui()->totalCoinText;
  ui()->StartLevelSuccessPhase();
  for (int f = 0; f < 30; ++f) {  // 0.05 s x 3 + 0.3 s, and a frame more
    Step();
    // The reload destroys the old counter and its Ref then tests false, so the text is read only
    // while the first scene lives.
    if (counter) {
      EXPECT_EQ(counter->text, "40");
    }
  }
  EXPECT_TRUE(Reloaded());
  EXPECT_EQ(Registry::MoneyCount(), 40);
}

TEST_F(RewardPhaseTest, StartAfterThePhaseRanIsIgnoredToo) {
  LoadWith(0, 0, 4);
  // A plain pointer that is good only until the reload 0.3 s after the first start. The second
  // start comes at 0.1 s, while the object still exists.
  UIManager* first = ui();
  first->StartLevelSuccessPhase();
  StepFor(0.1f);
  first->StartLevelSuccessPhase();
  StepFor(0.3f);
  EXPECT_EQ(Registry::MoneyCount(), 4);
  // A second later the new scene is running, and a leftover from the ignored start would have had
  // time to add the 4 again.
  StepFor(1);
  EXPECT_EQ(Registry::MoneyCount(), 4);
}

// A block matched after the win (a gum pull that lands late) reaches the money at once.
TEST_F(RewardPhaseTest, CoinMatchedAfterTheWinIsStoredOnceAndCountedIn) {
  LoadWith(0, 10, 2);
  EXPECT_EQ(Registry::MoneyCount(), 12);
  // One match is worth one coin: the income goes from 2 to 3 and the stored total from 12 to 13
  // straight away, as the win has already stored the rest.
  game()->Match(game()->allBlocks[0].get());
  EXPECT_EQ(game()->income, 3);
  EXPECT_EQ(Registry::MoneyCount(), 13);
  engine::Ref<engine::Text> counter = ui()->totalCoinText;
  ui()->StartLevelSuccessPhase();
  StepFor(0.32f);
  EXPECT_TRUE(Reloaded());
  EXPECT_EQ(Registry::MoneyCount(), 13);
  EXPECT_EQ(ui()->totalCoinText->text, "13");
}

TEST_F(RewardPhaseTest, MoneyAtTheTopStaysThereInsteadOfWrapping) {
  constexpr int kMax = std::numeric_limits<int32_t>::max();
  // One below the largest value plus 12 would overflow, so the total stops at the maximum instead.
  LoadWith(2, kMax - 1, 12);
  EXPECT_EQ(Registry::MoneyCount(), kMax);
  engine::Ref<engine::Text> counter = ui()->totalCoinText;
  ui()->StartLevelSuccessPhase();
  for (int f = 0; f < 30; ++f) {
    Step();
    if (counter) {
      // A wrapped sum would show as a negative number and fail here. Parsing as long long also
      // copes with a text beyond the int range, where stoi would throw.
      EXPECT_GE(std::stoll(counter->text), kMax - 1);
    }
  }
  EXPECT_TRUE(Reloaded());
  EXPECT_EQ(Registry::MoneyCount(), kMax);
}

}  // namespace
