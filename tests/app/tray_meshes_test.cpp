// The tray's slab meshes are kept from one build of the scene to the next, and only for
// the same measures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/game_scene.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"

namespace {

struct TrayMeshes {
  std::shared_ptr<engine::Mesh> bar, frame;
};

// The tray of a scene assembled from these values (only the steps the tray needs).
TrayMeshes BuildTray(const app::GameContent& content) {
  engine::Scene scene;
  app::GameSceneBuilder builder(scene, content);
  builder.Managers();
  builder.CameraRig();
  builder.Tray();
  const auto meshOf = [&](const char* name) {
    engine::GameObject* go = scene.FindObject(name);
    EXPECT_NE(go, nullptr) << name;
    auto* r = go ? go->GetComponent<engine::MeshRenderer>() : nullptr;
    return r ? r->mesh : nullptr;
  };
  return {meshOf("Bar"), meshOf("Frame 0")};
}

app::GameContent Shipped() { return app::LoadGameContent(TAPHEAP_CONTENT_DIR, {}, std::nullopt); }

TEST(TrayMeshesTest, ASecondBuildReusesTheMeshesOfTheFirst) {
  const app::GameContent content = Shipped();
  const TrayMeshes first = BuildTray(content);
  const TrayMeshes second = BuildTray(content);
  ASSERT_TRUE(first.bar && first.frame);
  EXPECT_EQ(first.bar, second.bar);
  EXPECT_EQ(first.frame, second.frame);
  EXPECT_NE(first.bar, first.frame);
}

// Any other measure gives a mesh of its own, of the new size.
TEST(TrayMeshesTest, OtherMeasuresGetAMeshOfTheirOwn) {
  const struct {
    const char* name;
    std::function<void(app::SceneValues::Tray::Slab&)> change;
  } cases[] = {
      {"width", [](auto& s) { s.size.x *= 1.5f; }},
      {"height", [](auto& s) { s.size.y *= 0.5f; }},
      {"thickness", [](auto& s) { s.thickness *= 2; }},
      {"radius", [](auto& s) { s.radius = 0; }},
  };
  const app::GameContent shipped = Shipped();
  const TrayMeshes before = BuildTray(shipped);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::GameContent changed = shipped;
    c.change(changed.values.tray.bar);
    const TrayMeshes after = BuildTray(changed);
    ASSERT_TRUE(after.bar);
    EXPECT_NE(after.bar, before.bar);
    EXPECT_EQ(after.frame, before.frame);
    const engine::Vec3 size = after.bar->bounds().size();
    const auto& bar = changed.values.tray.bar;
    EXPECT_NEAR(size.x, bar.size.x, 1e-4f);
    EXPECT_NEAR(size.y, bar.size.y, 1e-4f);
    EXPECT_NEAR(size.z, bar.thickness, 1e-4f);
  }
}

}  // namespace
