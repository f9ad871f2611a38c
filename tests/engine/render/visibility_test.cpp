#include "engine/render/visibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "tests/support/fresh_engine.h"

using namespace engine;

namespace {

// A 3 x 3 x 3 lattice of cubes filling 0.92 of their cells, under a CellOccluder whose
// space is shifted and turned, in front of a camera that sees all of it.
struct VisibilityTest : ::testing::Test {
  Scene* scene = nullptr;
  Camera* cam = nullptr;
  CellOccluder* occluder = nullptr;
  MeshRenderer* cells[3][3][3] = {};
  VisibilityPass pass;

  void SetUp() override {
    tapheap_test::ResetEngineState();
    Screen::SetSize(540, 960);
    scene = &SceneManager::Active();
    GameObject* lattice = scene->CreateObject("Lattice");
    lattice->transform()->setPosition({-1, -1, -1});
    lattice->transform()->setLocalEulerAngles({0, 20, 0});
    occluder = lattice->AddComponent<CellOccluder>();
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y)
        for (int z = 0; z < 3; ++z) cells[x][y][z] = Block(lattice->transform(), {x, y, z});
    GameObject* eye = scene->CreateObject("Eye");
    eye->transform()->setPosition({0, 0, -12});
    cam = eye->AddComponent<Camera>();
  }
  void TearDown() override { SceneManager::CreateEmpty(); }

  MeshRenderer* Block(Transform* parent, IVec3 cell) {
    GameObject* go = scene->CreateObject("Block", parent);
    go->transform()->setLocalPosition(Vec3(cell));
    go->transform()->setLocalScale(Vec3(0.92f));
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Cube();
    r->cellOcclusion = CellOcclusion::Solid;
    auto m = std::make_shared<Material>("Block");
    m->setColor({1, 1, 1, 1});
    r->setSharedMaterial(m);
    return r;
  }
  MeshRenderer* At(IVec3 d) { return cells[1 + d.x][1 + d.y][1 + d.z]; }

  bool Drawn(const MeshRenderer* r) {
    const auto& seen = pass.Collect(*scene, *cam, {540, 960});
    return std::any_of(seen.begin(), seen.end(), [&](const VisibleMesh& v) { return v.renderer == r; });
  }
};

TEST_F(VisibilityTest, TheInnerBlockIsDrawnInTheSameFrameANeighbourStopsCoveringIt) {
  MeshRenderer* inner = At({0, 0, 0});
  ASSERT_FALSE(Drawn(inner));
  EXPECT_EQ(pass.stats().buried, 1);
  EXPECT_EQ(pass.stats().considered, 27);
  const struct {
    const char* what;
    std::function<void(MeshRenderer*)> leave;
  } cases[] = {
      {"switched off", [](MeshRenderer* r) { r->SetEnabled(false); }},
      {"its object switched off", [](MeshRenderer* r) { r->gameObject()->SetActive(false); }},
      {"moved a little out of its cell", [](MeshRenderer* r) { r->transform()->Translate({0, 0.2f, 0}); }},
      {"shrunk", [](MeshRenderer* r) { r->transform()->setLocalScale(Vec3(0.6f)); }},
      {"turned", [](MeshRenderer* r) { r->transform()->setLocalEulerAngles({0, 30, 0}); }},
      {"see-through", [](MeshRenderer* r) { r->sharedMaterial()->setColor({1, 1, 1, 0.5f}); }},
      {"no longer solid", [](MeshRenderer* r) { r->cellOcclusion = CellOcclusion::Hideable; }},
  };
  for (const IVec3 side : {IVec3(1, 0, 0), IVec3(0, -1, 0), IVec3(0, 0, 1)})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on side " + std::to_string(side.x) + std::to_string(side.y) +
                   std::to_string(side.z));
      SetUp();
      inner = At({0, 0, 0});
      ASSERT_FALSE(Drawn(inner));
      c.leave(At(side));
      EXPECT_TRUE(Drawn(inner));
      EXPECT_EQ(pass.stats().buried, 0);
    }
}

TEST_F(VisibilityTest, TheNeighbourhoodSaysWhichMissingNeighbourUncoversACell) {
  using N = CellOccluder::Neighbours;
  const struct {
    N neighbours;
    IVec3 removed;
    bool drawn;
  } cases[] = {
      {N::Faces, {1, 0, 0}, true},          {N::Faces, {1, 1, 0}, false},        {N::Faces, {1, 1, 1}, false},
      {N::FacesAndEdges, {0, 0, -1}, true}, {N::FacesAndEdges, {0, 1, -1}, true}, {N::FacesAndEdges, {-1, 1, 1}, false},
      {N::All, {-1, 0, 0}, true},           {N::All, {1, 0, -1}, true},          {N::All, {-1, -1, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.neighbours)) + " without " + std::to_string(c.removed.x) +
                 std::to_string(c.removed.y) + std::to_string(c.removed.z));
    SetUp();
    occluder->neighbours = c.neighbours;
    ASSERT_FALSE(Drawn(At({0, 0, 0})));
    At(c.removed)->SetEnabled(false);
    EXPECT_EQ(Drawn(At({0, 0, 0})), c.drawn);
  }
}

TEST_F(VisibilityTest, WhatRestsInACoveredCellIsHiddenWhateverItsRole) {
  // A smaller round thing in the middle cell (a feature of the block): hidden, fills nothing.
  GameObject* extra = scene->CreateObject("Extra", At({0, 0, 0})->transform());
  auto* inside = extra->AddComponent<MeshRenderer>();
  inside->mesh = Mesh::Cube();
  inside->cellOcclusion = CellOcclusion::Hideable;
  auto* untouched = scene->CreateObject("Plain", At({0, 0, 0})->transform())->AddComponent<MeshRenderer>();
  untouched->mesh = Mesh::Cube();
  EXPECT_FALSE(Drawn(inside));
  EXPECT_TRUE(Drawn(untouched));  // takes no part in the lattice

  // A Hideable in a neighbour's place does not cover the middle.
  SetUp();
  At({0, 1, 0})->cellOcclusion = CellOcclusion::Hideable;
  EXPECT_TRUE(Drawn(At({0, 0, 0})));

  // Without an occluder nothing is buried.
  SetUp();
  occluder->SetEnabled(false);
  EXPECT_TRUE(Drawn(At({0, 0, 0})));
}

TEST_F(VisibilityTest, OnlyWhatMeetsTheViewIsDrawnAndBlocksOutOfViewStillCover) {
  const struct {
    const char* what;
    Vec3 position;
    Vec3 scale;
    bool drawn;
  } cases[] = {
      {"in front", {0, 0, 0}, Vec3(1), true},
      {"behind the eye", {0, 0, -20}, Vec3(1), false},
      {"far to the side", {40, 0, 0}, Vec3(1), false},
      {"beyond the far plane", {0, 0, 1200}, Vec3(1), false},
      {"straddling the left edge", {-4.2f, 0, 0}, Vec3(1), true},
      {"scaled to nothing", {0, 0, 0}, Vec3(0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* go = scene->CreateObject(c.what);
    go->transform()->setPosition(c.position);
    go->transform()->setLocalScale(c.scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Cube();
    EXPECT_EQ(Drawn(r), c.drawn);
  }

  // Turn the view so that one face neighbour leaves it: the middle stays covered.
  SetUp();
  cam->fieldOfView = 10;
  cam->transform()->setPosition({-0.3f, 0, -12});
  const Frustum view = Frustum::FromViewProjection(cam->viewProjectionMatrix());
  MeshRenderer* outside = nullptr;
  for (const IVec3 side : {IVec3(1, 0, 0), IVec3(-1, 0, 0), IVec3(0, 1, 0), IVec3(0, -1, 0)})
    if (!view.Intersects(At(side)->bounds())) outside = At(side);
  ASSERT_NE(outside, nullptr) << "the narrow view should leave a side block out";
  ASSERT_TRUE(view.Intersects(At({0, 0, 0})->bounds()));
  EXPECT_FALSE(Drawn(outside));
  EXPECT_FALSE(Drawn(At({0, 0, 0})));
}

TEST_F(VisibilityTest, ABlockFewPixelsAcrossTakesItsLowDetailMesh) {
  // A box of half size 0.5 has a bounding sphere sqrt(3) across; at depth d under a 90
  // degree view it spans sqrt(3) / (2 d) of the screen's height.
  cam->fieldOfView = 90;
  const float across = std::sqrt(3.0f) / (2 * 10) * 960;
  GameObject* go = scene->CreateObject("Far");
  go->transform()->setPosition({0, 0, -2});  // 10 in front of the eye at z = -12
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = Mesh::Cube();
  r->lowDetailMesh = Mesh::Quad();
  EXPECT_NEAR(ScreenPixels(r->bounds(), *cam, 960), across, 0.01f);
  // A turn of the block (as a block carried by a turning camera has) changes its world box
  // but not its size on screen, nor so the mesh it takes.
  const struct {
    float belowPixels;
    Vec3 euler;
    bool low;
  } cases[] = {{0, Vec3(0), false},
               {across - 1, Vec3(0), false},
               {across + 1, Vec3(0), true},
               {across - 1, Vec3(0, 45, 0), false},
               {across + 1, Vec3(35, 45, 10), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.belowPixels);
    go->transform()->setEulerAngles(c.euler);
    r->lowDetailBelowPixels = c.belowPixels;
    const auto& seen = pass.Collect(*scene, *cam, {540, 960});
    auto it = std::find_if(seen.begin(), seen.end(), [&](const VisibleMesh& v) { return v.renderer == r; });
    ASSERT_NE(it, seen.end());
    EXPECT_EQ(it->mesh->get(), c.low ? Mesh::Quad().get() : Mesh::Cube().get());
  }
  // Behind the eye a box counts as filling the screen.
  EXPECT_TRUE(std::isinf(ScreenPixels(Bounds{{0, 0, -30}, Vec3(0.5f)}, *cam, 960)));
}

}  // namespace
