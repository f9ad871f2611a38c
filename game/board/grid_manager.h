#pragma once
// The lattice: GridCreator builds the cells under the level's root and centres them on
// the world origin; GridManager owns the list of cells and finds a cell by index.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "game/board/grid.h"
#include "toolkit/core/mono_singleton.h"

class GridCreator : public engine::ComponentOf<GridCreator> {
 public:
  // The cell template.
  engine::Ref<Grid> gridPrefab;
  // Parent of the cells; set to the current level's transform before every build.
  engine::Ref<engine::Transform> gameplayArea;

  // Builds gridLength.x * .y * .z cells, x outermost, z innermost, one unit apart.
  void CreateGrid();

  void Remap(const engine::CloneMap& m) override {
    gridPrefab.Remap(m);
    gameplayArea.Remap(m);
  }
};

class GridManager : public Trevalin::MonoSingleton<GridManager> {
 public:
  engine::Ref<GridCreator> gridCreator;
  // Every cell, in creation order: cell (x, y, z) is at (x * Y + y) * Z + z.
  std::vector<engine::Ref<Grid>> gridList;
  // The size CreateGrid last built, (X, Y, Z); GetGrid indexes gridList by it.
  engine::IVec3 latticeSize{0};

  // Builds the lattice under the current level.
  void Initialize();
  // The cell with that index, or null: the first cell of gridList whose gridIndex is
  // (x, y, z). A lattice that CreateGrid built is looked up directly; a list built
  // otherwise is scanned.
  Grid* GetGrid(int x, int y, int z) const;
  Grid* GetGrid(engine::IVec3 index) const { return GetGrid(index.x, index.y, index.z); }

  void Remap(const engine::CloneMap& m) override {
    gridCreator.Remap(m);
    for (auto& g : gridList) g.Remap(m);
  }
};
