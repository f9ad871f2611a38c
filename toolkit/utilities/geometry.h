#pragma once
// Stateless vector, rotation and camera helpers. World space is y up, z forward; a look
// rotation along d has d as its forward axis and an up axis as close to world up as
// possible. Normalizing gives the zero vector for lengths of 0.00001 or less.
#include <cstdint>
#include <vector>

#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/render/camera.h"

namespace Trevalin {

struct MathUtils {
  // target - start (with y zeroed when flatY), normalized.
  static engine::Vec3 GetDirection(engine::Vec3 target, engine::Vec3 start, bool flatY);
  // The look rotation along GetDirection; identity for a zero direction.
  static engine::Quat LookAt(engine::Vec3 target, engine::Vec3 start, bool flatY);
  // The most positions one ring holds (768 KB of them). Larger counts only come from a
  // fault and would ask for gigabytes.
  static constexpr std::int64_t kMaxCircularPositions = 65536;
  // initialAmount * step positions on a horizontal ring through startPosition, at distance
  // 2 * step * radius, starting at -45 degrees from +x toward +z and going the other way.
  // More than kMaxCircularPositions is refused with an error in the log: an empty list.
  static std::vector<engine::Vec3> GetCircularPositions(engine::Vec3 startPosition, std::int32_t initialAmount,
                                                        float radius, std::int32_t step);

  // The look rotation along `forward` with world up.
  static engine::Quat LookRotation(engine::Vec3 forward);
  static engine::Vec3 Normalize(engine::Vec3 v);
};

struct CameraExtensions {
  // Where the ray through the screen point meets the plane of constant world z.
  static engine::Vec3 GetWorldPositionOnPlane(const engine::Camera& camera, engine::Vec3 screenPosition, float z);
  // Where the ray meets the plane through inPoint with normal inNormal; the ray's origin
  // when it runs parallel to the plane. Planes behind the camera give points behind it.
  static engine::Vec3 GetWorldPositionOnPlane(const engine::Camera& camera, engine::Vec3 screenPosition,
                                              engine::Vec3 inNormal, engine::Vec3 inPoint);
};

struct Vector3Extensions {
  // Directions, not points: rotation only.
  static engine::Vec3 LocalToWorld(engine::Vec3 vector, const engine::Transform& transform);
  static engine::Vec3 WorldToLocal(engine::Vec3 vector, const engine::Transform& transform);
  // Each component moved by up to its jitter times its own value (x, then y, then z drawn).
  static engine::Vec3 JitterVector(engine::Vec3 vector, float xJit = 0, float yJit = 0, float zJit = 0);
  // NaN components become 0; infinities stay.
  static engine::Vec3 GetNaNSafeVector3(engine::Vec3 vector3);
};

struct MathExtensions {
  // defaultValue when b is exactly 0.
  static float SafeDivide(float a, float b, float defaultValue = 0);
  // Truncates toward zero.
  static std::int32_t SafeDivide(std::int32_t a, std::int32_t b, std::int32_t defaultValue = 0);
};

}  // namespace Trevalin
