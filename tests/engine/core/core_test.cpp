/*
 * Exercises scenes, components, references, transforms and routines by stepping the frame loop and
 * looking at what happened. Small components write their hook calls into one shared log, and most
 * ordering rules are checked by comparing that whole log, so an extra or missing call fails as
 * well as a misplaced one. Tests usually run a frame or build a scene, clear the log, and then do
 * the one thing under test. Transform tests compare poses within a small tolerance, and routine
 * tests count frames at 60 to the second.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/time/time.h"

using namespace engine;

namespace {

// Shared by all recording components. The expected lists are exact, so a test clears it once its
// setup has logged the hooks it does not care about.
std::vector<std::string> g_log;

class Recorder : public ComponentOf<Recorder> {
 public:
  explicit Recorder(std::string t = {}) : tag(std::move(t)) {}
  std::string tag;
  void OnSceneStart() override { g_log.push_back(tag + ":start"); }
  void OnEnable() override { g_log.push_back(tag + ":enable"); }
  void OnFirstFrame() override { g_log.push_back(tag + ":first"); }
  void OnFrame() override { g_log.push_back(tag + ":frame"); }
  void OnLateFrame() override { g_log.push_back(tag + ":late"); }
  void OnGUI() override { g_log.push_back(tag + ":gui"); }
  void OnDisable() override { g_log.push_back(tag + ":disable"); }
  void OnDestroy() override { g_log.push_back(tag + ":destroy"); }
};

class Holder : public ComponentOf<Holder> {
 public:
  Ref<Transform> inside;
  Ref<GameObject> outside;
  Ref<Holder> self;
  // Copying calls this so that references into the copied tree move to the copy. A Ref left out
  // here would go on pointing at the template.
  void Remap(const CloneMap& m) override {
    inside.Remap(m);
    outside.Remap(m);
    self.Remap(m);
  }
};

struct CoreTest : ::testing::Test {
  void SetUp() override {
    Time::Reset();
    SceneManager::CreateEmpty();
    // Cleared last, because emptying the previous scene can itself run hooks that log.
    g_log.clear();
  }
  void TearDown() override { SceneManager::CreateEmpty(); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::Step(FrameLoop::kFixedStep);
  }
};

// Hooks of a component added to a running scene run inside AddComponent, so the tag
// goes in through the constructor.
Recorder* AddRecorder(GameObject* go, const std::string& tag) { return go->AddComponent<Recorder>(tag); }

TEST_F(CoreTest, HooksRunInFixedOrderOverALifetime) {
  SceneManager::Register(50, "Life", [](Scene& s) {
    AddRecorder(s.CreateObject("a"), "a");
    AddRecorder(s.CreateObject("b"), "b");
  });
  Scene& s = SceneManager::LoadNow(50);
  // Start and enable run together for one object before the next. The frame hooks below go the
  // other way, one hook for all components before the next hook.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:start", "a:enable", "b:start", "b:enable"}));
  g_log.clear();
  Frames(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:first", "b:first", "a:frame", "b:frame", "a:late", "b:late", "a:gui",
                                             "b:gui"}));
  g_log.clear();
  GameObject* a = s.FindObject("a");
  // Switching off and on again gives disable and enable only; the start hook does not run a second
  // time.
  a->SetActive(false);
  a->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:disable", "a:enable"}));
  g_log.clear();
  s.Destroy(a);
  Frames(1);
  // A destroyed object gets no more frame hooks, only its disable and destroy; the GUI
  // pass comes after the deferred destruction.
  EXPECT_EQ(g_log, (std::vector<std::string>{"b:frame", "b:late", "a:disable", "a:destroy", "b:gui"}));
}

// Runs an action from its every-frame hook.
class Actor : public ComponentOf<Actor> {
 public:
  std::function<void()> onFrame;
  void OnFrame() override {
    if (onFrame) onFrame();
  }
};

TEST_F(CoreTest, PassesFollowCreationOrderWhateverOrderComponentsAreSwitchedOnIn) {
  std::vector<Recorder*> r;
  for (const char* tag : {"a", "b", "c"}) r.push_back(AddRecorder(CreateObject(tag), tag));
  // This frame uses up the first-frame hooks, so the log compared later holds only the repeated
  // ones.
  Frames(1);
  for (Recorder* x : {r[2], r[0], r[1]}) x->SetEnabled(false);
  // The components come back in the order b, c, a, so a pass that followed the order of enabling
  // would log b first.
  for (Recorder* x : {r[1], r[2], r[0]}) x->SetEnabled(true);
  g_log.clear();
  Frames(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:frame", "b:frame", "c:frame", "a:late", "b:late", "c:late", "a:gui",
                                             "b:gui", "c:gui"}));
}

TEST_F(CoreTest, ComponentSwitchedOnDuringAPassRunsThisFrameOnlyWhenItComesLater) {
  Recorder* before = AddRecorder(CreateObject("before"), "before");
  Actor* actor = CreateObject("actor")->AddComponent<Actor>();
  Recorder* after = AddRecorder(CreateObject("after"), "after");
  Frames(1);
  before->SetEnabled(false);
  after->SetEnabled(false);
  // The actor sits between the two in creation order. When it acts, the frame pass has already
  // gone by "before", which joins at the late pass, while "after" is still ahead and gets its
  // frame hook too.
  actor->onFrame = [&] {
    before->SetEnabled(true);
    after->SetEnabled(true);
  };
  g_log.clear();
  Frames(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"before:enable", "after:enable", "after:frame", "before:late",
                                             "after:late", "before:gui", "after:gui"}));
}

TEST_F(CoreTest, ComponentDestroyedAtOnceDuringAPassGetsNoMoreHooks) {
  Actor* actor = CreateObject("actor")->AddComponent<Actor>();
  GameObject* victim = CreateObject("victim");
  AddRecorder(victim, "v");
  Frames(1);
  actor->onFrame = [&] {
    // The victim was created after the actor, so the running frame pass has not reached it yet and
    // must cope with its being gone. Clearing the pointer makes the second frame's call do
    // nothing.
    if (victim) ActiveScene().DestroyImmediate(victim);
    victim = nullptr;
  };
  g_log.clear();
  Frames(2);
  EXPECT_EQ(g_log, (std::vector<std::string>{"v:disable", "v:destroy"}));
}

TEST_F(CoreTest, ObjectCreatedDuringPlayStartsAtOnceAndGetsFirstFrameNextFrame) {
  Frames(1);
  AddRecorder(CreateObject("late"), "n");
  EXPECT_EQ(g_log, (std::vector<std::string>{"n:start", "n:enable"}));
  Frames(1);
  EXPECT_EQ(g_log.back(), "n:gui");  // the last pass of the frame
  // Entries 0 and 1 are the start and enable logged at creation, so index 2 is the first thing the
  // next frame ran.
  EXPECT_EQ(g_log[2], "n:first");
}

TEST_F(CoreTest, InactiveObjectStartsWhenFirstSwitchedOn) {
  GameObject* parent = CreateObject("p");
  parent->SetActive(false);
  GameObject* child = CreateObject("c", parent->transform());
  AddRecorder(child, "c");
  EXPECT_TRUE(g_log.empty());
  // The child is on by its own flag but off through its parent, and its start hook waits until the
  // whole chain is active.
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  parent->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"c:start", "c:enable"}));
}

TEST_F(CoreTest, HandleOfDestroyedObjectTestsEmptyAfterTheFrame) {
  GameObject* go = CreateObject("x");
  Ref<GameObject> ref(go);
  int id = go->GetInstanceID();
  EXPECT_GT(id, 0);
  EXPECT_NE(CreateObject("y")->GetInstanceID(), id);
  Destroy(go);
  EXPECT_EQ(ActiveScene().FindObject("x"), nullptr);  // gone from searches at once
  // Destroy takes effect at the end of the frame, so the handle is checked after a step.
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(ref == nullptr);
}

TEST_F(CoreTest, DestroyWithDelayWaitsGameSeconds) {
  GameObject* go = CreateObject("x");
  Ref<GameObject> ref(go);
  Destroy(go, 0.5f);
  // 0.5 s is 30 frames: after 29 the object is still there, and the 30th removes it.
  Frames(29);
  EXPECT_TRUE(ref);
  Frames(1);
  EXPECT_FALSE(ref);
}

TEST_F(CoreTest, DestroyingParentDestroysChildren) {
  GameObject* p = CreateObject("p");
  GameObject* c = CreateObject("c", p->transform());
  Ref<GameObject> child(c);
  Destroy(p);
  Frames(1);
  EXPECT_FALSE(child);
  EXPECT_EQ(ActiveScene().objectCount(), 0u);
}

TEST_F(CoreTest, SearchesReturnActiveComponentsInCreationOrder) {
  auto* r1 = AddRecorder(CreateObject("1"), "1");
  GameObject* off = CreateObject("2");
  AddRecorder(off, "2");
  off->SetActive(false);
  auto* r3 = AddRecorder(CreateObject("3"), "3");
  EXPECT_EQ(FindAll<Recorder>(), (std::vector<Recorder*>{r1, r3}));
  EXPECT_EQ(FindFirst<Recorder>(), r1);
  // The component created second is back in the results once its object is active; being switched
  // off only hid it.
  off->SetActive(true);
  EXPECT_EQ(FindAll<Recorder>().size(), 3u);
}

class Leaf final : public ComponentOf<Leaf> {};

// Searches for a final class go by the scene's index of exact classes: the same rules,
// also for copies of templates and for destroyed components.
TEST_F(CoreTest, SearchForAFinalClassFollowsTheSameRules) {
  GameObject* tmpl = ActiveScene().CreateTemplate("leaf template");
  tmpl->AddComponent<Leaf>();
  auto* l1 = CreateObject("1")->AddComponent<Leaf>();
  GameObject* off = CreateObject("2");
  off->AddComponent<Leaf>();
  off->SetActive(false);
  auto* l3 = Instantiate(*tmpl)->GetComponent<Leaf>();
  auto* gone = CreateObject("4")->AddComponent<Leaf>();
  // Only the component is destroyed here, not its object, and it has to vanish from searches
  // before the frame ends.
  ActiveScene().Destroy(gone);
  EXPECT_EQ(FindAll<Leaf>(), (std::vector<Leaf*>{l1, l3}));
  EXPECT_EQ(FindFirst<Leaf>(), l1);
  Frames(1);
  ActiveScene().DestroyImmediate(l1->gameObject());
  EXPECT_EQ(FindFirst<Leaf>(), l3);
  // Two remain: the one on the object just switched on and the copy of the template. The
  // template's own Leaf is never counted.
  off->SetActive(true);
  EXPECT_EQ(FindAll<Leaf>().size(), 2u);
}

class Shape : public SearchableBase<Shape> {};
class Square final : public ComponentOf<Square, Shape> {};
class Circle : public ComponentOf<Circle, Shape> {};
// Ring is two levels below Shape, so a search for Shape or Circle has to look beyond direct
// subclasses.
class Ring final : public ComponentOf<Ring, Circle> {};

// A search for an indexed base, or for a class with subclasses, finds the components of
// every subclass from the class index, in creation order and by the same rules; the
// class test of GetComponent agrees.
TEST_F(CoreTest, SearchForAnIndexedBaseFindsEverySubclassInCreationOrder) {
  GameObject* tmpl = ActiveScene().CreateTemplate("ring template");
  tmpl->AddComponent<Ring>();
  auto* square = CreateObject("square")->AddComponent<Square>();
  auto* ring = CreateObject("ring")->AddComponent<Ring>();
  GameObject* off = CreateObject("off");
  off->AddComponent<Circle>();
  off->SetActive(false);
  auto* circle = CreateObject("circle")->AddComponent<Circle>();
  auto* copy = Instantiate(*tmpl)->GetComponent<Ring>();

  // Missing are the template's Ring, which is not in the live scene, and the Circle on the
  // inactive object. The copy comes last because it was created after the circle.
  EXPECT_EQ(FindAll<Shape>(), (std::vector<Shape*>{square, ring, circle, copy}));
  EXPECT_EQ(FindAll<Circle>(), (std::vector<Circle*>{ring, circle, copy}));
  EXPECT_EQ(FindAll<Ring>(), (std::vector<Ring*>{ring, copy}));
  EXPECT_EQ(FindFirst<Circle>(), ring);
  // The same class test on one object.
  EXPECT_EQ(ring->gameObject()->GetComponent<Shape>(), ring);
  EXPECT_EQ(ring->gameObject()->GetComponent<Circle>(), ring);
  EXPECT_EQ(ring->gameObject()->GetComponent<Square>(), nullptr);
  // The class test works only upwards: a Ring counts as a Circle, but a Circle is not a Ring.
  EXPECT_EQ(circle->gameObject()->GetComponent<Ring>(), nullptr);
  EXPECT_EQ(square->gameObject()->GetComponent<Shape>(), square);

  ActiveScene().Destroy(ring->gameObject());
  EXPECT_EQ(FindAll<Shape>(), (std::vector<Shape*>{square, circle, copy}));
  Frames(1);
  EXPECT_EQ(FindFirst<Circle>(), circle);
  off->SetActive(true);
  // With the ring destroyed, the three are the reactivated Circle, the plain circle and the Ring
  // copied from the template.
  EXPECT_EQ(FindAll<Circle>().size(), 3u);
}

TEST_F(CoreTest, CopyOfTemplateRemapsReferencesIntoTheCopy) {
  Scene& s = ActiveScene();
  GameObject* outside = s.CreateObject("outside");
  GameObject* tpl = s.CreateTemplate("block");
  GameObject* holder = s.CreateTemplate("model", tpl->transform());
  holder->transform()->setLocalPosition({0, 2, 0});
  auto* h = tpl->AddComponent<Holder>();
  // The three references cover the three cases: an object inside the copied tree, one outside it,
  // and the component itself. The first and last must move to the copy, and the outside one must
  // stay.
  h->inside = holder->transform();
  h->outside = outside;
  h->self = h;
  AddRecorder(tpl, "t");
  EXPECT_TRUE(g_log.empty());  // templates get no hooks
  EXPECT_EQ(FindFirst<Holder>(), nullptr);  // nor show up in searches

  // Passing a component copies its whole object with its children and returns the matching
  // component of the copy.
  Holder* copy = s.Instantiate(*h);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, h);
  EXPECT_EQ(copy->self.get(), copy);
  EXPECT_EQ(copy->outside.get(), outside);
  ASSERT_TRUE(copy->inside);
  EXPECT_NE(copy->inside.get(), holder->transform());
  // The height of 2 set on the template's child shows that the copied child kept its local
  // position under its new parent.
  EXPECT_EQ(copy->inside->parent(), copy->transform());
  EXPECT_EQ(copy->inside->localPosition(), Vec3(0, 2, 0));
  EXPECT_EQ(g_log, (std::vector<std::string>{"t:start", "t:enable"}));
  EXPECT_EQ(FindFirst<Holder>(), copy);
  EXPECT_FALSE(tpl->activeInHierarchy());
}

// Copies a template of its own when it starts, as a pool or a spawner does.
class Spawner : public ComponentOf<Spawner> {
 public:
  Ref<Holder> prefab;
  Ref<Holder> spawned;
  void OnSceneStart() override {
    // This runs while the outer Instantiate is still at work, so a second copy starts inside the
    // first. The prefab reference has no Remap because it points to another template, outside the
    // copied tree.
    if (prefab) spawned = Instantiate(*prefab);
  }
};

// A copy whose hooks copy another template: each copy's references point into its own
// tree, and the outer copy still returns its own component.
TEST_F(CoreTest, CopyMadeByAHookOfACopyKeepsBothTreesApart) {
  Scene& s = ActiveScene();
  GameObject* innerTpl = s.CreateTemplate("inner");
  auto* inner = innerTpl->AddComponent<Holder>();
  inner->self = inner;
  inner->inside = s.CreateTemplate("inner child", innerTpl->transform())->transform();

  GameObject* outerTpl = s.CreateTemplate("outer");
  auto* outer = outerTpl->AddComponent<Holder>();
  outer->self = outer;
  outer->inside = s.CreateTemplate("outer child", outerTpl->transform())->transform();
  outerTpl->AddComponent<Spawner>()->prefab = inner;

  Holder* copy = s.Instantiate(*outer);
  ASSERT_NE(copy, nullptr);
  // If the nested copy overwrote the outer one's mapping, the outer call could return the inner
  // Holder. The names tell the two apart.
  EXPECT_EQ(copy->gameObject()->name, "outer");
  EXPECT_EQ(copy->self.get(), copy);
  EXPECT_EQ(copy->inside->parent(), copy->transform());
  Holder* spawned = copy->GetComponent<Spawner>()->spawned.get();
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->gameObject()->name, "inner");
  EXPECT_EQ(spawned->self.get(), spawned);
  EXPECT_EQ(spawned->inside->parent(), spawned->transform());
  // The outer copy comes first because its components exist before its start hook makes the inner
  // one.
  EXPECT_EQ(FindAll<Holder>(), (std::vector<Holder*>{copy, spawned}));
}

TEST_F(CoreTest, SceneLoadAtEndOfFrameReplacesEveryObject) {
  SceneManager::Register(51, "A", [](Scene& s) { AddRecorder(s.CreateObject("a"), "a"); });
  SceneManager::LoadNow(51);
  Ref<GameObject> old(ActiveScene().FindObject("a"));
  g_log.clear();
  SceneManager::LoadScene(51);
  // LoadScene only requests the change, so the old object lives on through the frame.
  EXPECT_TRUE(old);  // deferred
  Frames(1);
  EXPECT_FALSE(old);
  EXPECT_EQ(ActiveScene().buildIndex, 51);
  ASSERT_NE(ActiveScene().FindObject("a"), nullptr);
  // The old object still gets its first, frame and late hooks. Then it is torn down before the new
  // scene's object starts, and neither of them logs a GUI hook in this frame.
  std::vector<std::string> expect{"a:first", "a:frame", "a:late", "a:disable", "a:destroy", "a:start", "a:enable"};
  EXPECT_EQ(g_log, expect);
}

// Tears down things as a game's hooks might: destroys an earlier object at once and
// creates a new one while the scene is being freed.
class Wrecker : public ComponentOf<Wrecker> {
 public:
  Ref<GameObject> victim;
  void OnDisable() override {
    g_log.push_back("wrecker:disable");
    // Teardown is already walking the components at this point, so this changes the set it is
    // walking over.
    if (victim) ActiveScene().DestroyImmediate(victim.get());
    AddRecorder(ActiveScene().CreateObject("late"), "late");
  }
  void Remap(const CloneMap& m) override { victim.Remap(m); }
};

TEST_F(CoreTest, SceneTeardownReachesEveryComponentOnceWhateverItsHooksDo) {
  SceneManager::Register(52, "Wreck", [](Scene& s) {
    AddRecorder(s.CreateObject("a"), "a");
    GameObject* v = s.CreateObject("v");
    AddRecorder(v, "v");
    s.CreateObject("w")->AddComponent<Wrecker>()->victim = Ref<GameObject>(v);
    AddRecorder(s.CreateObject("b"), "b");
  });
  SceneManager::LoadNow(52);
  g_log.clear();
  // Disable hooks run in creation order. At the wrecker, v is destroyed on the spot, so its
  // destroy comes early and is not repeated at the end. The walk then goes on to b, and the
  // destroy hooks of a and b follow.
  SceneManager::Unload();
  // The object created during teardown starts nothing; none of the others is skipped.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:disable", "v:disable", "wrecker:disable", "v:destroy", "b:disable",
                                             "a:destroy", "b:destroy"}));
}

// ---- transforms ----

constexpr float kEps = 1e-4f;
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
  EXPECT_NEAR(a.z, b.z, kEps);
}

TEST_F(CoreTest, EulerConvention) {
  ExpectNear(QuatFromEuler({0, 90, 0}) * kForward, kRight);
  ExpectNear(QuatFromEuler({90, 0, 0}) * kForward, -kUp);  // pitch down about right
  ExpectNear(QuatFromEuler({0, 0, 90}) * kRight, kUp);
  struct Case {
    Vec3 euler;
  } cases[] = {{{10, 20, 30}}, {{350, 100, 5}}, {{45, 270, 180}}, {{0, 0, 0}}};
  for (auto& c : cases) {
    Quat q = QuatFromEuler(c.euler);
    // Different Euler triples can describe one rotation, so the angles are not compared directly.
    // The rotation rebuilt from them must lie within 0.01 of the first.
    Quat back = QuatFromEuler(EulerFromQuat(q));
    EXPECT_LT(QuatAngle(q, back), 0.01f) << c.euler.x << "," << c.euler.y << "," << c.euler.z;
  }
}

TEST_F(CoreTest, ParentingKeepsWorldPoseOrLocalPose) {
  GameObject* p = CreateObject("p");
  p->transform()->setPosition({1, 2, 3});
  p->transform()->setLocalEulerAngles({0, 90, 0});
  p->transform()->setLocalScale(Vec3(2));
  GameObject* c = CreateObject("c");
  c->transform()->setPosition({1, 2, 5});
  // With true the world pose is kept and the local one is worked out. The world scale stays 1
  // under a parent of scale 2, so the local scale has to become 0.5.
  c->transform()->SetParent(p->transform(), true);
  ExpectNear(c->transform()->position(), {1, 2, 5});
  ExpectNear(c->transform()->localPosition(), {-1, 0, 0});  // 2 forward is -x locally after a 90° turn, halved
  ExpectNear(c->transform()->lossyScale(), Vec3(1));
  GameObject* d = CreateObject("d");
  d->transform()->setLocalPosition({0, 0, 1});
  d->transform()->SetParent(p->transform(), false);
  // With false the local pose is kept: (0, 0, 1) is doubled by the scale and turned from forward
  // to right, which adds 2 to the parent's x.
  ExpectNear(d->transform()->position(), {1 + 2, 2, 3});
  ExpectNear(p->transform()->InverseTransformPoint(d->transform()->position()), {0, 0, 1});
  ExpectNear(p->transform()->TransformDirection(kForward), kRight);
}

TEST_F(CoreTest, WorldMatrixIsRecomputedOnlyAfterAChangeAbove) {
  GameObject* p = CreateObject("p");
  GameObject* c = CreateObject("c", p->transform());
  // This first read brings both matrices up to date, so the count taken next is a steady baseline.
  c->transform()->position();
  long long before = Transform::recomputeCount();
  c->transform()->position();
  c->transform()->position();
  EXPECT_EQ(Transform::recomputeCount(), before);
  // Moving the parent must also make the child's cached matrix stale, or the next read would
  // return the old position.
  p->transform()->setLocalPosition({1, 0, 0});
  ExpectNear(c->transform()->position(), {1, 0, 0});
  EXPECT_EQ(Transform::recomputeCount(), before + 2);  // parent and child once each
}

// ---- routines ----

class Stepper : public ComponentOf<Stepper> {
 public:
  // Borrowed from the test and written without a null check, so it must be set before a routine
  // starts.
  std::vector<std::string>* out = nullptr;
  Routine Steps(float wait) {
    out->push_back("step1@" + std::to_string(Time::frameCount()));
    co_await Wait{wait};
    out->push_back("step2@" + std::to_string(Time::frameCount()));
    co_await NextFrame{};
    out->push_back("step3@" + std::to_string(Time::frameCount()));
  }
  std::optional<Routine> RoutineByName(std::string_view name) override {
    // Only this name is known. For another one the empty result makes StartRoutine return false.
    if (name == "Steps") return Steps(0.25f);
    return std::nullopt;
  }
};

TEST_F(CoreTest, RoutineRunsFirstStepInsideStartAndWaitsScaledSeconds) {
  std::vector<std::string> out;
  auto* s = CreateObject("s")->AddComponent<Stepper>();
  s->out = &out;
  EXPECT_TRUE(s->StartRoutine("Steps"));
  EXPECT_EQ(out, (std::vector<std::string>{"step1@0"}));
  // The wait of 0.25 s is 15 frames. After 14 nothing new has happened, the 15th runs step 2, and
  // NextFrame puts step 3 in frame 16.
  Frames(14);
  EXPECT_EQ(out.size(), 1u);
  Frames(1);
  EXPECT_EQ(out.back(), "step2@15");
  Frames(1);
  EXPECT_EQ(out.back(), "step3@16");
  EXPECT_EQ(ActiveScene().routineCount(), 0);
  EXPECT_FALSE(s->StartRoutine("Nope"));
}

TEST_F(CoreTest, RoutineWaitFollowsTimeScale) {
  std::vector<std::string> out;
  auto* s = CreateObject("s")->AddComponent<Stepper>();
  s->out = &out;
  Time::setTimeScale(0.5f);
  s->StartRoutine(s->Steps(0.25f));
  // At half speed a frame adds 1/120 s, so 0.25 s takes 30 frames instead of 15.
  Frames(29);
  EXPECT_EQ(out.size(), 1u);
  Frames(1);
  EXPECT_EQ(out.size(), 2u);
  Time::setTimeScale(1);
}

TEST_F(CoreTest, RoutineEndsWhenHostSwitchedOffOrDestroyed) {
  std::vector<std::string> out;
  auto* a = CreateObject("a")->AddComponent<Stepper>();
  auto* b = CreateObject("b")->AddComponent<Stepper>();
  a->out = b->out = &out;
  a->StartRoutine(a->Steps(0.1f));
  b->StartRoutine(b->Steps(0.1f));
  a->gameObject()->SetActive(false);
  Destroy(b->gameObject());
  Frames(20);
  // Switching the host back on must not revive its routine. The 0.1 s wait is 6 frames, so 20
  // before and 20 after would be ample for a second step to show.
  a->gameObject()->SetActive(true);
  Frames(20);
  EXPECT_EQ(out.size(), 2u);  // only the two first steps
  EXPECT_EQ(ActiveScene().routineCount(), 0);
}

}  // namespace

namespace {
TEST_F(CoreTest, ComponentsInChildrenDepthFirstSkippingSwitchedOff) {
  GameObject* root = CreateObject("root");
  GameObject* a = CreateObject("a", root->transform());
  GameObject* a1 = CreateObject("a1", a->transform());
  GameObject* b = CreateObject("b", root->transform());
  // The recorders are added in the order a1, b, a, so the expected a, a1, b can come only from
  // walking the tree, parent before child.
  auto* ra1 = AddRecorder(a1, "a1");
  auto* rb = AddRecorder(b, "b");
  auto* ra = AddRecorder(a, "a");
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(), (std::vector<Recorder*>{ra, ra1, rb}));
  // Switching a off hides a1 below it as well, which leaves b as the first match. Passing true
  // counts the hidden ones too.
  a->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), rb);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 3u);
}
}  // namespace
