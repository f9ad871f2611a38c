/*
 * Checks how UI rectangles get their size and place: the scale a canvas picks for a screen, the
 * way anchors, pivot, position and size delta resolve into pixels, and the conversion from screen
 * points to local ones. The first group builds a canvas, calls UpdateLayout or steps a frame, then
 * compares rects in canvas units with rects and Transform positions in pixels. The second group
 * watches the static layout counter to pin down when a layout pass runs: once after a change, not
 * on still frames, and before a pointer event that follows a change. Scaler settings and screen
 * size are read in a layout pass, so tests that change them on a live canvas run one before
 * checking.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/platform/frame_loop.h"
#include "engine/ui/layout_group.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

// Tests here that set no screen size count on the fixture's 540 x 960 pixels, which the expected
// numbers are worked out from.
class CanvasTest : public uitest::UiTest {};

// A match of 0 uses the width ratio alone, 1 the height ratio alone, and values between blend them
// geometrically. For 540 x 960 against 1536 x 2048 the ratios are 0.3516 and 0.4688, so 0.5 gives
// the root of their product, about 0.406, where a plain average would give 0.410.
TEST_F(CanvasTest, ScalerFactor) {
  using Mode = CanvasScaler::ScaleMode;
  struct Case {
    Mode mode;
    Vec2 screen, reference;
    float match;
    float expected;
  };
  const Case cases[] = {
      {Mode::ScaleWithScreenSize, {1080, 1920}, {1080, 1920}, 0, 1},
      {Mode::ScaleWithScreenSize, {540, 960}, {1080, 1920}, 0.3f, 0.5f},
      {Mode::ScaleWithScreenSize, {540, 960}, {1536, 2048}, 0, 540.0f / 1536},
      {Mode::ScaleWithScreenSize, {540, 960}, {1536, 2048}, 1, 960.0f / 2048},
      {Mode::ScaleWithScreenSize, {540, 960}, {1536, 2048}, 0.5f, std::sqrt(540.0f / 1536 * 960.0f / 2048)},
      {Mode::ScaleWithScreenSize, {1080, 2338}, {1536, 2048}, 1, 2338.0f / 2048},
      {Mode::ScaleWithScreenSize, {540, 960}, {1536, 2048}, 7, 960.0f / 2048},  // match clamped to 1
      {Mode::ScaleWithScreenSize, {540, 960}, {0, 2048}, 0, 1},                 // no reference: unscaled
      {Mode::ConstantPixelSize, {540, 960}, {1536, 2048}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
    CanvasScaler s;
    s.uiScaleMode = c.mode;
    s.referenceResolution = c.reference;
    s.matchWidthOrHeight = c.match;
    // Set for each case on purpose: ConstantPixelSize must return this 2, while the
    // ScaleWithScreenSize rows must come out the same as if it were not there.
    s.scaleFactor = 2;
    EXPECT_NEAR(s.ComputeScaleFactor(c.screen.x, c.screen.y, 96), c.expected, 1e-5f);
  }
  // With the scaler's default settings the result follows the third argument, here 192, and not
  // the screen size.
  CanvasScaler physical;
  physical.uiScaleMode = Mode::ConstantPhysicalSize;
  EXPECT_NEAR(physical.ComputeScaleFactor(540, 960, 192), 2, 1e-6f);
}

TEST_F(CanvasTest, CanvasCoversTheScreenInScaledUnits) {
  auto* canvas = MakeCanvas();
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  // The scaler was added after the canvas was made, so a pass is run by hand to take its settings
  // in: 540 / 1080 and 960 / 1920 both give 0.5.
  canvas->UpdateLayout();
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  auto* rt = canvas->rectTransform();
  // rect() is in canvas units measured from the pivot, which sits in the centre, hence the
  // negative corner. The screen rect and the Transform position below are in pixels from the
  // bottom left.
  EXPECT_EQ(rt->rect(), (Rect{-540, -960, 1080, 1920}));
  EXPECT_EQ(rt->GetScreenRect(), (Rect{0, 0, 540, 960}));
  EXPECT_EQ(canvas->transform()->position(), Vec3(270, 480, 0));
}

// Screen 800 x 400 pixels, canvas scale 2: the canvas is 400 x 200 units.
TEST_F(CanvasTest, RectFromAnchorsPivotPositionAndSize) {
  Screen::SetSize(800, 400);
  auto* canvas = MakeCanvas();
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->scaleFactor = 2;
  canvas->UpdateLayout();
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, pos, sizeDelta;
    Vec2 size;       // canvas units
    Rect screen;     // pixels
  };
  // To work a row out, place the pivot in units, step back by pivot times size, then double for
  // pixels. "moved": the anchor is at (200, 100), the pivot at (210, 80), the lower left corner at
  // (160, 55), so (320, 110) on screen. Where the anchors are apart, sizeDelta is added to the
  // span between them: 400 - 20 = 380 wide for "stretched with margin".
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {100, 50}, {300, 150, 200, 100}},
      {"moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 50}, {100, 50}, {320, 110, 200, 100}},
      {"stretched with margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {380, 180}, {20, 20, 760, 360}},
      {"top left corner", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {50, 50}, {50, 50}, {20, 280, 100, 100}},
      {"bottom right corner", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {30, 40}, {30, 40}, {730, 10, 60, 80}},
      {"wide band", {0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0, 10}, {0, 40}, {400, 40}, {0, 220, 800, 80}},
      {"pivot off centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {10, 10}, {10, 10}, {400, 200, 20, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rects of earlier rows stay on the canvas as siblings. They do not disturb later rows, since
    // a rect is resolved against its parent alone.
    auto* rt = MakeRect(c.what, canvas->transform(), c.anchorMin, c.anchorMax, c.pivot, c.pos, c.sizeDelta);
    EXPECT_EQ(rt->rect().size(), c.size);
    Rect s = rt->GetScreenRect();
    EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
    EXPECT_NEAR(s.width, c.screen.width, 1e-3f);
    EXPECT_NEAR(s.height, c.screen.height, 1e-3f);
    // The Transform sits at the pivot, in pixels, so world-position code works for UI.
    Vec3 p = rt->transform()->position();
    EXPECT_NEAR(p.x, c.screen.x + c.pivot.x * c.screen.width, 1e-3f);
    EXPECT_NEAR(p.y, c.screen.y + c.pivot.y * c.screen.height, 1e-3f);
  }
}

TEST_F(CanvasTest, NestedRectsFollowTheirParentAndTheScreen) {
  auto* canvas = MakeCanvas();
  // A top bar across the screen, 100 high, and a 20 x 20 icon in its right end.
  auto* bar = MakeRect("bar", canvas->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 100});
  auto* icon = MakeRect("icon", bar->transform(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {20, 20});
  // The bar covers y 860 to 960, so its right middle is (540, 910). The icon's pivot is 10 left of
  // that, at (530, 910), and its corner 20 further left and 10 down.
  EXPECT_EQ(icon->GetScreenRect(), (Rect{510, 900, 20, 20}));
  // Growing the bar moves the icon at once.
  bar->setSizeDelta({0, 200});
  // The bar hangs from its top edge, so doubling its height lowers its middle from 910 to 860 and
  // the icon by 50. No frame is stepped in between.
  EXPECT_EQ(icon->GetScreenRect(), (Rect{510, 850, 20, 20}));
  // A new screen size takes effect with the canvas's next layout pass (each late frame).
  Screen::SetSize(1080, 1920);
  FrameLoop::Step(1.0 / 60);
  // The bar now covers y 1720 to 1920 with its right middle at (1080, 1820), which puts the icon's
  // pivot at (1070, 1820).
  EXPECT_EQ(icon->GetScreenRect(), (Rect{1050, 1810, 20, 20}));
  EXPECT_EQ(icon->transform()->position(), Vec3(1070, 1820, 0));
}

TEST_F(CanvasTest, OutsideMovesOfTheTransformAreKept) {
  auto* canvas = MakeCanvas();
  auto* rt = MakeRect("coin", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  // As a tween would: move the Transform directly.
  rt->transform()->setPosition({300, 500, 0});
  // The new place is turned back into an offset from the anchor at (270, 480), and can be read
  // before any frame has run.
  EXPECT_EQ(rt->anchoredPosition(), Vec2(30, 20));
  // The frame's layout pass must work from the new offset. If it used the old one, the coin would
  // jump back to the centre.
  FrameLoop::Step(1.0 / 60);
  EXPECT_EQ(rt->transform()->position(), Vec3(300, 500, 0));
  EXPECT_EQ(rt->GetScreenRect(), (Rect{295, 495, 10, 10}));
  // Re-parented keeping its world place: still where it was.
  auto* target = MakeRect("target", canvas->transform(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {50, 50});
  rt->transform()->SetParent(target->transform(), true);
  FrameLoop::Step(1.0 / 60);
  EXPECT_EQ(rt->transform()->position(), Vec3(300, 500, 0));
  // Zero local position means the parent's pivot, which for the target is (100, 100) in pixels.
  // This shows that a local move is kept after re-parenting just as a world move is.
  rt->transform()->setLocalPosition(Vec3(0));
  FrameLoop::Step(1.0 / 60);
  EXPECT_EQ(rt->transform()->position(), Vec3(100, 100, 0));
}

TEST_F(CanvasTest, ScreenPointToLocalPointAndBack) {
  auto* canvas = MakeCanvas();
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1536, 2048};
  scaler->matchWidthOrHeight = 1;
  canvas->UpdateLayout();
  // Rotation, uneven scale and a corner pivot together make a mix-up of axes or of the order of
  // steps show in the round trip.
  auto* panel = MakeRect("panel", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 300});
  panel->transform()->setLocalEulerAngles({0, 0, 30});
  panel->transform()->setLocalScale({2, 0.5f, 0});  // a zero z scale is normal for UI
  // Several of these lie outside the panel, such as (0, 0). The conversion still has to succeed,
  // because its result says whether the point can be mapped onto the rect's plane, not whether it
  // hits the rect.
  const Vec2 points[] = {{0, 0}, {270, 480}, {500, 900}, {123.5f, 77}};
  for (auto* rt : {canvas->rectTransform(), panel}) {
    for (Vec2 p : points) {
      Vec2 local;
      ASSERT_TRUE(RectTransform::ScreenPointToLocalPointInRectangle(rt, p, canvas->worldCamera(), local));
      // World positions on this canvas are screen pixels, so taking the local point through the
      // Transform must give the starting point again.
      Vec3 back = rt->transform()->TransformPoint(Vec3(local, 0));
      EXPECT_NEAR(back.x, p.x, 1e-2f);
      EXPECT_NEAR(back.y, p.y, 1e-2f);
    }
  }
  Vec2 local;
  ASSERT_TRUE(RectTransform::ScreenPointToLocalPointInRectangle(canvas->rectTransform(), {270, 480}, nullptr, local));
  EXPECT_NEAR(glm::length(local), 0, 1e-3f) << "the screen centre is the canvas pivot";
  // With x and y scaled to zero the panel has no area and no local point can be worked out, so the
  // call reports false.
  panel->transform()->setLocalScale(Vec3(0));
  EXPECT_FALSE(RectTransform::ScreenPointToLocalPointInRectangle(panel, {270, 480}, nullptr, local));
}

}  // namespace

namespace {

// A row of three 40-unit cells, 10 apart, in a 400 x 100 strip at the top left of an
// 800 x 600 screen.
class CanvasLayoutMarkTest : public uitest::UiTest {
 public:
  // Also called from inside a test body to start each case afresh, so it has to work when run more
  // than once on the same object.
  void SetUp() override {
    // Without this a second run would append to the old list, and cells_[0] would still point at a
    // cell of the earlier case.
    cells_.clear();
    UiTest::SetUp();
    Screen::SetSize(800, 600);
    canvas_ = MakeCanvas();
    strip_ = MakeRect("strip", canvas_->transform(), {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 100});
    row_ = strip_->gameObject()->AddComponent<HorizontalLayoutGroup>();
    row_->spacing = 10;
    for (const char* name : {"a", "b", "c"}) cells_.push_back(Cell(name));
    // Building the row is itself a change that needs laying out. These frames work it off, so
    // tests can take layoutCount() as a steady starting value.
    Frames(2);
  }
  // Every cell starts at the same spot; the row spreads them out when it is laid out. Being a
  // child of the strip is enough to join the row.
  RectTransform* Cell(const char* name) {
    return MakeRect(name, strip_->transform(), {0, 1}, {0, 1}, {0, 1}, {0, 0}, {40, 40});
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::StepFixed();
  }
  // Left edges of the cells that are on, in canvas units from the strip's left.
  std::vector<float> Lefts() const {
    std::vector<float> out;
    // Walks the strip's present children rather than cells_, which keeps its pointers to cells
    // that were destroyed or moved away and lacks those a test adds.
    for (Transform* t : strip_->transform()->children())
      if (t->gameObject()->activeSelf()) out.push_back(t->gameObject()->GetComponent<RectTransform>()->anchoredPosition().x);
    return out;
  }

  Canvas* canvas_ = nullptr;
  RectTransform* strip_ = nullptr;
  HorizontalLayoutGroup* row_ = nullptr;
  std::vector<RectTransform*> cells_;
};

// Layout group and graphic searches walk the class index, not the run-time type.
static_assert(IndexedComponent<LayoutGroup>);
static_assert(IndexedComponent<UiGraphic>);

TEST_F(CanvasLayoutMarkTest, AStillCanvasIsNotLaidOutAgainByFramesPointerEventsOrDrawing) {
  ASSERT_EQ(Lefts(), (std::vector<float>{0, 50, 100}));
  // The counter is static and keeps running, so tests compare it with a value taken just before,
  // not with a fixed number.
  const long long before = Canvas::layoutCount();
  Frames(20);
  Pointer(PointerEventKind::Down, 0, {30, 580});
  Pointer(PointerEventKind::Up, 0, {30, 580});
  Canvas::LayoutAllIfMarked();  // what the renderer does before it draws
  EXPECT_EQ(Canvas::layoutCount(), before);
}

TEST_F(CanvasLayoutMarkTest, EachKindOfChangeLaysTheCanvasOutOnceAtTheNextFrame) {
  struct Case {
    const char* what;
    std::function<void(CanvasLayoutMarkTest&)> change;
    std::vector<float> lefts;
  };
  // The lefts follow from the widths and the spacing of 10: with the first cell at 60 the next
  // starts at 70 and the third at 70 + 40 + 10 = 120. A cell that is off, gone or moved away
  // leaves no gap. The last two rows move the strip or resize the screen, so offsets inside the
  // strip stay as they were.
  const Case cases[] = {
      {"a cell grows", [](CanvasLayoutMarkTest& t) { t.cells_[0]->setSizeDelta({60, 40}); }, {0, 70, 120}},
      {"a cell is added", [](CanvasLayoutMarkTest& t) { t.Cell("d"); }, {0, 50, 100, 150}},
      {"a cell is switched off", [](CanvasLayoutMarkTest& t) { t.cells_[1]->gameObject()->SetActive(false); }, {0, 50}},
      {"a cell is destroyed", [](CanvasLayoutMarkTest& t) { SceneManager::Active().DestroyImmediate(t.cells_[0]->gameObject()); }, {0, 50}},
      {"a cell moves to another parent",
       [](CanvasLayoutMarkTest& t) { t.cells_[2]->transform()->SetParent(t.canvas_->transform()); }, {0, 50}},
      {"the strip's anchors change", [](CanvasLayoutMarkTest& t) { t.strip_->setAnchors({0, 0}, {0, 0}); }, {0, 50, 100}},
      {"the screen size changes", [](CanvasLayoutMarkTest&) { Screen::SetSize(1000, 600); }, {0, 50, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the previous case's change, including the screen size, so the rows do not depend on
    // their order.
    SetUp();
    const long long before = Canvas::layoutCount();
    c.change(*this);
    Frames(1);
    // Exactly one pass is expected, however many objects the change touched.
    EXPECT_EQ(Canvas::layoutCount(), before + 1);
    EXPECT_EQ(Lefts(), c.lefts);
    Frames(3);
    EXPECT_EQ(Canvas::layoutCount(), before + 1) << "and no more after";
  }
}

TEST_F(CanvasLayoutMarkTest, TheScreenSizeMovesTheStripWithItsAnchors) {
  Screen::SetSize(800, 900);
  Frames(1);
  // The strip hangs from the top edge, so its lower edge is at 900 - 100 = 800.
  EXPECT_EQ(strip_->GetScreenRect(), (Rect{0, 800, 400, 100})) << "kept at the top left";
}

TEST_F(CanvasLayoutMarkTest, APointerEventSeesAChangeMadeSinceTheLastFrame) {
  // The third cell catches presses; the first grows, which moves the third only when the
  // row is laid out again, and no frame runs before the press.
  cells_[2]->gameObject()->AddComponent<Image>();
  auto* third = cells_[2]->gameObject()->AddComponent<uitest::Recorder>();
  // Works off the layout caused by adding the two components, leaving the resize below as the one
  // pending change.
  Frames(1);
  cells_[0]->setSizeDelta({60, 40});
  Pointer(PointerEventKind::Down, 0, {150, 580});  // inside 120..160, past the old 100..140
  // A press tested against the old layout would miss, as x = 150 lies beyond 140, and the record
  // would be empty.
  EXPECT_EQ(third->Kinds(), "D");
}

}  // namespace
