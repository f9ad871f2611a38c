// The shipped scene on portrait screens from narrow (9:21) to wide (3:4), for every shipped
// level: the heap in the middle three fifths, the tray in the bottom fifth, the overlay
// inside the screen and clear of its top and bottom 4%, and every text at least 4% of the
// screen height.
#include <string>
#include <vector>

#include "game/level/level_file.h"
#include "game/presentation/options.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// A box's corners in viewport units (0..1 across the screen); the box is in the space that
// `toWorld` maps into the world.
std::vector<Vec3> ViewportCorners(const engine::Camera& cam, const engine::Bounds& b,
                                  const engine::Mat4& toWorld = engine::Mat4(1)) {
  std::vector<Vec3> out;
  for (int k = 0; k < 8; ++k) {
    const Vec3 corner(k & 1 ? b.max().x : b.min().x, k & 2 ? b.max().y : b.min().y, k & 4 ? b.max().z : b.min().z);
    out.push_back(cam.WorldToViewport(Vec3(toWorld * engine::Vec4(corner, 1))));
  }
  return out;
}

struct Band {
  float low, high;
};

// Every corner on screen across, and between low and high up the screen.
void ExpectWithin(const std::vector<Vec3>& corners, Band band, const std::string& what) {
  for (const Vec3& v : corners) {
    EXPECT_GT(v.z, 0) << what;
    EXPECT_TRUE(v.x >= 0 && v.x <= 1) << what << " runs off the side at x " << v.x;
    EXPECT_TRUE(v.y >= band.low && v.y <= band.high)
        << what << " at height " << v.y << " leaves " << band.low << ".." << band.high;
  }
}

class ScreenLayoutTest : public gametest::GameTest {
 protected:
  static const std::vector<LevelFile>& Levels() {
    static const std::vector<LevelFile> levels =
        LoadLevelDirectory(std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels");
    return levels;
  }
};

struct Screen {
  const char* name;
  int width, height;
};
const Screen kScreens[] = {{"9:21", 540, 1260}, {"9:16", 540, 960}, {"3:4", 720, 960}};

TEST_F(ScreenLayoutTest, HeapSitsInTheMiddleThreeFifthsAndTheTrayInTheBottomFifth) {
  for (const Screen& screen : kScreens)
    for (const LevelFile& level : Levels()) {
      const std::string where = std::string(screen.name) + " " + level.path.filename().string();
      SCOPED_TRACE(where);
      engine::Screen::SetSize(screen.width, screen.height);
      LoadPlaced(level.definition);
      Step();
      const engine::Camera* cam = engine::Camera::main();
      ASSERT_NE(cam, nullptr);
      const Vec3 half(0.5f * gametest::ShippedValues().block.modelScale);  // the lattice is not turned
      for (auto& block : GameManager::Instance()->allBlocks)
        ExpectWithin(ViewportCorners(*cam, engine::Bounds{block->transform()->position(), half}), {0.2f, 0.8f},
                     "a block");
      int trayParts = 0;
      for (engine::MeshRenderer* r : engine::FindAll<engine::MeshRenderer>()) {
        const std::string& name = r->gameObject()->name;
        if (name != "Bar" && name.rfind("Frame ", 0) != 0) continue;
        ++trayParts;
        ExpectWithin(ViewportCorners(*cam, r->mesh->bounds(), r->transform()->localToWorldMatrix()), {0.04f, 0.2f}, name);
      }
      EXPECT_EQ(trayParts, InventoryManager::Instance()->slotCount + 1);
    }
}

// With every hint and every panel showing at once, on the level with the most objectives.
TEST_F(ScreenLayoutTest, OverlayStaysOnScreenClearOfTheEdgesAndReadable) {
  const LevelFile* widest = &Levels().front();
  for (const LevelFile& level : Levels())
    if (level.definition.levelObjectiveList.size() > widest->definition.levelObjectiveList.size()) widest = &level;
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    engine::Screen::SetSize(screen.width, screen.height);
    LoadPlaced(widest->definition);
    Step();
    UIManager* ui = UIManager::Instance();
    for (auto* o : {ui->tutorial1.get(), ui->tutorial2.get(), ui->tutorial3.get(), ui->levelSuccessPanel.get(),
                    ui->levelFailedPanel.get(),
                    Project::Scripts::Managers::Options::Instance()->settingsPanel.get()})
      o->SetActive(true);
    Step();
    const float h = static_cast<float>(screen.height), w = static_cast<float>(screen.width);
    int checked = 0;
    for (engine::UiGraphic* g : engine::FindAll<engine::UiGraphic>()) {
      auto* rt = g->GetComponent<engine::RectTransform>();
      if (!rt || !g->enabled() || rt->transform()->root()->gameObject()->name != "Canvas") continue;
      // Backdrops and the pointer panel cover the screen on purpose.
      if (rt->anchorMin() == Vec2(0, 0) && rt->anchorMax() == Vec2(1, 1) && rt->sizeDelta() == Vec2(0, 0)) continue;
      const engine::Rect r = rt->GetScreenRect();
      const std::string name = g->gameObject()->name + " under " + rt->transform()->parent()->gameObject()->name;
      ++checked;
      EXPECT_TRUE(r.x >= 0 && r.x + r.width <= w + 0.5f) << name << " runs off the side: " << r.x << ".." << r.x + r.width;
      EXPECT_TRUE(r.y >= 0.04f * h && r.y + r.height <= 0.96f * h)
          << name << " reaches into the edge bands: " << r.y << ".." << r.y + r.height;
      if (auto* text = dynamic_cast<engine::Text*>(g)) {
        const float pixels = static_cast<float>(text->fontSize) * r.height / rt->rect().height;
        EXPECT_GE(pixels, 0.04f * h) << name << " \"" << text->text << "\" is " << pixels << " px high";
      }
    }
    EXPECT_GT(checked, 20);
  }
}

}  // namespace
