// Blob shadows as the GL renderer draws them: one per component, under the renderers in
// its object's hierarchy, sized from their spread, never under what the camera carries.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "support/offscreen_gl.h"

using namespace engine;

namespace {

constexpr int kSize = 160;

class BlobShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    if (std::string why = tapheap_test::OpenOffscreenGl(kSize, kSize, window_, renderer_); !why.empty())
      GTEST_SKIP() << why;
    Screen::SetSize(kSize, kSize);
    // Looking up at the floor from below and in front: the disc is drawn with face culling
    // on, and its front face points down.
    GameObject* cam = CreateObject("Main Camera");
    cam->transform()->setPosition({0, -6, -6});
    cam->transform()->setEulerAngles({-45, 0, 0});
    camera_ = cam->AddComponent<Camera>();
    camera_->isMain = true;
    material_ = std::make_shared<Material>("m");
  }
  void TearDown() override {
    SceneManager::CreateEmpty();
    renderer_.reset();
    window_.reset();
    Screen::Reset();
  }
  MeshRenderer* Box(Transform* parent, Vec3 at) {
    auto* r = CreateObject("box", parent)->AddComponent<MeshRenderer>();
    r->transform()->setPosition(at);
    r->transform()->setLocalScale(Vec3(0.3f));
    r->mesh = Mesh::Cube();
    r->setSharedMaterial(material_);
    return r;
  }
  std::vector<uint8_t> Frame() {
    renderer_->Render(kSize, kSize);
    int w = 0, h = 0;
    return window_->ReadPixels(w, h);
  }
  // Pixels of `after` clearly darker than in `before`.
  static int Darkened(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    int n = 0;
    for (size_t i = 0; i + 2 < before.size(); i += 4)
      if (after[i] + after[i + 1] + after[i + 2] + 12 < before[i] + before[i + 1] + before[i + 2]) ++n;
    return n;
  }
  int Calls() const { return renderer_->lastFrame().drawCalls; }

  std::optional<Window> window_;
  std::unique_ptr<GlRenderer> renderer_;
  Camera* camera_ = nullptr;
  std::shared_ptr<Material> material_;
};

TEST_F(BlobShadowTest, EachShadowSpansTheRenderersUnderItsObjectOnly) {
  GameObject* group = CreateObject("group");
  Box(group->transform(), {0, 0, 0});
  Box(nullptr, {3, 0, 0});  // outside every shadow's hierarchy
  const auto bare = Frame();
  EXPECT_EQ(Calls(), 2) << "background and the boxes; no shadow without a component";
  auto* shadow = group->AddComponent<BlobShadow>();
  const int one = Darkened(bare, Frame());
  EXPECT_EQ(Calls(), 3) << "one more call for the shadow";
  EXPECT_GT(one, 100) << "the disc darkens the floor";
  // Spread wider, the same component's disc grows.
  Box(group->transform(), {-1.5f, 0, 0});
  Box(group->transform(), {1.5f, 0, 0});
  shadow->SetEnabled(false);
  const auto wideBare = Frame();
  EXPECT_EQ(Calls(), 2) << "a disabled shadow is not drawn";
  shadow->SetEnabled(true);
  const int wide = Darkened(wideBare, Frame());
  EXPECT_GT(wide, one + 100) << one;
}

TEST_F(BlobShadowTest, NoShadowWithoutARendererToSpanOrUnderWhatTheCameraCarries) {
  struct Case {
    const char* what;
    bool shadowCarried;  // the shadow's object rides on the camera
    bool boxCarried;     // the shadow holds the camera, and its only box rides on it
    bool boxDisabled;
  };
  const Case cases[] = {
      {"a carried shadow", true, false, false},
      {"only carried renderers in its hierarchy", false, true, false},
      {"only a disabled renderer", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* group = CreateObject("group", c.shadowCarried ? camera_->transform() : nullptr);
    group->AddComponent<BlobShadow>();
    if (c.boxCarried) camera_->transform()->SetParent(group->transform(), true);
    MeshRenderer* box = Box(c.boxCarried ? camera_->transform() : group->transform(), {0, 0, 0});
    box->SetEnabled(!c.boxDisabled);
    Frame();
    EXPECT_EQ(Calls(), c.boxDisabled ? 1 : 2) << "the background and any box, no shadow";
    // Back to a bare camera for the next case.
    camera_->transform()->SetParent(nullptr, true);
    box->gameObject()->SetActive(false);
    group->SetActive(false);
  }
}

}  // namespace
