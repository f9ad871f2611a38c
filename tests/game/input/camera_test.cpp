// The camera rig under the gestures: the orbit's turn about the pivot's own axes, its
// run-on (the same at any frame rate), the zoom's clamp and the limits the heap sets, and
// the hint flow across tap, orbit and zoom.
#include <gtest/gtest.h>

#include <optional>

#include "engine/tween/ease.h"
#include "engine/render/camera.h"
#include "game/board/grid_manager.h"
#include "game/input/input_manager.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Quat;
using engine::Vec2;
using engine::Vec3;

class CameraTest : public gametest::GameTest {
 protected:
  void LoadLevel(bool useCameraRotation, bool showTutorialZoom) {
    LevelDefinition level = gametest::RowLevel({BlockType::Moon, BlockType::Star, BlockType::Moon}, {{BlockType::Paw, 1}});
    level.useCameraRotation = useCameraRotation;
    level.showTutorialZoom = showTutorialZoom;
    LoadPlaced(level);
    Step();  // first frame: input subscribes and captures the rig
    startRotation = pivot()->localRotation();
  }
  // Turn about the pivot's own y since the scene put it there, in degrees.
  float TurnedAboutY() const {
    const Quat turn = glm::inverse(startRotation) * pivot()->localRotation();
    return engine::Rad2Deg(2 * std::atan2(turn.y, turn.w));
  }
  Quat startRotation{1, 0, 0, 0};
  static engine::Transform* pivot() { return input()->cameraParent.get(); }
  static engine::Transform* camera() { return input()->cameraTransform.get(); }

  // One drag event in the orbit state with this delta, without the run-on.
  static void OrbitOnce(Vec2 delta) {
    input()->state = InputManager::kRotate;
    engine::PointerEventData e;
    e.pointerId = 0;
    e.delta = delta;
    input()->Drag(e);
  }
  // A one-finger drag on empty space: press, a move past the threshold, a move that orbits.
  static void Orbit(Vec2 from = {20, 20}) {
    Press(from);
    Step();
    Move(from + Vec2(60, 0));
    Step();
    Move(from + Vec2(120, 0));
    Step();
    Release(from + Vec2(120, 0));
    Step();
  }
  // Two fingers down at distance 200, the second then moves by `change` along x.
  static void Pinch(float change) {
    const Vec2 a{100, 300}, b{300, 300};
    Press(a, 0);
    Press(b, 1);
    Step();
    Move(b + Vec2(change, 0), 1);
    Step();
    Release(a, 0);
    Release(b + Vec2(change, 0), 1);
    Step();
  }
  static void TapBlock() { Tap(BlockAt({1, 0, 0})); }
  static std::vector<bool> Hints() {
    return {ui()->tutorial1->activeSelf(), ui()->tutorial2->activeSelf(), ui()->tutorial3->activeSelf()};
  }
  // Within about 1e-3 degrees. Measured on the components: the angle between two
  // quaternions, taken through acos, cannot resolve that in float once neither is the
  // identity.
  static void ExpectNear(Quat a, Quat b) {
    const float d = std::min(glm::length(a - b), glm::length(a + b));
    EXPECT_LT(d, 1e-5f) << "angle " << engine::QuatAngle(a, b);
  }
};

TEST_F(CameraTest, OrbitTurnsThePivotAboutItsOwnAxesByDeltaTimesMultiplier) {
  struct Case {
    Vec2 delta;
    Vec3 increment;  // Euler degrees about the pivot's local axes; m = 0.25
  };
  const Case cases[] = {
      {{40, 0}, {0, 10, 0}},     // right turns about local y
      {{0, 40}, {-10, 0, 0}},    // up turns about local x the negative way
      {{30, -20}, {5, 7.5f, 0}},  // both: about x first, then about y
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delta.x << ", " << c.delta.y);
    LoadLevel(false, false);
    const Quat start = engine::QuatFromEuler({25, 35, 0});
    pivot()->setLocalRotation(start);
    OrbitOnce(c.delta);
    input()->rotateTween.Kill();
    ExpectNear(pivot()->localRotation(), start * engine::QuatFromEuler(c.increment));
    EXPECT_EQ(input()->lastDelta, c.delta);
  }
}

TEST_F(CameraTest, LongUpwardDragTurnsOverTheTopWithoutStopping) {
  LoadLevel(false, false);
  // 8 x 100 px up at 0.25 degrees per pixel: 200 degrees about x, past the vertical.
  for (int i = 0; i < 8; ++i) OrbitOnce({0, 100});
  input()->rotateTween.Kill();
  ExpectNear(pivot()->localRotation(), startRotation * engine::AngleAxis(-200, engine::kRight));
}

TEST_F(CameraTest, AtSixtyHertzEachRunOnUpdateAddsTheWholeTweenValue) {
  // 40 px x 0.25 = 10 degrees at the start, easing out to 0 over cameraRotateTime.
  LoadLevel(false, false);
  OrbitOnce({40, 0});
  float expected = 10;
  const float T = game()->cameraRotateTime;
  const int frames = static_cast<int>(std::lround(T * 60));
  for (int k = 1; k <= frames; ++k)
    expected += 10 * (1 - engine::tween::Evaluate(engine::tween::Ease::OutQuad, static_cast<float>(k / 60.0 / T)));
  Step(frames + 10);
  EXPECT_NEAR(TurnedAboutY(), expected, 1e-3f);
  EXPECT_FALSE(input()->rotateTween.IsActive());
}

TEST_F(CameraTest, TheRunOnCoastsAsFarAtAnyFrameRateOrTimeScale) {
  struct Case {
    double step;  // unscaled frame length
    float timeScale;
  };
  const Case cases[] = {{1.0 / 30, 1}, {1.0 / 120, 1}, {1.0 / 144, 1}, {1.0 / 45, 1},
                        {1.0 / 60, 2}, {1.0 / 60, 0.5f}, {1.0 / 30, 0.5f}};
  // The swipe, then its run-on until it has died away, at the given pace.
  auto runOn = [&](double step, float timeScale) {
    LoadLevel(false, false);
    engine::Time::setTimeScale(timeScale);
    OrbitOnce({40, 0});
    const float afterSwipe = TurnedAboutY();
    const double seconds = game()->cameraRotateTime / timeScale + 0.5;
    for (double t = 0; t < seconds; t += step) engine::FrameLoop::Step(step);
    EXPECT_FALSE(input()->rotateTween.IsActive());
    engine::Time::setTimeScale(1);
    return TurnedAboutY() - afterSwipe;
  };
  const float reference = runOn(1.0 / 60, 1);
  ASSERT_GT(reference, 30) << "the run-on turns on well past the swipe's own 10 degrees";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << 1 / c.step << " Hz, time scale " << c.timeScale);
    EXPECT_NEAR(runOn(c.step, c.timeScale), reference, 0.05f * reference);
  }
}

TEST_F(CameraTest, APausedClockHoldsTheRunOn) {
  LoadLevel(false, false);
  OrbitOnce({40, 0});
  Step(3);
  const float before = TurnedAboutY();
  engine::Time::setTimeScale(0);
  Step(30);
  EXPECT_FLOAT_EQ(TurnedAboutY(), before) << "no game time passes, so the heap does not turn";
  engine::Time::setTimeScale(1);
  Step(30);
  EXPECT_GT(TurnedAboutY(), before + 1) << "and the run-on goes on when the clock does";
}

TEST_F(CameraTest, PressDuringTheRunOnStopsItAtOnce) {
  LoadLevel(false, false);
  Orbit();
  Step(3);
  ASSERT_TRUE(input()->rotateTween.IsActive());
  const float before = TurnedAboutY();
  Press({20, 20});
  Step();
  EXPECT_FLOAT_EQ(TurnedAboutY(), before);
  EXPECT_EQ(input()->lastDelta, Vec2(0));
  EXPECT_FALSE(input()->rotateTween.IsActive());
  Step(30);
  EXPECT_FLOAT_EQ(TurnedAboutY(), before);
}

TEST_F(CameraTest, ZoomFollowsTheFingerDistanceWithinTheLimits) {
  struct Case {
    bool useCameraRotation;
    float change;  // pixels the fingers move apart (negative: together)
    float factor;
  };
  const Case cases[] = {
      {true, 25, 0.5f},    // 25 px x 0.02 off factor 1
      {true, 100, 0.2f},   // would be -1: held at the lower limit
      {true, -150, 3.0f},  // would be 4: held at the upper limit
      {true, -10, 1.2f},
      {false, 100, 1.0f},  // the level does not zoom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.useCameraRotation << " " << c.change);
    LoadLevel(c.useCameraRotation, false);
    camera()->setLocalPosition({1, 2, -10});
    Pinch(c.change);
    EXPECT_NEAR(input()->zoomFactor, c.factor, 1e-5f);
    const Vec3 expected = c.useCameraRotation ? Vec3(0, 0, -10 * c.factor) : Vec3(1, 2, -10);
    EXPECT_NEAR(glm::distance(camera()->localPosition(), expected), 0, 1e-4f);
  }
}

TEST_F(CameraTest, TheNearestZoomKeepsTheCameraOutsideTheHeap) {
  struct Case {
    const char* name;
    engine::IVec3 lattice;
    std::optional<float> cameraZ;  // the level's, when it sets one
    std::optional<Vec3> levelPosition;
    Vec2 limits;  // what the first frame leaves
  };
  // The scene's camera stands 10 from the pivot; reach + near plane (0.3) over |cameraZ|.
  const float reach6 = std::sqrt(3.f) * 3, reach3 = std::sqrt(3.f) * 1.5f;
  const Case cases[] = {
      {"a small heap keeps the defaults", {3, 1, 1}, std::nullopt, std::nullopt, {0.2f, 3}},
      {"a cube of 3 is too deep for 0.2 of 10", {3, 3, 3}, std::nullopt, std::nullopt, {(reach3 + 0.3f) / 10, 3}},
      {"the largest shipped heap and its camera", {6, 6, 6}, -18.f, std::nullopt, {(reach6 + 0.3f) / 18, 3}},
      {"a heap moved off the pivot reaches farther",
       {3, 3, 3}, std::nullopt, Vec3(2, 0, 0), {(std::sqrt(3.5f * 3.5f + 1.5f * 1.5f * 2) + 0.3f) / 10, 3}},
      {"a camera so near that even the farthest limit is inside", {6, 6, 6}, -1.5f, std::nullopt,
       {(reach6 + 0.3f) / 1.5f, (reach6 + 0.3f) / 1.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelDefinition level = gametest::RowLevel({BlockType::Moon}, {{BlockType::Paw, 1}});
    level.gridLength = c.lattice;
    level.useCameraRotation = true;
    level.useCameraZ = c.cameraZ.has_value();
    level.cameraZ = c.cameraZ.value_or(0);
    level.useLevelPosition = c.levelPosition.has_value();
    // Cell (0, 0, 0) stands at the level's origin; centred, the heap's centre is on the pivot.
    if (c.levelPosition) level.levelPosition = *c.levelPosition - (Vec3(c.lattice) - Vec3(1)) * 0.5f;
    LoadPlaced(level);
    Step();
    EXPECT_NEAR(input()->zoomLimits.x, c.limits.x, 1e-4f);
    EXPECT_NEAR(input()->zoomLimits.y, c.limits.y, 1e-4f);

    // The widest spread the screen allows, then a pinch all the way together.
    Pinch(2000);
    EXPECT_NEAR(input()->zoomFactor, c.limits.x, 1e-4f);
    const float distance = glm::distance(camera()->position(), pivot()->position());
    if (!c.levelPosition) EXPECT_GT(distance, glm::length(Vec3(c.lattice)) * 0.5f) << "the heap's half diagonal";
    // Every cell's block lies within its corner sphere; all of it beyond the near plane.
    float nearest = 1e9f;
    for (const auto& cell : GridManager::Instance()->gridList)
      nearest = std::min(nearest, glm::distance(camera()->position(), cell->transform()->position()));
    EXPECT_GT(nearest - std::sqrt(3.f) * 0.5f, engine::Camera::main()->nearClipPlane) << "nearest cell " << nearest;
    Pinch(-190);  // from 200 px apart to 10
    EXPECT_NEAR(input()->zoomFactor, c.limits.y, 1e-4f);
  }
}

TEST_F(CameraTest, HintsFollowTheFirstTapOrbitAndZoom) {
  using Hints3 = std::vector<bool>;
  enum Gesture { TapG, OrbitG, PinchG };
  struct Case {
    const char* name;
    bool tapDone, orbitDone, zoomDone;
    bool zoomLevel, useCameraRotation;
    Hints3 atStart;
    std::vector<Gesture> gestures;
    Hints3 atEnd;
    bool tapFlag, orbitFlag, zoomFlag;
  };
  const Case cases[] = {
      {"fresh: tap shows the orbit hint, the orbit hides it", false, false, false, false, false, {1, 0, 0},
       {TapG, OrbitG}, {0, 0, 0}, true, true, false},
      {"fresh: the tap replaces the tap hint with the orbit hint", false, false, false, false, false, {1, 0, 0},
       {TapG}, {0, 1, 0}, true, false, false},
      {"an orbit before any tap sets nothing", false, false, false, false, true, {1, 0, 0}, {OrbitG}, {1, 0, 0},
       false, false, false},
      {"a zoom-teaching first level shows the zoom hint instead", false, false, false, true, true, {0, 0, 1}, {TapG},
       {0, 1, 0}, true, false, false},
      {"a pinch on a zoom-teaching level completes it", false, false, false, true, true, {0, 0, 1}, {PinchG},
       {0, 0, 0}, false, false, true},
      {"a zoom hint cannot be completed where the level does not zoom", true, true, false, true, false, {0, 0, 1},
       {PinchG, OrbitG}, {0, 0, 1}, true, true, false},
      {"a pinch on a level that does not teach zooming sets no flag", false, false, false, false, true, {1, 0, 0},
       {PinchG}, {1, 0, 0}, false, false, false},
      {"the orbit hint shown by the tap is hidden for good by a zoom", false, false, false, true, true, {0, 0, 1},
       {TapG, PinchG}, {0, 0, 0}, true, false, true},
      {"with every flag set nothing shows", true, true, true, true, true, {0, 0, 0}, {TapG, OrbitG, PinchG},
       {0, 0, 0}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Store::DeleteAll();
    Registry::SetTutorialShown(c.tapDone);
    Registry::SetTutorial2Shown(c.orbitDone);
    Registry::SetTutorial3Shown(c.zoomDone);
    LoadLevel(c.useCameraRotation, c.zoomLevel);
    EXPECT_EQ(Hints(), c.atStart);
    for (Gesture g : c.gestures) {
      if (g == TapG) TapBlock();
      if (g == OrbitG) Orbit();
      if (g == PinchG) Pinch(30);
      Step(30);  // let the run-on and the tray settle
    }
    EXPECT_EQ(Hints(), c.atEnd);
    EXPECT_EQ(Registry::TutorialShown(), c.tapFlag);
    EXPECT_EQ(Registry::Tutorial2Shown(), c.orbitFlag);
    EXPECT_EQ(Registry::Tutorial3Shown(), c.zoomFlag);
  }
}

}  // namespace
