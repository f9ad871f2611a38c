/*
 * Converts between degrees, radians, Euler angles and quaternions, and measures or wraps angles.
 */
#include "engine/math/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Deg2Rad(float degrees) { return degrees * 0.017453292519943295f; }
float Rad2Deg(float radians) { return radians * 57.29577951308232f; }

Quat AngleAxis(float degrees, Vec3 axis) { return glm::angleAxis(Deg2Rad(degrees), glm::normalize(axis)); }

Quat QuatFromEuler(Vec3 d) {
  return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

namespace {
float Norm360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // Adding 360 to a tiny negative such as -1e-9 rounds to exactly 360, which must become 0 to stay
  // below 360.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}
}  // namespace

Vec3 EulerFromQuat(Quat q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto M = [&](int r, int c) { return m[c][r]; };  // glm is column-major
  float sx = std::clamp(-M(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(M(0, 2), M(2, 2));
    z = std::atan2(M(1, 0), M(1, 1));
  } else {
    // With x at 90 degrees up or down, y and z turn about the same axis, so z is set to 0 and y
    // carries the whole turn.
    z = 0;
    y = std::atan2(-M(2, 0), M(0, 0));
  }
  return {Norm360(Rad2Deg(x)), Norm360(Rad2Deg(y)), Norm360(Rad2Deg(z))};
}

float QuatAngle(Quat a, Quat b) {
  // q and -q are the same rotation, hence the abs; the min keeps rounding from pushing acos out of
  // its domain into NaN.
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return Rad2Deg(2.0f * std::acos(d));
}

float WrapAngle(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}

}  // namespace engine
