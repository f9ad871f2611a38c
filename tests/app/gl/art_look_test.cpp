// Barrels, gum strands and bursts: the game's meshes the feature templates use, the CPU
// blend shape morph, the animator's blend shape curves, and how the GL renderer draws them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/art/art.h"
#include "app/art/meshes.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/animator.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "support/offscreen_gl.h"

using namespace engine;

namespace {

// Looks a game mesh up by name, registering the game's art first on every call, so a test can ask
// for a mesh without relying on another test having run. The result may be null for an unknown
// name; the mesh test below asserts on it before use.
std::shared_ptr<Mesh> Art(const char* name) {
  app::RegisterArt();
  return Mesh::Find(name);
}

TEST(FeatureMeshTest, EachFeatureMeshIsClosedOutwardAndSizedForABlock) {
  struct Case {
    std::shared_ptr<Mesh> mesh;
    const char* name;
    Vec3 size;  // of the bounds
    // Whether the mesh must carry a "Stretch" blend shape; the barrel is rigid and must have none.
    bool stretches;
  };
  const Case cases[] = {
      {Art(app::kBarrelMesh), "Barrel", {1.12f, 1.1f, 1.12f}, false},
      {Art(app::kStrandMesh), "Strand", {0.4f, 0.4f, 1.0f}, true},
      {Art(app::kGooMesh), "Goo", {1.16f, 1.1f, 1.16f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.mesh);
    EXPECT_EQ(Mesh::Find(c.name), c.mesh) << "findable by name";
    EXPECT_EQ(c.mesh->name, c.name);
    const Mesh& m = *c.mesh;
    // These size checks stop the test at once, because the loop below reads normals by vertex
    // index and takes triangle indices three at a time.
    ASSERT_EQ(m.normals.size(), m.vertices.size());
    ASSERT_EQ(m.uv.size(), m.vertices.size());
    ASSERT_EQ(m.triangles.size() % 3, 0u);
    ASSERT_GT(m.triangles.size(), 0u);
    for (size_t t = 0; t < m.triangles.size(); t += 3) {
      uint32_t a = m.triangles[t], b = m.triangles[t + 1], cc = m.triangles[t + 2];
      // Checked before the indices are used, since an index past the end would make the next line
      // read outside the vertex array.
      ASSERT_LT(std::max({a, b, cc}), static_cast<uint32_t>(m.vertexCount()));
      // The cross product of two edges points to the side the winding faces: (0,0,0), (1,0,0),
      // (0,1,0) give (0,0,1). A positive dot product with the summed vertex normals means winding
      // and normals agree, so a flipped triangle fails.
      Vec3 face = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[cc] - m.vertices[a]);
      // Degenerate triangles at the poles of a lathe are harmless; the rest face out.
      if (glm::length(face) < 1e-7f) continue;
      EXPECT_GT(glm::dot(face, m.normals[a] + m.normals[b] + m.normals[cc]), 0) << "triangle " << t / 3;
    }
    for (const Vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    Vec3 size = m.bounds().size();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(size[k], c.size[k], 0.03f) << "axis " << k;
    int stretch = m.GetBlendShapeIndex("Stretch");
    EXPECT_EQ(stretch >= 0, c.stretches);
    if (stretch >= 0) {
      // A shape needs one delta for each vertex. One that has fewer is skipped when the mesh is
      // baked, so the strand would silently stop stretching.
      EXPECT_EQ(m.blendShapes()[stretch].deltaVertices.size(), m.vertices.size());
    }
  }
}

TEST(FeatureMeshTest, BarrelSidesCarryThePictureAndItsLidsDoNot) {
  const Mesh& m = *Art(app::kBarrelMesh);
  int sides = 0, lids = 0;
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    // Texture coordinates within the unit square land on the picture. The lids are told apart by
    // coordinates outside it, so this test fixes that convention.
    bool inside = m.uv[i].x >= 0 && m.uv[i].x <= 1 && m.uv[i].y >= 0 && m.uv[i].y <= 1;
    // A normal straight up or down marks a flat lid: for y = -1 the inner absolute value is 1 and
    // the difference 0.
    bool flatCap = std::abs(std::abs(m.normals[i].y) - 1) < 1e-5f;
    (inside ? sides : lids)++;
    if (flatCap) {
      EXPECT_FALSE(inside) << "lid vertex " << i << " would show the stave picture";
    }
  }
  // Both counts must be above zero, or a mesh with no vertex in one of the groups would pass the
  // loop without proving anything.
  EXPECT_GT(sides, 0);
  EXPECT_GT(lids, 0);
}

// One triangle with shapes at indices 0, 1 and 2 in the order they are added; the tests set
// weights by those numbers, so a new shape belongs at the end. The buffers v and n are reused from
// bake to bake.
struct BakeTest : ::testing::Test {
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    mesh = std::make_shared<Mesh>("tri");
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->triangles = {0, 1, 2};
    mesh->AddBlendShape("Lift", {{0, 0, 2}, {0, 0, 2}, {0, 0, 2}});
    // Moves no vertex and only turns the normals, so a test can tell normal deltas from position
    // deltas.
    mesh->AddBlendShape("Tilt", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{1, 0, -1}, {1, 0, -1}, {1, 0, -1}});
    mesh->AddBlendShape("Short", {{9, 9, 9}});  // fewer deltas than vertices
    renderer = CreateObject("strand")->AddComponent<SkinnedMeshRenderer>();
    renderer->mesh = mesh;
  }
  void TearDown() override { SceneManager::CreateEmpty(); }
  std::shared_ptr<Mesh> mesh;
  SkinnedMeshRenderer* renderer = nullptr;
  std::vector<Vec3> v, n;
};

TEST_F(BakeTest, BlendShapeWeightsBendTheMeshByTheirHundredths) {
  struct Case {
    const char* what;
    float lift, tilt;
    float z;       // of every vertex after the bend
    Vec3 normal;   // of every vertex after the bend
  };
  // Half of Tilt added to the normal gives (0,0,1) + 0.5 * (1,0,-1) = (0.5,0,0.5), whose length is
  // about 0.707. Scaled back to unit length it is (0.707,0,0.707), and 0.707 is the root of one
  // half.
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {"no weights leave the mesh as it is", 0, 0, 0, {0, 0, 1}},
      {"a full weight adds the whole delta", 100, 0, 2, {0, 0, 1}},
      {"half a weight adds half", 50, 0, 1, {0, 0, 1}},
      {"weights beyond 100 overshoot", 150, 0, 3, {0, 0, 1}},
      {"normal deltas are added and renormalised", 0, 50, 0, {h, 0, h}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both weights are set for each case, zeros included, because the renderer keeps the weights
    // of the case before.
    renderer->SetBlendShapeWeight(0, c.lift);
    renderer->SetBlendShapeWeight(1, c.tilt);
    renderer->BakeMesh(v, n);
    ASSERT_EQ(v.size(), 3u);
    ASSERT_EQ(n.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(v[i].z, c.z, 1e-5f);
      EXPECT_NEAR(v[i].x, mesh->vertices[i].x, 1e-6f);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[i][k], c.normal[k], 1e-5f);
    }
  }
  EXPECT_EQ(mesh->vertices[0], Vec3(0)) << "the shared mesh is never changed";
}

TEST_F(BakeTest, AShapeThatDoesNotFitTheMeshIsSkippedAndAMissingMeshBakesNothing) {
  // Shape 2 has a delta for the first vertex only. Had it been applied as far as it goes, that
  // vertex would land on (9,9,9); staying at the origin shows the whole shape is left out.
  renderer->SetBlendShapeWeight(2, 100);
  renderer->BakeMesh(v, n);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], Vec3(0, 0, 0));
  renderer->mesh = nullptr;
  // Both buffers still hold three entries from the bake above, so finding them empty proves that a
  // bake without a mesh clears its outputs.
  renderer->BakeMesh(v, n);
  EXPECT_TRUE(v.empty());
  EXPECT_TRUE(n.empty());
}

// A gum as its template holds it: the animator on the gum's object, strands below it.
struct GumAnimTest : ::testing::Test {
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    GameObject* gum = CreateObject("Gum");
    animator = gum->AddComponent<Animator>();
    for (const char* side : {"SlimeRight", "SlimeUp"}) {
      auto* r = CreateObject(side, gum->transform())->AddComponent<SkinnedMeshRenderer>();
      r->mesh = Art(app::kStrandMesh);
      strands.push_back(r);
    }
    auto idle = std::make_shared<AnimationClip>("Idle", 1, true);
    // A single key at time 0 keeps the weight at 10 for the whole clip.
    idle->blendShapeCurves.push_back({"", "Stretch", {{0, 10}}});
    auto stretch = std::make_shared<AnimationClip>("Stretch", 0.5f);
    // Runs from 0 to 100 over half a second, so 0.25 s in gives 50. Unlike Idle this clip is not
    // created with the loop flag, which lets it hold its last value.
    stretch->blendShapeCurves.push_back({"", "Stretch", {{0, 0}, {0.5f, 100}}});
    // The strand mesh has no such shape. The curve is here to show that it is passed over and
    // SlimeUp still follows the Stretch curve.
    stretch->blendShapeCurves.push_back({"SlimeUp", "NoSuchShape", {{0, 100}}});
    auto ctrl = std::make_shared<AnimatorController>("Slime");
    // Added first, which makes it the state whose clip applies until something else is played.
    ctrl->AddState("Idle", idle);
    // The state's name differs from its clip's name, and CrossFade is given the state's.
    ctrl->AddState("SlimeAnimCtrl", stretch);
    animator->controller = ctrl;
  }
  void TearDown() override { SceneManager::CreateEmpty(); }
  float Weight(int strand) const { return strands[strand]->GetBlendShapeWeight(0); }
  Animator* animator = nullptr;
  std::vector<SkinnedMeshRenderer*> strands;
};

TEST_F(GumAnimTest, TheStateStretchesEveryStrandAlongItsCurveAndHoldsTheEnd) {
  animator->ApplyBlendShapes();
  EXPECT_FLOAT_EQ(Weight(0), 10) << "the first state's clip applies before any play";
  // A fade of zero length switches at once, so nothing of Idle's 10 is mixed into the values
  // below.
  animator->CrossFade("SlimeAnimCtrl", 0);
  // Each pair is a time step and the weight after it. The steps add up to 0.25, 0.5 and 1.5 s, the
  // last one well past the clip's end, where the weight stays at 100 instead of starting over.
  const std::pair<float, float> steps[] = {{0.25f, 50}, {0.25f, 100}, {1.0f, 100}};
  for (auto [dt, want] : steps) {
    // Advance moves the time on and ApplyBlendShapes then writes the weights for that time, so the
    // order matters.
    animator->Advance(dt);
    animator->ApplyBlendShapes();
    EXPECT_NEAR(Weight(0), want, 1e-3f);
    EXPECT_NEAR(Weight(1), want, 1e-3f);
  }
}

TEST_F(GumAnimTest, ACrossFadeMixesTheTwoClipsAndAPathPicksOneStrand) {
  animator->CrossFade("SlimeAnimCtrl", 0.5f);
  animator->Advance(0.25f);  // halfway: Idle gives 10, the stretch 50
  animator->ApplyBlendShapes();
  // Halfway through the fade each clip counts half: 0.5 * 10 + 0.5 * 50 = 30.
  EXPECT_NEAR(Weight(0), 30, 1e-3f);

  auto only = std::make_shared<AnimationClip>("One", 1);
  only->blendShapeCurves.push_back({"SlimeUp", "Stretch", {{0, 70}}});
  auto ctrl = std::make_shared<AnimatorController>("One");
  ctrl->AddState("One", only);
  animator->controller = ctrl;
  // Neither the 30 left by the fade nor the 70 of the new curve, so reading 5 again shows that
  // nothing wrote to this strand.
  strands[0]->SetBlendShapeWeight(0, 5);
  animator->ApplyBlendShapes();
  EXPECT_FLOAT_EQ(Weight(0), 5) << "a strand the path does not name is left alone";
  EXPECT_FLOAT_EQ(Weight(1), 70);
}

// Drawing needs EGL through SDL's offscreen driver; without it these skip.
struct DrawnSceneTest : ::testing::Test {
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    app::RegisterArt();  // the atlas holds the game's pictures
    // A skip returns from here with the camera still null and the test body does not run. TearDown
    // does run, so it has to cope with a renderer or window that was never opened.
    if (std::string why = tapheap_test::OpenOffscreenGl(200, 200, window, renderer); !why.empty()) GTEST_SKIP() << why;
    Screen::SetSize(200, 200);
    GameObject* cam = CreateObject("Main Camera");
    // At a distance of 4 with a 40 degree field, the view at the origin is 2 * 4 * tan(20°), about
    // 2.9 units wide and high, or some 69 pixels a unit. The pixel thresholds in the tests depend
    // on this setup.
    cam->transform()->setPosition({0, 0, -4});
    camera = cam->AddComponent<Camera>();
    camera->isMain = true;
    camera->fieldOfView = 40;
  }
  void TearDown() override {
    SceneManager::CreateEmpty();
    // The renderer goes before the window, because its GL objects can only be released while the
    // window's context exists.
    renderer.reset();
    window.reset();
    Screen::Reset();
  }
  // RGBA of pixel (x, y), rows from the top.
  std::vector<uint8_t> Frame() {
    renderer->Render(200, 200);
    int w = 0, h = 0;
    return window->ReadPixels(w, h);
  }
  static Vec3 At(const std::vector<uint8_t>& px, int x, int y) {
    // Four bytes a pixel and 200 pixels a row, so pixel (100, 100) starts at byte (100 * 200 +
    // 100) * 4 = 80400. The width is fixed to the size Frame renders.
    size_t i = (static_cast<size_t>(y) * 200 + x) * 4;
    return Vec3(px[i], px[i + 1], px[i + 2]);
  }
  static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Counts pixels whose red, green and blue differences add up to more than 24, which ignores
    // slight shading noise; alpha is not compared. Both frames must have the same size.
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
      if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24) ++n;
    return n;
  }
  MeshRenderer* Barrel(Vec3 at) {
    auto* r = CreateObject("Barrel")->AddComponent<MeshRenderer>();
    r->transform()->setPosition(at);
    r->mesh = Art(app::kBarrelMesh);
    // Created on first use and then shared by all barrels of the test, since renderers can only go
    // into one draw call when they share a material.
    if (!wood) {
      wood = std::make_shared<Material>("Wood");
      wood->setColor({0.75f, 0.5f, 0.3f, 1});
      wood->setMainTexture(std::make_shared<Texture>("wood"));
    }
    r->setSharedMaterial(wood);
    return r;
  }
  SkinnedMeshRenderer* Strand(Vec3 at, Vec3 euler) {
    auto* r = CreateObject("Strand")->AddComponent<SkinnedMeshRenderer>();
    r->transform()->setPosition(at);
    r->transform()->setEulerAngles(euler);
    r->mesh = Art(app::kStrandMesh);
    // One material for all strands, as for the barrels; the strand test counts on this for its
    // single call.
    if (!slime) {
      slime = std::make_shared<Material>("Slime");
      slime->setColor({0.3f, 0.9f, 0.4f, 0.8f});
    }
    r->setSharedMaterial(slime);
    return r;
  }
  std::optional<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  Camera* camera = nullptr;
  std::shared_ptr<Material> wood, slime;
};

TEST_F(DrawnSceneTest, ABarrelDrawsAsWoodAndHidingItsObjectRemovesIt) {
  MeshRenderer* barrel = Barrel({0, 0, 0});
  auto before = Frame();
  Vec3 centre = At(before, 100, 100);
  EXPECT_GT(centre.x, centre.z + 30) << "brown wood, not the blue background: " << centre.x << "," << centre.y << "," << centre.z;
  EXPECT_EQ(renderer->lastFrame().drawCalls, 2) << "the background and the barrel";
  barrel->gameObject()->SetActive(false);
  auto after = Frame();
  // The barrel covers roughly 77 by 76 pixels, more than 5000, so 2000 leaves ample room for its
  // rounded outline.
  EXPECT_GT(Differing(before, after), 2000);
  EXPECT_EQ(renderer->lastFrame().drawCalls, 1);
}

TEST_F(DrawnSceneTest, StretchingAStrandChangesWhatIsDrawnAndStrandsOfOneMaterialShareOneCall) {
  SkinnedMeshRenderer* a = Strand({-0.3f, -0.5f, 0}, {-90, 0, 0});  // pointing up
  Strand({0.3f, -0.5f, 0}, {-90, 0, 0});
  auto rest = Frame();
  EXPECT_EQ(renderer->lastFrame().drawCalls, 2) << "background, and both strands in one call";
  // Only one of the two strands is stretched, so the pixels that change come from its own weight.
  a->SetBlendShapeWeight(a->GetBlendShapeIndex("Stretch"), 100);
  auto stretched = Frame();
  EXPECT_GT(Differing(rest, stretched), 50) << "the morph reaches the screen";
}

TEST_F(DrawnSceneTest, ABurstShowsItsParticlesInOneCall) {
  auto* burst = CreateObject("Burst")->AddComponent<ParticleSystem>();
  // Nothing may be emitted on its own, or the first frame would not be an empty one to compare
  // with.
  burst->playOnAwake = false;
  burst->loop = false;
  burst->startSpeed = 0.5f;
  burst->startSize = 0.3f;
  burst->startLifetime = 1;
  burst->startColor = {1, 0.9f, 0.2f, 1};
  burst->shape = ParticleShape::Sphere;
  auto empty = Frame();
  burst->Emit(40);
  // A tenth of a second into a lifetime of one, so the particles have spread a little and none has
  // expired.
  burst->Advance(0.1f);
  auto shown = Frame();
  EXPECT_EQ(renderer->lastFrame().drawCalls, 2);
  EXPECT_GT(Differing(empty, shown), 200);
}

TEST_F(DrawnSceneTest, AFullHeapWithBarrelsAndGumStaysWithinTheDrawCallBudget) {
  auto tile = std::make_shared<Material>("Tile");
  GameObject* heap = CreateObject("Heap");
  heap->AddComponent<BlobShadow>();
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 6; ++y)
      for (int z = 0; z < 6; ++z) {
        auto* block = CreateObject("Block", heap->transform())->AddComponent<MeshRenderer>();
        // Indices 0 to 5 give positions from -0.5 to 0.5 on each axis, which centres the heap on
        // the origin.
        block->transform()->setPosition(Vec3(x, y, z) * 0.2f - Vec3(0.5f));
        block->transform()->setLocalScale(Vec3(0.18f));
        block->mesh = Art(app::kBlockMesh);
        block->setSharedMaterial(tile);
      }
  for (int i = 0; i < 8; ++i) Barrel(Vec3(i * 0.2f - 0.8f, 1, 0))->transform()->setLocalScale(Vec3(0.2f));
  // Separate from the strands' material, so goo costs a draw call of its own in the budget.
  auto goo = std::make_shared<Material>("Goo");
  goo->setColor({0.4f, 1, 0.5f, 0.6f});
  for (int i = 0; i < 12; ++i) {
    Strand(Vec3(i * 0.1f, -1, 0), {0, 90, 0})->transform()->setLocalScale(Vec3(0.2f));
    auto* blob = CreateObject("Goo")->AddComponent<SkinnedMeshRenderer>();
    blob->mesh = Art(app::kGooMesh);
    blob->setSharedMaterial(goo);
    blob->transform()->setPosition(Vec3(i * 0.1f, -1.2f, 0));
  }
  auto* burst = CreateObject("Burst")->AddComponent<ParticleSystem>();
  burst->Emit(30);
  Frame();
  // Background, blocks, barrels, shadow, strands, goo, particles.
  EXPECT_LE(renderer->lastFrame().drawCalls, 8);
  // 216 blocks at 100 triangles each make 21600. Without this bound, a frame that left the blocks
  // out would pass the draw call limit easily.
  EXPECT_GT(renderer->lastFrame().triangles, 216 * 100);
}

}  // namespace
