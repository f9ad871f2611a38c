// What the camera carries (renderers under the main camera, as the tray is) is drawn in
// front of the world and lit the same at any turn of the camera.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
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

// A pivot at the origin with the main camera 6 behind it, and a small cube the camera
// carries 3 in front of it, a little low (as the tray is). Drawing needs EGL through SDL's
// offscreen driver; without it these skip.
struct CameraPassTest : ::testing::Test {
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    if (std::string why = tapheap_test::OpenOffscreenGl(kSize, kSize, window, renderer); !why.empty())
      GTEST_SKIP() << why;
    Screen::SetSize(kSize, kSize);
    pivot = CreateObject("Pivot")->transform();
    GameObject* cam = CreateObject("Main Camera", pivot);
    cam->transform()->setLocalPosition({0, 0, -6});
    auto* camera = cam->AddComponent<Camera>();
    camera->isMain = true;
    camera->fieldOfView = 40;
    carried = Cube("Carried", cam->transform(), {0, -0.4f, 3}, 0.5f, {0.9f, 0.3f, 0.2f, 1});
  }
  void TearDown() override {
    SceneManager::CreateEmpty();
    renderer.reset();
    window.reset();
    Screen::Reset();
  }
  MeshRenderer* Cube(const char* name, Transform* parent, Vec3 local, float size, Color color) {
    auto* r = CreateObject(name, parent)->AddComponent<MeshRenderer>();
    r->transform()->setLocalPosition(local);
    r->transform()->setLocalScale(Vec3(size));
    r->mesh = Mesh::Cube();
    auto m = std::make_shared<Material>(name);
    m->setColor(color);
    r->setSharedMaterial(m);
    return r;
  }
  std::vector<uint8_t> Frame() {
    renderer->Render(kSize, kSize);
    int w = 0, h = 0;
    return window->ReadPixels(w, h);
  }
  // The pixels of the rows the carried cube covers (rows from the top).
  static std::vector<uint8_t> Band(const std::vector<uint8_t>& px) {
    const size_t row = static_cast<size_t>(kSize) * 4;
    return {px.begin() + 80 * row, px.begin() + 140 * row};
  }
  static Vec3 At(const std::vector<uint8_t>& px, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
    return Vec3(px[i], px[i + 1], px[i + 2]);
  }
  std::optional<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  Transform* pivot = nullptr;
  MeshRenderer* carried = nullptr;
};

TEST_F(CameraPassTest, WhatTheCameraCarriesLooksTheSameAtAnyTurn) {
  const std::vector<uint8_t> start = Band(Frame());
  const Vec3 centre = At(Frame(), kSize / 2, 105);
  ASSERT_GT(centre.x, centre.z + 40) << "the red cube is in the band";
  const Vec3 turns[] = {{0, 90, 0}, {0, 180, 0}, {60, 0, 0}, {-75, 20, 0}, {30, 200, 10}};
  for (const Vec3& turn : turns) {
    SCOPED_TRACE(testing::Message() << turn.x << ", " << turn.y << ", " << turn.z);
    pivot->setLocalEulerAngles(turn);
    const std::vector<uint8_t> band = Band(Frame());
    int differing = 0;
    for (size_t i = 0; i < band.size(); ++i) differing += std::abs(band[i] - start[i]) > 2;
    EXPECT_EQ(differing, 0) << "the light turns with the camera";
  }
}

TEST_F(CameraPassTest, NothingInTheWorldHidesWhatTheCameraCarries) {
  const Vec3 alone = At(Frame(), kSize / 2, 105);
  struct Case {
    const char* name;
    Vec3 at;  // world
    float size;
  };
  const Case cases[] = {
      {"a block between the camera and the cube", {0, -0.3f, -4.5f}, 1},
      {"the camera inside a big block", {0, 0, -6}, 3},
      {"a block through the cube", {0, -0.4f, -2.8f}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshRenderer* world = Cube("World", nullptr, c.at, c.size, {0.2f, 0.4f, 0.95f, 1});
    EXPECT_EQ(At(Frame(), kSize / 2, 105), alone);
    world->gameObject()->SetActive(false);
  }
}

}  // namespace
