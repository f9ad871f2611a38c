/*
 * Checks the data that rendering works from, without drawing anything: material properties, mesh
 * lookup and bounds, blend shapes, and what renderers own or share. Material and mesh tests use
 * bare objects, while tests with renderers run on a fixture that starts from a reset clock and an
 * empty scene. Much of it turns on ownership: copies keep the same mesh and material pointers
 * until material() is read, which puts an instance of the renderer's own in the slot. Nothing here
 * takes a registered mesh name back out, so tests that register one use names the others don't
 * rely on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/services/log.h"
#include "engine/time/time.h"

using namespace engine;

namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 0.5f};
// What GetColor gives for a property the material lacks. Alpha is 0 too, so it can't be taken for
// the white of a declared colour.
constexpr Color kNone{0, 0, 0, 0};

// Points at parts of its own tree (and one object outside it).
class ModelHolder : public ComponentOf<ModelHolder> {
 public:
  Ref<MeshRenderer> model;
  Ref<ParticleSystem> burst;
  Ref<SkinnedMeshRenderer> strand;
  // Refs are passed through the map one by one. One left out here would still point into the
  // template after the tree is copied.
  void Remap(const CloneMap& m) override {
    Component::Remap(m);
    model.Remap(m);
    burst.Remap(m);
    strand.Remap(m);
  }
};

// The scene is emptied on both sides of a test, so objects neither leak in from an earlier test
// nor stay behind for the next.
struct RenderDataTest : ::testing::Test {
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
  }
  void TearDown() override { SceneManager::CreateEmpty(); }
};

TEST(MaterialTest, ColoursByNameAndById) {
  struct Case {
    const char* what;
    std::vector<std::string_view> declared;  // empty: the default material
    std::string_view property;
    bool hasBefore;
  };
  const Case cases[] = {
      {"default material has _Color", {}, "_Color", true},
      {"default material lacks _BaseColor", {}, "_BaseColor", false},
      {"declared _BaseColor", {"_BaseColor", "_Color"}, "_BaseColor", true},
      {"names are case-sensitive", {"_BaseColor"}, "_basecolor", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty list picks the one-argument constructor, whose material comes with _Color. The
    // other cases start from an explicit empty property list and get theirs from the loop below.
    Material m = c.declared.empty() ? Material("m") : Material("m", {});
    for (auto p : c.declared) m.SetColor(p, Color{1, 1, 1, 1});
    EXPECT_EQ(m.HasProperty(c.property), c.hasBefore);
    // Asking for the number of a name must not declare it: "_basecolor" gets an id, yet the
    // material still answers false.
    EXPECT_EQ(m.HasProperty(Material::PropertyToID(c.property)), c.hasBefore);
    if (!c.hasBefore) {
      EXPECT_EQ(m.GetColor(c.property), kNone);
    }
    // A setter adds a missing property; name and number reach the same slot.
    m.SetColor(Material::PropertyToID(c.property), kBlue);
    EXPECT_TRUE(m.HasProperty(c.property));
    EXPECT_EQ(m.GetColor(c.property), kBlue);
  }
}

TEST(MaterialTest, BaseColourAndColourAreSeparateSlots) {
  Material m("m", {Material::kBaseColor, Material::kColor});
  m.SetColor(Material::kBaseColor, kRed);
  EXPECT_EQ(m.GetColor(Material::kBaseColor), kRed);
  // Declared colours start out white, so white here shows that setting the base colour left this
  // slot alone.
  EXPECT_EQ(m.GetColor(Material::kColor), (Color{1, 1, 1, 1}));
  EXPECT_FALSE(m.HasProperty(Material::kMainTexture));
}

TEST(MaterialTest, PropertyIdsAreStableAndDistinct) {
  int color = Material::PropertyToID("_Color");
  EXPECT_EQ(Material::PropertyToID("_Color"), color);
  EXPECT_NE(Material::PropertyToID("_BaseColor"), color);
  EXPECT_EQ(Material::PropertyName(color), "_Color");
  // A number that stands for no property gives an empty name instead of failing.
  EXPECT_EQ(Material::PropertyName(-5), "");
}

TEST(MaterialTest, CopyIsIndependentAndSharesTextures) {
  auto tex = std::make_shared<Texture>("Coin", 4, 4);
  Material a("Block");
  a.setMainTexture(tex);
  a.setColor(kRed);
  Material b(a);
  // Set after the copy was made: if the two shared their property storage, a would turn blue as
  // well.
  b.setColor(kBlue);
  EXPECT_EQ(a.color(), kRed);
  EXPECT_EQ(b.color(), kBlue);
  EXPECT_EQ(b.mainTexture(), tex);
  EXPECT_NE(a.GetInstanceID(), b.GetInstanceID());
  EXPECT_EQ(b.name, "Block");
}

TEST(MeshTest, BuiltInMeshesByNameWindOutward) {
  for (const char* name : {"Cube", "Quad"}) {
    SCOPED_TRACE(name);
    auto mesh = Mesh::Find(name);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh, Mesh::Find(name)) << "built-ins are shared, not rebuilt";
    ASSERT_EQ(mesh->triangles.size() % 3, 0u);
    ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
    // The cross product of two edges must point the same way as the stored normal. For example
    // a=(0,0,0), b=(0,1,0), c=(1,0,0) gives (0,0,-1), and its dot product with a normal of
    // (0,0,-1) is 1. Swapping b and c would flip the sign.
    for (size_t t = 0; t < mesh->triangles.size(); t += 3) {
      Vec3 a = mesh->vertices[mesh->triangles[t]];
      Vec3 b = mesh->vertices[mesh->triangles[t + 1]];
      Vec3 c = mesh->vertices[mesh->triangles[t + 2]];
      Vec3 n = mesh->normals[mesh->triangles[t]];
      EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n), 0) << "triangle " << t / 3;
    }
  }
  auto cube = Mesh::Cube();
  // Six faces of two triangles with three indices each make 36.
  EXPECT_EQ(cube->triangles.size(), 36u);
  EXPECT_EQ(cube->bounds().size(), Vec3(1));
  EXPECT_EQ(cube->bounds().center, Vec3(0));
  EXPECT_EQ(Mesh::Quad()->normals[0], Vec3(0, 0, -1));
  EXPECT_EQ(Mesh::Find("Teapot"), nullptr);
}

TEST(MeshTest, RegisteredMeshIsFoundByName) {
  auto m = std::make_shared<Mesh>("SlimeStrand");
  Mesh::Register(m);
  EXPECT_EQ(Mesh::Find("SlimeStrand"), m);
}

TEST_F(RenderDataTest, BlendShapeLookupAndWeights) {
  auto mesh = std::make_shared<Mesh>("Strand");
  // The repeated name is kept as a third shape, so "Stretch" sits at 0 and 2. Lookup gives the
  // first, 0, and the second can be reached by index alone.
  for (const char* n : {"Stretch", "Blink", "Stretch"}) mesh->AddBlendShape(n);
  auto* r = CreateObject("strand")->AddComponent<SkinnedMeshRenderer>();
  r->mesh = mesh;
  const struct {
    const char* name;
    int index;
  } lookups[] = {{"Stretch", 0}, {"Blink", 1}, {"stretch", -1}, {"", -1}, {"Missing", -1}};
  for (auto& l : lookups) EXPECT_EQ(r->GetBlendShapeIndex(l.name), l.index) << l.name;
  EXPECT_EQ(r->blendShapeCount(), 3);

  r->SetBlendShapeWeight(2, 150);  // the engine does not clamp
  EXPECT_EQ(r->GetBlendShapeWeight(2), 150);
  EXPECT_EQ(r->GetBlendShapeWeight(0), 0);

  // Capturing starts here so that the log holds just the two bad calls below: a set at 3, one past
  // the last index of 2, and a get at -1.
  LogCapture log;
  r->SetBlendShapeWeight(3, 10);
  EXPECT_EQ(r->GetBlendShapeWeight(-1), 0);
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].text, "SkinnedMeshRenderer on 'strand': set blend shape index 3 is out of range (3 shapes)");
  EXPECT_EQ(log.Lines()[1].level, LogLevel::Error);

  // The mesh is what supplies the shapes, so a renderer without one has none, and a name it knew
  // before is no longer found.
  r->mesh = nullptr;
  EXPECT_EQ(r->blendShapeCount(), 0);
  EXPECT_EQ(r->GetBlendShapeIndex("Stretch"), -1);
}

TEST_F(RenderDataTest, CopyOfARendererOwnsNoneOfTheOriginalsMaterials) {
  auto* a = CreateObject("a")->AddComponent<MeshRenderer>();
  a->setSharedMaterials({std::make_shared<Material>("Wood")});
  // Read before the copy is made, so that a already holds its own instance. The copy gets that
  // pointer but not the ownership, which is why its first read makes another instance.
  auto own = a->material();
  auto* b = Instantiate(*a->gameObject())->GetComponent<MeshRenderer>();
  EXPECT_EQ(b->sharedMaterial(), own) << "the copy holds the same materials";
  auto copyOwn = b->material();
  EXPECT_NE(copyOwn, own) << "and makes its own instance on first read";
  EXPECT_EQ(a->material(), own);
}

TEST_F(RenderDataTest, MaterialReadMakesTheRendererItsOwnCopy) {
  auto shared = std::make_shared<Material>("Wood");
  auto* a = CreateObject("a")->AddComponent<MeshRenderer>();
  auto* b = CreateObject("b")->AddComponent<MeshRenderer>();
  a->setSharedMaterials({shared});
  b->setSharedMaterials({shared});

  auto own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  EXPECT_EQ(a->material(), own) << "the copy is made once";
  own->setColor(kRed);
  EXPECT_EQ(shared->color(), (Color{1, 1, 1, 1}));
  EXPECT_EQ(b->sharedMaterial(), shared);
  // Reading material() replaced the slot itself, so the shared getter now gives the own copy and a
  // no longer refers to "Wood".
  EXPECT_EQ(a->sharedMaterial(), own);

  // Materials given by the caller count as the renderer's own.
  auto given = std::make_shared<Material>("Given");
  b->setMaterial(given);
  EXPECT_EQ(b->material(), given);
  // Reading the whole list follows the same rule as reading one: a material already owned is
  // handed back, not copied again.
  auto list = b->materials();
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], given);

  // With no materials set there is nothing to copy: the read gives null and an empty list, not a
  // default material.
  auto* empty = CreateObject("c")->AddComponent<MeshRenderer>();
  EXPECT_EQ(empty->material(), nullptr);
  EXPECT_TRUE(empty->materials().empty());
}

TEST_F(RenderDataTest, CopiedTemplateKeepsReferencesInsideTheCopy) {
  Scene& s = ActiveScene();
  auto mat = std::make_shared<Material>("Block");
  auto mesh = Mesh::Cube();
  GameObject* outsideBone = s.CreateObject("outside bone");

  // The tree is BlockTemplate with children Model and Burst, and Strand under Model. The holder at
  // the root refers downwards, and the strand refers up to its parent.
  GameObject* tpl = s.CreateTemplate("BlockTemplate");
  auto* holder = tpl->AddComponent<ModelHolder>();
  GameObject* model = s.CreateTemplate("Model", tpl->transform());
  auto* mr = model->AddComponent<MeshRenderer>();
  mr->mesh = mesh;
  mr->setSharedMaterials({mat});
  GameObject* burst = s.CreateTemplate("Burst", tpl->transform());
  auto* ps = burst->AddComponent<ParticleSystem>();
  // Switched off so that the isPlaying check on the copy tests this setting and not a system that
  // started by itself.
  ps->playOnAwake = false;
  ps->duration = 1.25f;
  ps->bursts = {{0, 12}};
  GameObject* strandObj = s.CreateTemplate("Strand", model->transform());
  auto* strand = strandObj->AddComponent<SkinnedMeshRenderer>();
  strand->rootBone = model->transform();
  // One bone inside the copied tree and one outside: the first must move to the copy's model, the
  // second must stay as it is.
  strand->bones = {model->transform(), outsideBone->transform()};
  holder->model = mr;
  holder->burst = ps;
  holder->strand = strand;
  // The template's own instance must not leak into copies.
  auto templateInstance = mr->material();

  GameObject* copy = s.Instantiate(*tpl);
  auto* h = copy->GetComponent<ModelHolder>();
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->model && h->burst && h->strand);
  EXPECT_NE(h->model.get(), mr);
  EXPECT_EQ(h->model->gameObject()->transform()->parent(), copy->transform());
  EXPECT_EQ(h->burst->gameObject()->transform()->parent(), copy->transform());
  EXPECT_EQ(h->model->mesh, mesh);
  // This check has to come before the material() read on the next line, which swaps the copy's
  // slot for an instance of its own.
  EXPECT_EQ(h->model->sharedMaterial(), templateInstance) << "assets are shared by copies";
  EXPECT_NE(h->model->material(), templateInstance) << "a copy owns none of the original's materials";
  EXPECT_FLOAT_EQ(h->burst->duration, 1.25f);
  ASSERT_EQ(h->burst->bursts.size(), 1u);
  EXPECT_FALSE(h->burst->isPlaying());

  EXPECT_EQ(h->strand->rootBone.get(), h->model->transform());
  ASSERT_EQ(h->strand->bones.size(), 2u);
  EXPECT_EQ(h->strand->bones[0].get(), h->model->transform());
  EXPECT_EQ(h->strand->bones[1].get(), outsideBone->transform()) << "references out of the tree are kept";
}

TEST_F(RenderDataTest, WorldBoundsFollowTheTransform) {
  auto* r = CreateObject("r")->AddComponent<MeshRenderer>();
  r->mesh = Mesh::Cube();
  r->transform()->setPosition({1, 2, 3});
  r->transform()->setLocalScale({2, 1, 1});
  r->transform()->setLocalEulerAngles({0, 90, 0});
  // Scaling happens before turning, so the box is 2 x 1 x 1 when it turns. Its x size becomes
  // 2*cos 90 + 1*sin 90 = 1 and its z size 2*sin 90 + 1*cos 90 = 2. The float cosine is not
  // exactly 0, hence the tolerances.
  Bounds b = r->bounds();
  EXPECT_NEAR(b.center.x, 1, 1e-5);
  EXPECT_NEAR(b.center.z, 3, 1e-5);
  // Turned a quarter about y, the long side lies along z.
  EXPECT_NEAR(b.size().z, 2, 1e-5);
  EXPECT_NEAR(b.size().x, 1, 1e-5);
}

}  // namespace

namespace {

TEST(MeshRegistryTest, AFactoryBuildsItsMeshOnceAtTheFirstLookupAndARegistrationReplacesIt) {
  int built = 0;
  // The factory refers to a local variable. Later registrations of the same name replace it before
  // the test ends, so it can't be run after that variable is gone.
  Mesh::Register("Lazy", [&built] {
    ++built;
    return std::make_shared<Mesh>("Lazy");
  });
  EXPECT_EQ(built, 0) << "nothing is built before it is looked up";
  auto first = Mesh::Find("Lazy");
  ASSERT_TRUE(first);
  EXPECT_EQ(Mesh::Find("Lazy"), first) << "one shared instance";
  EXPECT_EQ(built, 1);
  auto other = std::make_shared<Mesh>("Lazy");
  Mesh::Register(other);
  EXPECT_EQ(Mesh::Find("Lazy"), other) << "a mesh registered later replaces the factory's";
  Mesh::Register("Lazy", [] { return std::shared_ptr<Mesh>(); });
  EXPECT_EQ(Mesh::Find("Lazy"), nullptr) << "a factory that builds nothing leaves the name unknown";
  // This factory calls Find while Find is running it, so a lookup must not hold a plain lock or an
  // unfinished registry change across the call.
  Mesh::Register("Lazy", [] { return Mesh::Find("Quad"); });
  EXPECT_EQ(Mesh::Find("Lazy"), Mesh::Quad()) << "a factory may look up another mesh";
}

}  // namespace
