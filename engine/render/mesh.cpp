#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include <glm/gtc/constants.hpp>

namespace engine {

bool Bounds::Contains(Vec3 p) const {
  Vec3 lo = min(), hi = max();
  return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

void Bounds::Encapsulate(Vec3 p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }

Bounds Bounds::FromMinMax(Vec3 lo, Vec3 hi) { return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds_ = Bounds{};
    return;
  }
  Vec3 lo = vertices[0], hi = vertices[0];
  for (const Vec3& v : vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

const std::string& Mesh::GetBlendShapeName(int index) const {
  static const std::string empty;
  if (index < 0 || index >= blendShapeCount()) return empty;
  return blendShapes_[index].name;
}

int Mesh::GetBlendShapeIndex(std::string_view shapeName) const {
  for (int i = 0; i < blendShapeCount(); ++i)
    if (blendShapes_[i].name == shapeName) return i;
  return -1;
}

int Mesh::AddBlendShape(std::string shapeName, std::vector<Vec3> deltaVertices, std::vector<Vec3> deltaNormals) {
  blendShapes_.push_back({std::move(shapeName), std::move(deltaVertices), std::move(deltaNormals)});
  return blendShapeCount() - 1;
}

namespace {

// One quad face: corner = centre - u - v, then +u, +u+v, +v; u x v points along the normal.
void AddFace(Mesh& m, Vec3 normal, Vec3 u, Vec3 v) {
  uint32_t base = static_cast<uint32_t>(m.vertices.size());
  Vec3 c = normal * 0.5f;
  const Vec3 corners[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
  const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    m.vertices.push_back(corners[i]);
    m.normals.push_back(normal);
    m.uv.push_back(uvs[i]);
  }
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.triangles.push_back(base + i);
}

std::shared_ptr<Mesh> MakeCube() {
  auto m = std::make_shared<Mesh>("Cube");
  const float h = 0.5f;
  AddFace(*m, {1, 0, 0}, {0, h, 0}, {0, 0, h});
  AddFace(*m, {-1, 0, 0}, {0, 0, h}, {0, h, 0});
  AddFace(*m, {0, 1, 0}, {0, 0, h}, {h, 0, 0});
  AddFace(*m, {0, -1, 0}, {h, 0, 0}, {0, 0, h});
  AddFace(*m, {0, 0, 1}, {h, 0, 0}, {0, h, 0});
  AddFace(*m, {0, 0, -1}, {0, h, 0}, {h, 0, 0});
  m->RecalculateBounds();
  return m;
}

std::shared_ptr<Mesh> MakeQuad() {
  auto m = std::make_shared<Mesh>("Quad");
  // AddFace centres the face at normal/2; shift it back onto the z = 0 plane.
  AddFace(*m, {0, 0, -1}, {0, 0.5f, 0}, {0.5f, 0, 0});
  for (Vec3& v : m->vertices) v.z = 0;
  m->RecalculateBounds();
  return m;
}

// A surface of revolution around `axis` (y or z): `profile` holds (radius, height) from
// one end to the other. Normals follow the profile's slope; triangles wind outward.
struct ProfilePoint {
  float radius, height;
};

Vec3 AroundAxis(bool alongZ, float radius, float angle, float height) {
  float c = std::cos(angle) * radius, s = std::sin(angle) * radius;
  return alongZ ? Vec3(c, s, height) : Vec3(c, height, s);
}

void AddLathe(Mesh& m, const std::vector<ProfilePoint>& profile, int segments, bool alongZ) {
  const uint32_t base = static_cast<uint32_t>(m.vertices.size());
  const int n = static_cast<int>(profile.size());
  for (int i = 0; i < n; ++i) {
    const ProfilePoint& lo = profile[std::max(i - 1, 0)];
    const ProfilePoint& hi = profile[std::min(i + 1, n - 1)];
    // The outward normal of the profile at this point: its tangent turned a quarter.
    float dr = hi.radius - lo.radius, dh = hi.height - lo.height;
    float len = std::hypot(dr, dh);
    float nr = len > 0 ? dh / len : 1, nh = len > 0 ? -dr / len : 0;
    for (int k = 0; k <= segments; ++k) {
      float angle = 2 * glm::pi<float>() * k / segments;
      m.vertices.push_back(AroundAxis(alongZ, profile[i].radius, angle, profile[i].height));
      m.normals.push_back(glm::normalize(AroundAxis(alongZ, nr, angle, nh)));
      m.uv.push_back({static_cast<float>(k) / segments, static_cast<float>(i) / (n - 1)});
    }
  }
  const uint32_t row = segments + 1;
  for (int i = 0; i + 1 < n; ++i)
    for (int k = 0; k < segments; ++k) {
      uint32_t a = base + i * row + k, b = a + 1, c = a + row, d = c + 1;
      for (uint32_t v : {a, b, d, a, d, c}) m.triangles.push_back(v);
    }
}

// A flat disc closing a lathe end; its UVs lie outside 0..1 so no picture lands on it.
void AddLid(Mesh& m, float radius, float height, int segments, Vec3 normal) {
  const uint32_t centre = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({0, height, 0});
  m.normals.push_back(normal);
  m.uv.push_back({-1, -1});
  for (int k = 0; k <= segments; ++k) {
    float angle = 2 * glm::pi<float>() * k / segments;
    m.vertices.push_back(AroundAxis(false, radius, angle, height));
    m.normals.push_back(normal);
    m.uv.push_back({-1, -1});
  }
  for (int k = 0; k < segments; ++k)
    for (uint32_t v : {centre, centre + 1 + k, centre + 2 + k}) m.triangles.push_back(v);
}

// Turns every triangle whose face points against its vertices' normals.
void WindOutward(Mesh& m) {
  for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    uint32_t a = m.triangles[t], b = m.triangles[t + 1], c = m.triangles[t + 2];
    Vec3 face = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]) < 0) std::swap(m.triangles[t + 1], m.triangles[t + 2]);
  }
}

std::shared_ptr<Mesh> MakeBarrel() {
  auto m = std::make_shared<Mesh>("Barrel");
  constexpr int kRings = 12, kSegments = 24;
  constexpr float kHalf = 0.55f, kBelly = 0.56f, kEnd = 0.46f;
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= kRings; ++i) {
    float t = static_cast<float>(i) / kRings * 2 - 1;  // -1 .. 1 along the height
    profile.push_back({kEnd + (kBelly - kEnd) * (1 - t * t), t * kHalf});
  }
  AddLathe(*m, profile, kSegments, false);
  // Keep the picture a little inside its atlas cell, so filtering never reaches a neighbour.
  for (Vec2& uv : m->uv) uv = Vec2(0.02f) + uv * 0.96f;
  AddLid(*m, kEnd, kHalf, kSegments, {0, 1, 0});
  AddLid(*m, kEnd, -kHalf, kSegments, {0, -1, 0});
  WindOutward(*m);
  m->RecalculateBounds();
  return m;
}

std::shared_ptr<Mesh> MakeStrand() {
  auto m = std::make_shared<Mesh>("Strand");
  constexpr int kRings = 8, kSegments = 10;
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= kRings; ++i) {
    float t = static_cast<float>(i) / kRings;
    profile.push_back({0.2f - 0.1f * t + 0.03f * std::sin(t * glm::pi<float>()), t});
  }
  AddLathe(*m, profile, kSegments, true);
  WindOutward(*m);
  // Stretch: 25% longer, the waist drawn thin (thinnest past the middle).
  std::vector<Vec3> delta(m->vertices.size());
  for (size_t i = 0; i < delta.size(); ++i) {
    Vec3 v = m->vertices[i];
    float t = v.z;
    float keep = 1 - 0.7f * std::sin(std::clamp(t, 0.0f, 1.0f) * glm::pi<float>() * 0.9f);
    delta[i] = Vec3(v.x * (keep - 1), v.y * (keep - 1), t * 0.25f);
  }
  m->AddBlendShape("Stretch", std::move(delta));
  m->RecalculateBounds();
  return m;
}

std::shared_ptr<Mesh> MakeGoo() {
  auto m = std::make_shared<Mesh>("Goo");
  constexpr int kRings = 14, kSegments = 20;
  constexpr float kRadius = 0.58f;
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= kRings; ++i) {
    float a = glm::pi<float>() * (static_cast<float>(i) / kRings - 0.5f);  // bottom pole to top pole
    // A little flatter below, where it sags onto the block.
    float h = std::sin(a) * kRadius * (a < 0 ? 0.92f : 1.0f);
    profile.push_back({std::max(std::cos(a) * kRadius, 0.0f), h});
  }
  AddLathe(*m, profile, kSegments, false);
  WindOutward(*m);
  std::vector<Vec3> delta(m->vertices.size());
  for (size_t i = 0; i < delta.size(); ++i) {
    Vec3 v = m->vertices[i];
    delta[i] = Vec3(v.x * -0.15f, v.y * 0.3f + 0.08f, v.z * -0.15f);
  }
  m->AddBlendShape("Stretch", std::move(delta));
  m->RecalculateBounds();
  return m;
}

struct MeshRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Mesh>, std::less<>> byName;
};
MeshRegistry& Registry() {
  static MeshRegistry r;
  return r;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Cube() {
  static const std::shared_ptr<Mesh> cube = MakeCube();
  return cube;
}

std::shared_ptr<Mesh> Mesh::Quad() {
  static const std::shared_ptr<Mesh> quad = MakeQuad();
  return quad;
}

std::shared_ptr<Mesh> Mesh::Barrel() {
  static const std::shared_ptr<Mesh> barrel = MakeBarrel();
  return barrel;
}

std::shared_ptr<Mesh> Mesh::Strand() {
  static const std::shared_ptr<Mesh> strand = MakeStrand();
  return strand;
}

std::shared_ptr<Mesh> Mesh::Goo() {
  static const std::shared_ptr<Mesh> goo = MakeGoo();
  return goo;
}

std::shared_ptr<Mesh> Mesh::Find(std::string_view meshName) {
  {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.byName.find(meshName); it != r.byName.end()) return it->second;
  }
  if (meshName == "Cube") return Cube();
  if (meshName == "Quad") return Quad();
  if (meshName == "Barrel") return Barrel();
  if (meshName == "Strand") return Strand();
  if (meshName == "Goo") return Goo();
  return nullptr;
}

void Mesh::Register(std::shared_ptr<Mesh> mesh) {
  if (!mesh) return;
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  r.byName[mesh->name] = std::move(mesh);
}

}  // namespace engine
