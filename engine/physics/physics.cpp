#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"

namespace engine {

struct PhysicsAccess {
  static const BoxCollider::Cache& Cache(const BoxCollider& c, const Mat4& world) { return c.UpdateCache(world); }
};

bool Physics::castsHitTriggers = true;

namespace {

struct Entry {
  BoxCollider* collider;
  const Transform* transform;
};

// Colliders taking part in casts, per scene; kept flat so a cast does no searching.
// Never freed, so colliders of a scene destroyed at exit can still leave it.
std::unordered_map<const Scene*, std::vector<Entry>>& Registry() {
  static auto* registry = new std::unordered_map<const Scene*, std::vector<Entry>>();
  return *registry;
}

const std::vector<Entry>* CollidersOf(const Scene& scene) {
  auto& reg = Registry();
  auto it = reg.find(&scene);
  return it == reg.end() ? nullptr : &it->second;
}

}  // namespace

void Physics::Register(BoxCollider* c, Scene* scene) {
  auto& list = Registry()[scene];
  c->registeredIn_ = scene;
  c->registryIndex_ = static_cast<int>(list.size());
  list.push_back({c, c->transform()});
}

void Physics::Unregister(BoxCollider* c) {
  auto& reg = Registry();
  auto it = reg.find(c->registeredIn_);
  if (it != reg.end()) {
    auto& list = it->second;
    int i = c->registryIndex_;
    if (i >= 0 && i < static_cast<int>(list.size()) && list[i].collider == c) {
      list[i] = list.back();
      list[i].collider->registryIndex_ = i;
      list.pop_back();
    }
    if (list.empty()) reg.erase(it);
  }
  c->registeredIn_ = nullptr;
  c->registryIndex_ = -1;
}

int Physics::ColliderCount(const Scene& scene) {
  const auto* list = CollidersOf(scene);
  return list ? static_cast<int>(list->size()) : 0;
}

namespace {

struct Candidate {
  float distance;
  Vec3 normal;
};

// Cheap rejection straight from the world matrix: a sphere around the box, with a radius
// bound that needs no square root (|A h| <= |h| * sqrt(|a0|^2 + |a1|^2 + |a2|^2)).
[[gnu::always_inline]] inline bool MayHit(const Ray& ray, float limit, const Mat4& m, Vec3 center, Vec3 size) {
  Vec3 c = Vec3(m[0]) * center.x + Vec3(m[1]) * center.y + Vec3(m[2]) * center.z + Vec3(m[3]);
  Vec3 half = size * 0.5f;
  float r2 = glm::dot(half, half) *
             (glm::dot(Vec3(m[0]), Vec3(m[0])) + glm::dot(Vec3(m[1]), Vec3(m[1])) + glm::dot(Vec3(m[2]), Vec3(m[2])));
  Vec3 oc = c - ray.origin;
  float tca = glm::dot(oc, ray.direction);
  float d2 = glm::dot(oc, oc) - tca * tca;
  if (d2 > r2) return false;
  if (tca < 0 && tca * tca > r2) return false;  // wholly behind the origin
  float beyond = tca - limit;
  return !(beyond > 0 && beyond * beyond > r2);  // wholly beyond the limit
}

// Distance along the ray to the box's entry face. The local direction is not
// renormalised, so the ray parameter stays a world distance.
bool IntersectBox(const Ray& ray, float limit, const Mat4& worldToLocal, Vec3 center, Vec3 size, Candidate& out) {
  Vec3 lo = Vec3(worldToLocal * Vec4(ray.origin, 1));
  Vec3 ld = glm::mat3(worldToLocal) * ray.direction;
  Vec3 half = glm::abs(size) * 0.5f;
  Vec3 bmin = center - half, bmax = center + half;
  float tNear = -Physics::kInfinity, tFar = Physics::kInfinity;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(ld[i]) < 1e-12f) {
      if (lo[i] < bmin[i] || lo[i] > bmax[i]) return false;
      continue;
    }
    float inv = 1.0f / ld[i];
    float t1 = (bmin[i] - lo[i]) * inv;
    float t2 = (bmax[i] - lo[i]) * inv;
    float s = -1;  // entering through the min face: its normal points to -axis
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tNear) {
      tNear = t1;
      axis = i;
      sign = s;
    }
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return false;
  }
  // Starting inside (or on) the box is not a hit.
  if (axis < 0 || tNear < 0 || tNear > limit) return false;
  Vec3 n(0);
  n[axis] = sign;
  out.distance = tNear;
  out.normal = glm::normalize(glm::transpose(glm::mat3(worldToLocal)) * n);
  return true;
}

template <class OnHit>
void Cast(const Ray& ray, float maxDistance, unsigned layerMask, bool nearestOnly, OnHit&& onHit) {
  if (!(maxDistance >= 0) || !SceneManager::HasActive()) return;
  const auto* list = CollidersOf(SceneManager::Active());
  if (!list) return;
  float limit = maxDistance;
  for (const Entry& e : *list) {
    BoxCollider* c = e.collider;
    const Mat4& world = e.transform->localToWorldMatrix();
    if (!MayHit(ray, limit, world, c->center, c->size)) continue;
    // The rarer checks only for boxes near the ray.
    if (!(layerMask & (1u << (c->gameObject()->layer & 31)))) continue;
    if (c->isTrigger && !Physics::castsHitTriggers) continue;
    if (!c->isActiveAndEnabled()) continue;  // destroyed this frame: out at once
    const auto& cache = PhysicsAccess::Cache(*c, world);
    if (!cache.valid) continue;
    Candidate cand;
    if (!IntersectBox(ray, limit, cache.worldToLocal, c->center, c->size, cand)) continue;
    if (nearestOnly) limit = cand.distance;
    onHit(c, cand);
  }
}

// Unit direction, or false for a zero or non-finite one.
bool Normalize(const Ray& in, Ray& out) {
  float len = glm::length(in.direction);
  if (!(len > 0) || !std::isfinite(len)) return false;
  out = Ray{in.origin, in.direction / len};
  return true;
}

RaycastHit MakeHit(BoxCollider* c, const Ray& ray, const Candidate& cand) {
  return RaycastHit{c, c->transform(), ray.GetPoint(cand.distance), cand.normal, cand.distance};
}

}  // namespace

bool Physics::Raycast(const Ray& rayIn, RaycastHit& hit, float maxDistance, unsigned layerMask) {
  Ray ray;
  if (!Normalize(rayIn, ray)) return false;
  BoxCollider* best = nullptr;
  Candidate bestCand{};
  Cast(ray, maxDistance, layerMask, true, [&](BoxCollider* c, const Candidate& cand) {
    best = c;
    bestCand = cand;
  });
  if (!best) return false;
  hit = MakeHit(best, ray, bestCand);
  return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& rayIn, float maxDistance, unsigned layerMask) {
  std::vector<RaycastHit> hits;
  Ray ray;
  if (!Normalize(rayIn, ray)) return hits;
  Cast(ray, maxDistance, layerMask, false,
       [&](BoxCollider* c, const Candidate& cand) { hits.push_back(MakeHit(c, ray, cand)); });
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

}  // namespace engine
