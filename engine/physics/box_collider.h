#pragma once
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class Scene;

// An axis-aligned box in its object's local space, placed in the world by the object's
// full transform (position, rotation and scale). Its layer is the object's layer.
// Only active, enabled colliders of a running scene take part in ray casts.
class BoxCollider final : public ComponentOf<BoxCollider> {
 public:
  BoxCollider() = default;
  BoxCollider(const BoxCollider& other);  // fields only; the copy registers on its own
  ~BoxCollider() override;

  Vec3 center{0};
  Vec3 size{1};
  bool isTrigger = false;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics;
  friend struct PhysicsAccess;  // the cast loop in physics.cpp
  // The box's world-to-local matrix, refreshed when the world matrix or the box changed.
  struct Cache {
    Mat4 world{0};  // matrix the inverse was computed from
    Mat4 worldToLocal{1};
    Vec3 cachedCenter{0}, cachedSize{0};
    bool valid = false;  // false for a flattened box (a zero scale axis)
    bool primed = false;
  };
  const Cache& UpdateCache(const Mat4& world) const;
  void Unregister();

  mutable Cache cache_;
  Scene* registeredIn_ = nullptr;
  int registryIndex_ = -1;
};

}  // namespace engine
