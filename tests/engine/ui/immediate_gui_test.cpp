/*
 * Drives the immediate mode GUI through whole frames and checks two kinds of result: the clicks
 * that Gui::Button returns and the cells that Gui::LastPass keeps. A test stores a lambda in the
 * drawer, queues pointer events if it needs them, and steps frames; the drawer's OnGUI then runs
 * the lambda inside the GUI pass. Gui and Input carry state from frame to frame, so the fixture
 * resets both after a test.
 */
#include "engine/ui/immediate_gui.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/time/time.h"
#include "support/fresh_engine.h"

using namespace engine;

namespace {

// Draws whatever the test gives it in every GUI pass.
class Drawer : public ComponentOf<Drawer> {
 public:
  // The lambdas mostly capture locals of a test by reference, so no frame may be stepped once
  // those locals are gone. While this is empty the component draws nothing.
  std::function<void()> draw;
  void OnGUI() override {
    if (draw) draw();
  }
};

struct ImmediateGuiTest : ::testing::Test {
  void SetUp() override {
    // The reset comes before the drawer is made, so that the drawer lives in the scene the test
    // goes on to step.
    tapheap_test::ResetEngineState();
    drawer = CreateObject("Drawer")->AddComponent<Drawer>();
  }
  void TearDown() override {
    SceneManager::CreateEmpty();
    Gui::Reset();
    Input::Reset();
  }
  static void Frame() { FrameLoop::Step(FrameLoop::kFixedStep); }
  Drawer* drawer = nullptr;
};

TEST_F(ImmediateGuiTest, AButtonIsClickedByAPressAndAReleaseBothInsideItsRect) {
  // The button is the top right 63 px square of the 540 x 960 screen; pointer positions
  // have their origin at the bottom left, so its pixels are x 477..539, y 897..960.
  struct Step {
    // Empty means a frame without pointer input, as in the middle of "held a while".
    std::optional<PointerEventKind> kind;
    Vec2 at;
  };
  struct Case {
    const char* what;
    std::vector<Step> frames;  // one pointer event (or none) per frame
    std::vector<bool> clicked;
  };
  // Measured from the top, y = 898 is 960 - 898 = 62, still inside the 63 px height, while y = 897
  // gives 63, which is already outside. otherInside and justBelow therefore sit on either side of
  // the lower edge.
  const Vec2 inside{500, 930}, otherInside{478, 898}, outside{400, 930}, justBelow{500, 897};
  const Case cases[] = {
      {"press and release inside", {{PointerEventKind::Down, inside}, {PointerEventKind::Up, inside}}, {false, true}},
      {"release on another pixel of it", {{PointerEventKind::Down, inside}, {PointerEventKind::Up, otherInside}},
       {false, true}},
      {"held a while", {{PointerEventKind::Down, inside}, {}, {}, {PointerEventKind::Up, inside}},
       {false, false, false, true}},
      {"pressed outside", {{PointerEventKind::Down, outside}, {PointerEventKind::Up, inside}}, {false, false}},
      {"released outside", {{PointerEventKind::Down, inside}, {PointerEventKind::Up, outside}}, {false, false}},
      {"on the row just below it", {{PointerEventKind::Down, justBelow}, {PointerEventKind::Up, justBelow}},
       {false, false}},
      {"a release with no press", {{PointerEventKind::Up, inside}}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one engine, so a press or hover left by one case must not reach the next.
    Gui::Reset();
    Input::Reset();
    std::vector<bool> clicked;
    // One entry is added per GUI pass, so the comparison also fails if a frame runs no pass or
    // more than one.
    drawer->draw = [&] { clicked.push_back(Gui::Button({540 - 63, 0, 63, 63}, Gui::BlackTexture())); };
    for (const Step& s : c.frames) {
      if (s.kind) Input::QueuePointer(*s.kind, 0, s.at);
      Frame();
    }
    EXPECT_EQ(clicked, c.clicked);
  }
}

TEST_F(ImmediateGuiTest, APressAndReleaseInOneFrameClickOnce) {
  int clicks = 0;
  // The bool adds 0 or 1 per pass. The second frame below would raise the count to 2 if the same
  // click were reported again.
  drawer->draw = [&] { clicks += Gui::Button({0, 0, 100, 100}, nullptr); };
  Input::QueuePointer(PointerEventKind::Down, 0, {50, 910});
  Input::QueuePointer(PointerEventKind::Up, 0, {50, 910});
  Frame();
  Frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ImmediateGuiTest, CellsStackFromTheTopLeftAndAGroupPutsThemSideBySide) {
  GuiStyle style = Gui::LabelStyle();
  style.fontSize = 20;
  style.margin = {1, 2, 3, 4};
  const GuiLayoutOption fixed[] = {GuiLayoutOption::Height(72), GuiLayoutOption::Width(144)};
  GuiStyle tall = style;
  tall.margin = {};
  const GuiLayoutOption taller[] = {GuiLayoutOption::Height(100), GuiLayoutOption::Width(10)};
  drawer->draw = [&] {
    Gui::Label("first", style, fixed);
    Gui::BeginHorizontal();
    Gui::Label("a", style, fixed);
    Gui::Label("b", tall, taller);
    Gui::EndHorizontal();
    Gui::Label("last", style, fixed);
  };
  Frame();
  const GuiPass& pass = Gui::LastPass();
  ASSERT_EQ(pass.items.size(), 4u);
  // Margins lie outside each cell: left 1, right 2, top 3, bottom 4.
  EXPECT_EQ(pass.items[0].rect, (Rect{1, 3, 144, 72}));
  // The first cell takes 3 + 72 + 4 = 79 px of height with its margins, so the group starts at y =
  // 79 and "a" adds its own top margin.
  EXPECT_EQ(pass.items[1].rect, (Rect{1, 79 + 3, 144, 72}));
  // "b" has no margin and sits right at the group's top; its x lies past the right margin of "a",
  // at 1 + 144 + 2 = 147.
  EXPECT_EQ(pass.items[2].rect, (Rect{1 + 144 + 2, 79, 10, 100}));
  // The group is as tall as its tallest cell (100 beats 3 + 72 + 4).
  EXPECT_EQ(pass.items[3].rect, (Rect{1, 79 + 100 + 3, 144, 72}));
  // A cell outside a horizontal group carries -1; the first group has index 0.
  EXPECT_EQ(pass.items[0].group, -1);
  EXPECT_EQ(pass.items[1].group, 0);
  EXPECT_EQ(pass.GroupTexts(), (std::vector<std::vector<std::string>>{{"a", "b"}}));
}

TEST_F(ImmediateGuiTest, ACellWithoutFixedSizeFitsItsTextAndPadding) {
  GuiStyle style = Gui::LabelStyle();
  style.fontSize = 24;
  style.padding = {4, 6, 2, 8};
  drawer->draw = [&] { Gui::Label("two\nlines!", style); };
  Frame();
  const Rect r = Gui::LastPass().items.at(0).rect;
  // The wider of the two lines sets the width, and the number of lines sets the height.
  EXPECT_FLOAT_EQ(r.width, 4 + 6 + Gui::TextWidth("lines!", 24));
  EXPECT_FLOAT_EQ(r.height, 2 + 8 + 2 * Gui::LineHeight(24));
}

TEST_F(ImmediateGuiTest, DrawingOutsideAPassRecordsAndClicksNothing) {
  // A pass without a lambda leaves LastPass empty, so a cell found there later could only come
  // from the stray calls.
  Frame();
  EXPECT_FALSE(Gui::inPass());
  EXPECT_FALSE(Gui::Button({0, 0, 10000, 10000}, nullptr));
  Gui::Label("stray", Gui::LabelStyle());
  // An end with no matching begin has to be tolerated here.
  Gui::EndHorizontal();
  EXPECT_TRUE(Gui::LastPass().items.empty());
}

TEST_F(ImmediateGuiTest, AComponentSwitchedOffDrawsNothingInTheNextPass) {
  drawer->draw = [] { Gui::Label("here", Gui::LabelStyle()); };
  Frame();
  EXPECT_EQ(Gui::LastPass().items.size(), 1u);
  drawer->SetEnabled(false);
  Frame();
  EXPECT_TRUE(Gui::LastPass().items.empty());
}

}  // namespace
