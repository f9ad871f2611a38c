/*
 * Checks that a camera's mappings between world points, pixels, viewport points and rays agree
 * with each other and with its matrices, then which camera counts as the main one. The fixture
 * gives each test an empty scene and the default screen, which the expected numbers take to be 540
 * by 960. WorldToScreenPoint yields a pixel with the depth in z, and that result is fed back
 * through ScreenPointToRay and ScreenToWorld to reach the starting point again. The last test
 * carries such a ray on into a physics cast with a layer mask.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"

using namespace engine;

// A layer the tests name themselves, as the game names its own.
constexpr int kPickLayer = 6;

namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();
    Time::Reset();
    SceneManager::CreateEmpty();
    // GetMask({"Pick"}) finds the layer by this name, so it has to be set before a test builds a
    // mask.
    Layers::SetName(kPickLayer, "Pick");
  }
  void TearDown() override {
    SceneManager::CreateEmpty();
    // The round-trip test changes the screen size, which would otherwise leak into later tests.
    Screen::Reset();
  }
  static Camera* MakeCamera(Vec3 pos, Vec3 euler, bool main = true) {
    auto* go = CreateObject("Main Camera");
    go->transform()->setPosition(pos);
    go->transform()->setEulerAngles(euler);
    auto* cam = go->AddComponent<Camera>();
    cam->isMain = main;
    return cam;
  }
  // Takes away the part of d that runs along the ray and measures the rest, which needs a unit
  // direction. For a ray from the origin along +z and the point (3, 4, 7), the part along is 7 and
  // the rest (3, 4, 0) has length 5. A point behind the origin is measured against the extended
  // line.
  static float DistanceToRay(const Ray& r, Vec3 p) {
    Vec3 d = p - r.origin;
    return glm::length(d - r.direction * glm::dot(d, r.direction));
  }
};

TEST_F(CameraTest, CentrePixelLooksAlongForwardFromTheNearPlane) {
  auto* cam = MakeCamera({1, 2, 3}, {0, 90, 0});  // forward is +x
  Ray r = cam->ScreenPointToRay(Vec2(Screen::width() / 2.0f, Screen::height() / 2.0f));
  EXPECT_NEAR(r.direction.x, 1, 1e-5f);
  EXPECT_NEAR(r.direction.y, 0, 1e-5f);
  EXPECT_NEAR(r.direction.z, 0, 1e-5f);
  EXPECT_NEAR(r.origin.x, 1 + cam->nearClipPlane, 1e-5f);
  // The point is 10 units straight ahead, so it lands on the centre pixel (270, 480). Its z is the
  // depth from the camera itself, not from the near plane.
  Vec3 s = cam->WorldToScreenPoint({11, 2, 3});
  EXPECT_NEAR(s.x, 270, 1e-3f);
  EXPECT_NEAR(s.y, 480, 1e-3f);
  EXPECT_NEAR(s.z, 10, 1e-4f);
}

TEST_F(CameraTest, EdgesSpanTheVerticalFieldOfViewAndTheAspect) {
  auto* cam = MakeCamera({}, {});
  cam->fieldOfView = 60;
  // The field of view is the full vertical angle, so the top edge lies at half of it: tan 30° is
  // about 0.577. The right edge scales that by the aspect, 0.577 * 540 / 960, or about 0.325.
  // Pixel y grows upwards.
  float t = std::tan(Deg2Rad(30));
  Ray top = cam->ScreenPointToRay(Vec2(270, 960));
  EXPECT_NEAR(top.direction.y / top.direction.z, t, 1e-5f);
  Ray right = cam->ScreenPointToRay(Vec2(540, 480));
  EXPECT_NEAR(right.direction.x / right.direction.z, t * 540.0f / 960.0f, 1e-5f);
  Ray lowerLeft = cam->ScreenPointToRay(Vec2(0, 0));
  EXPECT_LT(lowerLeft.direction.x, 0);
  EXPECT_LT(lowerLeft.direction.y, 0);
  // Same through viewport points.
  Ray v = cam->ViewportPointToRay(Vec2(1, 0.5f));
  EXPECT_NEAR(glm::distance(v.direction, right.direction), 0, 1e-6f);
}

TEST_F(CameraTest, ScreenAndWorldRoundTrip) {
  struct Case {
    Vec3 camPos, camEuler;
    int screenW, screenH;
    float fov;
  };
  const Case cams[] = {
      {{0, 0, -10}, {0, 0, 0}, 540, 960, 60},
      {{1, 2, -10}, {20, 30, 0}, 540, 960, 60},
      {{-3, 8, 4}, {45, 200, 10}, 1080, 2338, 40},
      {{0, 0, 0}, {-30, 0, 0}, 1920, 1080, 90},
  };
  const Vec3 points[] = {{0, 0, 0}, {1, 1, 1}, {-2, 3, 5}, {0.5f, -4, 2}};
  for (const auto& c : cams) {
    Screen::SetSize(c.screenW, c.screenH);
    // Clears the camera of the case before; the screen size stays as just set.
    SceneManager::CreateEmpty();
    auto* cam = MakeCamera(c.camPos, c.camEuler);
    cam->fieldOfView = c.fov;
    Vec3 fwd = cam->transform()->forward();
    for (Vec3 p : points) {
      SCOPED_TRACE(testing::Message() << "cam " << c.camPos.x << "," << c.camPos.y << " point " << p.x << "," << p.y
                                      << "," << p.z);
      Vec3 s = cam->WorldToScreenPoint(p);
      // Depth is measured along the forward axis, so for a point off to the side it is less than
      // the straight distance.
      EXPECT_NEAR(s.z, glm::dot(p - c.camPos, fwd), 1e-3f);
      // Points not beyond the near plane are skipped, as rays start on that plane. The last camera
      // sits exactly on the first point, where the depth is 0 and no direction exists.
      if (s.z <= cam->nearClipPlane) continue;
      Ray r = cam->ScreenPointToRay(s);
      EXPECT_NEAR(DistanceToRay(r, p), 0, 1e-3f);
      EXPECT_NEAR(glm::distance(cam->ScreenToWorld(s), p), 0, 1e-3f);
      // The matrices for a renderer agree with the point mapping.
      Vec4 clip = cam->viewProjectionMatrix() * Vec4(p, 1);
      Vec3 v = cam->WorldToViewport(p);
      // Viewport coordinates run from 0 to 1 and clip coordinates from -1 to 1, so 0.75 becomes
      // 0.5.
      EXPECT_NEAR(clip.x / clip.w, v.x * 2 - 1, 1e-3f);
      EXPECT_NEAR(clip.y / clip.w, v.y * 2 - 1, 1e-3f);
      EXPECT_NEAR(clip.w, s.z, 1e-3f);
    }
  }
}

TEST_F(CameraTest, ProjectionMapsClipPlanesToDepthRange) {
  auto* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    Mat4 p = cam->projectionMatrix();
    // Camera space looks along +z here, so both clip planes have positive z. The division by w
    // matters for the perspective case.
    Vec4 n = p * Vec4(0, 0, cam->nearClipPlane, 1);
    Vec4 f = p * Vec4(0, 0, cam->farClipPlane, 1);
    EXPECT_NEAR(n.z / n.w, -1, 1e-4f);
    EXPECT_NEAR(f.z / f.w, 1, 1e-4f);
  }
}

TEST_F(CameraTest, MainIsTheFirstActiveMarkedCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  auto* unmarked = MakeCamera({}, {}, false);
  EXPECT_EQ(Camera::main(), nullptr);
  auto* first = MakeCamera({}, {});
  auto* second = MakeCamera({}, {});
  EXPECT_EQ(Camera::main(), first);
  first->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), second);
  second->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // The tag alone is enough to make a camera count, even with isMain false.
  unmarked->gameObject()->tag = Camera::kMainCameraTag;
  EXPECT_EQ(Camera::main(), unmarked);
  // Creation order, not the order in which they were switched on.
  unmarked->SetEnabled(false);
  second->SetEnabled(true);
  first->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), first);
  ActiveScene().DestroyImmediate(first->gameObject());
  EXPECT_EQ(Camera::main(), second);
  // A copy is a camera of its own.
  auto* copy = Instantiate(*second->gameObject())->GetComponent<Camera>();
  second->gameObject()->SetActive(false);
  // By now the first camera is destroyed, the second inactive and the unmarked one disabled, which
  // leaves only the copy.
  EXPECT_EQ(Camera::main(), copy);
  SceneManager::CreateEmpty();
  EXPECT_EQ(Camera::main(), nullptr);
}

// Looks up the main camera in its scene-start hook.
class MainCameraProbe : public ComponentOf<MainCameraProbe> {
 public:
  Camera* seen = nullptr;
  // Only records what it saw; the test compares it once loading is over.
  void OnSceneStart() override { seen = Camera::main(); }
};

TEST_F(CameraTest, MainIsFoundWhileTheSceneStartsWhateverTheCreationOrder) {
  MainCameraProbe* probe = nullptr;
  Camera* camera = nullptr;
  // The builder fills probe and camera through references to locals, so it must not run after this
  // test returns; ClearRegistry at the end drops it.
  SceneManager::Register(7, "Probe", [&](Scene& scene) {
    // A switched-off camera does not count, even before its hooks.
    auto* off = scene.CreateObject("Off")->AddComponent<Camera>();
    off->isMain = true;
    off->gameObject()->SetActive(false);
    // Created before the camera: its hook runs before the camera's own hooks.
    probe = scene.CreateObject("Probe")->AddComponent<MainCameraProbe>();
    camera = scene.CreateObject("Main Camera")->AddComponent<Camera>();
    camera->isMain = true;
  });
  SceneManager::LoadNow(7);
  EXPECT_EQ(probe->seen, camera);
  SceneManager::ClearRegistry();
}

// The picking path: a ray from the main camera through a pixel finds the block drawn there.
TEST_F(CameraTest, PickingThroughTheCameraFindsTheBlockUnderThePixel) {
  auto* cam = MakeCamera({0, 5, -10}, {25, 0, 0});
  auto* go = CreateObject("block");
  go->layer = kPickLayer;
  go->transform()->setPosition({1.5f, 0.5f, 2});
  go->transform()->setEulerAngles({0, 30, 0});
  go->AddComponent<BoxCollider>();
  auto* decoy = CreateObject("floor");
  decoy->transform()->setPosition({0, -1, 0});
  // The floor is wide enough to lie under the pixel 150 to the left as well, so a masked miss
  // there comes from the mask and not from empty space.
  decoy->transform()->setLocalScale({50, 1, 50});
  decoy->AddComponent<BoxCollider>();

  Vec3 pixel = cam->WorldToScreenPoint(go->transform()->position());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(cam->ScreenPointToRay(pixel), hit, Physics::kInfinity, Layers::GetMask({"Pick"})));
  EXPECT_EQ(hit.transform, go->transform());
  // A pixel beside it sees only the floor, and the Block mask then finds nothing.
  Vec3 beside = pixel + Vec3(-150, 0, 0);
  EXPECT_FALSE(Physics::Raycast(cam->ScreenPointToRay(beside), hit, Physics::kInfinity, Layers::GetMask({"Pick"})));
  ASSERT_TRUE(Physics::Raycast(cam->ScreenPointToRay(beside), hit));
  EXPECT_EQ(hit.transform, decoy->transform());
}

}  // namespace
