#pragma once
// Geometry conventions: y up, z forward, x right (right = up x forward, left-handed).
// Euler angles are degrees and apply z, then x, then y: q = Ry(y) * Rx(x) * Rz(z).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using IVec3 = glm::ivec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kRight{1, 0, 0};

Quat QuatFromEuler(Vec3 degrees);
// Angles in [0, 360).
Vec3 EulerFromQuat(Quat q);
Quat AngleAxis(float degrees, Vec3 axis);
float Deg2Rad(float degrees);
float Rad2Deg(float radians);
// Angle between two rotations in degrees.
float QuatAngle(Quat a, Quat b);
// Wraps an angle to (-180, 180].
float WrapAngle(float degrees);

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
