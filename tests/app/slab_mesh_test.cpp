#include "app/art/art.h"
#include "app/art/meshes.h"
#include "app/slab_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtx/component_wise.hpp>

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

// The light block stands in for the game's "Block" mesh when a block is a few pixels
// across: both must keep the outline (every point on the same rounded box), flat faces and
// where the picture lies, or the picture would turn or jump as a block changes detail.
TEST(RoundedBlockTest, TheLightBlocksAndTheBlockMeshShareShapeNormalsAndPicture) {
  app::RegisterArt();
  const struct {
    const char* what;
    std::shared_ptr<engine::Mesh> mesh;
    size_t triangles;  // 0: not pinned
  } cases[] = {{"one bevel step", app::RoundedBlock(0.12f, 1), 108},
               {"two bevel steps", app::RoundedBlock(0.12f, 2), 300},
               {"the Block mesh", engine::Mesh::Find(app::kBlockMesh), 0}};
  constexpr float kRadius = 0.12f, kInner = 0.5f - kRadius;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.mesh);
    const auto& mesh = c.mesh;
    if (c.triangles) ASSERT_EQ(mesh->triangles.size(), c.triangles * 3);
    ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
    ASSERT_EQ(mesh->uv.size(), mesh->vertices.size());
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
      const Vec3 p = mesh->vertices[i];
      const Vec3 core = glm::clamp(p, Vec3(-kInner), Vec3(kInner));
      EXPECT_NEAR(glm::length(p - core), kRadius, 1e-5f) << "vertex " << i;
      EXPECT_NEAR(glm::length(mesh->normals[i]), 1, 1e-5f);
      // On the flat part (two coordinates inside the core) the normal is the face's and
      // the picture's UVs lie in 0..1; on the bevel they fall outside.
      const int inside = (std::abs(p.x) < kInner - 1e-4f) + (std::abs(p.y) < kInner - 1e-4f) + (std::abs(p.z) < kInner - 1e-4f);
      const Vec2 uv = mesh->uv[i];
      const bool onPicture = uv.x >= -1e-4f && uv.x <= 1 + 1e-4f && uv.y >= -1e-4f && uv.y <= 1 + 1e-4f;
      if (inside == 2) {
        EXPECT_NEAR(glm::compMax(glm::abs(mesh->normals[i])), 1, 1e-5f) << "vertex " << i;
        EXPECT_TRUE(onPicture) << "vertex " << i;
      }
    }
    for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
      const Vec3 a = mesh->vertices[mesh->triangles[t]], b = mesh->vertices[mesh->triangles[t + 1]],
                 d = mesh->vertices[mesh->triangles[t + 2]];
      EXPECT_GT(glm::dot(glm::cross(b - a, d - a), a + b + d), 0) << "triangle " << t / 3;
    }
    EXPECT_NEAR(mesh->bounds().extents.x, 0.5f, 1e-5f);
    // Where the picture lies on the flat faces: on the top u along +x and v along +z; on
    // a side upright (v down from the top) with u running left to right seen from outside.
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
      const Vec3 p = mesh->vertices[i], n = mesh->normals[i];
      if (glm::compMax(glm::abs(n)) < 1 - 1e-5f) continue;
      Vec2 want;
      if (n == Vec3(0, 1, 0)) {
        want = Vec2(p.x / (2 * kInner) + 0.5f, p.z / (2 * kInner) + 0.5f);
      } else if (n.y == 0) {
        want = Vec2(glm::dot(p, glm::cross(Vec3(0, 1, 0), n)) / (2 * kInner) + 0.5f, 1 - (p.y / (2 * kInner) + 0.5f));
      } else {
        continue;
      }
      EXPECT_NEAR(mesh->uv[i].x, want.x, 1e-5f) << "vertex " << i;
      EXPECT_NEAR(mesh->uv[i].y, want.y, 1e-5f) << "vertex " << i;
    }
  }
}

}  // namespace
