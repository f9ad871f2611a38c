/*
 * Checks which events an input panel raises for a pointer action, in what order, and how screen
 * pixels become reference units. The fixture builds a canvas with a panel stretched over it; tests
 * then either queue pointer input, which travels through the engine's event system, or call the
 * panel's handlers directly with a record they filled in. Listeners write into a journal, and the
 * tests compare its lines and positions with the expected sequence.
 */
#include "toolkit/utilities/input_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "support/fresh_engine.h"

using engine::PointerEventData;
using engine::PointerEventKind;
using engine::Vec2;
using Trevalin::InputPanel;

namespace {

// Records every event of the panel as "name" or "name(x,y)", in order.
struct Journal {
  std::vector<std::string> lines;
  // Filled by the position events alone, so its indices do not line up with lines. After a drag,
  // lines has three entries and positions two: the delta and then the position.
  std::vector<Vec2> positions;
  void Position(const char* name, Vec2 v) {
    lines.push_back(name);
    positions.push_back(v);
  }
};

class Handlers {
 public:
  // The journal is borrowed and must outlive this object and the listeners made from it.
  explicit Handlers(Journal* j) : journal(j) {}
  // The methods write different lines, so the journal shows which object-and-method pairs are
  // still subscribed.
  void Down(const PointerEventData&) { journal->lines.push_back("DownFull"); }
  void Up(const PointerEventData&) { journal->lines.push_back("UpFull"); }
  void Other(const PointerEventData&) { journal->lines.push_back("Other"); }
  Journal* journal;
};

class InputPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tapheap_test::ResetEngineState();
    auto* canvas = engine::CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* go = engine::CreateObject("InputPanel", canvas->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    // Anchors at opposite corners with a zero size delta make the panel fill its canvas, so the
    // pointer positions used in the tests land on it.
    rt->setAnchors({0, 0}, {1, 1});
    rt->setSizeDelta({0, 0});
    // Put on the same object before the panel, which finds it there by itself; no test assigns
    // inputImage.
    go->AddComponent<engine::Image>();
    panel = go->AddComponent<InputPanel>();
  }
  void TearDown() override {
    engine::SceneManager::CreateEmpty();
    engine::Input::Reset();
    engine::UiEventSystem::Reset();
    // Tests here change the screen size, and a later test must not inherit it.
    engine::Screen::Reset();
  }

  // Subscribes the journal to every event of the panel; each keyed lambda has its
  // name as its key.
  void Listen(Journal& j) {
    // The lambdas hold the journal by reference, so it has to stay alive while the panel can still
    // raise events. Tests empty it by assigning {} to the same object, which keeps the
    // subscriptions valid.
    auto pos = [&j](const char* name) {
      return PositionEvent::Callback(name, [&j, name](Vec2 v) { j.Position(name, v); });
    };
    auto bare = [&j](const char* name) { return EmptyEvent::Callback(name, [&j, name] { j.lines.push_back(name); }); };
    auto full = [&j](const char* name) {
      return PointerEventDataEvent::Callback(name, [&j, name](const PointerEventData&) { j.lines.push_back(name); });
    };
    panel->OnDragDelta.AddListener(pos("DragDelta"));
    panel->OnDragPosition.AddListener(pos("DragPosition"));
    panel->OnPointDownPosition.AddListener(pos("DownPosition"));
    panel->OnPointerUpPosition.AddListener(pos("UpPosition"));
    panel->OnPointerExitPosition.AddListener(pos("ExitPosition"));
    panel->OnPointerDownEvent.AddListener(bare("DownEvent"));
    panel->OnPointerUpEvent.AddListener(bare("UpEvent"));
    panel->OnPointerExitEvent.AddListener(bare("ExitEvent"));
    panel->OnPointerDownFullInfo.AddListener(full("DownFull"));
    panel->OnDragFullInfo.AddListener(full("DragFull"));
    panel->OnPointerUpFullInfo.AddListener(full("UpFull"));
    panel->OnPointerExitFullInfo.AddListener(full("ExitFull"));
  }

  // Queues one event and starts an input frame, which delivers it at once without stepping the
  // rest of the engine.
  static void Pointer(PointerEventKind kind, Vec2 p, int id = 0) {
    engine::Input::QueuePointer(kind, id, p);
    engine::Input::BeginFrame();
  }

  InputPanel* panel = nullptr;
};

TEST_F(InputPanelTest, EachHandlerFiresPositionThenBareThenRecordInReferenceUnits) {
  engine::Screen::SetSize(1080, 1920);
  Journal j;
  Listen(j);
  Pointer(PointerEventKind::Down, {540, 960});
  ASSERT_EQ(j.lines, (std::vector<std::string>{"DownPosition", "DownEvent", "DownFull"}));
  // The factor is 1536 / 1080, about 1.4222, applied to both axes: 540 becomes 768 and 960 becomes
  // 1365.33.
  EXPECT_FLOAT_EQ(j.positions[0].x, 768);
  EXPECT_NEAR(j.positions[0].y, 1365.33f, 0.01f);

  j = {};
  Pointer(PointerEventKind::Drag, {550, 960});
  ASSERT_EQ(j.lines, (std::vector<std::string>{"DragDelta", "DragPosition", "DragFull"}));
  // The delta since the press is 10 pixels, which the same factor turns into about 14.22 units.
  EXPECT_NEAR(j.positions[0].x, 10 * 1536.f / 1080, 1e-3f);
  EXPECT_FLOAT_EQ(j.positions[0].y, 0);

  j = {};
  Pointer(PointerEventKind::Up, {550, 960});
  EXPECT_EQ(j.lines, (std::vector<std::string>{"UpPosition", "UpEvent", "UpFull"}));
}

TEST_F(InputPanelTest, ExitHandlerOrderAndDeltaScaleOnANarrowScreen) {
  engine::Screen::SetSize(768, 1024);
  Journal j;
  Listen(j);
  // A hand-made record passed straight to the handler, so position and delta are exact and
  // independent of earlier pointer events.
  PointerEventData d;
  d.position = {100, 50};
  d.delta = {10, 0};
  panel->OnDrag(d);
  // On a screen 768 wide the factor is 1536 / 768 = 2, and it applies to the delta as well as to
  // the position.
  EXPECT_EQ(j.positions[0], Vec2(20, 0));
  EXPECT_EQ(j.positions[1], Vec2(200, 100));
  j = {};
  panel->OnPointerExit(d);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"ExitPosition", "ExitEvent", "ExitFull"}));
  EXPECT_EQ(j.positions[0], Vec2(200, 100));
}

TEST_F(InputPanelTest, DisableStopsPointerEventsAndEnableRestoresThem) {
  Journal j;
  Listen(j);
  panel->Disable();
  // A whole gesture runs while the panel is off, ending with Up, so no press is left open when the
  // panel is enabled again.
  Pointer(PointerEventKind::Down, {100, 100});
  Pointer(PointerEventKind::Drag, {120, 100});
  Pointer(PointerEventKind::Up, {120, 100});
  EXPECT_TRUE(j.lines.empty());
  panel->Enable();
  Pointer(PointerEventKind::Down, {100, 100});
  Pointer(PointerEventKind::Up, {100, 100});
  // Three lines for Down and three for Up; the events sent while the panel was disabled are not
  // delivered late.
  EXPECT_EQ(j.lines.size(), 6u);
}

TEST_F(InputPanelTest, ListenersAreRemovedByObjectAndMethodIdentity) {
  Journal j;
  Handlers a(&j), b(&j);
  using L = PointerEventDataEvent::Callback;
  panel->OnPointerDownFullInfo.AddListener(L(&a, &Handlers::Down));
  panel->OnPointerDownFullInfo.AddListener(L(&b, &Handlers::Other));
  panel->OnPointerDownFullInfo.AddListener(L(&a, &Handlers::Down));  // duplicates are kept
  panel->OnPointerUpFullInfo.AddListener(L(&a, &Handlers::Up));

  // Another object's or another method's listener is not an equal one.
  panel->OnPointerDownFullInfo.RemoveListener(L(&b, &Handlers::Down));
  panel->OnPointerUpFullInfo.RemoveListener(L(&a, &Handlers::Down));
  // Neither removal matched: one names the right method on the wrong object, the other the right
  // object with the wrong method. Both lists are unchanged.
  EXPECT_EQ(panel->OnPointerDownFullInfo.ListenerCount(), 3);
  EXPECT_EQ(panel->OnPointerUpFullInfo.ListenerCount(), 1);

  panel->OnPointerDownFullInfo.RemoveListener(L(&a, &Handlers::Down));
  PointerEventData d;
  panel->OnPointerDown(d);
  // Of the two equal listeners just one goes, and it is the later one. Removing the first would
  // leave "Other" ahead of "DownFull".
  EXPECT_EQ(j.lines, (std::vector<std::string>{"DownFull", "Other"}));
}

TEST_F(InputPanelTest, ImageIsTakenFromItsOwnObjectAtSceneStart) {
  EXPECT_EQ(panel->inputImage.get(), panel->GetComponent<engine::Image>());
  EXPECT_EQ(InputPanel::Instance(), panel);
}

}  // namespace
