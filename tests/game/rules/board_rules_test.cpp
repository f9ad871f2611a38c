/*
 * Checks the board rules on plain values, with no scene or fixture: tap responses, barrels broken
 * by a departing block, gum links and pulls, enclosed cells and ray hits. Gum cells go through
 * LinkGums to become neighbour lists, and SweepGumGroup walks those lists while marking gums in
 * the caller's finished vector. The last two tests describe their lattice as a size plus an
 * occupancy function, which AllBut builds from a list of empty cells.
 */
#include "game/rules/board_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

using engine::IVec3;

TEST(RespondToTap, RefusesFirstThenAsksTheFeature) {
  struct Case {
    const char* name;
    TapState state;
    TapResponse response;
  };
  // Refusal outranks the feature: a barrel block tapped while the tray resolves gives Refused, not
  // Knocks. A running gum pull refuses an ordinary block but lets a pulled one leave; a resolving
  // tray stops even that one.
  const Case cases[] = {
      {"a plain block leaves", {}, TapResponse::Leaves},
      {"a closed barrel only knocks", {.heldBy = FeatureType::Barrel}, TapResponse::Knocks},
      {"an unfinished gum starts its pull", {.heldBy = FeatureType::Gum}, TapResponse::Pulls},
      {"a block in the tray", {.isInInventory = true}, TapResponse::Refused},
      {"a matched block", {.isMatched = true}, TapResponse::Refused},
      {"while the tray resolves", {.isControlInProgress = true, .heldBy = FeatureType::Barrel}, TapResponse::Refused},
      {"a tap while a pull runs", {.isGumInProgress = true}, TapResponse::Refused},
      {"a pulled block while a pull runs", {.isGumInProgress = true, .isGumBlock = true}, TapResponse::Leaves},
      {"a pulled block while the tray resolves",
       {.isControlInProgress = true, .isGumInProgress = true, .isGumBlock = true},
       TapResponse::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RespondToTap(c.state), c.response);
  }
}

TEST(BreaksBarrel, OnlyAFaceNeighbourBreaksAClosedBarrel) {
  const IVec3 barrel{1, 1, 1};
  struct Case {
    IVec3 leaving;
    bool broke;
    bool breaks;
  };
  // A face neighbour differs by exactly one step on exactly one axis, which rules out diagonals,
  // the barrel's own cell and anything two steps off.
  const Case cases[] = {
      {{2, 1, 1}, false, true},  {{0, 1, 1}, false, true},  {{1, 0, 1}, false, true},
      {{1, 2, 1}, false, true},  {{1, 1, 0}, false, true},  {{1, 1, 2}, false, true},
      {{2, 2, 1}, false, false},  // diagonal
      {{2, 2, 2}, false, false},  // corner
      {{3, 1, 1}, false, false},  // two steps away
      {{1, 1, 1}, false, false},  // its own cell
      {{2, 1, 1}, true, false},   // already broken
      {{1, 1, 1 + 65536}, false, false},  // far apart must not wrap into a neighbour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.leaving.x << "," << c.leaving.y << "," << c.leaving.z);
    EXPECT_EQ(BreaksBarrel(barrel, c.broke, c.leaving), c.breaks);
  }
}

TEST(BarrelsBrokenBy, OneDepartureBreaksEveryClosedNeighbourAtOnce) {
  const std::vector<BarrelState> barrels = {
      {{0, 0, 0}, false}, {{2, 0, 0}, false}, {{2, 1, 0}, false}, {{1, 0, 1}, true}, {{1, 1, 0}, false}};
  // Cell {1, 0, 0} touches barrels 0, 1, 3 and 4. Barrel 3 is already broken and barrel 2 is only
  // diagonal, so both stay out, and the rest come back as rising indices.
  EXPECT_EQ(BarrelsBrokenBy({1, 0, 0}, barrels), (std::vector<size_t>{0, 1, 4}));
  EXPECT_TRUE(BarrelsBrokenBy({5, 5, 5}, barrels).empty());
}

TEST(GumStrandToward, NamesTheStrandFacingAFaceNeighbour) {
  const IVec3 self{1, 1, 1};
  // The strand is named from self outward: +x is Right, +y is Up and +z is Forward. A diagonal
  // cell or self has no strand.
  EXPECT_EQ(GumStrandToward(self, {2, 1, 1}), GumStrand::Right);
  EXPECT_EQ(GumStrandToward(self, {0, 1, 1}), GumStrand::Left);
  EXPECT_EQ(GumStrandToward(self, {1, 0, 1}), GumStrand::Down);
  EXPECT_EQ(GumStrandToward(self, {1, 2, 1}), GumStrand::Up);
  EXPECT_EQ(GumStrandToward(self, {1, 1, 0}), GumStrand::Back);
  EXPECT_EQ(GumStrandToward(self, {1, 1, 2}), GumStrand::Forward);
  EXPECT_EQ(GumStrandToward(self, {2, 2, 1}), std::nullopt);
  EXPECT_EQ(GumStrandToward(self, self), std::nullopt);
}

TEST(LinkGums, LinksFaceNeighboursInSearchOrder) {
  // An L: 0 at the corner, 1 to its right, 2 above it, 3 diagonal to 0.
  const std::vector<IVec3> cells = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const auto links = LinkGums(cells);
  // A linked pair is listed from both ends with opposite strands: 0 has 1 on its Right, 1 has 0 on
  // its Left. The neighbours stand in rising index here, and the order matters because the sweep
  // follows it.
  EXPECT_EQ(links[0], (std::vector<GumLink>{{1, GumStrand::Right}, {2, GumStrand::Up}}));
  EXPECT_EQ(links[1], (std::vector<GumLink>{{0, GumStrand::Left}, {3, GumStrand::Up}}));
  EXPECT_EQ(links[3], (std::vector<GumLink>{{1, GumStrand::Down}, {2, GumStrand::Left}}));
}

TEST(SweepGumGroup, SweepsTheWholeLinkedGroupDepthFirstAndExpectsEveryBlockOfIt) {
  const std::vector<IVec3> row = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const std::vector<IVec3> square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const std::vector<IVec3> ell = {{0, 2, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  // A cube of eight, and a 3D cross: a centre with its six face neighbours.
  const std::vector<IVec3> cube = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                   {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  const std::vector<IVec3> cross = {{1, 1, 1}, {2, 1, 1}, {0, 1, 1}, {1, 2, 1}, {1, 0, 1}, {1, 1, 2}, {1, 1, 0}};
  // Two groups side by side with a gap between them, and a diagonal neighbour.
  const std::vector<IVec3> apart = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, {2, 1, 0}};
  struct Case {
    const char* name;
    std::vector<IVec3> cells;
    size_t start;
    std::vector<size_t> finished;  // gums finished before the pull
    std::vector<size_t> swept;
    // Empty when the tapped gum was already finished, so nothing is swept; otherwise the number of
    // gums swept.
    std::optional<int32_t> addingCount;
  };
  // In the cube, 0 goes to 1, then 3, 2, 6, 4, 5 and 7, at each gum taking the lowest-numbered
  // neighbour not yet swept. In the row with gum 1 finished, a pull from 0 stops there, so gum 2
  // is not swept although it is unfinished.
  const Case cases[] = {
      {"a lone gum sends itself", {{0, 0, 0}, {5, 5, 5}}, 0, {}, {0}, 1},
      {"a pair", {{0, 0, 0}, {0, 0, 1}}, 1, {}, {1, 0}, 2},
      {"a row tapped at its end", row, 0, {}, {0, 1, 2}, 3},
      {"a row tapped in its middle", row, 1, {}, {1, 0, 2}, 3},
      {"a row tapped at its other end", row, 2, {}, {2, 1, 0}, 3},
      // 0 -> 1 -> 3 -> 2: depth first, not breadth first (which would give 0, 1, 2, 3).
      {"a square", square, 0, {}, {0, 1, 3, 2}, 4},
      {"a square tapped across", square, 3, {}, {3, 1, 0, 2}, 4},
      {"an L tapped at its top", ell, 0, {}, {0, 1, 2, 3, 4}, 5},
      {"an L tapped at its corner", ell, 2, {}, {2, 1, 0, 3, 4}, 5},
      {"a cube", cube, 0, {}, {0, 1, 3, 2, 6, 4, 5, 7}, 8},
      {"a cross tapped at an arm", cross, 4, {}, {4, 0, 1, 2, 3, 5, 6}, 7},
      {"only the tapped group of two", apart, 3, {}, {3, 2}, 2},
      {"a finished gum ends the sweep there", row, 0, {1}, {0}, 1},
      {"a finished gum pulls nothing", row, 1, {0, 1, 2}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> finished(c.cells.size(), false);
    for (size_t g : c.finished) finished[g] = true;
    // The finished vector is both input and output: gums already set block the walk, and the call
    // sets each one it sweeps, which the checks below read back.
    const GumPull pull = SweepGumGroup(c.start, LinkGums(c.cells), finished);
    EXPECT_EQ(pull.swept, c.swept);
    EXPECT_EQ(pull.addingCount, c.addingCount);
    for (size_t g : c.swept) EXPECT_TRUE(finished[g]);
    // Gums outside the group stay as they were.
    for (size_t g = 0; g < c.cells.size(); ++g) {
      if (std::find(c.swept.begin(), c.swept.end(), g) != c.swept.end()) continue;
      EXPECT_EQ(finished[g], std::find(c.finished.begin(), c.finished.end(), g) != c.finished.end()) << g;
    }
  }
}

TEST(SweepGumGroup, ALargeFilledGroupIsSweptWholeAndExpectedWhole) {
  // A thousand gums filling a 10 x 10 x 10 block: the depth-first walk runs deep, and
  // the tray must expect every one of them.
  std::vector<IVec3> cells;
  for (int z = 0; z < 10; ++z)
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) cells.push_back({x, y, z});
  std::vector<bool> finished(cells.size(), false);
  // With x running fastest, index 555 is cell {5, 5, 5}, so the walk starts inside the block and
  // has to reach cells on all sides.
  const GumPull pull = SweepGumGroup(555, LinkGums(cells), finished);
  EXPECT_EQ(pull.swept.size(), cells.size());
  EXPECT_EQ(pull.swept.front(), 555u);
  EXPECT_EQ(pull.addingCount, static_cast<int32_t>(cells.size()));
  EXPECT_TRUE(std::all_of(finished.begin(), finished.end(), [](bool f) { return f; }));
}

}  // namespace

namespace {

// A lattice of `size` whose cells are occupied except those listed.
CellOccupied AllBut(std::vector<IVec3> empty) {
  // The list is captured by value because the parameter is gone once the function returns. Cells
  // outside the lattice also count as occupied here unless listed, so the bounds have to be
  // checked by the rule under test.
  return [empty](IVec3 c) { return std::find(empty.begin(), empty.end(), c) == empty.end(); };
}

TEST(IsWalledIn, EveryFaceMustBeAnOccupiedCellInsideTheLattice) {
  const IVec3 size{3, 3, 3};
  struct Case {
    const char* name;
    IVec3 cell;
    std::vector<IVec3> empty;
    bool walledIn;
  };
  // For {0, 1, 1} the occupancy function would call {-1, 1, 1} occupied, yet the cell is not
  // walled in: a face on the outside counts as open. Diagonal gaps make no difference.
  const Case cases[] = {
      {"the centre of a full lattice", {1, 1, 1}, {}, true},
      {"a face on the lattice's outside", {0, 1, 1}, {}, false},
      {"a corner", {2, 2, 2}, {}, false},
      {"one face neighbour gone", {1, 1, 1}, {{1, 2, 1}}, false},
      {"only a diagonal neighbour gone", {1, 1, 1}, {{2, 2, 1}, {0, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsWalledIn(c.cell, size, AllBut(c.empty)), c.walledIn);
  }
}

TEST(FirstOccupiedCell, StopsAtTheFirstOccupiedCellTheRayEnters) {
  const IVec3 size{3, 3, 3};
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    engine::Vec3 origin, direction;
    std::vector<IVec3> empty;
    float maxDistance;
    std::optional<IVec3> cell;
    float distance;  // checked when a cell is found
  };
  // Cells are unit cubes centred on whole coordinates, so the front face of {1, 1, 0} is at z
  // -0.5, 4.5 from the origin at -5. Distance counts lengths of the direction vector, which need
  // not be one: from z 9 with direction -2, the face at 2.5 is 6.5 away and gives 3.25. The
  // slanted ray touches the corner {-0.5, 2.5, -0.5} at 0.5.
  const Case cases[] = {
      {"straight at the front face", {1, 1, -5}, {0, 0, 1}, {}, inf, IVec3{1, 1, 0}, 4.5f},
      {"through an empty front cell to the centre", {1, 1, -5}, {0, 0, 1}, {{1, 1, 0}}, inf, IVec3{1, 1, 1}, 5.5f},
      // Exactly on the plane between two cells the walk stops in the front layer (taking
      // the cell on the upper side of the plane), never deeper.
      {"along the seam between two cells", {0.5f, 1, -5}, {0, 0, 1}, {}, inf, IVec3{1, 1, 0}, 4.5f},
      {"along an edge line", {0.5f, 0.5f, -5}, {0, 0, 1}, {}, inf, IVec3{1, 1, 0}, 4.5f},
      {"a slanted ray that grazes a corner cell", {-1, 3, -1}, {1, -1, 1}, {}, inf, IVec3{0, 2, 0}, 0.5f},
      {"from behind, negative direction", {1, 1, 9}, {0, 0, -2}, {}, inf, IVec3{1, 1, 2}, 3.25f},
      {"beside the lattice", {5, 1, -5}, {0, 0, 1}, {}, inf, std::nullopt, 0},
      {"through an empty column", {1, 1, -5}, {0, 0, 1}, {{1, 1, 0}, {1, 1, 1}, {1, 1, 2}}, inf, std::nullopt, 0},
      {"the cell lies past the limit", {1, 1, -5}, {0, 0, 1}, {}, 4.0f, std::nullopt, 0},
      {"pointing away", {1, 1, -5}, {0, 0, -1}, {}, inf, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = FirstOccupiedCell(c.origin, c.direction, size, c.maxDistance, AllBut(c.empty));
    ASSERT_EQ(hit.has_value(), c.cell.has_value());
    if (!hit) continue;
    EXPECT_EQ(hit->cell, *c.cell);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
  }
}

}  // namespace
