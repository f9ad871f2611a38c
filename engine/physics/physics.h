#pragma once
#include <limits>
#include <vector>

#include "engine/core/layers.h"
#include "engine/math/math.h"

namespace engine {

class BoxCollider;
class Scene;
class Transform;

struct RaycastHit {
  BoxCollider* collider = nullptr;
  Transform* transform = nullptr;
  Vec3 point{0};
  Vec3 normal{0};  // unit normal of the face that was hit, world space
  float distance = 0;
};

// Ray casts against the box colliders of the active scene. A ray that starts inside a
// box does not hit that box. Where boxes meet the ray at the same distance, Raycast
// reports the one registered last and RaycastAll lists them in registration order.
//
// Casts go through a bounding-volume tree of the boxes. It is built when a cast finds the
// colliders as the previous cast left them (none registered, unregistered, resized or
// moved in between), and used until one changes; casts in between test every box.
class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // Whether casts see trigger colliders (on by default).
  static bool castsHitTriggers;

  // The nearest hit within maxDistance among colliders on the mask's layers.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      unsigned layerMask = Layers::kAll);
  // Every hit within maxDistance, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            unsigned layerMask = Layers::kAll);

  // Number of colliders taking part in casts in this scene (tests, diagnostics).
  static int ColliderCount(const Scene& scene);

 private:
  friend class BoxCollider;
  static void Register(BoxCollider* c, Scene* scene);
  static void Unregister(BoxCollider* c);
  static void Changed(BoxCollider* c);  // its center or size
};

}  // namespace engine
