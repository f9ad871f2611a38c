// The visible-change count: what the setters of drawn things mark, what they leave
// alone, and that a scene standing still marks nothing from one frame to the next.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/visible_change.h"
#include "engine/input/input.h"
#include "engine/platform/frame_loop.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/immediate_gui.h"
#include "engine/ui/rect_transform.h"
#include "support/fresh_engine.h"

using namespace engine;

namespace {

// Draws one fixed label in every GUI pass, or a new one each pass.
class Labeller final : public ComponentOf<Labeller> {
 public:
  // Switched by the test between frames; while it is false the text is the same in every pass.
  bool counting = false;
  // Advances only while counting and is never set back, so each counting pass asks for a text not
  // drawn before.
  int n = 0;
  void OnGUI() override { Gui::Label(counting ? std::to_string(++n) : "fixed", Gui::LabelStyle()); }
};

// An object of each kind that is drawn, built in a scene that has settled.
struct Drawn {
  // These raw pointers are good for one Build() only, since the next one replaces the scene. The
  // material is shared, so this struct keeps it alive by itself.
  GameObject* object = nullptr;
  MeshRenderer* renderer = nullptr;
  SkinnedMeshRenderer* skinned = nullptr;
  std::shared_ptr<Material> material;
  Text* text = nullptr;
  Image* image = nullptr;
  RectTransform* rect = nullptr;
};

// Build() runs from SetUp() and again for each row of the setter table, so it has to be
// repeatable: it resets the engine before it creates anything.
class VisibleChangeTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(); }
  void TearDown() override { SceneManager::CreateEmpty(); }

  // A fresh engine with one of each drawn thing, a few frames on.
  void Build() {
    tapheap_test::ResetEngineState();
    // Drops the pointers and the material left from an earlier build.
    d_ = {};
    d_.object = CreateObject("block");
    d_.renderer = d_.object->AddComponent<MeshRenderer>();
    d_.renderer->mesh = Mesh::Cube();
    d_.material = std::make_shared<Material>("m");
    d_.renderer->setMaterial(d_.material);
    // The blend shape goes on a copy, so the mesh that Mesh::Cube() returned keeps its shape list.
    auto mesh = std::make_shared<Mesh>(*Mesh::Cube());
    // One offset per vertex. As the only shape added here it is the index 0 that the weight cases
    // use.
    mesh->AddBlendShape("Stretch", std::vector<Vec3>(mesh->vertices.size(), Vec3(0, 1, 0)));
    d_.skinned = CreateObject("strand")->AddComponent<SkinnedMeshRenderer>();
    d_.skinned->mesh = mesh;
    auto* canvas = CreateObject("Canvas")->AddComponent<Canvas>();
    auto* label = CreateObject("label", canvas->transform());
    d_.rect = label->AddComponent<RectTransform>();
    d_.text = label->AddComponent<Text>();
    // The "text it shows" case writes this same "3" again, so the two must stay equal.
    d_.text->text = "3";
    d_.image = CreateObject("picture", canvas->transform())->AddComponent<Image>();
    // Marks made by the building and by the first frames fall in here, before a test takes its
    // first count.
    Frames(3);
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::StepFixed();
  }
  // Whether `change` marked a visible change.
  static bool Marks(const std::function<void()>& change) {
    // Only a difference counts, not its size: one mark or a hundred give true. Whatever runs
    // inside `change`, whole frames included, is covered.
    const unsigned long long before = VisibleChange::Count();
    change();
    return VisibleChange::Count() != before;
  }

  Drawn d_;
};

TEST_F(VisibleChangeTest, SettersMarkWhatTheyChangeAndNotWhatTheyWriteAgain) {
  // `change` is handed the Drawn instead of capturing it, because the table is made once while
  // Build() refills d_ for every row.
  struct Case {
    const char* what;
    std::function<void(Drawn&)> change;
    bool marks;
  };
  // The rows that expect false rely on the values Build() leaves: scale 1, weight 0, text "3", a
  // white picture, everything active and enabled. Input rows mark when the event is queued, with
  // no frame run.
  const Case cases[] = {
      {"move", [](Drawn& d) { d.object->transform()->setLocalPosition({1, 2, 3}); }, true},
      {"move to where it is", [](Drawn& d) { d.object->transform()->setLocalPosition(d.object->transform()->localPosition()); }, false},
      {"turn", [](Drawn& d) { d.object->transform()->setLocalEulerAngles({0, 90, 0}); }, true},
      {"turn to its own rotation", [](Drawn& d) { d.object->transform()->setLocalRotation(d.object->transform()->localRotation()); }, false},
      {"scale", [](Drawn& d) { d.object->transform()->setLocalScale(Vec3(2)); }, true},
      {"scale to its own scale", [](Drawn& d) { d.object->transform()->setLocalScale(Vec3(1)); }, false},
      {"world move of a child", [](Drawn& d) { d.rect->transform()->setPosition({5, 5, 0}); }, true},
      {"re-parent", [](Drawn& d) { d.object->transform()->SetParent(d.text->transform()); }, true},
      {"switch off", [](Drawn& d) { d.object->SetActive(false); }, true},
      {"switch on what is on", [](Drawn& d) { d.object->SetActive(true); }, false},
      {"disable the renderer", [](Drawn& d) { d.renderer->SetEnabled(false); }, true},
      {"enable the enabled renderer", [](Drawn& d) { d.renderer->SetEnabled(true); }, false},
      {"destroy now", [](Drawn& d) { SceneManager::Active().DestroyImmediate(d.object); }, true},
      {"new object", [](Drawn&) { CreateObject("new"); }, true},
      {"material colour", [](Drawn& d) { d.material->setColor({1, 0, 0, 1}); }, true},
      {"material colour it has", [](Drawn& d) { d.material->setColor(d.material->color()); }, false},
      {"material number", [](Drawn& d) { d.material->SetFloat("_Glow", 0.5f); }, true},
      {"material texture", [](Drawn& d) { d.material->setMainTexture(std::make_shared<Texture>()); }, true},
      {"other material list", [](Drawn& d) { d.renderer->setSharedMaterial(std::make_shared<Material>("n")); }, true},
      {"same material list", [](Drawn& d) { d.renderer->setSharedMaterials(d.renderer->sharedMaterials()); }, false},
      {"blend shape weight", [](Drawn& d) { d.skinned->SetBlendShapeWeight(0, 40); }, true},
      {"blend shape weight it has", [](Drawn& d) { d.skinned->SetBlendShapeWeight(0, 0); }, false},
      {"text", [](Drawn& d) { d.text->text = "4"; }, true},
      {"text it shows", [](Drawn& d) { d.text->text = "3"; }, false},
      {"text size", [](Drawn& d) { d.text->fontSize = 30; }, true},
      {"text colour", [](Drawn& d) { d.text->color = Color{1, 0, 0, 1}; }, true},
      {"picture", [](Drawn& d) { d.image->sprite = "Heart"; }, true},
      {"picture colour it has", [](Drawn& d) { d.image->color = Color{1, 1, 1, 1}; }, false},
      {"rect size", [](Drawn& d) { d.rect->setSizeDelta({10, 10}); }, true},
      {"pointer press", [](Drawn&) { Input::QueuePointer(PointerEventKind::Down, 0, {1, 1}); }, true},
      {"key", [](Drawn&) { Input::QueueKey(Key::N, true); }, true},
      {"hover", [](Drawn&) { Input::QueueMouse({3, 3}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs untouched objects: after "switch off", for example, "switch on what is on"
    // would be a real change and would mark.
    Build();
    EXPECT_EQ(Marks([&] { c.change(d_); }), c.marks);
  }
}

TEST_F(VisibleChangeTest, AStillSceneMarksNothingFromFrameToFrame) {
  // All 30 frames share one count, so a single mark in any of them fails the test.
  EXPECT_FALSE(Marks([] { Frames(30); }));
}

// Changes through tweens, routines and hooks reach the setters, so they mark for as long
// as they run, and stop marking once they are over.
TEST_F(VisibleChangeTest, ATweenMarksEveryFrameItMovesAndNothingOnceItIsOver) {
  // Half a second is 30 frames of 1/60 s, which is the length of the loop below.
  tween::Move(d_.object->transform(), {0, 3, 0}, 0.5f);
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    // Each frame is measured by itself; one count over all 30 would hide a frame in which the
    // tween marked nothing.
    EXPECT_TRUE(Marks([] { Frames(1); }));
  }
  // Two uncounted frames leave room for the tween to finish before stillness is expected.
  Frames(2);
  EXPECT_FALSE(Marks([] { Frames(10); }));
}

TEST_F(VisibleChangeTest, AParticleEffectMarksWhileParticlesLiveAndStopsWhenTheLastHasGone) {
  auto* ps = CreateObject("burst")->AddComponent<ParticleSystem>();
  // Clears whatever the effect may already hold, so the particles counted later are just the five
  // emitted by hand.
  ps->Stop(false, ParticleStopBehavior::StopEmittingAndClear);
  ps->loop = false;
  ps->startLifetime = 0.25f;
  // The marks of creating the object and setting it up pass here, outside the checks.
  Frames(2);
  EXPECT_FALSE(Marks([] { Frames(1); })) << "a stopped effect with no particles";
  EXPECT_TRUE(Marks([&] { ps->Emit(5); }));
  // A lifetime of 0.25 s is 15 frames of 1/60 s. The last of them marks too, as the particles
  // vanish in it.
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Marks([] { Frames(1); })) << "live particles move";
  }
  // Checked right after the 15th frame, so a changed step length or lifetime shows up here.
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(Marks([] { Frames(5); }));
}

TEST_F(VisibleChangeTest, AnImmediateModePassMarksOnlyWhenItDrawsSomethingElse) {
  auto* labeller = CreateObject("gui")->AddComponent<Labeller>();
  // Creating the object happens before the count is taken, so this mark comes from the frame
  // itself.
  EXPECT_TRUE(Marks([] { Frames(1); })) << "the first pass with the label";
  EXPECT_FALSE(Marks([] { Frames(5); })) << "the same label again";
  labeller->counting = true;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Marks([] { Frames(1); })) << "a new text each pass";
  labeller->counting = false;
  // Going back from the last number to "fixed" is a change of its own; this frame takes it up
  // uncounted.
  Frames(1);
  labeller->gameObject()->SetActive(false);
  // The first pass without the label differs from the one before it, so it is left out of the
  // check as well.
  Frames(1);
  EXPECT_FALSE(Marks([] { Frames(3); })) << "nothing drawn, as before";
}

}  // namespace
