/*
 * Feeds keys, mouse moves and pointer events into the engine's input and checks what polling and
 * UI handlers then report. Queued events take effect in queue order at the next
 * Input::BeginFrame(), or at the start of a FrameLoop step, and that same call ends the one-frame
 * down and up flags of the frame before. The order is therefore queue, begin, ask. Tests that use
 * the fixture's Pointer() ask straight after it, since each such call already acts as a frame of
 * its own.
 */
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/frame_loop.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::Recorder;

namespace {

// Adds nothing to the UI fixture, whose canvas, target and pointer helpers the tests below use.
class InputTest : public uitest::UiTest {};

TEST_F(InputTest, KeyDownAndUpLastOneFrame) {
  Input::QueueKey(Key::N, true);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(Key::N));
  EXPECT_TRUE(Input::GetKey(Key::N));
  EXPECT_FALSE(Input::GetKeyUp(Key::N));
  EXPECT_FALSE(Input::GetKeyDown(Key::B));

  Input::QueueKey(Key::N, true);  // auto-repeat while held is not a new press
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(Key::N));
  EXPECT_TRUE(Input::GetKey(Key::N));

  Input::QueueKey(Key::N, false);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyUp(Key::N));
  EXPECT_FALSE(Input::GetKey(Key::N));

  // A frame with nothing queued: the release flag has to end by itself, without a new event.
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyUp(Key::N));
  EXPECT_FALSE(Input::GetKeyDown(Key::N));
}

TEST_F(InputTest, PressAndReleaseWithinOneFrameShowBoth) {
  // Down and up are remembered apart from the held state, so a tap shorter than a frame is still
  // seen, though GetKey() alone would miss it.
  Input::QueueKey(Key::LeftControl, true);
  Input::QueueKey(Key::LeftControl, false);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(Key::LeftControl));
  EXPECT_TRUE(Input::GetKeyUp(Key::LeftControl));
  EXPECT_FALSE(Input::GetKey(Key::LeftControl));
  // Values that stand for no real key, even far out of range, must answer false.
  EXPECT_FALSE(Input::GetKeyUp(Key::None));
  EXPECT_FALSE(Input::GetKey(static_cast<Key>(9999)));
}

// Components see the frame's input in their every-frame hook.
TEST_F(InputTest, FrameLoopAppliesQueuedKeysBeforeFrameHooks) {
  struct Watcher : ComponentOf<Watcher> {
    // Adds 1 for each frame in which the press is reported.
    int downs = 0;
    void OnFrame() override { downs += Input::GetKeyDown(Key::B); }
  };
  auto* w = CreateObject("w")->AddComponent<Watcher>();
  Input::QueueKey(Key::B, true);
  // The first step gives 1. In the second B is still held but no longer newly pressed, so it adds
  // 0.
  FrameLoop::Step(1.0 / 60);
  FrameLoop::Step(1.0 / 60);
  EXPECT_EQ(w->downs, 1);
}

TEST_F(InputTest, KeyNamesParse) {
  struct Case {
    const char* name;
    Key key;
  };
  // Case is ignored, Return and digits have two spellings each, and an empty or unknown name gives
  // None. "NN" makes sure a letter name must match as a whole.
  const Case cases[] = {
      {"N", Key::N},          {"b", Key::B},           {"LeftControl", Key::LeftControl},
      {"leftcontrol", Key::LeftControl}, {"Return", Key::Return}, {"Enter", Key::Return},
      {"Escape", Key::Escape}, {"Space", Key::Space}, {"5", Key::Digit5},
      {"Digit5", Key::Digit5}, {"F12", Key::F12},     {"", Key::None},
      {"Bogus", Key::None},    {"NN", Key::None},      {"None", Key::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyFromName(c.name), c.key);
  }
  // Starts at 1 to leave out the value 0. A key added without a name of its own that parses back
  // fails here.
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
    Key k = static_cast<Key>(i);
    EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
  }
  // Parsing ignores case, so the round trip above would not notice a change in the spelling; this
  // does.
  EXPECT_STREQ(KeyName(Key::LeftControl), "LeftControl");
}

TEST_F(InputTest, MouseFollowsThePrimaryPointerOnly) {
  Input::QueueMouse({10, 20});
  Input::BeginFrame();
  EXPECT_EQ(Input::mousePosition(), Vec3(10, 20, 0));

  Pointer(PointerEventKind::Down, 0, {100, 200});
  EXPECT_EQ(Input::mousePosition(), Vec3(100, 200, 0));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));

  Pointer(PointerEventKind::Down, 1, {300, 400});  // a second finger is not the mouse
  EXPECT_EQ(Input::mousePosition(), Vec3(100, 200, 0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::pointerCount(), 2);

  Pointer(PointerEventKind::Drag, 0, {120, 210});
  EXPECT_EQ(Input::mousePosition(), Vec3(120, 210, 0));
  Pointer(PointerEventKind::Drag, 1, {320, 410});
  EXPECT_EQ(Input::mousePosition(), Vec3(120, 210, 0));

  // Lifting the second finger must not release the mouse button that pointer 0 still holds.
  Pointer(PointerEventKind::Up, 1, {320, 410});
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  Pointer(PointerEventKind::Up, 0, {125, 215});
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // The release moves the mouse too, from (120, 210) to (125, 215).
  EXPECT_EQ(Input::mousePosition(), Vec3(125, 215, 0));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

// On a touch screen there is no mouse: the first finger down is the primary pointer until
// it is lifted, so a tap with a finger is a click where it touched.
TEST_F(InputTest, TheFirstFingerDownIsThePrimaryPointerUntilLifted) {
  // The id is not 0 on purpose: with nothing held, a finger of another id becomes primary.
  Pointer(PointerEventKind::Down, 10, {50, 60});
  EXPECT_EQ(Input::mousePosition(), Vec3(50, 60, 0));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  Pointer(PointerEventKind::Down, 11, {300, 400});  // the second finger is not
  Pointer(PointerEventKind::Drag, 11, {310, 410});
  EXPECT_EQ(Input::mousePosition(), Vec3(50, 60, 0));
  Pointer(PointerEventKind::Drag, 10, {55, 65});
  EXPECT_EQ(Input::mousePosition(), Vec3(55, 65, 0));
  Pointer(PointerEventKind::Up, 10, {56, 66});
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vec3(56, 66, 0));
  // Finger 11 is still down but does not become the primary pointer on its own.
  Pointer(PointerEventKind::Drag, 11, {320, 420});
  EXPECT_EQ(Input::mousePosition(), Vec3(56, 66, 0));
  // Lifted so that no pointer is down when finger 12 lands.
  Pointer(PointerEventKind::Up, 11, {320, 420});
  Input::BeginFrame();
  // The next touch, with nothing held, is primary again; the mouse takes over from a finger.
  Pointer(PointerEventKind::Down, 12, {70, 80});
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  Pointer(PointerEventKind::Up, 12, {70, 80});
  Pointer(PointerEventKind::Down, 0, {90, 95});
  EXPECT_EQ(Input::mousePosition(), Vec3(90, 95, 0));
  EXPECT_TRUE(Input::GetMouseButton(0));
}

TEST_F(InputTest, EventsApplyInQueueOrder) {
  // The press is seen at its own position even though the mouse moves on afterwards.
  auto* canvas = MakeCanvas();
  auto* panel = MakeRect("panel", canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  panel->gameObject()->AddComponent<Image>();
  // Reads the polled position from inside the handler. It starts at -1, so a handler that never
  // ran cannot pass.
  struct MouseAtPress : ComponentOf<MouseAtPress>, IPointerDownHandler {
    Vec3 seen{-1};
    void OnPointerDown(const PointerEventData&) override { seen = Input::mousePosition(); }
  };
  auto* probe = panel->gameObject()->AddComponent<MouseAtPress>();
  // All three go into one frame. If handlers ran only after the whole queue was applied, the press
  // would see (70, 80) instead of (50, 60).
  Input::QueueMouse({5, 5});
  Input::QueuePointer(PointerEventKind::Down, 0, {50, 60});
  Input::QueueMouse({70, 80});
  Input::BeginFrame();
  EXPECT_EQ(probe->seen, Vec3(50, 60, 0));
  EXPECT_EQ(Input::mousePosition(), Vec3(70, 80, 0));
}

TEST_F(InputTest, DragDeltaIsTheMoveSinceThatPointersPreviousEvent) {
  auto* canvas = MakeCanvas();
  auto* rec = MakeTarget("panel", canvas->transform(), {}, {540, 960});
  Pointer(PointerEventKind::Down, 0, {100, 100});
  Pointer(PointerEventKind::Down, 1, {400, 400});
  // The drags are interleaved within one frame. Pointer 0 goes (100, 100), (110, 105), (110, 125),
  // so its second delta is (0, 20), and not the (10, 25) it would be from the start of the frame.
  Input::QueuePointer(PointerEventKind::Drag, 0, {110, 105});
  Input::QueuePointer(PointerEventKind::Drag, 1, {390, 400});
  Input::QueuePointer(PointerEventKind::Drag, 0, {110, 125});
  Input::BeginFrame();
  Pointer(PointerEventKind::Up, 0, {120, 125});

  // One letter per event in the order received: two presses, three drags, then the release and the
  // event that follows it. It must hold before events are read by index.
  ASSERT_EQ(rec->Kinds(), "DDGGGUC");
  struct Expect {
    int id;
    Vec2 delta, press;
  };
  // Covers the first six events; the seventh is checked by its letter only. The press position
  // stays that of the pointer's own press throughout.
  const Expect expected[] = {
      {0, {0, 0}, {100, 100}},  {1, {0, 0}, {400, 400}},   {0, {10, 5}, {100, 100}}, {1, {-10, 0}, {400, 400}},
      {0, {0, 20}, {100, 100}}, {0, {10, 0}, {100, 100}},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& d = rec->events[i].data;
    EXPECT_EQ(d.pointerId, expected[i].id);
    EXPECT_EQ(d.delta, expected[i].delta);
    EXPECT_EQ(d.pressPosition, expected[i].press);
  }
  // A new press of the same id starts its deltas afresh.
  rec->events.clear();
  Pointer(PointerEventKind::Down, 0, {10, 10});
  Pointer(PointerEventKind::Drag, 0, {13, 14});
  ASSERT_EQ(rec->Kinds(), "DG");
  // (13, 14) less the new press at (10, 10); the old release at (120, 125) plays no part.
  EXPECT_EQ(rec->events[1].data.delta, Vec2(3, 4));
}

TEST_F(InputTest, StrayEventsOfPointersThatAreNotDownAreIgnored) {
  auto* canvas = MakeCanvas();
  auto* rec = MakeTarget("panel", canvas->transform(), {}, {540, 960});
  // Pointer 3 was never pressed, so its events reach no handler, set no release flag and are not
  // counted as a pointer.
  Pointer(PointerEventKind::Drag, 3, {10, 10});
  Pointer(PointerEventKind::Up, 3, {10, 10});
  EXPECT_EQ(rec->Kinds(), "");
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::pointerCount(), 0);
}

TEST_F(InputTest, ResetForgetsHeldStateAndQueue) {
  Input::QueueKey(Key::A, true);
  Input::BeginFrame();
  Pointer(PointerEventKind::Down, 0, {1, 1});
  // Still waiting in the queue when Reset() comes, unlike A and the pointer, which are already
  // held.
  Input::QueueKey(Key::B, true);
  Input::Reset();
  // Needed for the check on B: had the queue survived the reset, this frame would report its
  // press.
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKey(Key::A));
  EXPECT_FALSE(Input::GetKeyDown(Key::B));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::pointerCount(), 0);
}

}  // namespace
