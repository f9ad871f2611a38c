// When the GL renderer says a frame would show something new: after a visible change, at
// another size, with a frame callback; and not after a frame that changed nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "support/offscreen_gl.h"

using namespace engine;

namespace {

// Drawing needs EGL through SDL's offscreen driver; without it these skip.
class NeedsFrameTest : public ::testing::Test {
 public:
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    // A skip returns from SetUp here, but gtest still calls TearDown, which therefore has to cope
    // with members that were never filled.
    if (std::string why = tapheap_test::OpenOffscreenGl(120, 160, window_, renderer_); !why.empty())
      GTEST_SKIP() << why;
    // The same size as the window and as the NeedsFrame and Render calls in StepAndDraw, so size
    // alone never asks for a frame there.
    Screen::SetSize(120, 160);
    GameObject* cam = CreateObject("Main Camera");
    cam->transform()->setPosition({0, 0, -4});
    cam->AddComponent<Camera>()->isMain = true;
    block_ = CreateObject("block");
    auto* r = block_->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Cube();
    // Kept in the fixture so that a test can recolour the block through the material it is drawn
    // with.
    material_ = std::make_shared<Material>("m");
    r->setMaterial(material_);
    auto* canvas = CreateObject("Canvas")->AddComponent<Canvas>();
    auto* label = CreateObject("label", canvas->transform());
    label->AddComponent<RectTransform>();
    text_ = label->AddComponent<Text>();
    text_->text = "1";
  }
  void TearDown() override {
    // Scene first, then renderer, then window: the renderer draws through the window's GL context,
    // so the window has to outlast it.
    SceneManager::CreateEmpty();
    renderer_.reset();
    window_.reset();
    Screen::Reset();
  }
  // A game step, then what a window session does: draw only when needed.
  bool StepAndDraw() {
    // The step runs before the question, so that input queued by a test is handled by the time the
    // renderer is asked.
    FrameLoop::StepFixed();
    if (!renderer_->NeedsFrame(120, 160)) return false;
    renderer_->Render(120, 160);
    return true;
  }

  std::optional<Window> window_;
  // Declared after the window, so it is also destroyed before it when the fixture goes away.
  std::unique_ptr<GlRenderer> renderer_;
  GameObject* block_ = nullptr;
  std::shared_ptr<Material> material_;
  Text* text_ = nullptr;
};

TEST_F(NeedsFrameTest, AFrameIsNeededAfterEachVisibleChangeAndOnlyThen) {
  EXPECT_TRUE(renderer_->NeedsFrame(120, 160)) << "before the first frame";
  EXPECT_TRUE(StepAndDraw());
  struct Case {
    const char* what;
    // Takes the fixture as an argument, so the table's lambdas need no captures.
    std::function<void(NeedsFrameTest&)> change;
  };
  // The changes pile up, as the scene is not rebuilt between cases. Switching the block off has to
  // come after turning and recolouring it, which need it visible.
  const Case cases[] = {
      {"the block turns", [](NeedsFrameTest& t) { t.block_->transform()->Rotate({0, 10, 0}); }},
      {"its colour", [](NeedsFrameTest& t) { t.material_->setColor({0, 1, 0, 1}); }},
      {"the label", [](NeedsFrameTest& t) { t.text_->text = "2"; }},
      {"the camera moves", [](NeedsFrameTest&) { Camera::main()->transform()->setPosition({0, 0, -5}); }},
      {"the block is switched off", [](NeedsFrameTest& t) { t.block_->SetActive(false); }},
      {"a press", [](NeedsFrameTest&) { Input::QueuePointer(PointerEventKind::Down, 0, {5, 5}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Game time moves on in these steps, yet passing time alone must not ask for a frame.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(StepAndDraw()) << "nothing changed since the last frame drawn";
    c.change(*this);
    EXPECT_TRUE(StepAndDraw());
  }
  // The first frame plus one for each of the six changes makes 7; the idle steps add none.
  EXPECT_EQ(renderer_->framesDrawn(), 1 + static_cast<long long>(std::size(cases)));
}

TEST_F(NeedsFrameTest, AnotherSizeOrAFrameCallbackNeedsAFrame) {
  // Draws once so that the checks below compare against a known last frame and size.
  renderer_->Render(120, 160);
  EXPECT_FALSE(renderer_->NeedsFrame(120, 160));
  // The sides are swapped, so the pixel count is the same and only a comparison of width and
  // height can notice.
  EXPECT_TRUE(renderer_->NeedsFrame(160, 120)) << "the window turned";
  renderer_->SetImmediateGui([] {});
  EXPECT_TRUE(renderer_->NeedsFrame(120, 160)) << "a callback may draw anything";
  renderer_->Render(120, 160);
  // Drawing does not settle it: while a callback is set, even an empty one, a frame is still
  // needed.
  EXPECT_TRUE(renderer_->NeedsFrame(120, 160));
}

}  // namespace
