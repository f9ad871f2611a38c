/*
 * Builds directions, look rotations, ring positions and ray-plane hits, plus small vector and
 * division helpers. Most of the direction work rests on Normalize, whose zero result for very
 * short vectors is the signal LookRotation tests before it builds axes. The ring code and LookAt
 * go through LookRotation, so they share its handling of vertical and zero directions. Degenerate
 * input gives a defined fallback here, such as identity, an empty list or the ray's origin.
 */
#include "toolkit/utilities/geometry.h"

#include <climits>
#include <cmath>
#include <string>

#include "engine/services/log.h"
#include "engine/services/random.h"
#include "toolkit/utilities/approximately.h"

namespace Trevalin {

using engine::Quat;
using engine::Vec3;

// A NaN length also fails the comparison, so such a vector becomes zero instead of spreading NaN.
Vec3 MathUtils::Normalize(Vec3 v) {
  const float length = glm::length(v);
  return length > 0.00001f ? v / length : Vec3(0);
}

Quat MathUtils::LookRotation(Vec3 forward) {
  const Vec3 f = Normalize(forward);
  // The quaternion constructor takes w first, so this is the identity.
  if (f == Vec3(0)) return Quat(1, 0, 0, 0);
  // The operand order matters: up cross forward gives +x for a forward of +z; swapped, it would
  // point left.
  Vec3 right = glm::cross(engine::kUp, f);
  const float rightLength = glm::length(right);
  // Straight up or down: any right axis in the horizontal plane will do; keep world right.
  right = rightLength > 0.00001f ? right / rightLength : engine::kRight;
  // Forward and right are perpendicular unit vectors, so their cross product already has unit
  // length.
  const Vec3 up = glm::cross(f, right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, up, f)));
}

Vec3 MathUtils::GetDirection(Vec3 target, Vec3 start, bool flatY) {
  Vec3 d = target - start;
  if (flatY) d.y = 0;
  return Normalize(d);
}

Quat MathUtils::LookAt(Vec3 target, Vec3 start, bool flatY) { return LookRotation(GetDirection(target, start, flatY)); }

std::vector<Vec3> MathUtils::GetCircularPositions(Vec3 startPosition, std::int32_t initialAmount, float radius,
                                                  std::int32_t step) {
  std::vector<Vec3> positions;
  // Multiplied in 64 bits, since 100000 x 100000 would overflow 32 bits before the limit below
  // could reject it.
  const std::int64_t count = static_cast<std::int64_t>(initialAmount) * step;
  if (count <= 0) return positions;
  if (count > kMaxCircularPositions) {
    engine::Log::Error("GetCircularPositions: " + std::to_string(initialAmount) + " x " + std::to_string(step) +
                       " = " + std::to_string(count) + " positions is more than a ring may hold (" +
                       std::to_string(kMaxCircularPositions) + "); no positions made.");
    return positions;
  }
  positions.reserve(static_cast<std::size_t>(count));
  // For an amount of 4, step 2 and radius 1 this makes 8 positions, about 0.785 radians apart, at
  // distance 4.
  const float angleStep = 6.2831855f / static_cast<float>(count);
  const float distance = static_cast<float>(step) * radius * 2;
  float angle = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const Quat look = LookRotation(Vec3(std::cos(angle) * radius, 0, std::sin(angle) * radius));
    // Forward plus right points 45 degrees between the two. At angle 0 forward is +x and right is
    // -z, so the first unit vector is about (0.707, 0, -0.707).
    const Vec3 unit = Normalize(look * engine::kForward + look * engine::kRight);
    positions.push_back(startPosition + distance * unit);
    angle -= angleStep;
  }
  return positions;
}

Vec3 CameraExtensions::GetWorldPositionOnPlane(const engine::Camera& camera, Vec3 screenPosition, float z) {
  return GetWorldPositionOnPlane(camera, screenPosition, engine::kForward, Vec3(0, 0, z));
}

Vec3 CameraExtensions::GetWorldPositionOnPlane(const engine::Camera& camera, Vec3 screenPosition, Vec3 inNormal,
                                               Vec3 inPoint) {
  const engine::Ray ray = camera.ScreenPointToRay(screenPosition);
  const Vec3 n = MathUtils::Normalize(inNormal);
  const float denominator = glm::dot(n, ray.direction);
  float distance = 0;
  // Solves dot(n, origin + t * direction) = dot(n, inPoint) for t. With the origin at z = -10, a
  // direction of +z and the plane z = 0, t is 10.
  if (!Approximately(denominator, 0)) distance = (glm::dot(n, inPoint) - glm::dot(n, ray.origin)) / denominator;
  return ray.origin + distance * ray.direction;
}

Vec3 Vector3Extensions::LocalToWorld(Vec3 vector, const engine::Transform& transform) {
  return transform.rotation() * vector;
}

Vec3 Vector3Extensions::WorldToLocal(Vec3 vector, const engine::Transform& transform) {
  return glm::inverse(transform.rotation()) * vector;
}

Vec3 Vector3Extensions::JitterVector(Vec3 vector, float xJit, float yJit, float zJit) {
  // Separate statements fix the order of the draws; as arguments of one call they could be
  // evaluated in any order.
  const float rx = engine::Random::Range(-xJit, xJit);
  const float ry = engine::Random::Range(-yJit, yJit);
  const float rz = engine::Random::Range(-zJit, zJit);
  // The jitter is relative: x = 10 with xJit = 0.1 lands between 9 and 11, and a component of 0
  // stays 0.
  return Vec3(vector.x + vector.x * rx, vector.y + vector.y * ry, vector.z + vector.z * rz);
}

Vec3 Vector3Extensions::GetNaNSafeVector3(Vec3 v) {
  for (int i = 0; i < 3; ++i)
    if (std::isnan(v[i])) v[i] = 0;
  return v;
}

// Only an exact zero, of either sign, selects the default; a tiny divisor can still overflow to
// infinity.
float MathExtensions::SafeDivide(float a, float b, float defaultValue) { return b == 0 ? defaultValue : a / b; }

std::int32_t MathExtensions::SafeDivide(std::int32_t a, std::int32_t b, std::int32_t defaultValue) {
  if (b == 0) return defaultValue;
  // INT32_MIN / -1 does not fit in 32 bits: give the wrapped value instead of trapping.
  if (a == INT32_MIN && b == -1) return INT32_MIN;
  return a / b;
}

}  // namespace Trevalin
