#include <gtest/gtest.h>

#include "engine/input/event_system.h"
#include "engine/platform/frame_loop.h"
#include "engine/ui/button.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::Recorder;

namespace {

// A full-screen back panel and a 100 x 100 box in the middle drawn over it.
class DispatchTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    canvas = MakeCanvas();
    back = MakeTarget("back", canvas->transform(), {}, {540, 960});
    front = MakeTarget("front", canvas->transform(), {}, {100, 100});
  }
  void Tap(Vec2 p) {
    Input::QueuePointer(PointerEventKind::Down, 0, p);
    Input::QueuePointer(PointerEventKind::Up, 0, p);
    Input::BeginFrame();
  }
  const Vec2 kCentre{270, 480};
  const Vec2 kCorner{20, 20};
  Canvas* canvas = nullptr;
  Recorder* back = nullptr;
  Recorder* front = nullptr;
};

TEST_F(DispatchTest, PressGoesToTheTopmostElementUnderThePointer) {
  Tap(kCentre);
  EXPECT_EQ(front->Kinds(), "DUC");
  EXPECT_EQ(back->Kinds(), "");
  Tap(kCorner);
  EXPECT_EQ(back->Kinds(), "DUC");
  // Edges: the box spans [220, 320) x [430, 530).
  front->events.clear();
  Tap({220, 430});
  Tap({319.9f, 529.9f});
  Tap({320, 480});
  EXPECT_EQ(front->Kinds(), "DUCDUC");
}

TEST_F(DispatchTest, SiblingOrderChildrenAndCanvasSortOrderDecideTheTop) {
  // A child of the back panel is drawn after the back panel but before the later sibling.
  auto* child = MakeTarget("child", back->transform(), {}, {300, 300});
  Tap(kCentre);
  EXPECT_EQ(front->Kinds(), "DUC");
  Tap({270, 600});  // on the child, off the box
  EXPECT_EQ(child->Kinds(), "DUC");
  EXPECT_EQ(back->Kinds(), "");

  // A canvas created later with a lower sorting order stays under.
  auto* under = MakeCanvas("under", -1);
  auto* underRec = MakeTarget("u", under->transform(), {}, {540, 960});
  auto* over = MakeCanvas("over", 1);
  auto* overRec = MakeTarget("o", over->transform(), {}, {40, 40});
  Tap(kCentre);
  EXPECT_EQ(overRec->Kinds(), "DUC");
  Tap(kCorner);
  EXPECT_EQ(back->Kinds(), "DUC");
  EXPECT_EQ(underRec->Kinds(), "");
  // Equal sorting order: the later canvas is on top.
  auto* same = MakeCanvas("same", 0);
  auto* sameRec = MakeTarget("s", same->transform(), {}, {540, 960});
  Tap(kCorner);
  EXPECT_EQ(sameRec->Kinds(), "DUC");
}

TEST_F(DispatchTest, DisabledImagesInactiveObjectsAndNonTargetsTakeNothing) {
  struct Case {
    const char* what;
    void (*change)(GameObject*);
    void (*undo)(GameObject*);
  };
  const Case cases[] = {
      {"image disabled", [](GameObject* g) { g->GetComponent<Image>()->SetEnabled(false); },
       [](GameObject* g) { g->GetComponent<Image>()->SetEnabled(true); }},
      {"raycast target off", [](GameObject* g) { g->GetComponent<Image>()->raycastTarget = false; },
       [](GameObject* g) { g->GetComponent<Image>()->raycastTarget = true; }},
      {"object inactive", [](GameObject* g) { g->SetActive(false); }, [](GameObject* g) { g->SetActive(true); }},
      {"scaled to nothing", [](GameObject* g) { g->transform()->setLocalScale(Vec3(0)); },
       [](GameObject* g) { g->transform()->setLocalScale(Vec3(1)); }},
      {"handler disabled, image kept: the back stays covered", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    front->events.clear();
    back->events.clear();
    if (!c.change) {
      front->SetEnabled(false);
      Tap(kCentre);
      front->SetEnabled(true);
      EXPECT_EQ(front->Kinds(), "");
      EXPECT_EQ(back->Kinds(), "") << "a topmost target without a handler swallows the press";
      continue;
    }
    c.change(front->gameObject());
    Tap(kCentre);
    c.undo(front->gameObject());
    EXPECT_EQ(front->Kinds(), "");
    EXPECT_EQ(back->Kinds(), "DUC");
  }
  // The whole canvas switched off.
  back->events.clear();
  canvas->SetEnabled(false);
  Tap(kCentre);
  EXPECT_EQ(back->Kinds() + front->Kinds(), "");
}

TEST_F(DispatchTest, HandlerIsFoundByWalkingUpFromTheHitElement) {
  // An image without handlers inside the box: the box takes its presses.
  auto* icon = MakeRect("icon", front->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {20, 20});
  icon->gameObject()->AddComponent<Image>();
  Tap(kCentre);
  ASSERT_EQ(front->Kinds(), "DUC");
  EXPECT_EQ(front->events[0].data.pressObject, icon->gameObject());
  // A label does not catch the pointer unless asked.
  auto* label = MakeRect("label", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {540, 960});
  auto* text = label->gameObject()->AddComponent<Text>();
  Tap(kCentre);
  EXPECT_EQ(front->Kinds(), "DUCDUC");
  text->raycastTarget = true;
  Tap(kCentre);
  EXPECT_EQ(front->Kinds(), "DUCDUC");
}

TEST_F(DispatchTest, DragReleaseAndExitStayWithThePressedElement) {
  Pointer(PointerEventKind::Down, 0, kCentre);
  Pointer(PointerEventKind::Drag, 0, kCorner);  // off the box
  Pointer(PointerEventKind::Drag, 0, {30, 20});
  Pointer(PointerEventKind::Exit, 0, {30, 20});
  EXPECT_EQ(UiEventSystem::PressedObject(0), front->gameObject());
  Pointer(PointerEventKind::Up, 0, {30, 20});
  EXPECT_EQ(front->Kinds(), "DGGXU") << "no click: released off the box";
  EXPECT_EQ(back->Kinds(), "");
  EXPECT_EQ(front->events[2].data.delta, Vec2(10, 0));
  EXPECT_EQ(UiEventSystem::PressedObject(0), nullptr);
  // Back on the box before the release: a click.
  front->events.clear();
  Pointer(PointerEventKind::Down, 0, kCentre);
  Pointer(PointerEventKind::Drag, 0, kCorner);
  Pointer(PointerEventKind::Up, 0, kCentre);
  EXPECT_EQ(front->Kinds(), "DGUC");
}

TEST_F(DispatchTest, TwoPointersAreCapturedSeparately) {
  Pointer(PointerEventKind::Down, 0, kCentre);
  Pointer(PointerEventKind::Down, 1, kCorner);
  Pointer(PointerEventKind::Drag, 1, kCentre);
  Pointer(PointerEventKind::Drag, 0, kCorner);
  Pointer(PointerEventKind::Up, 1, kCentre);
  Pointer(PointerEventKind::Up, 0, kCorner);
  EXPECT_EQ(front->Kinds(), "DGU");
  EXPECT_EQ(back->Kinds(), "DGU");
  for (const auto& e : front->events) EXPECT_EQ(e.data.pointerId, 0);
  for (const auto& e : back->events) EXPECT_EQ(e.data.pointerId, 1);
}

TEST_F(DispatchTest, CapturedHandlerKeepsItsPointerAfterItsImageIsSwitchedOff) {
  // A panel switched off mid-gesture still hears the release, so nobody keeps a stuck pointer.
  Pointer(PointerEventKind::Down, 0, kCentre);
  front->GetComponent<Image>()->SetEnabled(false);
  Pointer(PointerEventKind::Drag, 0, {271, 480});
  Pointer(PointerEventKind::Up, 0, {271, 480});
  EXPECT_EQ(front->Kinds(), "DGU");
  Tap(kCentre);
  EXPECT_EQ(front->Kinds(), "DGU");
}

TEST_F(DispatchTest, DestroyedOrSwitchedOffHandlerHearsNothingMore) {
  Pointer(PointerEventKind::Down, 0, kCentre);
  front->gameObject()->SetActive(false);
  Pointer(PointerEventKind::Drag, 0, kCorner);
  front->gameObject()->SetActive(true);
  ActiveScene().Destroy(front->gameObject());
  Pointer(PointerEventKind::Up, 0, kCentre);
  EXPECT_EQ(back->Kinds(), "");
  FrameLoop::Step(1.0 / 60);
  EXPECT_EQ(back->Kinds(), "");
  Tap(kCentre);
  EXPECT_EQ(back->Kinds(), "DUC");
}

// Draws one immediate-mode button over the middle box in every GUI pass.
class OverlayButton : public ComponentOf<OverlayButton> {
 public:
  int clicks = 0;
  void OnGUI() override { clicks += Gui::Button({220, 430, 100, 100}, Gui::BlackTexture()) ? 1 : 0; }
};

TEST_F(DispatchTest, APressOnAnImmediateButtonIsNotHandedToTheElementsBeneath) {
  auto* overlay = CreateObject("Overlay")->AddComponent<OverlayButton>();
  const auto tapInFrames = [](Vec2 p) {
    Input::QueuePointer(PointerEventKind::Down, 0, p);
    FrameLoop::Step(1.0 / 60);
    Input::QueuePointer(PointerEventKind::Up, 0, p);
    FrameLoop::Step(1.0 / 60);
  };
  FrameLoop::Step(1.0 / 60);  // the first pass lays the button out
  tapInFrames(kCentre);
  EXPECT_EQ(overlay->clicks, 1);
  EXPECT_EQ(front->Kinds(), "");
  EXPECT_EQ(back->Kinds(), "");
  // Beside it the canvases still get the press; a drag that starts there and ends on the
  // button stays with the element pressed.
  tapInFrames(kCorner);
  EXPECT_EQ(back->Kinds(), "DUC");
  back->events.clear();
  Input::QueuePointer(PointerEventKind::Down, 0, kCorner);
  FrameLoop::Step(1.0 / 60);
  Input::QueuePointer(PointerEventKind::Up, 0, kCentre);
  FrameLoop::Step(1.0 / 60);
  EXPECT_EQ(back->Kinds(), "DU");
  EXPECT_EQ(overlay->clicks, 1);
  // Once the button is no longer drawn, the box beneath takes the press again.
  overlay->SetEnabled(false);
  FrameLoop::Step(1.0 / 60);
  tapInFrames(kCentre);
  EXPECT_EQ(front->Kinds(), "DUC");
}

TEST_F(DispatchTest, ExitWithoutAPressGoesToTheElementUnderThePointer) {
  Pointer(PointerEventKind::Exit, 0, kCentre);
  EXPECT_EQ(front->Kinds(), "X");
}

TEST_F(DispatchTest, ButtonClicksOnlyWhenInteractable) {
  auto* btnRect = MakeRect("Play", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300},
                           {200, 80});
  btnRect->gameObject()->AddComponent<Image>();
  auto* button = btnRect->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->AddListener([&] { ++clicks; });
  Vec2 at{270, 180};
  Tap(at);
  EXPECT_EQ(clicks, 1);
  // Pressed, dragged off and released elsewhere: no click.
  Pointer(PointerEventKind::Down, 0, at);
  Pointer(PointerEventKind::Drag, 0, kCentre);
  Pointer(PointerEventKind::Up, 0, kCentre);
  EXPECT_EQ(clicks, 1);
  button->interactable = false;
  Tap(at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(back->Kinds(), "") << "a non-interactable button still covers what is below";
}

}  // namespace
