#pragma once
// Where a person can see, and so tap, a block of the heap.
//
// - A block is in sight at a screen point when the ray from the camera through that point
//   hits the block first and the tap's picking takes it there (no other block's cell comes
//   first on the ray through the lattice). The points tried are the block's centre, then eight points
//   around it (0.3 of a block to the sides and up and down, along the camera's axes), as
//   a person taps the part of a block they can see; the first that works is the answer.
// - Points within 1 pixel of the screen's edge, or behind the camera, are not tried.
// - A block stands on the heap while it has its cell, is not in the tray, not matched,
//   active, and its cell still holds it.
#include <optional>

#include "engine/math/math.h"

class Block;
namespace engine {
class Camera;
}

std::optional<engine::Vec2> VisibleScreenPoint(Block* block, engine::Camera* camera);
bool StandsOnHeap(const Block* block);
