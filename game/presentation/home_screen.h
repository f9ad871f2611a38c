#pragma once
// The home screen: the money, the settings, a Play button for the next level and the
// level map, a button per level in pages of kPageSize. The map's look follows the level
// rules' map state (won, next, locked); the page shown first holds the next level.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"

class HomeScreen : public engine::ComponentOf<HomeScreen> {
 public:
  static constexpr int kPageSize = 25;

  // One object per page of level buttons, in order.
  std::vector<engine::Ref<engine::GameObject>> pages;
  engine::Ref<engine::Text> pageText;  // "2 / 5"
  int32_t page = 0;

  void ShowPage(int32_t index);  // clamped to the pages there are
  void NextPage() { ShowPage(page + 1); }
  void PreviousPage() { ShowPage(page - 1); }

  void Remap(const engine::CloneMap& m) override;
};
