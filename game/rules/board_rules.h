#pragma once
// Board rules: what a tap on a block does, barrels and gum.
//
// - A tap is refused, with no effect at all, while the block is in the tray or
//   matched, while the tray resolves, and (unless the block is pulled by gum) while a
//   gum pull runs. Otherwise the light pulse is given and the block's feature, if one
//   still holds it, answers: a closed barrel only knocks and keeps the block; an
//   unfinished gum starts its pull and keeps the block. A plain block leaves.
// - A departure breaks every closed barrel on the six face-adjacent cells, each once,
//   all in the same departure; diagonal cells and the barrel's own cell never do. A
//   broken barrel no longer holds its block.
// - Gum links: every gum links to each gum on a face-adjacent cell, taking the
//   candidates in the scene's search order, and shows the strand facing it.
// - A gum pull sweeps depth-first over the links: each gum reached for the first time
//   is finished, releases its block, then pulls its own links in order. A finished
//   gum ends the sweep there. The sweep reaches the whole linked group, whatever its
//   shape. The swept blocks leave together, in sweep order, 0.5 s after the tap, and
//   the tray expects one arrival per swept block, so it resolves once, after the
//   group's last arrival.
// - Picking: a tap's ray stops at the first cell holding a block on the board that it
//   meets inside the lattice (cells are whole unit cubes, so a ray that slips into a
//   seam between two blocks stops at one of them). A block walled in on all six sides
//   (every face-adjacent cell inside the lattice holds a block on the board) is never
//   picked; a face on the lattice's outside is open.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/math.h"
#include "game/level/level_types.h"

inline constexpr float kGumPullDelay = 0.5f;     // from the tap to the group's departure
inline constexpr float kGumReleaseDelay = 0.05f;  // from the departure to the end of the pull

// ---- Taps ----------------------------------------------------------------------

enum class TapResponse {
  Refused,  // nothing happens: no pulse, no sound
  Knocks,   // a closed barrel: pulse and knock, the block stays
  Pulls,    // an unfinished gum: pulse, its pull starts, the block stays for now
  Leaves,   // pulse; neighbours learn of the departure; the block flies to the tray
};

struct TapState {
  bool isInInventory = false;
  bool isMatched = false;
  bool isControlInProgress = false;
  bool isGumInProgress = false;
  bool isGumBlock = false;  // the departure is a gum pull's, not a player's tap
  FeatureType heldBy = FeatureType::None;  // the feature that still holds the block
};

TapResponse RespondToTap(const TapState& state);

// ---- Barrels -------------------------------------------------------------------

// The six face-adjacent cells only (one coordinate differs by exactly 1).
bool IsFaceAdjacent(engine::IVec3 a, engine::IVec3 b);

// Whether a barrel on `barrelCell` breaks when the block of `leavingCell` leaves.
bool BreaksBarrel(engine::IVec3 barrelCell, bool broke, engine::IVec3 leavingCell);

struct BarrelState {
  engine::IVec3 cell{0};
  bool broke = false;
};

// Indices of the barrels that one departure breaks, in list order.
std::vector<size_t> BarrelsBrokenBy(engine::IVec3 leavingCell, std::span<const BarrelState> barrels);

// ---- Gum -----------------------------------------------------------------------

// The strand of a gum that faces a neighbour, named by the neighbour's direction.
enum class GumStrand { Right, Left, Down, Up, Back, Forward };

// The strand facing `other`, or nullopt when `other` is not face-adjacent.
std::optional<GumStrand> GumStrandToward(engine::IVec3 self, engine::IVec3 other);

struct GumLink {
  size_t gum;  // index into the list of gums
  GumStrand strand;
  friend bool operator==(const GumLink&, const GumLink&) = default;
};

// The links of every gum; `gumCells` in the scene's search order.
std::vector<std::vector<GumLink>> LinkGums(std::span<const engine::IVec3> gumCells);

struct GumPull {
  std::vector<size_t> swept;  // gums finished by this pull, in sweep order
  // The tray's expected arrivals: one per swept block. nullopt when nothing was swept
  // (the count is left as it is).
  std::optional<int32_t> addingCount;
};

// The pull started on gum `start`. Marks the swept gums in `finished`.
GumPull SweepGumGroup(size_t start, const std::vector<std::vector<GumLink>>& links, std::vector<bool>& finished);

// ---- Picking -------------------------------------------------------------------

// Whether the cell of `cell` holds a block on the board.
using CellOccupied = std::function<bool(engine::IVec3)>;

// All six face-adjacent cells lie inside the lattice of `gridLength` and hold blocks.
bool IsWalledIn(engine::IVec3 cell, engine::IVec3 gridLength, const CellOccupied& occupied);

struct CellHit {
  engine::IVec3 cell{0};
  float distance = 0;  // along the ray, in the ray's own units, where it enters the cell
};

// The first occupied cell that the ray from `origin` along `direction` (lattice
// coordinates: cell c spans c - 0.5 to c + 0.5) meets within `maxDistance`, walking
// the cells face by face; nullopt when it meets none.
std::optional<CellHit> FirstOccupiedCell(engine::Vec3 origin, engine::Vec3 direction, engine::IVec3 gridLength,
                                         float maxDistance, const CellOccupied& occupied);
