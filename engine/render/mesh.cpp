/*
 * Provides box arithmetic, mesh bounds, blend shape lookup, two built-in meshes and a name
 * registry behind one lock. Find tries finished meshes first, then factories, then the built-ins,
 * and keeps what a factory builds for later lookups. Bounds are a stored result: code that edits
 * vertices has to call RecalculateBounds before bounds() reflects the edit.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <map>
#include <mutex>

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
  // Starting from the first vertex rather than a default box keeps the origin out of the result
  // when the mesh lies away from it.
  Vec3 lo = vertices[0], hi = vertices[0];
  for (const Vec3& v : vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

const std::string& Mesh::GetBlendShapeName(int index) const {
  // The method returns a reference, so the empty text has to outlive the call.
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
  // Each face brings four vertices of its own, so that neighbouring faces can keep different
  // normals. Its indices start after the vertices already present, at 4 for a cube's second face.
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

struct MeshRegistry {
  std::recursive_mutex mutex;  // a factory may look up another mesh
  std::map<std::string, std::shared_ptr<Mesh>, std::less<>> byName;
  std::map<std::string, std::function<std::shared_ptr<Mesh>()>, std::less<>> factories;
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

std::shared_ptr<Mesh> Mesh::Find(std::string_view meshName) {
  {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.byName.find(meshName); it != r.byName.end()) return it->second;
    if (auto it = r.factories.find(meshName); it != r.factories.end()) {
      // Built under the lock, so two first lookups cannot build two instances.
      std::shared_ptr<Mesh> built = it->second ? it->second() : nullptr;
      if (built) r.byName[it->first] = built;
      // A null result is not stored, so the factory runs again at the next lookup, and a built-in
      // of that name is not tried.
      return built;
    }
  }
  // Built-ins come last, so a mesh registered as "Cube" wins here, while Mesh::Cube() still gives
  // the built-in one.
  if (meshName == "Cube") return Cube();
  if (meshName == "Quad") return Quad();
  return nullptr;
}

void Mesh::Register(std::shared_ptr<Mesh> mesh) {
  if (!mesh) return;
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  r.factories.erase(mesh->name);
  // The name is read before the assignment empties the pointer; std::move by itself is only a
  // cast.
  r.byName[mesh->name] = std::move(mesh);
}

void Mesh::Register(std::string meshName, std::function<std::shared_ptr<Mesh>()> factory) {
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  // This must precede the next line, which moves the name away. Dropping the finished mesh makes
  // the next Find use the new factory; holders of the old mesh keep it.
  r.byName.erase(meshName);
  r.factories[std::move(meshName)] = std::move(factory);
}

}  // namespace engine
