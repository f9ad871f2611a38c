/*
 * Builds two kinds of mesh centred at the origin. RoundedSlab traces one outline with an arc at
 * each corner, fans it into two flat faces and joins them with a rim. RoundedBlock lays a grid
 * over each face of a cube and moves the points onto the rounded surface. Both check each
 * triangle's cross product and swap two corners if it faces inward, so the order in which points
 * are listed does not decide the winding. Bounds are computed last, from the finished vertices.
 */
#include "app/slab_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace app {

std::shared_ptr<engine::Mesh> RoundedSlab(engine::Vec2 size, float thickness, float radius, int cornerSegments) {
  using engine::Vec2;
  using engine::Vec3;
  const Vec2 half = size * 0.5f;
  // A 4 by 2 slab asked for radius 3 gets 1, which turns its short sides into half circles. Sizes
  // must not be negative, or the clamp's limits would cross.
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  cornerSegments = std::max(cornerSegments, 1);
  // The outline, counter-clockwise seen from -z, with the outward normal of each point.
  std::vector<Vec2> outline, outward;
  const Vec2 centres[4] = {{half.x - radius, half.y - radius},
                           {-half.x + radius, half.y - radius},
                           {-half.x + radius, -half.y + radius},
                           {half.x - radius, -half.y + radius}};
  // Each corner includes both ends of its quarter turn, so the straight sides arise between one
  // corner's last point and the next one's first. Six segments give 4 * 7 = 28 points; c = 1, k =
  // 3 lies at 1.5 quarter turns, 135 degrees.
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
    // A triangle with no area gives 0 and is left as it is; radius 0 makes such triangles, since a
    // corner's points then coincide.
    if (glm::dot(glm::cross(pb - pa, pc - pa), out) < 0) std::swap(b, c);
    mesh->triangles.insert(mesh->triangles.end(), {a, b, c});
  };
  const size_t n = outline.size();
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 normal(0, 0, side);
    const uint32_t centre = add({0, 0, side * z}, normal);
    // Later points follow without a gap, so outline point i has index first + i.
    const uint32_t first = add({outline[0], side * z}, normal);
    for (size_t i = 1; i < n; ++i) add({outline[i], side * z}, normal);
    for (size_t i = 0; i < n; ++i)
      triangle(centre, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>((i + 1) % n), normal);
  }
  if (thickness > 0) {
    const uint32_t first = static_cast<uint32_t>(mesh->vertices.size());
    // The rim repeats the outline with its own vertices because its normals differ from the
    // faces'. They go in pairs: even offsets at -z, odd ones at +z.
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

std::shared_ptr<engine::Mesh> RoundedBlock(float radius, int bevelSegments) {
  using engine::Vec2;
  using engine::Vec3;
  constexpr float kHalf = 0.5f;
  radius = std::clamp(radius, 0.0f, kHalf);
  bevelSegments = std::max(bevelSegments, 1);
  const float inner = kHalf - radius;
  // Lines across a face: the edge, the bevel's steps, the flat part's border; mirrored.
  std::vector<float> lines;
  // With radius 0.12 and one step the lines are -0.5, -0.38, 0.38 and 0.5: three strips each way,
  // so 9 quads per face.
  for (int k = 0; k <= bevelSegments; ++k) lines.push_back(-kHalf + radius * static_cast<float>(k) / bevelSegments);
  for (int k = bevelSegments; k >= 0; --k) lines.push_back(kHalf - radius * static_cast<float>(k) / bevelSegments);
  const size_t n = lines.size();
  auto mesh = std::make_shared<engine::Mesh>("RoundedBlock");
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // At radius 0.5 no flat part is left and inner is 0, so a span of 1 avoids dividing by zero.
  const float uvSpan = inner > 0 ? 2 * inner : 1;
  for (const Vec3& face : normals) {
    const Vec3 u = std::abs(face.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    const Vec3 v = glm::cross(face, u);
    const uint32_t first = static_cast<uint32_t>(mesh->vertices.size());
    for (size_t j = 0; j < n; ++j)
      for (size_t i = 0; i < n; ++i) {
        const Vec3 p = face * kHalf + u * lines[i] + v * lines[j];
        // core is the nearest point of the inner cube, and the vertex lies at radius from it. For
        // the corner (0.5, 0.5, 0.5) with radius 0.12, core is 0.38 on each axis and the point
        // moves in to about 0.449.
        const Vec3 core = glm::clamp(p, Vec3(-inner), Vec3(inner));
        const Vec3 d = p - core;
        // With radius 0, p equals core and d has no direction to normalise, so the face's normal
        // is used.
        const Vec3 normal = glm::length(d) > 1e-6f ? glm::normalize(d) : face;
        const Vec3 pos = core + normal * radius;
        const float fu = glm::dot(pos, u) / uvSpan + 0.5f, fv = glm::dot(pos, v) / uvSpan + 0.5f;
        // On the sides the second coordinate runs downward: with inner 0.38, a height of 0.38
        // gives 0 and -0.38 gives 1.
        const Vec2 uv = face.y != 0 ? Vec2(fu, face.y > 0 ? 1 - fv : fv)
                                    : Vec2(glm::dot(pos, glm::cross(Vec3(0, 1, 0), face)) / uvSpan + 0.5f,
                                           1 - (pos.y / uvSpan + 0.5f));
        mesh->vertices.push_back(pos);
        mesh->normals.push_back(normal);
        mesh->uv.push_back(uv);
      }
    for (size_t j = 0; j + 1 < n; ++j)
      for (size_t i = 0; i + 1 < n; ++i) {
        // a and b are neighbours in one grid row, c and d the points beside them in the next; the
        // quad is split along b to c.
        const uint32_t a = first + static_cast<uint32_t>(j * n + i), b = a + 1, c = a + static_cast<uint32_t>(n), d = c + 1;
        for (std::array<uint32_t, 3> t : {std::array<uint32_t, 3>{a, c, b}, std::array<uint32_t, 3>{b, c, d}}) {
          const Vec3 pa = mesh->vertices[t[0]], pb = mesh->vertices[t[1]], pc = mesh->vertices[t[2]];
          // Outward: the block is convex and centred at the origin.
          if (glm::dot(glm::cross(pb - pa, pc - pa), pa + pb + pc) < 0) std::swap(t[1], t[2]);
          mesh->triangles.insert(mesh->triangles.end(), t.begin(), t.end());
        }
      }
  }
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace app
