/*
 * Loads small levels through the game fixture and checks the cells and blocks they produce. The
 * grid tests read the cell list and the index lookup of the GridManager singleton and require the
 * two to agree, for built lattices, empty ones and one with a cell added by hand. The placement
 * tests follow a level's entries into blocks, cells and features, down to parents, back references
 * and list order. A load has to come first in each test, because cells, blocks and the current
 * level are read from shared game state that the load fills.
 */
#include "game/board/grid.h"

#include <gtest/gtest.h>

#include <climits>

#include "game/board/grid_manager.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::IVec3;
using engine::Vec3;
using gametest::ProbeFeature;

class GridTest : public gametest::GameTest {
 protected:
  // Gives the level a size and adds no block entries, so the tests that use it see the lattice
  // alone.
  void LoadLattice(IVec3 size) {
    LevelDefinition level;
    level.gridLength = size;
    LoadPlaced(level);
  }
  // Returns a snapshot of raw pointers in list order. It owns nothing, so take a new one after
  // each load instead of keeping the old one.
  static std::vector<Grid*> Cells() {
    std::vector<Grid*> cells;
    for (const auto& g : GridManager::Instance()->gridList) cells.push_back(g.get());
    return cells;
  }
};

void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(GridTest, CellsAreListedXOuterZInnerAndTheLatticeIsCentred) {
  struct Case {
    IVec3 size;
    Vec3 root;
  };
  // The root is -(size - 1) / 2 on each axis, which puts the middle of the lattice at the origin.
  // For 3 x 4 x 3 that gives -(3 - 1) / 2 = -1, -(4 - 1) / 2 = -1.5 and -1.
  const Case cases[] = {
      {{1, 1, 1}, {0, 0, 0}},
      {{2, 2, 2}, {-0.5f, -0.5f, -0.5f}},
      {{3, 4, 3}, {-1, -1.5f, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y << "x" << c.size.z);
    LoadLattice(c.size);
    const std::vector<Grid*> cells = Cells();
    // Fatal on purpose: the loops below index the vector by formula and would read past its end if
    // cells were missing.
    ASSERT_EQ(static_cast<int>(cells.size()), c.size.x * c.size.y * c.size.z);
    ExpectNear(game()->currentLevel->transform()->position(), c.root);
    for (int x = 0; x < c.size.x; ++x)
      for (int y = 0; y < c.size.y; ++y)
        for (int z = 0; z < c.size.z; ++z) {
          // z runs fastest, then y, then x. In the 3 x 4 x 3 case, cell (1, 2, 0) sits at (1 * 4 +
          // 2) * 3 + 0 = 18.
          Grid* cell = cells[(x * c.size.y + y) * c.size.z + z];
          EXPECT_EQ(cell->gridIndex, IVec3(x, y, z));
          EXPECT_EQ(cell->transform()->parent(), game()->currentLevel->transform());
          ExpectNear(cell->transform()->localPosition(), Vec3(x, y, z));
          EXPECT_EQ(GridManager::Instance()->GetGrid(x, y, z), cell);
        }
  }
  // The first cells of the 2 x 2 x 2 lattice, spelled out.
  LoadLattice({2, 2, 2});
  const IVec3 order[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Cells()[i]->gridIndex, order[i]);
  ExpectNear(Cells()[0]->transform()->position(), Vec3(-0.5f));
}

TEST_F(GridTest, IndexOutsideTheLatticeFindsNothing) {
  LoadLattice({3, 2, 2});
  GridManager* grids = GridManager::Instance();
  // Each index leaves the lattice by one step on a single axis and is valid on the other two, so a
  // range check dropped from one of the tested sides shows up by itself.
  for (IVec3 outside : {IVec3(3, 0, 0), IVec3(-1, 0, 0), IVec3(0, 2, 0), IVec3(0, 0, -1), IVec3(0, 0, 2)})
    EXPECT_EQ(grids->GetGrid(outside), nullptr);
  EXPECT_NE(grids->GetGrid(IVec3(2, 1, 1)), nullptr);
}

// The lookup is defined as a scan of the cell list: the direct index must agree with it
// everywhere, in, around and far outside the lattice, and also on a list CreateGrid did
// not build alone.
TEST_F(GridTest, LookupAgreesWithAScanOfTheCellList) {
  // The reference answer: the first listed cell with that index, or null. Null entries in the list
  // are passed over.
  auto scan = [](int x, int y, int z) -> Grid* {
    for (const auto& cell : GridManager::Instance()->gridList)
      if (cell && cell->gridIndex == IVec3(x, y, z)) return cell.get();
    return nullptr;
  };
  auto expectAgreement = [&](IVec3 size) {
    GridManager* grids = GridManager::Instance();
    // INT_MIN and INT_MAX would overflow an offset such as x * size.y if it were computed before
    // the range check. The small values run from inside the lattices to just past them: with 4
    // cells along x, 3 is the last hit and 4 the first miss.
    const int extremes[] = {INT_MIN, -1, 0, 1, 2, 3, 4, 5, INT_MAX};
    for (int x : extremes)
      for (int y : extremes)
        for (int z : extremes) {
          ASSERT_EQ(grids->GetGrid(x, y, z), scan(x, y, z)) << x << ", " << y << ", " << z;
        }
    // Agreement alone would also hold if lookup and scan both found nothing, so the cells of the
    // lattice must really be there. With a zero or negative size these loops have no passes.
    for (int x = 0; x < size.x; ++x)
      for (int y = 0; y < size.y; ++y)
        for (int z = 0; z < size.z; ++z) ASSERT_NE(grids->GetGrid(x, y, z), nullptr);
  };
  for (IVec3 size : {IVec3(4, 3, 2), IVec3(1, 5, 1), IVec3(0, 0, 0), IVec3(-3, 2, 2)}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << "x" << size.z);
    LoadLattice(size);
    expectAgreement(size);
  }
  // A cell added by hand beyond the built lattice is still found.
  LoadLattice({2, 2, 2});
  Grid* extra = engine::Instantiate(*GridManager::Instance()->gridCreator->gridPrefab);
  // 5 is also among the extremes above, so the agreement check that follows compares this cell
  // through lookup and scan as well.
  extra->Initialize(5, 0, 0);
  EXPECT_EQ(GridManager::Instance()->GetGrid(5, 0, 0), extra);
  expectAgreement({2, 2, 2});
}

TEST_F(GridTest, NonPositiveSizeCreatesNoCells) {
  // One axis at a time is zero or negative while the other two are positive, so each axis must be
  // able to empty the lattice without help from the others.
  for (IVec3 size : {IVec3(0, 3, 3), IVec3(3, -1, 3), IVec3(2, 2, 0)}) {
    LoadLattice(size);
    EXPECT_TRUE(Cells().empty());
  }
}

TEST_F(GridTest, OccupancyFollowsTheBlockReference) {
  LoadPlaced(gametest::RowLevel({BlockType::Moon}));
  Grid* cell = GridManager::Instance()->GetGrid(0, 0, 0);
  Block* block = BlockAt({0, 0, 0});
  EXPECT_TRUE(cell->IsOccupied());
  cell->Unoccupy();
  EXPECT_FALSE(cell->IsOccupied());
  cell->OccupyGrid(block);
  EXPECT_EQ(cell->occupiedBlock.get(), block);
  // No frame is stepped between the destruction and the check, so the cell has to report itself
  // free at once, although nobody called Unoccupy.
  engine::ActiveScene().DestroyImmediate(block->gameObject());
  EXPECT_FALSE(cell->IsOccupied());  // a destroyed block does not occupy
}

// ---- Level placement ----

using LevelPlacementTest = GridTest;

TEST_F(LevelPlacementTest, BlocksStandOnTheirCellsWithTheTemplatesSymbolAndFeature) {
  LevelDefinition level;
  level.gridLength = {2, 1, 2};
  level.levelDataList = {
      {{BlockType::Heart, FeatureType::None}, {0, 0, 0}},
      {{BlockType::Star, FeatureType::Barrel}, {1, 0, 1}},
      {{BlockType::Moon, FeatureType::Gum}, {0, 0, 1}},
  };
  gametest::SceneSetup s;
  s.placedLevel = level;
  // The Moon row's template carries Fire as its own symbol. With equal symbols the test could not
  // tell whether a block takes its type from the level entry or from the template.
  s.templateSymbolOverrides = {{BlockType::Moon, BlockType::Fire}};
  s.probeFeatures = true;
  Load(s);

  ASSERT_EQ(game()->allBlocks.size(), 3u);
  Block* plain = BlockAt({0, 0, 0});
  Block* barrel = BlockAt({1, 0, 1});
  Block* gum = BlockAt({0, 0, 1});
  ASSERT_TRUE(plain && barrel && gum);
  // Created in list order.
  EXPECT_EQ(game()->allBlocks[0].get(), plain);
  EXPECT_EQ(game()->allBlocks[1].get(), barrel);
  EXPECT_EQ(game()->allBlocks[2].get(), gum);

  Grid* cell = GridManager::Instance()->GetGrid(1, 0, 1);
  EXPECT_EQ(barrel->transform()->parent(), cell->transform());
  ExpectNear(barrel->transform()->localPosition(), Vec3(0));
  EXPECT_EQ(cell->occupiedBlock.get(), barrel);
  EXPECT_EQ(barrel->occupiedGrid.get(), cell);
  // The model is the renderer under the holder (a barrel scales it to 0 and back to 1).
  ASSERT_TRUE(barrel->blockModel);
  EXPECT_EQ(barrel->blockModel.get(),
            barrel->modelParent->gameObject()->GetComponentInChildren<engine::MeshRenderer>());

  EXPECT_EQ(gum->blockType, BlockType::Fire);  // the entry's symbol only picks the row
  EXPECT_EQ(plain->featureType, FeatureType::None);
  EXPECT_FALSE(plain->feature);

  auto* barrelFeature = dynamic_cast<ProbeFeature*>(barrel->feature.get());
  ASSERT_NE(barrelFeature, nullptr);
  EXPECT_EQ(barrelFeature->featureType, FeatureType::Barrel);
  EXPECT_EQ(barrelFeature->transform()->parent(), barrel->modelParent.get());
  EXPECT_EQ(barrelFeature->initializeCalls, 1);
  EXPECT_EQ(barrelFeature->featuredBlock.get(), barrel);
  EXPECT_EQ(barrelFeature->gridIndex, IVec3(1, 0, 1));
  // Three blocks but two features: the Heart entry has None. The barrel's feature comes first
  // because its entry precedes the gum's in the level list.
  ASSERT_EQ(game()->allFeatures.size(), 2u);
  EXPECT_EQ(game()->allFeatures[0].get(), barrelFeature);
  EXPECT_EQ(dynamic_cast<ProbeFeature*>(gum->feature.get())->featureType, FeatureType::Gum);
}

TEST_F(LevelPlacementTest, LevelPositionOverridesTheCentringOnlyWhenAsked) {
  for (bool use : {false, true}) {
    LevelDefinition level;
    level.gridLength = {3, 3, 5};
    level.useLevelPosition = use;
    level.levelPosition = {4, -2, 7};
    LoadPlaced(level);  // no blocks at all
    EXPECT_TRUE(game()->allBlocks.empty());
    // Without the flag the stored position must be ignored and the root centred: a 3 x 3 x 5
    // lattice gives (-1, -1, -2).
    ExpectNear(game()->currentLevel->transform()->position(), use ? Vec3(4, -2, 7) : Vec3(-1, -1, -2));
  }
}

TEST_F(LevelPlacementTest, EntryOutsideTheLatticeIsReportedAndSkipped) {
  LevelDefinition level = gametest::RowLevel({BlockType::Paw, BlockType::Paw});
  level.levelDataList.push_back({{BlockType::Paw, FeatureType::None}, {5, 0, 0}});
  // The capture has to exist before the load, since the error is reported while the level is being
  // placed.
  engine::LogCapture log;
  LoadPlaced(level);
  EXPECT_EQ(game()->allBlocks.size(), 2u);
  // The message counts entries from 0: the row supplies entries 0 and 1, so the one pushed behind
  // them is levelDataList[2]. The two valid blocks must still be created.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Level: levelDataList[2]: no cell (5, 0, 0) in the lattice"));
}

}  // namespace
