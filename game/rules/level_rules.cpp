/*
 * Functions over a stored level index and a list of objective counts. CountMatchedBlock is the
 * only one that changes its input; LevelMapState finds the next level through TemplateIndex.
 */
#include "game/rules/level_rules.h"

#include <algorithm>

std::optional<int32_t> TemplateIndex(int32_t storedLevelIndex, int32_t templateCount) {
  if (templateCount < 1) return std::nullopt;
  // The second modulo lifts a negative remainder: index -1 with 5 templates gives -1, then 4.
  return ((storedLevelIndex % templateCount) + templateCount) % templateCount;
}

bool CountMatchedBlock(std::vector<LevelObjective>& objectives, BlockType symbol) {
  for (LevelObjective& objective : objectives) {
    if (objective.blockType != symbol) continue;
    if (objective.count <= 0) return false;
    --objective.count;
  }
  return true;
}

bool ObjectivesMet(std::span<const LevelObjective> objectives) {
  return std::all_of(objectives.begin(), objectives.end(), [](const LevelObjective& o) { return o.count <= 0; });
}

LevelMapEntry LevelMapState(int32_t templateIndex, int32_t storedLevelIndex, int32_t templateCount) {
  LevelMapEntry e;
  const int32_t index = storedLevelIndex < 0 ? 0 : storedLevelIndex;
  // With 5 templates and index 7, every template is won and template 2 is next too.
  e.won = index > templateIndex || index >= templateCount;
  e.next = TemplateIndex(index, templateCount) == templateIndex;
  e.locked = !e.won && !e.next;
  return e;
}
