#pragma once
#include "engine/core/component.h"
#include "engine/core/not_copied.h"
#include "engine/math/math.h"

namespace engine {

class Scene;

// An axis-aligned box in its object's local space, placed in the world by the object's
// full transform (position, rotation and scale). Its layer is the object's layer.
// Only active, enabled colliders of a running scene take part in ray casts.
// Center and size go through setters so that ray casts know when the box changed.
class BoxCollider final : public ComponentOf<BoxCollider> {
 public:
  BoxCollider() = default;
  ~BoxCollider() override;

  Vec3 center() const { return center_; }
  Vec3 size() const { return size_; }
  void setCenter(Vec3 center);
  void setSize(Vec3 size);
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

  Vec3 center_{0};
  Vec3 size_{1};
  // Where the collider is registered, and its cache: a copy starts with neither.
  struct Registration {
    Cache cache;
    Scene* scene = nullptr;
    int index = -1;
  };
  mutable NotCopied<Registration> registration_;
};

}  // namespace engine
