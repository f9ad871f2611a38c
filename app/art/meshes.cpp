#include "app/art/meshes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace app {
namespace {

using engine::Mesh;
using engine::Vec2;
using engine::Vec3;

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
  auto m = std::make_shared<Mesh>(kBarrelMesh);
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
  auto m = std::make_shared<Mesh>(kStrandMesh);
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
  auto m = std::make_shared<Mesh>(kGooMesh);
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

// A unit cube with rounded edges: each face is a grid whose points are pushed onto a
// rounded box; face UVs run 0..1 over the flat part (outside it the picture is not drawn).
// Grid lines are dense near the edges, where the rounding happens; inside the flat part
// only its border is kept, since more lines there would not change a pixel.
std::shared_ptr<Mesh> MakeBlock() {
  std::vector<uint32_t> indices;
  constexpr int kGrid = 8;
  constexpr float kHalf = 0.5f, kRadius = 0.12f, kInner = kHalf - kRadius;
  std::vector<float> lines;
  for (int k = 0; k <= kGrid; ++k) {
    float t = static_cast<float>(k) / kGrid * 2 - 1;
    lines.push_back(std::copysign(std::pow(std::abs(t), 0.6f), t) * kHalf);
  }
  // A line inside the flat part stays only where its neighbour toward the edge lies outside it.
  std::vector<float> kept;
  for (size_t k = 0; k < lines.size(); ++k) {
    const bool lower = k < lines.size() / 2;
    const float outer = lower ? (k > 0 ? lines[k - 1] : lines[k]) : (k + 1 < lines.size() ? lines[k + 1] : lines[k]);
    if (std::abs(lines[k]) >= kInner || std::abs(outer) >= kInner) kept.push_back(lines[k]);
  }
  const int n = static_cast<int>(kept.size());
  struct Vertex {
    Vec3 pos, normal;
    Vec2 uv;
  };
  std::vector<Vertex> verts;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& nrm : normals) {
    Vec3 u = std::abs(nrm.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    Vec3 v = glm::cross(nrm, u);
    uint32_t first = static_cast<uint32_t>(verts.size());
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        Vec3 p = nrm * kHalf + u * kept[i] + v * kept[j];
        Vec3 inner = glm::clamp(p, Vec3(-kInner), Vec3(kInner));
        Vec3 d = p - inner;
        Vec3 normal = glm::length(d) > 1e-6f ? glm::normalize(d) : nrm;
        Vec3 pos = inner + normal * kRadius;
        float fu = glm::dot(pos, u) / (2 * kInner) + 0.5f, fv = glm::dot(pos, v) / (2 * kInner) + 0.5f;
        // Picture upright on the sides, as seen from outside.
        Vec2 uv = nrm.y != 0 ? Vec2(fu, nrm.y > 0 ? 1 - fv : fv) : Vec2(glm::dot(pos, glm::cross(Vec3(0, 1, 0), nrm)) / (2 * kInner) + 0.5f, 1 - (pos.y / (2 * kInner) + 0.5f));
        verts.push_back({pos, normal, uv});
      }
    for (int j = 0; j + 1 < n; ++j)
      for (int i = 0; i + 1 < n; ++i) {
        uint32_t a = first + j * n + i, b = a + 1, c = a + n, d2 = c + 1;
        indices.insert(indices.end(), {a, c, b, b, c, d2});
      }
  }
  // Wind every triangle outward.
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    Vec3 a = verts[indices[t]].pos, b = verts[indices[t + 1]].pos, c = verts[indices[t + 2]].pos;
    if (glm::dot(glm::cross(b - a, c - a), a + b + c) < 0) std::swap(indices[t + 1], indices[t + 2]);
  }
  auto m = std::make_shared<Mesh>(kBlockMesh);
  for (const Vertex& v : verts) {
    m->vertices.push_back(v.pos);
    m->normals.push_back(v.normal);
    m->uv.push_back(v.uv);
  }
  m->triangles = std::move(indices);
  m->RecalculateBounds();
  return m;
}

}  // namespace

void RegisterMeshes() {
  Mesh::Register(kBlockMesh, MakeBlock);
  Mesh::Register(kBarrelMesh, MakeBarrel);
  Mesh::Register(kStrandMesh, MakeStrand);
  Mesh::Register(kGooMesh, MakeGoo);
}

}  // namespace app
