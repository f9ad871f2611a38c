/*
 * Keeps a box collider's entry in the physics registry in step with its enabled state, and caches
 * the inverse of its world matrix for ray casts. A non-null registration scene marks it as
 * registered; setters report changes only then, and unregistering twice does nothing.
 */
#include "engine/physics/box_collider.h"

#include <cmath>
#include <cstring>

#include "engine/physics/physics.h"

namespace engine {

BoxCollider::~BoxCollider() { Unregister(); }

void BoxCollider::setCenter(Vec3 center) {
  center_ = center;
  if (registration_->scene) Physics::Changed(this);
}

void BoxCollider::setSize(Vec3 size) {
  size_ = size;
  if (registration_->scene) Physics::Changed(this);
}

void BoxCollider::OnEnable() {
  // Without the first test, enabling again would list the collider twice.
  if (!registration_->scene && scene()) Physics::Register(this, scene());
}

void BoxCollider::OnDisable() { Unregister(); }

void BoxCollider::Unregister() {
  if (registration_->scene) Physics::Unregister(this);
}

const BoxCollider::Cache& BoxCollider::UpdateCache(const Mat4& m) const {
  Cache& cache_ = registration_->cache;
  const Vec3 center = center_, size = size_;
  if (cache_.primed && std::memcmp(&m, &cache_.world, sizeof(Mat4)) == 0 && cache_.cachedCenter == center &&
      cache_.cachedSize == size)
    return cache_;
  cache_.primed = true;
  cache_.world = m;
  cache_.cachedCenter = center;
  cache_.cachedSize = size;
  float det = glm::determinant(glm::mat3(m));
  // A uniform scale of 0.00001 has a determinant near 1e-15 and counts as flattened. worldToLocal
  // then keeps its previous value, so callers must check valid first.
  cache_.valid = std::isfinite(det) && std::abs(det) > 1e-12f;
  if (cache_.valid) cache_.worldToLocal = glm::inverse(m);
  return cache_;
}

}  // namespace engine
