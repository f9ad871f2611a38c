#include "app/slab_mesh.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;
using engine::Vec3;

// The slab is convex, so a face winds outward when its normal points away from the centre;
// a culled draw would otherwise show the inside.
TEST(RoundedSlabTest, WindsEveryTriangleOutwardAndSpansItsSize) {
  const struct {
    const char* name;
    Vec2 size;
    float thickness, radius;
  } cases[] = {{"bar", {2.6f, 0.44f}, 0.1f, 0.14f},
               {"square frame", {0.32f, 0.32f}, 0.02f, 0.07f},
               {"radius past half a side is clamped", {1, 0.2f}, 0.05f, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = app::RoundedSlab(c.size, c.thickness, c.radius);
    ASSERT_FALSE(mesh->triangles.empty());
    for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
      const Vec3 a = mesh->vertices[mesh->triangles[t]], b = mesh->vertices[mesh->triangles[t + 1]],
                 d = mesh->vertices[mesh->triangles[t + 2]];
      const Vec3 n = glm::cross(b - a, d - a);
      if (glm::length(n) < 1e-9f) continue;
      EXPECT_GT(glm::dot(n, a + b + d), 0) << "triangle " << t / 3;
    }
    EXPECT_NEAR(mesh->bounds().size().x, c.size.x, 1e-4f);
    EXPECT_NEAR(mesh->bounds().size().y, c.size.y, 1e-4f);
    EXPECT_NEAR(mesh->bounds().size().z, c.thickness, 1e-4f);
  }
}

}  // namespace
