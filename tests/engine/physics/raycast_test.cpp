/*
 * Checks ray casts against box colliders: the geometry of a hit, which colliders take part, and
 * that results stay right when the scene changes between casts. Tests place boxes with the Box
 * helper, mostly along +z from the origin, so that expected distances can be worked out by hand.
 * Raycast reports the nearest hit and RaycastAll the hits in order of distance. The last two tests
 * deal with the search tree: one compares repeated casts with casts made right after a change, the
 * other changes a box after the tree has come into use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/frame_loop.h"
#include "engine/time/time.h"

using namespace engine;

// A layer the tests name themselves, as the game names its own.
constexpr int kPickLayer = 6;

namespace {

class RaycastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    Layers::SetName(kPickLayer, "Pick");
  }
  // Drops this test's colliders, so that none is left in the active scene for the next test.
  void TearDown() override { SceneManager::CreateEmpty(); }

  // Position, angles and scale are local, so they equal the world values only without a parent. A
  // default box is one unit wide, which puts its near face half a unit before its centre.
  static BoxCollider* Box(Vec3 pos, Vec3 euler = Vec3(0), Vec3 scale = Vec3(1), Transform* parent = nullptr,
                          int layer = Layers::kDefault) {
    auto* go = CreateObject("box", parent);
    go->layer = layer;
    go->transform()->setLocalPosition(pos);
    go->transform()->setLocalEulerAngles(euler);
    go->transform()->setLocalScale(scale);
    return go->AddComponent<BoxCollider>();
  }

  // Compares part by part, so a failure names the axis that is off.
  static void ExpectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
  }
};

// The sine and cosine of 45°, about 0.7071.
const float kS = std::sqrt(0.5f);

TEST_F(RaycastTest, HitsThroughTheFullWorldMatrix) {
  struct Case {
    const char* what;
    Vec3 pos, euler, scale, center, size;
    Vec3 rayOrigin, rayDir;
    float distance;
    Vec3 normal;
  };
  // A distance of 0 marks a case whose distance and normal are not compared; the general checks
  // below still run. For the offset centre, scale 2 moves the centre from 5 to 7 and makes the
  // half depth 1, giving 6. For the box turned 45°, the near edge is at 10 - 0.7071, and at x =
  // 0.2 the slanted face lies 0.2 further on, giving about 9.493.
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
    box->setCenter(c.center);
    box->setSize(c.size);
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
    // Dividing by the half size turns each face into a coordinate of 1. The largest being 1 means
    // the point is on a face and not beyond another. For the unit box hit at z = 4.5, the local z
    // is -0.5, and 0.5 / 0.5 is 1.
    Vec3 rel = glm::abs(local) / (c.size * 0.5f);
    EXPECT_NEAR(std::max({rel.x, rel.y, rel.z}), 1.0f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.normal), 1.0f, 1e-5f);
    // The normal has to point back against the ray, so it belongs to the face the ray enters by.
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
  // The parent's scale also doubles the box, so its half edge is 1 and the near face lies at 10 -
  // 1.
  EXPECT_NEAR(hit.distance, 9, 1e-4f);
  ExpectVec(hit.normal, {-1, 0, 0});
}

TEST_F(RaycastTest, MissesAndLimits) {
  Box({0, 0, 5});
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, -1}}, hit)) << "pointing away";
  EXPECT_FALSE(Physics::Raycast(Ray{{0.6f, 0, 0}, {0, 0, 1}}, hit)) << "passing beside";
  // The near face is at 4.5, so limits of 4.4 and 4.6 fall on either side of it.
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 4.4f)) << "beyond maxDistance";
  EXPECT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 4.6f));
  // A ray that starts within a box does not hit that box, not even on its way out.
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 5}, {0, 0, 1}}, hit)) << "starting inside";
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 0}}, hit)) << "no direction";
  // A direction that is not unit length still measures world distance.
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 3}}, hit));
  // The distance is in world units, not in multiples of the direction, which would give 1.5.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
  ExpectVec(hit.point, {0, 0, 4.5f});
}

TEST_F(RaycastTest, FlattenedBoxIsSkipped) {
  // A scale of 0 leaves the world matrix without an inverse. Such a box must be passed over
  // without spoiling the search for the one behind it.
  Box({0, 0, 5}, {}, {1, 1, 0});
  auto* behind = Box({0, 0, 9});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider, behind);
}

TEST_F(RaycastTest, NearestHitWinsWhateverTheCreationOrder) {
  // The nearest box is created neither first nor last, so taking the first or the last one
  // registered would fail.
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
  // The near faces are at 4.5, 9.5 and 19.5, so a limit of 12 keeps two.
  EXPECT_EQ(Physics::RaycastAll(Ray{{}, {0, 0, 1}}, 12).size(), 2u);
}

TEST_F(RaycastTest, LayerMaskFiltersColliders) {
  auto* plain = Box({0, 0, 5}, {}, Vec3(1), nullptr, Layers::kDefault);
  auto* block = Box({0, 0, 10}, {}, Vec3(1), nullptr, kPickLayer);
  struct Case {
    unsigned mask;
    BoxCollider* expected;
  };
  // The plain box stands in front of the other one. A mask that leaves it out must let the ray
  // pass through to the box behind, and an empty mask finds nothing.
  const Case cases[] = {
      {Layers::kAll, plain},
      {Layers::GetMask({"Pick"}), block},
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
  plain->gameObject()->layer = kPickLayer;
  // Both boxes are in the picked layer now, so the nearer one wins. A layer remembered from the
  // time the collider was added would give the other box.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit, Physics::kInfinity, Layers::GetMask({"Pick"})));
  EXPECT_EQ(hit.collider, plain);
}

TEST_F(RaycastTest, OnlyActiveEnabledCollidersOfTheActiveSceneTakePart) {
  auto* front = Box({0, 0, 5});
  auto* back = Box({0, 0, 10});
  Ray ray{{}, {0, 0, 1}};
  RaycastHit hit;
  // Turns a miss into nullptr, so what an earlier cast left in hit is never taken for a result.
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
  // Runs a whole frame, after which the destroyed box must be gone from the collider count too,
  // leaving only the back one.
  FrameLoop::Step(1.0 / 60);
  EXPECT_EQ(hitCollider(), back);
  EXPECT_EQ(Physics::ColliderCount(ActiveScene()), 1);

  // Templates are outside the scene's play; their copies take part.
  auto* tmpl = ActiveScene().CreateTemplate("tmpl");
  // At z = 2 the template is nearer than the remaining box, so it would win the cast if it took
  // part. Its copy keeps this place and does win.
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
  // The near face is at 8 - 0.5. With size 3 the half depth becomes 1.5, which gives 6.5 below.
  EXPECT_NEAR(hit.distance, 7.5f, 1e-5f);
  box->setSize(Vec3(3));
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_NEAR(hit.distance, 6.5f, 1e-5f);
  box->transform()->setPosition({5, 0, 8});
  // The box now spans x from 3.5 to 6.5, clear of the ray at x = 0.
  EXPECT_FALSE(Physics::Raycast(ray, hit));
}

TEST_F(RaycastTest, TriggersAreHitUnlessSwitchedOff) {
  auto* trigger = Box({0, 0, 5});
  trigger->isTrigger = true;
  auto* solid = Box({0, 0, 10});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider, trigger);
  // This switch is shared by all casts. It is set back before the ASSERT below, because a failing
  // ASSERT leaves the test at once and would carry the setting into later tests.
  Physics::castsHitTriggers = false;
  bool got = Physics::Raycast(Ray{{}, {0, 0, 1}}, hit);
  Physics::castsHitTriggers = true;
  ASSERT_TRUE(got);
  EXPECT_EQ(hit.collider, solid);
}

TEST_F(RaycastTest, CopiedColliderRegistersOnItsOwn) {
  auto* box = Box({0, 0, 5});
  auto* copy = Instantiate(*box->gameObject());
  // Moves the copy in front of the original, so a hit on it shows that it has a registration and a
  // place of its own. Destroying it must leave the original's registration alone.
  copy->transform()->setPosition({0, 0, 3});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider, copy->GetComponent<BoxCollider>());
  ActiveScene().DestroyImmediate(copy);
  ASSERT_TRUE(Physics::Raycast(Ray{{}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(Physics::ColliderCount(ActiveScene()), 1);
}

// Casts go through a tree once the colliders hold still between casts, and test every box
// after a change. Both must give the same answers: each ray is cast right after a no-op
// change (every box tested) and then again (through the tree built for it).
TEST_F(RaycastTest, TreeAndFullTestAgreeOnATurnedHeap) {
  GameObject* heap = CreateObject("heap");
  heap->transform()->setEulerAngles({20, 35, 5});
  std::vector<BoxCollider*> boxes;
  for (int i = 0; i < 343; ++i) {
    // Splits i into the cell of a 7 by 7 by 7 grid centred on 0. For i = 100 the parts are 2, 0
    // and 2, so the cell is (-1, -3, -1).
    Vec3 cell(static_cast<float>(i % 7) - 3, static_cast<float>(i / 7 % 7) - 3, static_cast<float>(i / 49) - 3);
    // With a spacing of 1.1 and scales of 0.8, 1.0 and 1.2, some neighbours overlap and others
    // leave gaps. Every fifth box goes to another layer, so the mask has something to filter.
    boxes.push_back(Box(cell * 1.1f, {0, static_cast<float>(i * 13 % 90), 0}, Vec3(0.8f + 0.2f * (i % 3)),
                        heap->transform(), i % 5 == 0 ? Layers::kUI : Layers::kDefault));
    if (i % 11 == 0) boxes.back()->setCenter({0.1f, 0, 0});
  }
  // The fixed seed makes a failing ray number repeatable.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-6, 6);
  for (int n = 0; n < 300; ++n) {
    Ray ray{{spread(random), spread(random), -20}, {spread(random) * 0.05f, spread(random) * 0.05f, 1}};
    if (n % 10 == 0) ray = Ray{{spread(random), 0, -20}, {0, 0, 1}};  // axis-parallel: zero direction parts
    const unsigned mask = n % 2 ? Layers::kAll : 1u << Layers::kDefault;
    // The rays start 20 in front of the heap's centre, so a limit of 21 ends inside the heap and
    // cuts off the boxes further back.
    const float limit = n % 3 ? Physics::kInfinity : 21;
    // Writes back the same size, which still counts as a change. The order of the casts below
    // matters: the full ones come first, and nothing may change before they are repeated.
    boxes[0]->setSize(boxes[0]->size());
    RaycastHit full, tree;
    const bool fullHit = Physics::Raycast(ray, full, limit, mask);
    const auto fullAll = Physics::RaycastAll(ray, limit, mask);
    const bool treeHit = Physics::Raycast(ray, tree, limit, mask);
    const auto treeAll = Physics::RaycastAll(ray, limit, mask);
    ASSERT_EQ(fullHit, treeHit) << "ray " << n;
    if (fullHit) {
      EXPECT_EQ(full.collider, tree.collider) << "ray " << n;
      EXPECT_FLOAT_EQ(full.distance, tree.distance) << "ray " << n;
    }
    // Equal sizes have to be certain before the loop indexes both lists. The loop then compares
    // the order of the hits as well as their set.
    ASSERT_EQ(fullAll.size(), treeAll.size()) << "ray " << n;
    for (size_t k = 0; k < fullAll.size(); ++k) EXPECT_EQ(fullAll[k].collider, treeAll[k].collider) << "ray " << n;
  }
}

// A tree left over from before a change would miss a box that came onto the ray from
// elsewhere: a box beside the row moves, grows or is carried onto it.
TEST_F(RaycastTest, TreeIsNotUsedOnceACollidersBoxOrPlaceChanged) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas can capture nothing and reach the scene only
    // through the two boxes and the active scene.
    void (*change)(BoxCollider* front, BoxCollider* side);
    bool sideHit;  // the side box is the nearest hit after the change (else the second box)
  };
  // The ray runs at x = 0.3 and the side box starts at (5, 0, 1). Shrunk to 0.2, the front box
  // reaches only x = 0.1 and is missed. Grown to 12, the side box spans x from -1 to 11 and covers
  // the ray. On the ray, its near face at z = 0.5 comes before the front box's face at 2.5.
  const Case cases[] = {
      {"front box moved aside", [](BoxCollider* f, BoxCollider*) { f->transform()->setLocalPosition({5, 0, 3}); },
       false},
      {"front box shrunk off the ray", [](BoxCollider* f, BoxCollider*) { f->setSize(Vec3(0.2f)); }, false},
      {"front box switched off", [](BoxCollider* f, BoxCollider*) { f->gameObject()->SetActive(false); }, false},
      {"front box destroyed",
       [](BoxCollider* f, BoxCollider*) { ActiveScene().DestroyImmediate(f->gameObject()); }, false},
      {"side box moved onto the ray", [](BoxCollider*, BoxCollider* b) { b->transform()->setLocalPosition({0, 0, 0}); },
       true},
      {"side box grown over the ray", [](BoxCollider*, BoxCollider* b) { b->setSize({12, 1, 1}); }, true},
      {"side box centre moved onto the ray", [](BoxCollider*, BoxCollider* b) { b->setCenter({-5, 0, 0}); }, true},
      {"side box carried by its parent",
       [](BoxCollider*, BoxCollider* b) { b->transform()->parent()->setPosition({-5, 0, 1}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneManager::CreateEmpty();
    GameObject* row = CreateObject("row");
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 40; ++i)
      boxes.push_back(Box({0, 0, 3.0f + 2.0f * static_cast<float>(i)}, {}, Vec3(1), row->transform()));
    // The side box hangs under a parent of its own, so the last case can move it without touching
    // its own transform.
    GameObject* holder = CreateObject("holder");
    holder->transform()->setPosition({0, 0, 1});
    BoxCollider* side = Box({5, 0, 0}, {}, Vec3(1), holder->transform());
    Ray ray{{0.3f, 0, 0}, {0, 0, 1}};
    RaycastHit hit;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Physics::Raycast(ray, hit));  // the tree is built and in use
    ASSERT_EQ(hit.collider, boxes[0]);
    c.change(boxes[0], side);
    // The first cast comes straight after the change, the second with nothing changed in between,
    // so an outdated answer shows up in either. boxes[0] is not used from here on, since one case
    // has destroyed it.
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(Physics::Raycast(ray, hit)) << "cast " << i;
      EXPECT_EQ(hit.collider, c.sideHit ? side : boxes[1]) << "cast " << i;
    }
  }
}

}  // namespace
