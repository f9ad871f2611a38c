#include "app/slab_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

std::shared_ptr<engine::Mesh> RoundedSlab(engine::Vec2 size, float thickness, float radius, int cornerSegments) {
  using engine::Vec2;
  using engine::Vec3;
  const Vec2 half = size * 0.5f;
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  cornerSegments = std::max(cornerSegments, 1);
  // The outline, counter-clockwise seen from -z, with the outward normal of each point.
  std::vector<Vec2> outline, outward;
  const Vec2 centres[4] = {{half.x - radius, half.y - radius},
                           {-half.x + radius, half.y - radius},
                           {-half.x + radius, -half.y + radius},
                           {half.x - radius, -half.y + radius}};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k <= cornerSegments; ++k) {
      const float a = (static_cast<float>(c) + static_cast<float>(k) / cornerSegments) * 1.5707964f;
      const Vec2 n(std::cos(a), std::sin(a));
      outline.push_back(centres[c] + n * radius);
      outward.push_back(n);
    }
  const float z = thickness * 0.5f;
  auto mesh = std::make_shared<engine::Mesh>("RoundedSlab");
  auto add = [&](Vec3 p, Vec3 n) {
    mesh->vertices.push_back(p);
    mesh->normals.push_back(n);
    return static_cast<uint32_t>(mesh->vertices.size() - 1);
  };
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t c, Vec3 out) {
    const Vec3 pa = mesh->vertices[a], pb = mesh->vertices[b], pc = mesh->vertices[c];
    if (glm::dot(glm::cross(pb - pa, pc - pa), out) < 0) std::swap(b, c);
    mesh->triangles.insert(mesh->triangles.end(), {a, b, c});
  };
  const size_t n = outline.size();
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 normal(0, 0, side);
    const uint32_t centre = add({0, 0, side * z}, normal);
    const uint32_t first = add({outline[0], side * z}, normal);
    for (size_t i = 1; i < n; ++i) add({outline[i], side * z}, normal);
    for (size_t i = 0; i < n; ++i)
      triangle(centre, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>((i + 1) % n), normal);
  }
  if (thickness > 0) {
    const uint32_t first = static_cast<uint32_t>(mesh->vertices.size());
    for (size_t i = 0; i < n; ++i) {
      add({outline[i], -z}, {outward[i], 0});
      add({outline[i], z}, {outward[i], 0});
    }
    for (size_t i = 0; i < n; ++i) {
      const uint32_t a = first + static_cast<uint32_t>(2 * i), b = first + static_cast<uint32_t>(2 * ((i + 1) % n));
      const Vec3 out(outward[i] + outward[(i + 1) % n], 0);
      triangle(a, b, a + 1, out);
      triangle(b, b + 1, a + 1, out);
    }
  }
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace app
