#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {

// Axis-aligned box.
struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};  // half the size
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  bool Contains(Vec3 p) const;
  void Encapsulate(Vec3 p);
  static Bounds FromMinMax(Vec3 lo, Vec3 hi);
};

// Per-vertex offsets that a skinned renderer blends in by weight (0 = none, 100 = full).
struct BlendShape {
  std::string name;
  std::vector<Vec3> deltaVertices;  // empty, or one per vertex
  std::vector<Vec3> deltaNormals;   // empty, or one per vertex
};

// Geometry. A shared asset: renderers hold it by shared_ptr and copies of a renderer
// draw the same mesh. Triangles wind so that cross(b - a, c - a) points out of the face.
class Mesh : public Object {
 public:
  Mesh() = default;
  explicit Mesh(std::string meshName) { name = std::move(meshName); }

  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<uint32_t> triangles;  // three vertex indices per triangle

  int vertexCount() const { return static_cast<int>(vertices.size()); }
  // Local-space bounds as of the last RecalculateBounds.
  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();

  int blendShapeCount() const { return static_cast<int>(blendShapes_.size()); }
  const std::vector<BlendShape>& blendShapes() const { return blendShapes_; }
  // Empty text when the index is out of range.
  const std::string& GetBlendShapeName(int index) const;
  // The lowest index whose name matches exactly; -1 when none does. Names need not be unique.
  int GetBlendShapeIndex(std::string_view shapeName) const;
  // Returns the new shape's index.
  int AddBlendShape(std::string shapeName, std::vector<Vec3> deltaVertices = {}, std::vector<Vec3> deltaNormals = {});

  // Built-in meshes, one shared instance each: "Cube" is the unit cube centred at the
  // origin; "Quad" the unit square in the xy plane, facing -z.
  static std::shared_ptr<Mesh> Cube();
  static std::shared_ptr<Mesh> Quad();
  // A registered or built-in mesh by name; null when there is none. A mesh registered by
  // a factory is built at its first lookup and shared from then on.
  static std::shared_ptr<Mesh> Find(std::string_view meshName);
  // Makes a mesh findable by its name; replaces an earlier one of the same name.
  static void Register(std::shared_ptr<Mesh> mesh);
  // Makes `meshName` findable, built by `factory` when first looked up; replaces an
  // earlier registration of the name (and the mesh it built). A factory that returns null
  // leaves the name unknown.
  static void Register(std::string meshName, std::function<std::shared_ptr<Mesh>()> factory);

 private:
  std::vector<BlendShape> blendShapes_;
  Bounds bounds_;
};

}  // namespace engine
