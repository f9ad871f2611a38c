#pragma once
// One objective row of the heads-up display: the symbol's picture, the number still to
// match and a tick when the objective is met.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/level/level_types.h"

class Objective : public engine::ComponentOf<Objective> {
 public:
  BlockType blockType = BlockType::Clover;
  engine::Ref<engine::Image> blockImage;
  engine::Ref<engine::Text> blockCountText;
  // Switched on by the completion effect.
  engine::Ref<engine::GameObject> tickSprite;
  // The number shown by the previous refresh.
  int32_t lastCount = 0;
  // The completion effect has been played.
  bool isFinished = false;

  void Remap(const engine::CloneMap& m) override {
    blockImage.Remap(m);
    blockCountText.Remap(m);
    tickSprite.Remap(m);
  }
};
