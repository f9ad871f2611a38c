#pragma once
// Value tweens: transform moves, jumps, rotations, scales and shakes, and tweens of
// float, int and 2D values through a setter. Tweens live in one pooled store owned by
// this module and advance in UpdateAll (called by the frame loop); callers keep small
// `Tween` handles that turn into safe no-ops once the tween is gone.
//
// Timing rules:
// - A tween captures its start value when it really starts: at its first update, or
//   when its delay is over. Until then it leaves its target alone.
// - A delay is waited once, before the first loop.
// - Completion callbacks run on the main thread inside UpdateAll (or inside Kill with
//   complete = true). They may start and kill tweens freely; tweens started from a
//   callback take their first step in the next UpdateAll.
// - A tween whose target is destroyed ends quietly: no further writes, no callback.
// - Tweens advance in the order they were made, so of two on one property the later wins.
//
// Storage rules (pool.h has the layout):
// - A frame of steady float and int tweens touches only their hot fields (62 bytes each,
//   read as dense runs) and allocates nothing; a setter of up to 16 bytes of trivially
//   copyable captures lives among them, a larger one in the cold record.
// - Adding a kind of tween: write its KindOps (how it reads its start value and how it
//   shows an eased progress) and its factory in one file of engine/tween/, using the cold
//   record's fields or new ones there; declare the factory below. Nothing else changes.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/math/math.h"
#include "engine/tween/ease.h"
#include "engine/tween/inline_function.h"
#include "engine/tween/value_setter.h"

namespace engine {
class Object;
class Transform;
}  // namespace engine

namespace engine::tween {

enum class LoopType : std::uint8_t {
  Restart,  // every loop plays from the start value to the end value
  Yoyo,     // odd loops play forward, even loops back: out and back again
};

enum class RotateMode : std::uint8_t {
  Shortest,   // to the end rotation the shortest way (spherical interpolation)
  FullAngle,  // interpolates Euler angles from the start ones (each in [0, 360), where
              // a hair below 360 counts as 0) to the given ones, so (0, 360, 0) from
              // identity is one whole turn about y
};

using Callback = InlineFunction<void()>;

namespace detail {
struct Access;
}

// Handle to a pooled tween. Copies refer to the same tween. Every call on a handle whose
// tween has completed or been killed does nothing (the setters return the handle as is).
class Tween {
 public:
  Tween() = default;

  // True while the tween is waiting out its delay or playing.
  bool IsActive() const;
  bool IsSequence() const;
  // Ends the tween. With complete = true it first jumps to its end state and runs its
  // completion callback (a sequence completes its children in order first).
  void Kill(bool complete = false) const;

  Tween SetEase(Ease ease) const;
  // Seconds before the tween starts; ignored once it has started.
  Tween SetDelay(float seconds) const;
  // count: number of plays (1 = once); -1 plays forever. Infinite loops inside a
  // sequence play once.
  Tween SetLoops(int count, LoopType type = LoopType::Restart) const;
  Tween OnComplete(Callback callback) const;
  // Unscaled tweens advance by the unscaled frame time (they run at time scale 0).
  Tween SetUnscaled(bool unscaled = true) const;
  // The object KillTarget matches and whose destruction ends the tween. Transform tweens
  // start with their transform as target; they also end when the transform is destroyed.
  Tween SetTarget(const Object* target) const;

  // Sequences only: plays `tween` after everything appended before. The tween must be a
  // fresh one (not started, not in another sequence); it then belongs to the sequence,
  // runs on the sequence's clock and ends with it. Its delay counts as part of its step;
  // its callback runs each time the sequence plays it to its end.
  Tween Append(Tween tween) const;
  // Sequences only: a pause of the given length.
  Tween AppendInterval(float seconds) const;

  // Length of one loop without the delay (for a sequence, of all its steps).
  float Duration() const;
  // Time played so far over all loops, without the delay.
  float Elapsed() const;

  friend bool operator==(const Tween&, const Tween&) = default;

 private:
  friend struct detail::Access;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;  // 0: never refers to a tween
};

// ---- Transform tweens. A missing or destroyed transform gives an inactive handle. ----

Tween Move(Transform* target, Vec3 to, float duration, bool snapping = false);
Tween LocalMove(Transform* target, Vec3 to, float duration, bool snapping = false);
// One local coordinate; the other two are left as they are each frame.
Tween LocalMoveX(Transform* target, float to, float duration, bool snapping = false);
Tween LocalMoveY(Transform* target, float to, float duration, bool snapping = false);
Tween LocalMoveZ(Transform* target, float to, float duration, bool snapping = false);
// Moves in a straight line to `to` while rising in `numJumps` arcs, each peaking
// `jumpPower` above the line (world up for Jump, the parent's up for LocalJump).
Tween Jump(Transform* target, Vec3 to, float jumpPower, int numJumps, float duration, bool snapping = false);
Tween LocalJump(Transform* target, Vec3 to, float jumpPower, int numJumps, float duration, bool snapping = false);
// To Euler angles in degrees.
Tween Rotate(Transform* target, Vec3 eulerDegrees, float duration, RotateMode mode = RotateMode::Shortest);
Tween LocalRotate(Transform* target, Vec3 eulerDegrees, float duration, RotateMode mode = RotateMode::Shortest);
Tween Rotate(Transform* target, Quat to, float duration);
Tween LocalRotate(Transform* target, Quat to, float duration);
// Local scale.
Tween Scale(Transform* target, Vec3 to, float duration);
Tween Scale(Transform* target, float to, float duration);
// Shakes of the local position and local rotation: a random walk of about
// vibrato × duration steps whose waypoints lie within `strength` of the start (per axis;
// degrees for rotations) and turn back by up to `randomness` degrees from the previous
// step's opposite. The shake ends exactly at the start value; with fadeOut the
// waypoints shrink towards the end. Each shake draws its walk from the engine's shared
// random source when it is created.
Tween ShakePosition(Transform* target, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                    bool snapping = false, bool fadeOut = true);
Tween ShakePosition(Transform* target, float duration, float strength, int vibrato = 10, float randomness = 90,
                    bool snapping = false, bool fadeOut = true);
Tween ShakeRotation(Transform* target, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);
Tween ShakeRotation(Transform* target, float duration, float strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);

// ---- Sequences ----

// An empty sequence; fill it with Append. Its own ease is Linear unless set.
Tween Sequence();

// ---- Value tweens ----

namespace detail {
struct Num {
  double x = 0, y = 0;
};
using Getter = InlineFunction<Num()>;
enum class ValueType : std::uint8_t { Float, Int, Vec2 };
Tween MakeValue(ValueType type, Num from, Getter fromGetter, Num to, float duration, ValueSetter setter,
                const Object* target);
inline int RoundToInt(double v) { return static_cast<int>(std::llround(v)); }
}  // namespace detail

// Every update hands the current value to `setter`. The optional target is matched by
// KillTarget; once it is destroyed the tween ends without calling the setter again.
// The getter forms read the start value when the tween starts.
template <class F>
  requires std::invocable<F&, float>
Tween ValueFloat(float from, float to, float duration, F&& setter, const Object* target = nullptr) {
  return detail::MakeValue(
      detail::ValueType::Float, {from, 0}, nullptr, {to, 0}, duration,
      [f = std::forward<F>(setter)](double x, double) mutable { f(static_cast<float>(x)); }, target);
}
template <class G, class F>
  requires std::invocable<G&> && std::invocable<F&, float>
Tween ValueFloat(G&& from, float to, float duration, F&& setter, const Object* target = nullptr) {
  return detail::MakeValue(
      detail::ValueType::Float, {},
      [g = std::forward<G>(from)]() mutable { return detail::Num{static_cast<float>(g()), 0}; }, {to, 0}, duration,
      [f = std::forward<F>(setter)](double x, double) mutable { f(static_cast<float>(x)); }, target);
}

// Writes the current value to *target on every update, with no setter call. The optional
// owner is matched by KillTarget; once it is destroyed the tween ends without writing again.
// A null target gives an inactive handle.
Tween ValueFloat(float from, float to, float duration, float* target, const Object* owner = nullptr);

// Rounds to the nearest integer (halves away from zero).
template <class F>
  requires std::invocable<F&, int>
Tween ValueInt(int from, int to, float duration, F&& setter, const Object* target = nullptr) {
  return detail::MakeValue(
      detail::ValueType::Int, {static_cast<double>(from), 0}, nullptr, {static_cast<double>(to), 0}, duration,
      [f = std::forward<F>(setter)](double x, double) mutable { f(detail::RoundToInt(x)); }, target);
}
template <class G, class F>
  requires std::invocable<G&> && std::invocable<F&, int>
Tween ValueInt(G&& from, int to, float duration, F&& setter, const Object* target = nullptr) {
  return detail::MakeValue(
      detail::ValueType::Int, {},
      [g = std::forward<G>(from)]() mutable { return detail::Num{static_cast<double>(static_cast<int>(g())), 0}; },
      {static_cast<double>(to), 0}, duration,
      [f = std::forward<F>(setter)](double x, double) mutable { f(detail::RoundToInt(x)); }, target);
}

template <class F>
  requires std::invocable<F&, Vec2>
Tween ValueVec2(Vec2 from, Vec2 to, float duration, F&& setter, const Object* target = nullptr) {
  return detail::MakeValue(
      detail::ValueType::Vec2, {from.x, from.y}, nullptr, {to.x, to.y}, duration,
      [f = std::forward<F>(setter)](double x, double y) mutable {
        f(Vec2(static_cast<float>(x), static_cast<float>(y)));
      },
      target);
}
template <class G, class F>
  requires std::invocable<G&> && std::invocable<F&, Vec2>
Tween ValueVec2(G&& from, Vec2 to, float duration, F&& setter, const Object* target = nullptr) {
  return detail::MakeValue(
      detail::ValueType::Vec2, {},
      [g = std::forward<G>(from)]() mutable {
        Vec2 v = g();
        return detail::Num{v.x, v.y};
      },
      {to.x, to.y}, duration,
      [f = std::forward<F>(setter)](double x, double y) mutable {
        f(Vec2(static_cast<float>(x), static_cast<float>(y)));
      },
      target);
}

// ---- The whole store ----

// Advances every tween: unscaled ones by unscaledDelta, the others by scaledDelta.
void UpdateAll(float scaledDelta, float unscaledDelta);
// Ends every tween without completing it (a scene load calls this).
void KillAll();
// Ends the tweens whose target is `target` (a transform, or the object given to a value
// tween or to SetTarget), sequence steps included; returns how many it ended. Tweens
// started by completion callbacks during the call are left alone.
int KillTarget(const Object* target, bool complete = false);
// Tweens alive now, sequence steps included.
int ActiveCount();

}  // namespace engine::tween
