#pragma once
// The moving hand of a tutorial hint: it taps, drags or pinches, in a loop, over a block
// of the heap that a person can see, and keeps the hint's line clear of the blocks the
// objectives still need.
//
// - Target: while the current target stands on the heap and is in sight, it stays.
//   Otherwise the first block in the game's block list that stands on the heap and is in
//   sight (block_sight.h), preferring, for a tap, a block that an unmet objective needs
//   and that no feature holds (it is what the player should tap); for a drag or a pinch a
//   block no unmet objective needs, so the hand rests beside the needed ones. No block in
//   sight: the hands hide.
// - Motion, a loop of kLoopTime seconds of game time (so it stops with the game):
//   the hand works at the target's point in sight (block_sight.h). Tap: the hand comes in from below right, presses the block (down look) for the middle
//   of the loop and leaves; drag: pressed, it slides `reach` to the right across the block
//   and back up; pinch: two pressed hands open from the block to `reach` apart and close.
// - Line: the first of `labelPlaces` (anchored positions of `label`) whose rectangle on
//   the screen meets none of the needed blocks on the heap; when every one meets some,
//   the one that meets the fewest. The line stays where it is while its place is clear.
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

class Block;

enum class HintGesture { Tap, Drag, Pinch };

class HintMotion : public engine::ComponentOf<HintMotion> {
 public:
  static constexpr float kLoopTime = 1.6f;

  struct HandLooks {
    engine::Ref<engine::RectTransform> hand;
    engine::Ref<engine::Image> up, down;
  };

  HintGesture gesture = HintGesture::Tap;
  // One hand for a tap or a drag, two for a pinch.
  std::vector<HandLooks> hands;
  engine::Ref<engine::RectTransform> label;
  std::vector<engine::Vec2> labelPlaces;
  float reach = 160;  // screen pixels of a drag, and of a pinch fully open

  // What the last frame showed: the target's cell, the first hand's screen point
  // (pixels, origin bottom left), whether it was pressed, and the line's place.
  std::optional<engine::IVec3> targetCell;
  engine::Vec2 handPoint{0};
  bool pressed = false;
  size_t labelPlace = 0;

  void OnEnable() override;
  void OnFrame() override;
  void Remap(const engine::CloneMap& m) override;

 private:
  void ChooseTarget();
  void PlaceLabel();
  void Pose(engine::Vec2 at, float phase);

  engine::Ref<Block> target_;
  float startTime_ = 0;
};

const char* HintGestureName(HintGesture g);
