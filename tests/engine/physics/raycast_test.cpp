#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/frame_loop.h"
#include "engine/time/time.h"

using namespace engine;

namespace {

class RaycastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
  }
  void TearDown() override { SceneManager::CreateEmpty(); }

  static BoxCollider* Box(Vec3 pos, Vec3 euler = Vec3(0), Vec3 scale = Vec3(1), Transform* parent = nullptr,
                          int layer = Layers::kDefault) {
    auto* go = CreateObject("box", parent);
    go->layer = layer;
    go->transform()->setLocalPosition(pos);
    go->transform()->setLocalEulerAngles(euler);
    go->transform()->setLocalScale(scale);
    return go->AddComponent<BoxCollider>();
  }

  static void ExpectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
  }
};

const float kS = std::sqrt(0.5f);

TEST_F(RaycastTest, HitsThroughTheFullWorldMatrix) {
  struct Case {
    const char* what;
    Vec3 pos, euler, scale, center, size;
    Vec3 rayOrigin, rayDir;
    float distance;
    Vec3 normal;
  };
  const Case cases[] = {
      {"unit box", {0, 0, 5}, {}, Vec3(1), {}, Vec3(1), {}, {0, 0, 1}, 4.5f, {0, 0, -1}},
      {"scaled box", {0, 0, 10}, {}, {2, 2, 4}, {}, Vec3(1), {}, {0, 0, 1}, 8, {0, 0, -1}},
      {"offset centre under scale", {0, 0, 5}, {}, Vec3(2), {0, 0, 1}, Vec3(1), {}, {0, 0, 1}, 6, {0, 0, -1}},
      {"non-unit size", {0, 0, 5}, {}, Vec3(1), {}, {1, 1, 3}, {}, {0, 0, 1}, 3.5f, {0, 0, -1}},
      {"turned 45 about y", {0, 0, 10}, {0, 45, 0}, Vec3(1), {}, Vec3(1), {0.2f, 0, 0}, {0, 0, 1},
       10.2f - 0.5f / kS, {kS, 0, -kS}},
      {"turned and stretched", {0, 0, 10}, {0, 90, 0}, {4, 1, 1}, {}, Vec3(1), {}, {0, 0, 1}, 8, {0, 0, -1}},
      {"from the side, down -x", {5, 0, 0}, {0, 0, 30}, Vec3(1), {}, Vec3(1), {10, 0.1f, 0}, {-1, 0, 0}, 0, {}},
      {"slanted ray", {0, 0, 5}, {}, Vec3(1), {}, Vec3(1), {0, -5, 0}, {0, kS, kS}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SceneManager::CreateEmpty();
    auto* box = Box(c.pos, c.euler, c.scale);
    box->center = c.center;
    box->size = c.size;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{c.rayOrigin, c.rayDir}, hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.transform, box->transform());
    ExpectVec(hit.point, c.rayOrigin + c.rayDir * hit.distance);
    if (c.distance > 0) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
      ExpectVec(hit.normal, c.normal);
    }
    // The hit point lies on the box surface: on a face in its local space.
    Vec3 local = box->transform()->InverseTransformPoint(hit.point) - c.center;
    Vec3 rel = glm::abs(local) / (c.size * 0.5f);
    EXPECT_NEAR(std::max({rel.x, rel.y, rel.z}), 1.0f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.normal), 1.0f, 1e-5f);
    EXPECT_LT(glm::dot(hit.normal, c.rayDir), 0);
  }
}

TEST_F(RaycastTest, ParentScaleAndRotationApply) {
  auto* parent = CreateObject("pivot");
  parent->transform()->setLocalScale(Vec3(2));
  parent->transform()->setLocalEulerAngles({0, 90, 0});
  // Local +z under a parent turned 90 about y is world +x; scaled by 2: centre (10, 0, 0).
  auto* box = Box({0, 0, 5}, {}, Vec3(1), parent->transform());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {1, 0, 0}}, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_NEAR(hit.distance, 9, 1e-4f);
  ExpectVec(hit.normal, {-1, 0, 0});
}

TEST_F(RaycastTest, MissesAndLimits) {
  Box({0, 0, 5});
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, -1}}, hit)) << "pointing away";
  EXPECT_FALSE(Physics::Raycast(Ray{{0.6f, 0, 0}, {0, 0, 1}}, hit)) << "passing beside";
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 4.4f)) << "beyond maxDistance";
  EXPECT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 4.6f));
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 5}, {0, 0, 1}}, hit)) << "starting inside";
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 0}}, hit)) << "no direction";
  // A direction that is not unit length still measures world distance.
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 3}}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
  ExpectVec(hit.point, {0, 0, 4.5f});
}

TEST_F(RaycastTest, FlattenedBoxIsSkipped) {
  Box({0, 0, 5}, {}, {1, 1, 0});
  auto* behind = Box({0, 0, 9});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider, behind);
}

TEST_F(RaycastTest, NearestHitWinsWhateverTheCreationOrder) {
  auto* far = Box({0, 0, 20});
  auto* near = Box({0, 0, 5});
  auto* mid = Box({0, 0, 10});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider, near);
  auto all = Physics::RaycastAll(Ray{{}, {0, 0, 1}});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider, near);
  EXPECT_EQ(all[1].collider, mid);
  EXPECT_EQ(all[2].collider, far);
  EXPECT_EQ(Physics::RaycastAll(Ray{{}, {0, 0, 1}}, 12).size(), 2u);
}

TEST_F(RaycastTest, LayerMaskFiltersColliders) {
  auto* plain = Box({0, 0, 5}, {}, Vec3(1), nullptr, Layers::kDefault);
  auto* block = Box({0, 0, 10}, {}, Vec3(1), nullptr, Layers::kBlock);
  struct Case {
    unsigned mask;
    BoxCollider* expected;
  };
  const Case cases[] = {
      {Layers::kAll, plain},
      {Layers::GetMask({"Block"}), block},
      {1u << Layers::kDefault, plain},
      {Layers::GetMask({"UI"}), nullptr},
      {0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    RaycastHit hit;
    bool got = Physics::Raycast(Ray{{}, {0, 0, 1}}, hit, Physics::kInfinity, c.mask);
    EXPECT_EQ(got, c.expected != nullptr);
    if (got) {
      EXPECT_EQ(hit.collider, c.expected);
    }
  }
  // The layer is read at cast time.
  plain->gameObject()->layer = Layers::kBlock;
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit, Physics::kInfinity, Layers::GetMask({"Block"})));
  EXPECT_EQ(hit.collider, plain);
}

TEST_F(RaycastTest, OnlyActiveEnabledCollidersOfTheActiveSceneTakePart) {
  auto* front = Box({0, 0, 5});
  auto* back = Box({0, 0, 10});
  Ray ray{{}, {0, 0, 1}};
  RaycastHit hit;
  auto hitCollider = [&] { return Physics::Raycast(ray, hit) ? hit.collider : nullptr; };

  front->SetEnabled(false);
  EXPECT_EQ(hitCollider(), back);
  front->SetEnabled(true);
  EXPECT_EQ(hitCollider(), front);

  front->gameObject()->SetActive(false);
  EXPECT_EQ(hitCollider(), back);
  front->gameObject()->SetActive(true);
  EXPECT_EQ(hitCollider(), front);

  ActiveScene().Destroy(front->gameObject());
  EXPECT_EQ(hitCollider(), back) << "gone from casts at once, before the end of the frame";
  FrameLoop::Step(1.0 / 60);
  EXPECT_EQ(hitCollider(), back);
  EXPECT_EQ(Physics::ColliderCount(ActiveScene()), 1);

  // Templates are outside the scene's play; their copies take part.
  auto* tmpl = ActiveScene().CreateTemplate("tmpl");
  tmpl->transform()->setLocalPosition({0, 0, 2});
  tmpl->AddComponent<BoxCollider>();
  EXPECT_EQ(hitCollider(), back);
  auto* copy = Instantiate(*tmpl);
  EXPECT_EQ(hitCollider(), copy->GetComponent<BoxCollider>());

  SceneManager::CreateEmpty();
  EXPECT_FALSE(Physics::Raycast(ray, hit)) << "a new scene starts without colliders";
}

TEST_F(RaycastTest, FollowsMovesAndChangesAfterEarlierCasts) {
  auto* box = Box({0, 0, 5});
  Ray ray{{}, {0, 0, 1}};
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  box->transform()->setPosition({0, 0, 8});
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-5f);
  box->size = Vec3(3);
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_NEAR(hit.distance, 6.5f, 1e-5f);
  box->transform()->setPosition({5, 0, 8});
  EXPECT_FALSE(Physics::Raycast(ray, hit));
}

TEST_F(RaycastTest, TriggersAreHitUnlessSwitchedOff) {
  auto* trigger = Box({0, 0, 5});
  trigger->isTrigger = true;
  auto* solid = Box({0, 0, 10});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider, trigger);
  Physics::castsHitTriggers = false;
  bool got = Physics::Raycast(Ray{{}, {0, 0, 1}}, hit);
  Physics::castsHitTriggers = true;
  ASSERT_TRUE(got);
  EXPECT_EQ(hit.collider, solid);
}

TEST_F(RaycastTest, CopiedColliderRegistersOnItsOwn) {
  auto* box = Box({0, 0, 5});
  auto* copy = Instantiate(*box->gameObject());
  copy->transform()->setPosition({0, 0, 3});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider, copy->GetComponent<BoxCollider>());
  ActiveScene().DestroyImmediate(copy);
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(Physics::ColliderCount(ActiveScene()), 1);
}

}  // namespace
