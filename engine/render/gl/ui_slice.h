#pragma once
// How the GL renderer cuts a UI picture drawn with Image::sliceAspect (gl_ui_pass.cpp).
#include <array>
#include <vector>

#include "engine/math/math.h"

namespace engine {
// One quad of a UI picture: corners (bottom left, top left, top right, bottom right) and
// its atlas rectangle (x, y, width, height).
struct UiPiece {
  std::array<Vec2, 4> corners;
  Vec4 uv;
};
// The picture on `corners` as drawn with Image::sliceAspect: one piece, or three when the
// rectangle is wider than `sliceAspect` (the quarters of the picture at that shape, and
// the middle half stretched between them).
std::vector<UiPiece> SlicePicture(const std::array<Vec2, 4>& corners, const Vec4& uv, float sliceAspect);

}  // namespace engine
