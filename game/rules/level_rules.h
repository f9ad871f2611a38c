#pragma once
// Level-flow rules.
//
// - Template choice: the stored level index keeps growing and the templates repeat,
//   so the template is the index modulo the template count; a negative stored index
//   (a damaged profile) still picks a template.
// - Counting a matched block: walk the objectives in order; at the first objective of
//   the block's symbol that is already met (count 0 or less) stop: the block is not
//   counted. Otherwise lower every objective of that symbol by one and count the
//   block (one coin, and the display is refreshed). A block whose symbol has no
//   objective is counted.
// - Win and loss, after every settled change of the tray: won when every objective
//   is met (an empty list qualifies), tested first; otherwise lost when all of slots
//   0 .. slotCount-1 are occupied, or slotCount is below 1; otherwise play goes on.
// - The level map: template i is won once the stored level index has passed it (every
//   template after the first round), the one at the index is next, those after it are
//   locked. A won level may be played again; a locked one may not.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/level/level_types.h"

// The template of a stored level index; nullopt when there are no templates.
std::optional<int32_t> TemplateIndex(int32_t storedLevelIndex, int32_t templateCount);

// Counts one matched block of `symbol` against the runtime objectives; true when
// the block counts.
bool CountMatchedBlock(std::vector<LevelObjective>& objectives, BlockType symbol);

bool ObjectivesMet(std::span<const LevelObjective> objectives);

struct LevelMapEntry {
  bool won = false;
  bool locked = false;
  bool next = false;  // the level the Play button plays
};
// Template `templateIndex` of `templateCount` on the map of a player at `storedLevelIndex`.
LevelMapEntry LevelMapState(int32_t templateIndex, int32_t storedLevelIndex, int32_t templateCount);

enum class LevelOutcome { Playing, Won, Lost };

// `occupied(i)` tells whether slot i holds a block.
template <class SlotOccupied>
LevelOutcome WinLoseTest(std::span<const LevelObjective> objectives, int32_t slotCount, SlotOccupied occupied) {
  if (ObjectivesMet(objectives)) return LevelOutcome::Won;
  for (int32_t i = 0; i < slotCount; ++i)
    if (!occupied(i)) return LevelOutcome::Playing;
  return LevelOutcome::Lost;
}
