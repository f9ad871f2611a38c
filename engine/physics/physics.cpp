#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The ray-cast tree: nodes over boxes in world space. A leaf holds up to kLeafSize
// entries of `order` (indices into the registry's list).
struct Node {
  Vec3 lo, hi;
  std::uint32_t first;  // leaf: first of `order`; inner: the left child (the right one follows it)
  std::uint32_t count;  // leaf: entries; inner: 0
};
constexpr std::uint32_t kLeafSize = 4;
constexpr size_t kTreeFrom = 16;  // fewer colliders are simply all tested

struct SceneColliders {
  std::vector<Entry> list;
  std::uint64_t version = 1;  // bumped by registration and box changes
  // What the previous cast found, and what the tree was built from.
  std::uint64_t seenVersion = 0, seenMoves = 0;
  std::uint64_t treeVersion = 0, treeMoves = 0;
  std::vector<Node> nodes;
  std::vector<std::uint32_t> order;
  std::vector<Vec3> boxLo, boxHi;  // world bounds of each entry, by registry index
};

// Colliders taking part in casts, per scene; kept flat so a cast does no searching.
// Never freed, so colliders of a scene destroyed at exit can still leave it.
std::unordered_map<const Scene*, SceneColliders>& Registry() {
  static auto* registry = new std::unordered_map<const Scene*, SceneColliders>();
  return *registry;
}

SceneColliders* CollidersOf(const Scene& scene) {
  auto& reg = Registry();
  auto it = reg.find(&scene);
  return it == reg.end() ? nullptr : &it->second;
}

}  // namespace

void Physics::Register(BoxCollider* c, Scene* scene) {
  auto& colliders = Registry()[scene];
  c->registration_->scene = scene;
  c->registration_->index = static_cast<int>(colliders.list.size());
  colliders.list.push_back({c, c->transform()});
  ++colliders.version;
  c->transform()->Watch(true);
}

void Physics::Unregister(BoxCollider* c) {
  auto& reg = Registry();
  auto it = reg.find(c->registration_->scene);
  if (it != reg.end()) {
    auto& list = it->second.list;
    int i = c->registration_->index;
    if (i >= 0 && i < static_cast<int>(list.size()) && list[i].collider == c) {
      list[i] = list.back();
      list[i].collider->registration_->index = i;
      list.pop_back();
      ++it->second.version;
      if (Transform* t = c->transform()) t->Watch(false);
    }
    if (list.empty()) reg.erase(it);
  }
  c->registration_->scene = nullptr;
  c->registration_->index = -1;
}

void Physics::Changed(BoxCollider* c) {
  if (auto* colliders = CollidersOf(*c->registration_->scene)) ++colliders->version;
}

int Physics::ColliderCount(const Scene& scene) {
  const auto* colliders = CollidersOf(scene);
  return colliders ? static_cast<int>(colliders->list.size()) : 0;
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

// The full test of one registered box; `limit` shrinks to the hit for nearest-only casts.
template <class OnHit>
[[gnu::always_inline]] inline void TestEntry(const Entry& e, int index, const Ray& ray, float& limit,
                                             unsigned layerMask, bool nearestOnly, bool nearCheck, OnHit& onHit) {
  BoxCollider* c = e.collider;
  const Mat4& world = e.transform->localToWorldMatrix();
  const Vec3 center = c->center(), size = c->size();
  if (nearCheck && !MayHit(ray, limit, world, center, size)) return;
  // The rarer checks only for boxes near the ray.
  if (!(layerMask & (1u << (c->gameObject()->layer & 31)))) return;
  if (c->isTrigger && !Physics::castsHitTriggers) return;
  if (!c->isActiveAndEnabled()) return;  // destroyed this frame: out at once
  const auto& cache = PhysicsAccess::Cache(*c, world);
  if (!cache.valid) return;
  Candidate cand;
  if (!IntersectBox(ray, limit, cache.worldToLocal, center, size, cand)) return;
  if (nearestOnly) limit = cand.distance;
  onHit(c, index, cand);
}

// World bounds of every box, a little wider than the box so that rounding never makes the
// tree miss a box that the full test hits.
void BoxBounds(SceneColliders& sc) {
  const size_t n = sc.list.size();
  sc.boxLo.resize(n);
  sc.boxHi.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Entry& e = sc.list[i];
    const Mat4& m = e.transform->localToWorldMatrix();
    const Vec3 center = e.collider->center(), half = glm::abs(e.collider->size()) * 0.5f;
    Vec3 c = Vec3(m * Vec4(center, 1));
    Vec3 ext = glm::abs(Vec3(m[0])) * half.x + glm::abs(Vec3(m[1])) * half.y + glm::abs(Vec3(m[2])) * half.z;
    ext += (glm::abs(c) + ext) * 1e-5f + 1e-6f;
    sc.boxLo[i] = c - ext;
    sc.boxHi[i] = c + ext;
  }
}

std::uint32_t BuildNode(SceneColliders& sc, std::uint32_t node, std::uint32_t first, std::uint32_t count) {
  Vec3 lo(Physics::kInfinity), hi(-Physics::kInfinity), clo(Physics::kInfinity), chi(-Physics::kInfinity);
  for (std::uint32_t k = first; k < first + count; ++k) {
    std::uint32_t i = sc.order[k];
    lo = glm::min(lo, sc.boxLo[i]);
    hi = glm::max(hi, sc.boxHi[i]);
    Vec3 mid = (sc.boxLo[i] + sc.boxHi[i]) * 0.5f;
    clo = glm::min(clo, mid);
    chi = glm::max(chi, mid);
  }
  sc.nodes[node].lo = lo;
  sc.nodes[node].hi = hi;
  if (count <= kLeafSize) {
    sc.nodes[node].first = first;
    sc.nodes[node].count = count;
    return node;
  }
  // Halves at the median along the widest spread of box centres.
  Vec3 spread = chi - clo;
  int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
  const std::uint32_t half = count / 2;
  auto begin = sc.order.begin() + first;
  std::nth_element(begin, begin + half, begin + count, [&](std::uint32_t a, std::uint32_t b) {
    return sc.boxLo[a][axis] + sc.boxHi[a][axis] < sc.boxLo[b][axis] + sc.boxHi[b][axis];
  });
  const auto left = static_cast<std::uint32_t>(sc.nodes.size());
  sc.nodes.push_back({});
  sc.nodes.push_back({});
  sc.nodes[node].first = left;
  sc.nodes[node].count = 0;
  BuildNode(sc, left, first, half);
  BuildNode(sc, left + 1, first + half, count - half);
  return node;
}

void BuildTree(SceneColliders& sc) {
  BoxBounds(sc);
  const auto n = static_cast<std::uint32_t>(sc.list.size());
  sc.order.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) sc.order[i] = i;
  sc.nodes.clear();
  sc.nodes.reserve(2 * (n / kLeafSize + 1));
  sc.nodes.push_back({});
  BuildNode(sc, 0, 0, n);
}

// Entry distance of the ray into a box, if it meets it within [0, limit].
[[gnu::always_inline]] inline bool Slab(Vec3 lo, Vec3 hi, Vec3 origin, Vec3 inverse, float limit, float& t) {
  Vec3 t1 = (lo - origin) * inverse, t2 = (hi - origin) * inverse;
  Vec3 tn = glm::min(t1, t2), tf = glm::max(t1, t2);
  float enter = std::max(std::max(tn.x, tn.y), std::max(tn.z, 0.0f));
  float leave = std::min(std::min(tf.x, tf.y), std::min(tf.z, limit));
  t = enter;
  return enter <= leave;
}

template <class OnHit>
void Cast(const Ray& ray, float maxDistance, unsigned layerMask, bool nearestOnly, OnHit&& onHit) {
  if (!(maxDistance >= 0) || !SceneManager::HasActive()) return;
  SceneColliders* sc = CollidersOf(SceneManager::Active());
  if (!sc) return;
  float limit = maxDistance;
  const std::uint64_t moves = Transform::watchedMoves();
  const bool treeCurrent = sc->treeVersion == sc->version && sc->treeMoves == moves;
  const bool settled = sc->seenVersion == sc->version && sc->seenMoves == moves;
  sc->seenVersion = sc->version;
  sc->seenMoves = moves;
  if (!treeCurrent && (!settled || sc->list.size() < kTreeFrom)) {
    for (size_t i = 0; i < sc->list.size(); ++i)
      TestEntry(sc->list[i], static_cast<int>(i), ray, limit, layerMask, nearestOnly, true, onHit);
    return;
  }
  if (!treeCurrent) {
    BuildTree(*sc);
    sc->treeVersion = sc->version;
    sc->treeMoves = Transform::watchedMoves();
  }
  // A zero direction component becomes a tiny one, so that no slab product is 0 * inf.
  Vec3 d = ray.direction;
  for (int a = 0; a < 3; ++a)
    if (d[a] == 0) d[a] = 1e-30f;
  const Vec3 inverse = 1.0f / d;
  std::uint32_t stack[64];
  int top = 0;
  stack[top++] = 0;
  float t = 0;
  while (top > 0) {
    const Node& node = sc->nodes[stack[--top]];
    if (!Slab(node.lo, node.hi, ray.origin, inverse, limit, t)) continue;
    if (node.count > 0) {
      for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
        std::uint32_t i = sc->order[k];
        if (!Slab(sc->boxLo[i], sc->boxHi[i], ray.origin, inverse, limit, t)) continue;
        TestEntry(sc->list[i], static_cast<int>(i), ray, limit, layerMask, nearestOnly, false, onHit);
      }
      continue;
    }
    // The nearer child is taken first (pushed last).
    float tl = 0, tr = 0;
    const Node& l = sc->nodes[node.first];
    const Node& r = sc->nodes[node.first + 1];
    bool hl = Slab(l.lo, l.hi, ray.origin, inverse, limit, tl);
    bool hr = Slab(r.lo, r.hi, ray.origin, inverse, limit, tr);
    if (hl && hr) {
      bool leftFirst = tl <= tr;
      stack[top++] = node.first + (leftFirst ? 1 : 0);
      stack[top++] = node.first + (leftFirst ? 0 : 1);
    } else if (hl) {
      stack[top++] = node.first;
    } else if (hr) {
      stack[top++] = node.first + 1;
    }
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
  int bestIndex = -1;
  Candidate bestCand{};
  Cast(ray, maxDistance, layerMask, true, [&](BoxCollider* c, int index, const Candidate& cand) {
    if (best && (cand.distance > bestCand.distance || (cand.distance == bestCand.distance && index < bestIndex)))
      return;
    best = c;
    bestIndex = index;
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
  std::vector<std::pair<int, RaycastHit>> found;
  Cast(ray, maxDistance, layerMask, false, [&](BoxCollider* c, int index, const Candidate& cand) {
    found.emplace_back(index, MakeHit(c, ray, cand));
  });
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.second.distance != b.second.distance ? a.second.distance < b.second.distance : a.first < b.first;
  });
  for (auto& [index, hit] : found) hits.push_back(hit);
  return hits;
}

}  // namespace engine
