/*
 * Feeds queued pointer, mouse and key events to the input manager over a row of three blocks, then
 * reads back its state name, stored pointers, picked block and the tray. A queued event acts only
 * when the next frame dispatches it, so the tests queue, step a frame and then assert. A press
 * picks the block and the release sends it; a long enough drag or a second finger drops the pick
 * in between. The left Control key takes a separate path and acts as one more pointer at the mouse
 * position.
 */
#include "game/input/input_manager.h"

#include <gtest/gtest.h>

#include "tests/game/game_fixture.h"

namespace {

using engine::Vec2;

class InputManagerTest : public gametest::GameTest {
 protected:
  // The base set-up points storage at a new folder and resets the engine, so it has to run before
  // the scene loads.
  void SetUp() override {
    GameTest::SetUp();
    Reload();
  }
  // Loading builds the scene anew, so the block and its screen point are looked up again each
  // time; a pointer kept from before a reload must not be used.
  void Reload() {
    // Three blocks in a row; the objective keeps the level open.
    LoadPlaced(gametest::RowLevel({BlockType::Moon, BlockType::Star, BlockType::Moon}, {{BlockType::Paw, 1}}));
    Step();  // first frame: input subscribes
    block = BlockAt({1, 0, 0});
    onBlock = ScreenPointOf(block);
  }
  static int TrayCount() {
    int n = 0;
    for (const auto& s : tray()->slots) n += s->IsOccupied();
    return n;
  }
  static void Frame() { Step(); }

  Block* block = nullptr;
  Vec2 onBlock{0};
  const Vec2 empty{20, 20};  // no block there
};

TEST_F(InputManagerTest, TapOnABlockSendsItOnce) {
  Press(onBlock);
  Frame();
  EXPECT_EQ(input()->state, "OneDown");
  EXPECT_EQ(input()->currentBlock.get(), block);
  Release(onBlock);
  Frame();
  EXPECT_EQ(input()->state, "Idle");
  EXPECT_FALSE(input()->currentBlock);
  EXPECT_TRUE(block->isInInventory);
  EXPECT_EQ(TrayCount(), 1);
  EXPECT_EQ(SoundCount(SoundType::Tap), 1);
}

TEST_F(InputManagerTest, OrbitThresholdIsStrictAndOneDragEventLate) {
  // At 50 px the press still counts as a tap; at 51 px it becomes an orbit and the block stays on
  // the board.
  struct Case {
    float distance;
    bool sent;
  };
  for (const Case c : {Case{50, true}, Case{51, false}}) {
    SCOPED_TRACE(c.distance);
    Reload();
    Press(onBlock);
    Frame();
    Move(onBlock + Vec2(c.distance, 0));
    Frame();
    // The test compares with the position stored before this event: no orbit yet.
    EXPECT_EQ(input()->state, "OneDown");
    EXPECT_TRUE(input()->currentBlock);
    // This event is compared through the position the first move stored. In the 50 px case the new
    // point lies about 50.01 px from the press, yet the state stays OneDown because the stored 50
    // is not above the threshold.
    Move(onBlock + Vec2(c.distance, 1));
    Frame();
    EXPECT_EQ(input()->state, c.sent ? "OneDown" : "Rotate");
    EXPECT_EQ(static_cast<bool>(input()->currentBlock), c.sent);
    Release(onBlock + Vec2(c.distance, 1));
    Frame();
    EXPECT_EQ(input()->state, "Idle");
    EXPECT_EQ(block->isInInventory, c.sent);  // the block under the press, wherever the release
  }
}

TEST_F(InputManagerTest, PressOnEmptySpaceSendsNothing) {
  Press(empty);
  Frame();
  EXPECT_EQ(input()->state, "OneDown");
  EXPECT_FALSE(input()->currentBlock);
  Release(empty);
  Frame();
  EXPECT_EQ(input()->state, "Idle");
  EXPECT_EQ(TrayCount(), 0);
  // The count reads 1, not 0, although no block was sent.
  EXPECT_EQ(tray()->addingCount, 1);
}

TEST_F(InputManagerTest, SecondFingerTurnsTheTapIntoAPinch) {
  Press(onBlock, 0);
  // Both presses are dispatched in the same frame, in queue order, so the pick made by the first
  // is already gone when the asserts run.
  Press(empty, 1);
  Frame();
  EXPECT_EQ(input()->state, "TwoDown");
  EXPECT_FALSE(input()->currentBlock);
  EXPECT_FLOAT_EQ(input()->touchDistance, glm::distance(onBlock, empty));
  Release(empty, 1);
  Frame();
  EXPECT_EQ(input()->state, "OneDown");  // back to one finger, pick not restored
  Release(onBlock, 0);
  Frame();
  EXPECT_EQ(input()->state, "Idle");
  EXPECT_EQ(TrayCount(), 0);
}

TEST_F(InputManagerTest, ThirdFingerKeepsTwoDownAndMovesEntryOne) {
  Press(onBlock, 0);
  Press(empty, 1);
  Press({300, 300}, 2);
  Frame();
  EXPECT_EQ(input()->state, "TwoDown");
  ASSERT_EQ(input()->pointerDatas.size(), 3u);
  Move({310, 320}, 2);
  Frame();
  // The drag carries id 2 but is written to entry 1, whose press was at (20, 20); entry 2 keeps
  // its own press position.
  EXPECT_EQ(input()->pointerDatas[1].pointerPosition, Vec2(310, 320));
  EXPECT_EQ(input()->pointerDatas[2].pointerPosition, Vec2(300, 300));
  EXPECT_EQ(input()->state, "TwoDown");
  Release(onBlock, 0);
  Frame();
  EXPECT_EQ(input()->state, "TwoDown");  // two left: unchanged
  // With the first finger's entry removed, the later ones move up, so id 1 is now at the front.
  EXPECT_EQ(input()->pointerDatas[0].pointerID, 1);
}

TEST_F(InputManagerTest, RepeatedPressOfTheSamePointerRepicks) {
  Press(empty);
  Frame();
  EXPECT_FALSE(input()->currentBlock);
  Press(onBlock);  // the same pointer id again
  Frame();
  // A press with a known id reuses its entry, so the state cannot slip into TwoDown.
  EXPECT_EQ(input()->pointerDatas.size(), 1u);
  EXPECT_EQ(input()->lastPos, onBlock);
  EXPECT_EQ(input()->currentBlock.get(), block);
}

// The new data folder holds no tutorial flags, which is why the first hint shows at the start.
TEST_F(InputManagerTest, FirstTapOfAFreshInstallSwapsTheHints) {
  EXPECT_TRUE(ui()->tutorial1->activeSelf());
  Tap(block);
  EXPECT_TRUE(Registry::TutorialShown());
  EXPECT_FALSE(ui()->tutorial1->activeSelf());
  EXPECT_TRUE(ui()->tutorial2->activeSelf());
  EXPECT_FALSE(ui()->tutorial3->activeSelf());
  // Hidden by hand so that the last assert can tell whether the second tap brings the hint back.
  ui()->CloseTutorial();
  StepFor(0.6f);
  Tap(BlockAt({0, 0, 0}));
  EXPECT_EQ(TrayCount(), 2);
  EXPECT_FALSE(ui()->tutorial2->activeSelf());  // later taps leave the hints alone
}

TEST_F(InputManagerTest, PressThatPicksNothingStillSetsTheHintOnlyForABlock) {
  Press(empty);
  Release(empty);
  Frame();
  EXPECT_FALSE(Registry::TutorialShown());
  EXPECT_TRUE(ui()->tutorial1->activeSelf());
}

TEST_F(InputManagerTest, AfterStopInputOnlyTheLeftControlKeyActs) {
  input()->StopInput();
  Tap(block);
  EXPECT_EQ(TrayCount(), 0);
  EXPECT_EQ(input()->state, "Idle");
  EXPECT_TRUE(input()->pointerDatas.empty());

  // Left Control with no finger down: a tap at the mouse position.
  engine::Input::QueueMouse(onBlock);
  engine::Input::QueueKey(engine::Key::LeftControl, true);
  Frame();
  EXPECT_EQ(input()->state, "OneDown");
  EXPECT_EQ(input()->currentBlock.get(), block);
  engine::Input::QueueKey(engine::Key::LeftControl, false);
  Frame();
  EXPECT_EQ(input()->state, "Idle");
  EXPECT_TRUE(block->isInInventory);
}

TEST_F(InputManagerTest, LeftControlAddsASecondPointerAtTheMouse) {
  Press(empty, 1);  // a finger that is not the mouse
  Frame();
  // Queued ahead of the key, because the key press takes its position from the mouse.
  engine::Input::QueueMouse({200, 700});
  engine::Input::QueueKey(engine::Key::LeftControl, true);
  Frame();
  EXPECT_EQ(input()->state, "TwoDown");
  // From (20, 20) to (200, 700) is 180 px across and 680 px up, about 703.4 px.
  EXPECT_FLOAT_EQ(input()->touchDistance, glm::distance(empty, Vec2(200, 700)));
}

TEST_F(InputManagerTest, LeftControlWhileTheMouseIsHeldStartsAPinch) {
  const Vec2 mouse{200, 700};
  Press(mouse, 0);  // the mouse is pointer 0, and it moves the mouse position
  Frame();
  ASSERT_EQ(input()->state, "OneDown");
  engine::Input::QueueKey(engine::Key::LeftControl, true);
  Frame();
  EXPECT_EQ(input()->state, "TwoDown");
  ASSERT_EQ(input()->pointerDatas.size(), 2u);
  EXPECT_EQ(input()->pointerDatas[0].pointerID, 0);
  // An id equal to the mouse's would reuse its entry, as a repeated press does, and no pinch would
  // start.
  EXPECT_NE(input()->pointerDatas[1].pointerID, 0);
  // Moving the mouse away from the fixed second pointer pinches.
  Move(mouse + Vec2(0, 100), 0);
  Frame();
  EXPECT_FLOAT_EQ(input()->pointerDatas[0].pointerPosition.y, 800);
  // The second pointer stays where the mouse was when Control went down, so the gap grows from 0
  // to 100 px.
  EXPECT_FLOAT_EQ(input()->pointerDatas[1].pointerPosition.y, 700);
  // Releasing Control leaves the mouse as the one finger; releasing it taps nothing.
  engine::Input::QueueKey(engine::Key::LeftControl, false);
  Frame();
  EXPECT_EQ(input()->state, "OneDown");
  ASSERT_EQ(input()->pointerDatas.size(), 1u);
  EXPECT_EQ(input()->pointerDatas[0].pointerID, 0);
  Release(mouse + Vec2(0, 100), 0);
  Frame();
  EXPECT_EQ(input()->state, "Idle");
  EXPECT_TRUE(input()->pointerDatas.empty());
}

TEST_F(InputManagerTest, StartAndStopInputPairUpOnThePanel) {
  auto* panel = Trevalin::InputPanel::Instance();
  // Exactly one listener per event; a double subscription would show here as 2.
  EXPECT_EQ(panel->OnPointerDownFullInfo.ListenerCount(), 1);
  EXPECT_EQ(panel->OnDragFullInfo.ListenerCount(), 1);
  EXPECT_EQ(panel->OnPointerUpFullInfo.ListenerCount(), 1);
  EXPECT_EQ(panel->OnPointerExitFullInfo.ListenerCount(), 0);
  input()->StopInput();
  input()->StopInput();  // a second stop removes nothing else
  EXPECT_EQ(panel->OnPointerDownFullInfo.ListenerCount(), 0);
  input()->StartInput();
  Tap(block);
  EXPECT_TRUE(block->isInInventory);
}

}  // namespace
