#pragma once
// A pointer picture on the overlay that follows the primary pointer: while it is held,
// or always with alwaysFollow. Its pictures must not be raycast targets, or the hand
// under the finger would take the presses meant for the heap and the buttons.
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

class Hand : public engine::ComponentOf<Hand> {
 public:
  // Entry 0: the look while the pointer is down; entry 1: while it is up.
  std::vector<engine::Ref<engine::Image>> handSpriteRenderers;
  // The canvas in whose rectangle the hand moves; the nearest one above when unset.
  engine::Ref<engine::Canvas> parentCanvas;
  bool alwaysFollow = false;

  void OnFirstFrame() override;
  // Look at press, placement, look at release, in this order.
  void OnFrame() override;
  void Remap(const engine::CloneMap& m) override;

 private:
  void ShowLook(size_t look);
  void FollowPointer();
};
