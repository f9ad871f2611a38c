/*
 * Exercises the toolkit's helper functions on live engine objects: transforms, renderers,
 * animators, particle systems, colours, log lines and lists. The fixture builds a new scene with
 * one object and a Marker on it, and captures the log, so a test can check both the effect and
 * whether anything was reported. Several helpers take a Ref, which may be empty or point to
 * something destroyed, and must then do nothing. The list tests use no scene, but they share the
 * global random generator and seed it themselves where the draws matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/render/animator.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/time/time.h"
#include "toolkit/utilities/animator_extensions.h"
#include "toolkit/utilities/color_extensions.h"
#include "toolkit/utilities/component_extensions.h"
#include "toolkit/utilities/debug_extensions.h"
#include "toolkit/utilities/list_extensions.h"
#include "toolkit/utilities/particle_system_extensions.h"
#include "toolkit/utilities/renderer_extensions.h"
#include "toolkit/utilities/transform_extensions.h"

using engine::Color;
using engine::GameObject;
using engine::LogLevel;
using engine::Quat;
using engine::Vec3;
using namespace Trevalin;

namespace {

// Has no behaviour; it gives the tests a component through which to reach the game object.
class Marker : public engine::ComponentOf<Marker> {};

// go and marker are raw pointers into the scene. Tests that destroy go make their Refs beforehand
// and use only those afterwards.
class ComponentHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    engine::SceneManager::CreateEmpty();
    go = engine::CreateObject("Thing");
    marker = go->AddComponent<Marker>();
  }
  void TearDown() override { engine::SceneManager::CreateEmpty(); }

  GameObject* go = nullptr;
  Marker* marker = nullptr;
  engine::LogCapture log;
};

// Compares each axis within a tolerance, because rotations and parent transforms leave small
// rounding errors.
void ExpectVec(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(ComponentHelpers, SafeShowAndHideSkipMissingReceiversAndSwitchLiveOnes) {
  // Hiding through a component switches off the whole game object that owns it, hence the check on
  // go.
  TransformExtensions::SafeHide(engine::Ref<engine::Component>(marker));
  EXPECT_FALSE(go->activeSelf());
  TransformExtensions::SafeShow(engine::Ref<GameObject>(go));
  EXPECT_TRUE(go->activeSelf());

  // Both Refs are taken while the object is alive, so after the destruction they are stale rather
  // than empty; the default-constructed ones below cover the empty case.
  engine::Ref<engine::Component> gone(marker);
  engine::Ref<GameObject> goneObject(go);
  engine::ActiveScene().DestroyImmediate(go);
  TransformExtensions::SafeShow(gone);
  TransformExtensions::SafeHide(goneObject);
  TransformExtensions::SafeHide(engine::Ref<engine::Component>());
  TransformExtensions::SafeShow(engine::Ref<GameObject>());
  SUCCEED() << "nothing happened to empty or destroyed receivers";
}

TEST_F(ComponentHelpers, SettersWithOptionalComponentsKeepTheOthers) {
  auto* parent = engine::CreateObject("Parent");
  // Offsets the parent so that world and local positions differ, and a setter that mixed them up
  // would be noticed.
  parent->transform()->setPosition(Vec3(100, 0, 0));
  go->transform()->SetParent(parent->transform(), false);
  TransformExtensions::SetPosition(marker, Vec3(1, 2, 3));
  // Only x is given, so y and z keep 2 and 3 from the call before.
  TransformExtensions::SetPosition(marker, 5.0f);
  ExpectVec(go->transform()->position(), Vec3(5, 2, 3));
  TransformExtensions::SetPosition(go);
  ExpectVec(go->transform()->position(), Vec3(5, 2, 3));
  TransformExtensions::SetLocalPosition(go, std::nullopt, 7.0f);
  // World x of 5 under a parent at 100 is a local x of -95. Only y was passed, so x and z stay.
  ExpectVec(go->transform()->localPosition(), Vec3(-95, 7, 3));
  TransformExtensions::SetScale(marker, std::nullopt, std::nullopt, 4.0f);
  EXPECT_EQ(go->transform()->localScale(), Vec3(1, 1, 4));
  TransformExtensions::SetLocalEulerAngles(go, std::nullopt, 90.0f);
  // A turn of 90 degrees about y carries the forward axis, +z, onto +x.
  ExpectVec(go->transform()->localRotation() * engine::kForward, Vec3(1, 0, 0));
  TransformExtensions::SetEulerAngles(marker, 0.0f, 180.0f, 0.0f);
  ExpectVec(go->transform()->forward(), Vec3(0, 0, -1));
}

TEST_F(ComponentHelpers, EulerVectorsGiveTheSameRotationAsAssigningTheAngles) {
  auto* other = engine::CreateObject("Other");
  const Vec3 angles(30, 45, 60);
  TransformExtensions::SetLocalRotation(marker, angles);
  other->transform()->setLocalEulerAngles(angles);
  // Two axes that aren't parallel fix a rotation completely. Comparing quaternion components could
  // fail wrongly, since q and -q describe the same rotation.
  for (Vec3 axis : {engine::kForward, engine::kUp})
    ExpectVec(go->transform()->localRotation() * axis, other->transform()->localRotation() * axis, 1e-5f);
  TransformExtensions::SetRotation(go, angles);
  other->transform()->setEulerAngles(angles);
  for (Vec3 axis : {engine::kForward, engine::kUp})
    ExpectVec(go->transform()->rotation() * axis, other->transform()->rotation() * axis, 1e-5f);
}

TEST_F(ComponentHelpers, SetColorPrefersBaseColorAndExplicitPropertiesMustExist) {
  engine::Material both("Both", {"_BaseColor", "_Color"});
  const Color red{1, 0, 0, 1};
  RendererExtensions::SetColor(both, red);
  EXPECT_EQ(both.GetColor("_BaseColor"), red);
  // The material has both properties, yet just one is written; _Color keeps its white.
  EXPECT_EQ(both.GetColor("_Color"), (Color{1, 1, 1, 1}));
  engine::Material plain("Plain", {});
  RendererExtensions::SetColor(plain, red);
  EXPECT_EQ(plain.GetColor("_Color"), red) << "set even when the material lacks it";
  // An explicitly named property is set only when the material has it, unlike the _Color fallback
  // above.
  RendererExtensions::SetColor(plain, "_Tint", red);
  EXPECT_FALSE(plain.HasProperty("_Tint"));
  RendererExtensions::SetColor(both, RendererExtensions::BaseColorProperty, Color{0, 0, 1, 1});
  EXPECT_EQ(both.GetColor("_BaseColor"), (Color{0, 0, 1, 1}));
}

TEST_F(ComponentHelpers, ChangeMaterialReplacesOneSlotOrLogsAMissingOne) {
  auto* r = go->AddComponent<engine::MeshRenderer>();
  auto a = std::make_shared<engine::Material>("A");
  auto b = std::make_shared<engine::Material>("B");
  r->setSharedMaterials({a, b});
  auto c = std::make_shared<engine::Material>("C");
  RendererExtensions::ChangeMaterial(*r, c, 1);
  ASSERT_EQ(r->materials().size(), 2u);
  EXPECT_EQ(r->materials()[1], c);
  // With two slots, 0 and 1 are valid. Index 2 is one past the end and -1 is below the range; both
  // are logged and change nothing.
  RendererExtensions::ChangeMaterial(*r, c, 2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Renderer doesn't have a material at 2"));
  EXPECT_EQ(r->materials().size(), 2u);
  RendererExtensions::ChangeMaterial(*r, c, -1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Renderer doesn't have a material at -1"));
}

TEST_F(ComponentHelpers, BlendShapesClampByIndexOnlyAndFindTheFirstName) {
  auto* smr = go->AddComponent<engine::SkinnedMeshRenderer>();
  auto mesh = std::make_shared<engine::Mesh>("Face");
  mesh->AddBlendShape("Smile");
  mesh->AddBlendShape("Blink");
  // A repeated name, so the lookup has to settle on the first of indices 1 and 2.
  mesh->AddBlendShape("Blink");
  smr->mesh = mesh;
  engine::Ref<engine::SkinnedMeshRenderer> ref(smr);

  // Starts at a value no lookup returns here, which shows that the output is written on success
  // and set to -1 on failure.
  int index = 99;
  RendererExtensions::GetBlendShapeIndex(*smr, "Blink", index);
  EXPECT_EQ(index, 1);
  RendererExtensions::GetBlendShapeIndex(*smr, "blink", index);
  EXPECT_EQ(index, -1);

  // Setting by index limits the weight to 0..100, so 150 is stored as 100 and -5 as 0. Setting by
  // name stores 150 as given.
  RendererExtensions::SetBlendShapeWeight(ref, 0, 150);
  EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(ref, 0), 100);
  RendererExtensions::SetBlendShapeWeight(ref, "Smile", 150);
  EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(ref, "Smile"), 150);
  RendererExtensions::SetBlendShapeWeight(ref, 1, -5);
  EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(ref, 1), 0);
  RendererExtensions::SetBlendShapeWeight(ref, "Frown", 50);
  // The mesh has three shapes, so index 3 is the first one out of range.
  RendererExtensions::SetBlendShapeWeight(ref, 3, 50);
  EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(ref, 3), 0);
  EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(ref, "Frown"), 0);
  EXPECT_TRUE(log.Lines().empty()) << "out-of-range shapes are skipped quietly";

  engine::ActiveScene().DestroyImmediate(go);
  RendererExtensions::SetBlendShapeWeight(ref, 0, 10);
  // Smile held 150 before the object was destroyed, so 0 shows that the stale Ref is noticed and
  // no old weight is read.
  EXPECT_EQ(RendererExtensions::GetBlendShapeWeight(ref, "Smile"), 0);
}

TEST_F(ComponentHelpers, DurationFindsTheClipAndPlaysItAsAsked) {
  auto controller = std::make_shared<engine::AnimatorController>("Hero");
  auto idle = std::make_shared<engine::AnimationClip>("Idle", 2.0f, true);
  auto jump = std::make_shared<engine::AnimationClip>("Jump", 1.5f);
  controller->AddState("Idle", idle);
  controller->AddState("Jump", jump);
  auto* animator = go->AddComponent<engine::Animator>();
  animator->controller = controller;

  // A missing clip gives a duration of 0 and an empty optional from YieldDuration, so callers can
  // tell that there is nothing to wait for.
  EXPECT_EQ(AnimatorExtensions::Duration(*animator, "Run", AnimationPlayType::Regular), 0);
  EXPECT_EQ(animator->currentStateName(), "Idle") << "nothing played for a missing clip";
  EXPECT_FALSE(AnimatorExtensions::YieldDuration(*animator, "Run").has_value());

  // Without a play type the call only looks up the length, and the animator stays in Idle.
  EXPECT_EQ(AnimatorExtensions::Duration(*animator, "Jump"), 1.5f);
  EXPECT_EQ(animator->currentStateName(), "Idle") << "DurationOnly plays nothing";
  EXPECT_EQ(AnimatorExtensions::Duration(*animator, "Jump", AnimationPlayType::Regular), 1.5f);
  EXPECT_EQ(animator->currentStateName(), "Jump");
  EXPECT_EQ(AnimatorExtensions::Duration(*animator, "Idle", AnimationPlayType::CrossFade, 0.3f), 2.0f);
  // During a cross-fade the target is still the next state, so the test looks at nextStateName and
  // not the current one.
  EXPECT_TRUE(animator->IsInTransition());
  EXPECT_EQ(animator->nextStateName(), "Idle");
  EXPECT_EQ(AnimatorExtensions::Duration(*animator, jump->GetInstanceID()), 1.5f) << "by the clip's id";

  const auto wait = AnimatorExtensions::YieldDuration(*animator, "Jump");
  ASSERT_TRUE(wait.has_value());
  EXPECT_EQ(wait->seconds, 1.5f);
}

TEST_F(ComponentHelpers, SafeAnimatorAndParticleCallsSkipMissingTargets) {
  auto controller = std::make_shared<engine::AnimatorController>("Hero");
  controller->AddState("Idle", std::make_shared<engine::AnimationClip>("Idle", 1.0f));
  controller->AddState("Wave", std::make_shared<engine::AnimationClip>("Wave", 1.0f));
  auto* animator = go->AddComponent<engine::Animator>();
  animator->controller = controller;
  engine::Ref<engine::Animator> a(animator);
  AnimatorExtensions::SafePlay(a, "Wave");
  EXPECT_EQ(animator->currentStateName(), "Wave");
  // Covers the overload that takes a state hash; the calls after the destruction use the name.
  AnimatorExtensions::SafeCrossFade(a, engine::Animator::StateHash("Idle"), 0.5f);
  EXPECT_EQ(animator->nextStateName(), "Idle");

  auto* ps = go->AddComponent<engine::ParticleSystem>();
  engine::Ref<engine::ParticleSystem> p(ps);
  // Creates live particles without playing the system, so the stop has something to clear.
  ps->Emit(5);
  ParticleSystemExtensions::SafeStop(p);
  EXPECT_EQ(ps->particleCount(), 0) << "the default stop clears the live particles";
  ParticleSystemExtensions::SafePlay(p);
  EXPECT_TRUE(ps->isPlaying());

  engine::ActiveScene().DestroyImmediate(go);
  AnimatorExtensions::SafePlay(a, "Idle");
  AnimatorExtensions::SafeCrossFade(a, "Idle");
  ParticleSystemExtensions::SafePlay(p);
  ParticleSystemExtensions::SafeStop(p);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ComponentHelpers, HtmlColoursParseOrLeaveTheOutputAlone) {
  struct Case {
    const char* text;
    std::optional<Color> expected;
  };
  // Short forms double each digit: #369C reads as 33 66 99 CC, that is 51, 102, 153 and 204 out of
  // 255. Four digits include alpha, so #FF00 is yellow with zero alpha and not a malformed colour.
  // Five digits, a missing # or a digit outside the hex range fail, and names match in any case.
  const Case cases[] = {
      {"#FF0000", Color{1, 0, 0, 1}},
      {"#00ff0080", Color{0, 1, 0, 128 / 255.0f}},
      {"#00F", Color{0, 0, 1, 1}},
      {"#0F08", Color{0, 1, 0, 136 / 255.0f}},
      {"Red", Color{1, 0, 0, 1}},
      {"grey", Color{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
      {"#0C07D8", Color{12 / 255.0f, 7 / 255.0f, 216 / 255.0f, 1}},
      {"#369C", Color{51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 204 / 255.0f}},
      {"silver", Color{192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1}},
      {"LightBlue", Color{173 / 255.0f, 216 / 255.0f, 230 / 255.0f, 1}},
      {"FF0000", std::nullopt},
      {"#FF00", Color{1, 1, 0, 0}},
      {"#FF00G0", std::nullopt},
      {"#12345", std::nullopt},
      {"", std::nullopt},
      {"notacolour", std::nullopt},
  };
  for (const Case& c : cases) {
    // Starts from a grey that no case expects, so a failed parse that still wrote to the output
    // would show.
    Color out{0.5f, 0.5f, 0.5f, 0.5f};
    const bool ok = ColorExtensions::TryGetColor(*marker, c.text, out);
    EXPECT_EQ(ok, c.expected.has_value()) << c.text;
    EXPECT_EQ(out, c.expected.value_or(Color{0.5f, 0.5f, 0.5f, 0.5f})) << c.text;
  }
}

TEST_F(ComponentHelpers, ColouredLogLinesCarryTheRgbHexOfTheColour) {
  // Alpha is left out of the tag. Channels are limited to 0..1 and rounded: 0.5 * 255 = 127.5
  // becomes 80 in hex, 2 becomes FF, -1 becomes 00, and 0.0039 * 255 = 0.99 becomes 01 where
  // truncation would give 00.
  DebugExtensions::Log(go, "hello", Color{1, 0.5f, 0, 0.2f});
  DebugExtensions::Log(engine::Log{}, "from the log", Color{0, 0, 1, 1});
  DebugExtensions::Log(std::string("any"), "plain", Color{2, -1, 0.0039f, 1});
  EXPECT_TRUE(log.Contains(LogLevel::Info, "<color=#FF8000>hello</color>"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "<color=#0000FF>from the log</color>"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "<color=#FF0001>plain</color>"));
}

TEST_F(ComponentHelpers, AddIfNotExistsReturnsTheFirstOrAddsOne) {
  // A second Marker on the same object, so returning the first one is a real choice.
  auto* second = go->AddComponent<Marker>();
  (void)second;
  EXPECT_EQ(ComponentExtensions::AddIfNotExists<Marker>(go), marker);
  // Called through a component, the helper adds to that component's game object; the later call
  // through go has to find the same instance.
  auto* ps = ComponentExtensions::AddIfNotExists<engine::ParticleSystem>(marker);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->gameObject(), go);
  EXPECT_EQ(ComponentExtensions::AddIfNotExists<engine::ParticleSystem>(go), ps);
}

TEST(ListHelpers, ShuffleDrawsOncePerPositionButTheLast) {
  struct Case {
    std::vector<int> list;
    std::vector<std::pair<int, int>> draws;  // the ranges Shuffle must draw from, in order
  };
  // For n elements, position i swaps with one drawn from i up to n - 1. The last position has no
  // other partner, so it takes no draw: four elements need three.
  const Case cases[] = {
      {{}, {}},
      {{7}, {}},
      {{1, 2}, {{0, 2}}},
      {{1, 2, 3, 4}, {{0, 4}, {1, 4}, {2, 4}}},
  };
  for (const Case& c : cases) {
    std::vector<int> shuffled = c.list;
    engine::Random::Seed(21);
    ListExtensions::Shuffle(shuffled);
    // Whatever the generator gives next depends on how many draws came before, so this value
    // stands for the count.
    const int after = engine::Random::Range(0, 1000000);

    std::vector<int> expected = c.list;
    engine::Random::Seed(21);
    int i = 0;
    // Replays the expected draws from the same seed. The upper bound is exclusive, so Range(2, 4)
    // picks index 2 or 3.
    for (auto [lo, hi] : c.draws) std::swap(expected[i++], expected[engine::Random::Range(lo, hi)]);
    EXPECT_EQ(engine::Random::Range(0, 1000000), after) << "the same number of draws, size " << c.list.size();
    EXPECT_EQ(shuffled, expected);
  }
}

TEST(ListHelpers, ShuffleKeepsTheElementsAndWorksOnBools) {
  engine::Random::Seed(4);
  // Elements of vector<bool> are reached through proxy objects and not through bool&, so a swap
  // written for plain references wouldn't compile for it.
  std::vector<bool> flags{true, false, false, false, true};
  ListExtensions::Shuffle(flags);
  EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 2);
  std::vector<std::string> words{"a", "b", "c", "d", "e", "f"};
  ListExtensions::Shuffle(words);
  // Sorting removes the dependence on the random order and leaves only the question of lost or
  // repeated elements.
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

TEST(ListHelpers, GetRandomAndIsNullOrEmptyTakeAbsentAndEmptyLists) {
  const std::vector<int> empty;
  const std::vector<std::string>* absent = nullptr;
  engine::Random::Seed(8);
  // With nothing to pick from, the result is a value-initialised element: 0 for int, an empty
  // string for std::string.
  EXPECT_EQ(ListExtensions::GetRandom(empty), 0);
  EXPECT_EQ(ListExtensions::GetRandom(absent), "");
  // If either call above had drawn a number, this value would differ from the first one after
  // seeding again.
  const int next = engine::Random::Range(0, 1000000);
  engine::Random::Seed(8);
  EXPECT_EQ(engine::Random::Range(0, 1000000), next) << "no draw for an empty list";
  EXPECT_TRUE(ListExtensions::IsNullOrEmpty(absent));
  EXPECT_TRUE(ListExtensions::IsNullOrEmpty(empty));
  const std::vector<int> one{42};
  EXPECT_FALSE(ListExtensions::IsNullOrEmpty(&one));
  EXPECT_EQ(ListExtensions::GetRandom(one), 42);
  const std::vector<int> many{1, 2, 3};
  std::set<int> seen;
  // With 200 picks from three values, the chance of missing one is negligible, so the set shows
  // that the first and last elements can both be reached.
  for (int k = 0; k < 200; ++k) seen.insert(ListExtensions::GetRandom(many));
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST(ListHelpers, ForEachStopsAtAThrowingAction) {
  const std::vector<int> values{1, 2, 3, 4};
  std::vector<int> seen;
  EXPECT_THROW(ListExtensions::ForEach(values,
                                       [&](int v) {
                                         // Throws before recording, so 3 is missing from the
                                         // result and 4 is never reached.
                                         if (v == 3) throw std::runtime_error("stop");
                                         seen.push_back(v);
                                       }),
               std::runtime_error);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
