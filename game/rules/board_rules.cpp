/*
 * Answers questions about the board from plain values, without touching the scene; the only
 * argument written to is the finished list of SweepGumGroup. IsFaceAdjacent underlies both barrels
 * and gum. The links from LinkGums feed SweepGumGroup, and both use indices into the same gum
 * list, so its order must not change in between.
 */
#include "game/rules/board_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

TapResponse RespondToTap(const TapState& s) {
  if (s.isInInventory || s.isMatched || s.isControlInProgress) return TapResponse::Refused;
  if (s.isGumInProgress && !s.isGumBlock) return TapResponse::Refused;
  switch (s.heldBy) {
    case FeatureType::Barrel: return TapResponse::Knocks;
    case FeatureType::Gum: return TapResponse::Pulls;
    case FeatureType::None: break;
  }
  return TapResponse::Leaves;
}

bool IsFaceAdjacent(engine::IVec3 a, engine::IVec3 b) {
  // 64-bit: lattice coordinates far apart must not wrap into a distance of 1.
  const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y, dz = int64_t{a.z} - b.z;
  // The sum is 1 only if a single axis differs by 1: a diagonal (1, 1, 0) gives 2, the same cell
  // 0.
  return dx * dx + dy * dy + dz * dz == 1;
}

bool BreaksBarrel(engine::IVec3 barrelCell, bool broke, engine::IVec3 leavingCell) {
  return !broke && IsFaceAdjacent(barrelCell, leavingCell);
}

std::vector<size_t> BarrelsBrokenBy(engine::IVec3 leavingCell, std::span<const BarrelState> barrels) {
  std::vector<size_t> broken;
  for (size_t i = 0; i < barrels.size(); ++i)
    if (BreaksBarrel(barrels[i].cell, barrels[i].broke, leavingCell)) broken.push_back(i);
  return broken;
}

std::optional<GumStrand> GumStrandToward(engine::IVec3 self, engine::IVec3 other) {
  if (!IsFaceAdjacent(self, other)) return std::nullopt;
  if (other.x == self.x + 1) return GumStrand::Right;
  if (other.x == self.x - 1) return GumStrand::Left;
  if (other.y == self.y - 1) return GumStrand::Down;
  if (other.y == self.y + 1) return GumStrand::Up;
  if (other.z == self.z - 1) return GumStrand::Back;
  // Adjacency was checked first, so only z + 1 is left.
  return GumStrand::Forward;
}

std::vector<std::vector<GumLink>> LinkGums(std::span<const engine::IVec3> gumCells) {
  std::vector<std::vector<GumLink>> links(gumCells.size());
  for (size_t i = 0; i < gumCells.size(); ++i)
    for (size_t j = 0; j < gumCells.size(); ++j) {
      if (j == i) continue;
      if (auto strand = GumStrandToward(gumCells[i], gumCells[j])) links[i].push_back({j, *strand});
    }
  return links;
}

GumPull SweepGumGroup(size_t start, const std::vector<std::vector<GumLink>>& links, std::vector<bool>& finished) {
  GumPull pull;
  // Depth-first on an explicit stack: a long gum chain must not exhaust the call stack.
  struct Frame {
    size_t gum;
    size_t nextLink;
  };
  std::vector<Frame> stack;
  const auto visit = [&](size_t g) {
    if (finished[g]) return;
    // Marked on arrival, not on leaving: links run both ways, so two neighbours would otherwise
    // push each other without end. A start gum that is already finished gives an empty pull.
    finished[g] = true;
    pull.swept.push_back(g);
    stack.push_back({g, 0});
  };
  visit(start);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.nextLink >= links[top.gum].size()) {
      stack.pop_back();
      continue;
    }
    // The link index advances before the descent, so the gum resumes at its next link. With links
    // 0 to 1 and 2, and 1 to 0 and 3, the sweep order is 0, 1, 3, 2.
    const size_t next = links[top.gum][top.nextLink++].gum;
    visit(next);  // may grow the stack: `top` is not used after this
  }
  if (!pull.swept.empty()) pull.addingCount = static_cast<int32_t>(pull.swept.size());
  return pull;
}

bool IsWalledIn(engine::IVec3 cell, engine::IVec3 gridLength, const CellOccupied& occupied) {
  static constexpr engine::IVec3 kFaces[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const engine::IVec3& face : kFaces) {
    const engine::IVec3 n = cell + face;
    // Tested before the callback, which is therefore never asked about a cell outside the lattice.
    if (n.x < 0 || n.y < 0 || n.z < 0 || n.x >= gridLength.x || n.y >= gridLength.y || n.z >= gridLength.z)
      return false;
    if (!occupied(n)) return false;
  }
  return true;
}

std::optional<CellHit> FirstOccupiedCell(engine::Vec3 origin, engine::Vec3 direction, engine::IVec3 gridLength,
                                         float maxDistance, const CellOccupied& occupied) {
  if (gridLength.x <= 0 || gridLength.y <= 0 || gridLength.z <= 0) return std::nullopt;
  // Where the ray is inside the lattice's box.
  float enter = 0, leave = maxDistance;
  for (int a = 0; a < 3; ++a) {
    const float lo = -0.5f, hi = static_cast<float>(gridLength[a]) - 0.5f;
    // A ray parallel to this pair of faces never crosses them: it is between them all along or
    // misses, and dividing by 0 is avoided.
    if (direction[a] == 0) {
      if (origin[a] < lo || origin[a] > hi) return std::nullopt;
      continue;
    }
    float t1 = (lo - origin[a]) / direction[a], t2 = (hi - origin[a]) / direction[a];
    if (t1 > t2) std::swap(t1, t2);
    // Starting from 0, enter never goes negative, so a ray that begins inside the box starts at
    // its origin.
    enter = std::max(enter, t1);
    leave = std::min(leave, t2);
  }
  if (!(enter <= leave)) return std::nullopt;

  // Face by face through the cells (a ray through an edge crosses one face at a time,
  // so every cell it walks into borders the previous one by a face).
  const engine::Vec3 start = origin + direction * enter;
  engine::IVec3 cell, step;
  engine::Vec3 next, delta;
  for (int a = 0; a < 3; ++a) {
    // The clamp catches a start on the far face: with length 3, 2.5 floors to cell 3 and becomes
    // 2.
    cell[a] = std::clamp(static_cast<int>(std::floor(start[a] + 0.5f)), 0, gridLength[a] - 1);
    if (direction[a] > 0) {
      step[a] = 1;
      // Measured from the origin, like enter and leave. From x = -2 along +1, the box is entered
      // at 1.5 in cell 0, whose far face is at 2.5.
      next[a] = (static_cast<float>(cell[a]) + 0.5f - origin[a]) / direction[a];
      delta[a] = 1 / direction[a];
    } else if (direction[a] < 0) {
      step[a] = -1;
      next[a] = (static_cast<float>(cell[a]) - 0.5f - origin[a]) / direction[a];
      delta[a] = -1 / direction[a];
    } else {
      step[a] = 0;
      next[a] = std::numeric_limits<float>::infinity();
      delta[a] = 0;
    }
  }
  float at = enter;
  while (at <= leave) {
    // Tested before stepping, so a ray that begins inside an occupied cell hits it at distance 0.
    if (occupied(cell)) return CellHit{cell, at};
    // The nearest face is crossed next; ties go to x, then y. An axis the ray does not move along
    // has infinity here and loses to a finite one.
    const int a = next.x <= next.y && next.x <= next.z ? 0 : (next.y <= next.z ? 1 : 2);
    at = next[a];
    cell[a] += step[a];
    if (cell[a] < 0 || cell[a] >= gridLength[a]) break;
    next[a] += delta[a];
  }
  return std::nullopt;
}
