// Transform tweens: moves, single-axis moves, jumps, rotations and scales. Each kind is its
// KindOps (start value, showing) beside its factory.
#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/services/log.h"
#include "engine/tween/pool.h"

namespace engine::tween {
namespace detail {

// Common first step of the transform factories. Callers must test for kNone before touching the
// slot; Access::Of then turns kNone into an empty handle.
std::uint32_t NewTransformTween(const KindOps& kind, Transform* target, float duration) {
  if (!Exists(target)) {
    Log::Warning("Tween: the target transform is missing or destroyed; no tween started");
    return kNone;
  }
  std::uint32_t slot = S().Allocate(kind);
  SetTransform(S().ColdAt(slot), target);
  // The transform is also set as the tween's target, which a caller can change later without
  // touching the transform being moved.
  SetTarget(slot, target);
  // Negative and NaN durations both fail the comparison and become 0.
  S().HotOf(slot).duration = duration > 0 ? duration : 0;
  return slot;
}

namespace {

Cold& C(std::uint32_t slot) { return S().ColdAt(slot); }

Vec3 Snap(Vec3 v, bool snapping) { return snapping ? glm::round(v) : v; }

// Height factor of the jump: one parabola per jump, 0 at each landing and 1 at each peak. With 2
// jumps, e = 0.25 gives x = 0.5 and so 4 * 0.5 * 0.5 = 1.
float JumpArc(float e, int jumps) {
  float x = e * static_cast<float>(jumps);
  // Progress outside the jumps, as from an overshooting ease, stays on the straight path instead
  // of starting another arc.
  if (!(x > 0) || x >= static_cast<float>(jumps)) return 0;
  float f = x - std::floor(x);
  return 4 * f * (1 - f);
}

// The ends return the given rotations untouched, so a finished turn lands exactly on b with no
// rounding from the interpolation.
Quat Slerp(Quat a, Quat b, float e) {
  if (e == 0) return a;
  if (e == 1) return b;
  // q and -q are the same rotation; flipping one when the dot product is negative keeps the turn
  // on the shorter arc.
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(glm::slerp(a, b, e));
}

// Start angles for a full-angle turn: a turn that just ended at 360 reads back as
// 359.99..., which would make the next full turn a tiny one.
Vec3 StartEuler(Quat q) {
  // An angle of 359.9995 becomes about -0.0005, so a turn to 360 still covers the full circle.
  Vec3 e = EulerFromQuat(q);
  for (int i = 0; i < 3; ++i)
    if (e[i] > 359.999f) e[i] -= 360.0f;
  return e;
}

// Shortest mode blends quaternions. Other modes blend the three angles separately, which is what
// lets a turn from 0 to 360 go all the way round, since as quaternions both ends are the same
// pose.
Quat Turn(const Cold& c, float e) {
  return c.rotateMode == RotateMode::Shortest ? Slerp(c.fromQ, c.toQ, e) : QuatFromEuler(glm::mix(c.from, c.to, e));
}

// Fills only the start value that Turn reads for the mode, so the mode must not change once the
// tween has started.
void CaptureRotation(Cold& c, Quat now) {
  if (c.rotateMode == RotateMode::Shortest)
    c.fromQ = now;
  else
    c.from = StartEuler(now);
}

// glm::mix does not clamp, so an ease that goes past 1 carries the transform beyond its goal and
// back.
const KindOps kMove{
    [](Cold& c, const Hot&) { c.from = c.transform->position(); },
    [](std::uint32_t, Cold& c, float e) {
      c.transform->setPosition(Snap(glm::mix(c.from, c.to, e), c.snapping));
    }};

const KindOps kLocalMove{
    [](Cold& c, const Hot&) { c.from = c.transform->localPosition(); },
    [](std::uint32_t, Cold& c, float e) {
      c.transform->setLocalPosition(Snap(glm::mix(c.from, c.to, e), c.snapping));
    }};

// One local coordinate (c.axis); the others are read back each frame.
const KindOps kLocalMoveAxis{
    [](Cold& c, const Hot&) { c.from.x = c.transform->localPosition()[c.axis]; },
    [](std::uint32_t, Cold& c, float e) {
      // Reading the position afresh lets tweens on different axes of one transform run together; a
      // stored position would undo the others' changes.
      Vec3 lp = c.transform->localPosition();
      // The single coordinate is kept in x of from and to, whatever axis it belongs to.
      float v = c.from.x + (c.to.x - c.from.x) * e;
      lp[c.axis] = c.snapping ? std::round(v) : v;
      c.transform->setLocalPosition(lp);
    }};

// The arc is added on top of the straight path, so jumpPower is the height above that line, equal
// for each jump. Snapping comes last and rounds the height too.
Vec3 JumpPoint(const Cold& c, float e) {
  Vec3 p = glm::mix(c.from, c.to, e);
  p.y += c.jumpPower * JumpArc(e, c.numJumps);
  return Snap(p, c.snapping);
}

const KindOps kJump{
    [](Cold& c, const Hot&) { c.from = c.transform->position(); },
    [](std::uint32_t, Cold& c, float e) { c.transform->setPosition(JumpPoint(c, e)); }};

const KindOps kLocalJump{
    [](Cold& c, const Hot&) { c.from = c.transform->localPosition(); },
    [](std::uint32_t, Cold& c, float e) { c.transform->setLocalPosition(JumpPoint(c, e)); }};

const KindOps kRotate{[](Cold& c, const Hot&) { CaptureRotation(c, c.transform->rotation()); },
                      [](std::uint32_t, Cold& c, float e) { c.transform->setRotation(Turn(c, e)); }};

const KindOps kLocalRotate{
    [](Cold& c, const Hot&) { CaptureRotation(c, c.transform->localRotation()); },
    [](std::uint32_t, Cold& c, float e) { c.transform->setLocalRotation(Turn(c, e)); }};

// Scales are built by MoveLike with snapping off, and this kind does not read the flag.
const KindOps kScale{[](Cold& c, const Hot&) { c.from = c.transform->localScale(); },
                     [](std::uint32_t, Cold& c, float e) {
                       c.transform->setLocalScale(glm::mix(c.from, c.to, e));
                     }};

// The start value is not read here but by the kind's capture when the tween starts, so a delayed
// move sets out from wherever the transform is by then.
Tween MoveLike(const KindOps& kind, Transform* target, Vec3 to, float duration, bool snapping) {
  std::uint32_t slot = NewTransformTween(kind, target, duration);
  if (slot != kNone) {
    C(slot).to = to;
    C(slot).snapping = snapping;
  }
  return Access::Of(slot);
}

Tween MoveAxis(Transform* target, int axis, float to, float duration, bool snapping) {
  std::uint32_t slot = NewTransformTween(kLocalMoveAxis, target, duration);
  if (slot != kNone) {
    Cold& c = C(slot);
    // Used as an index into a Vec3, so it must be 0, 1 or 2; the LocalMoveX, Y and Z factories
    // pass just these.
    c.axis = static_cast<std::uint8_t>(axis);
    c.to.x = to;
    c.snapping = snapping;
  }
  return Access::Of(slot);
}

Tween JumpLike(const KindOps& kind, Transform* target, Vec3 to, float jumpPower, int numJumps, float duration,
               bool snapping) {
  std::uint32_t slot = NewTransformTween(kind, target, duration);
  if (slot != kNone) {
    Cold& c = C(slot);
    c.to = to;
    c.jumpPower = jumpPower;
    // JumpArc gives no height for a count of 0, so the least is one jump.
    c.numJumps = std::max(numJumps, 1);
    c.snapping = snapping;
  }
  return Access::Of(slot);
}

// Stores the goal both as angles and as a quaternion, because Turn picks one of them by mode.
Tween RotateLike(const KindOps& kind, Transform* target, Vec3 euler, float duration, RotateMode mode) {
  std::uint32_t slot = NewTransformTween(kind, target, duration);
  if (slot != kNone) {
    Cold& c = C(slot);
    c.rotateMode = mode;
    c.to = euler;
    c.toQ = QuatFromEuler(euler);
  }
  return Access::Of(slot);
}

Tween RotateToQuat(const KindOps& kind, Transform* target, Quat to, float duration) {
  std::uint32_t slot = NewTransformTween(kind, target, duration);
  // Slerp returns the goal as it is at the end, so it has to be of unit length already. rotateMode
  // keeps its default, Shortest, the mode in which Turn reads toQ.
  if (slot != kNone) C(slot).toQ = glm::normalize(to);
  return Access::Of(slot);
}

}  // namespace
}  // namespace detail

using namespace detail;

Tween Move(Transform* target, Vec3 to, float duration, bool snapping) {
  return MoveLike(kMove, target, to, duration, snapping);
}
Tween LocalMove(Transform* target, Vec3 to, float duration, bool snapping) {
  return MoveLike(kLocalMove, target, to, duration, snapping);
}
Tween LocalMoveX(Transform* target, float to, float duration, bool snapping) {
  return MoveAxis(target, 0, to, duration, snapping);
}
Tween LocalMoveY(Transform* target, float to, float duration, bool snapping) {
  return MoveAxis(target, 1, to, duration, snapping);
}
Tween LocalMoveZ(Transform* target, float to, float duration, bool snapping) {
  return MoveAxis(target, 2, to, duration, snapping);
}
Tween Jump(Transform* target, Vec3 to, float jumpPower, int numJumps, float duration, bool snapping) {
  return JumpLike(kJump, target, to, jumpPower, numJumps, duration, snapping);
}
Tween LocalJump(Transform* target, Vec3 to, float jumpPower, int numJumps, float duration, bool snapping) {
  return JumpLike(kLocalJump, target, to, jumpPower, numJumps, duration, snapping);
}
Tween Rotate(Transform* target, Vec3 eulerDegrees, float duration, RotateMode mode) {
  return RotateLike(kRotate, target, eulerDegrees, duration, mode);
}
Tween LocalRotate(Transform* target, Vec3 eulerDegrees, float duration, RotateMode mode) {
  return RotateLike(kLocalRotate, target, eulerDegrees, duration, mode);
}
Tween Rotate(Transform* target, Quat to, float duration) { return RotateToQuat(kRotate, target, to, duration); }
Tween LocalRotate(Transform* target, Quat to, float duration) {
  return RotateToQuat(kLocalRotate, target, to, duration);
}
Tween Scale(Transform* target, Vec3 to, float duration) { return MoveLike(kScale, target, to, duration, false); }
// One number for a uniform scale: the same goal on all three axes.
Tween Scale(Transform* target, float to, float duration) { return Scale(target, Vec3(to), duration); }

}  // namespace engine::tween
