// Shakes of the local position and rotation: a seeded random walk whose waypoints can be
// rebuilt from any progress.
#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/services/random.h"
#include "engine/tween/pool.h"

namespace engine::tween {
namespace detail {
namespace {

// Mixes 64 bits by xor-shifts and odd multipliers. Each step can be undone, so different inputs
// never collide, and neighbouring waypoint numbers still give very different results.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

float Rand01(std::uint64_t seed, int k, int j) {
  // Multiplying k by 4 keeps the draws of neighbouring waypoints apart while j stays within 0 to
  // 3: waypoint 2 uses the inputs 8, 9 and 10.
  std::uint64_t h = Mix(seed ^ Mix(static_cast<std::uint64_t>(k) * 4 + static_cast<std::uint64_t>(j)));
  // The shift leaves 24 bits, which a float holds exactly, so the result runs from 0 up to, but
  // not including, 1.
  return static_cast<float>(h >> 40) * (1.0f / 16777216.0f);
}

// An even height z with an even angle phi spreads the directions evenly over the unit sphere.
Vec3 RandomDirection(std::uint64_t seed, int k) {
  float z = 2 * Rand01(seed, k, 0) - 1;
  float phi = 6.2831853f * Rand01(seed, k, 1);
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// The walk's direction at waypoint k: the opposite of the previous one, turned by up to
// `randomness` degrees about a random axis.
Vec3 WalkDirection(const Cold& c, int k, Vec3 previous) {
  if (k == 1) return RandomDirection(c.seed, 1);
  Vec3 back = -previous;
  Vec3 axis = glm::cross(back, RandomDirection(c.seed, k));
  float len = glm::length(axis);
  // The two directions are nearly parallel, so their cross product gives no usable axis and
  // dividing by its length would blow up.
  if (len < 1e-4f) return back;
  axis /= len;
  float angle = Deg2Rad(c.randomness) * (2 * Rand01(c.seed, k, 2) - 1);
  // Rotation about an axis perpendicular to `back`, so the usual third term, the part along the
  // axis, is zero and left out.
  return back * std::cos(angle) + glm::cross(axis, back) * std::sin(angle);
}

Vec3 Waypoint(const Cold& c, int k, Vec3 direction) {
  // Both ends of the walk are at rest, so a shake starts and finishes at the captured pose without
  // a jump.
  if (k <= 0 || k >= c.segments) return Vec3(0);
  // With 10 segments, waypoint 3 gets 1 - 3/10 = 0.7 of the strength.
  float fade = c.fadeOut ? 1 - static_cast<float>(k) / static_cast<float>(c.segments) : 1;
  return direction * c.strength * fade;
}

void ResetWalk(Cold& c) {
  c.walkSegment = 0;
  c.walkFrom = Vec3(0);
  c.walkDir = WalkDirection(c, 1, Vec3(0));
  c.walkTo = Waypoint(c, 1, c.walkDir);
}

Vec3 ShakeOffset(Cold& c, float p) {
  if (!(p > 0) || p >= 1) return Vec3(0);
  float x = p * static_cast<float>(c.segments);
  // The product can round up to the segment count for p just below 1; the cap keeps it in the last
  // segment.
  int segment = std::min(static_cast<int>(x), c.segments - 1);
  // Each direction depends on the one before, so going back means replaying from the first
  // segment. The seed is unchanged, so the same path returns.
  if (segment < c.walkSegment) ResetWalk(c);
  while (c.walkSegment < segment) {
    ++c.walkSegment;
    int k = c.walkSegment + 1;
    c.walkFrom = c.walkTo;
    c.walkDir = WalkDirection(c, k, c.walkDir);
    c.walkTo = Waypoint(c, k, c.walkDir);
  }
  return glm::mix(c.walkFrom, c.walkTo, x - static_cast<float>(segment));
}

const KindOps kShakePosition{[](Cold& c, const Hot&) {
                               c.from = c.transform->localPosition();
                               ResetWalk(c);
                             },
                             [](std::uint32_t, Cold& c, float e) {
                               // The offset is added to the captured start, not to the current
                               // position, so it never accumulates. The clamp keeps an
                               // overshooting ease at rest.
                               Vec3 p = c.from + ShakeOffset(c, std::clamp(e, 0.0f, 1.0f));
                               c.transform->setLocalPosition(c.snapping ? glm::round(p) : p);
                             }};

const KindOps kShakeRotation{[](Cold& c, const Hot&) {
                               c.fromQ = c.transform->localRotation();
                               ResetWalk(c);
                             },
                             [](std::uint32_t, Cold& c, float e) {
                               Vec3 offset = ShakeOffset(c, std::clamp(e, 0.0f, 1.0f));
                               // At rest the captured rotation is set as it is, free of rounding
                               // from a multiplication.
                               c.transform->setLocalRotation(offset == Vec3(0) ? c.fromQ
                                                                               : c.fromQ * QuatFromEuler(offset));
                             }};

Tween ShakeLike(const KindOps& kind, Transform* target, float duration, Vec3 strength, int vibrato, float randomness,
                bool snapping, bool fadeOut) {
  std::uint32_t slot = NewTransformTween(kind, target, duration);
  if (slot != kNone) {
    Cold& c = S().ColdAt(slot);
    c.strength = strength;
    c.randomness = std::clamp(randomness, 0.0f, 180.0f);
    c.snapping = snapping;
    c.fadeOut = fadeOut;
    const double length = S().HotOf(slot).duration;
    // Vibrato counts segments per second: 10 over 0.5 s gives 5. Two is the least that leaves a
    // waypoint between the resting ends.
    c.segments = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * length)));
    std::mt19937& random = Random::Generator();
    // Two 32-bit draws in separate statements, so their order is fixed and a seeded generator
    // repeats the same shake.
    std::uint64_t high = random();
    c.seed = (high << 32) | random();
  }
  return Access::Of(slot);
}

}  // namespace
}  // namespace detail

using namespace detail;

Tween ShakePosition(Transform* target, float duration, Vec3 strength, int vibrato, float randomness, bool snapping,
                    bool fadeOut) {
  return ShakeLike(kShakePosition, target, duration, strength, vibrato, randomness, snapping, fadeOut);
}
Tween ShakePosition(Transform* target, float duration, float strength, int vibrato, float randomness, bool snapping,
                    bool fadeOut) {
  return ShakePosition(target, duration, Vec3(strength), vibrato, randomness, snapping, fadeOut);
}
Tween ShakeRotation(Transform* target, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
  return ShakeLike(kShakeRotation, target, duration, strength, vibrato, randomness, false, fadeOut);
}
Tween ShakeRotation(Transform* target, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  return ShakeRotation(target, duration, Vec3(strength), vibrato, randomness, fadeOut);
}

}  // namespace engine::tween
