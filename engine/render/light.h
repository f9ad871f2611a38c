#pragma once
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

// A light source. Directional lights shine along the object's forward axis; point and
// spot lights reach `range` units, spots within `spotAngle` degrees (full cone angle).
class Light final : public ComponentOf<Light> {
 public:
  Light() = default;
  Light(const Light&) = default;

  LightType type = LightType::Directional;
  Color color{1, 1, 1, 1};
  float intensity = 1;
  float range = 10;
  float spotAngle = 30;
  bool shadows = false;
};

}  // namespace engine
