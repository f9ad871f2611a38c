#include "game/rules/board_rules.h"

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
    const size_t next = links[top.gum][top.nextLink++].gum;
    visit(next);  // may grow the stack: `top` is not used after this
  }
  if (!pull.swept.empty()) pull.addingCount = static_cast<int32_t>(pull.swept.size());
  return pull;
}
