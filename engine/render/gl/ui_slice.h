#pragma once
// How the GL renderer cuts a UI picture drawn with Image::sliceAspect (gl_ui_pass.cpp).
#include <array>
#include <cstddef>

#include "engine/math/math.h"

namespace engine {
// One quad of a UI picture: corners (bottom left, top left, top right, bottom right) and
// its atlas rectangle (x, y, width, height).
struct UiPiece {
  std::array<Vec2, 4> corners;
  Vec4 uv;
};
// One to three pieces, without allocating (the UI pass cuts every picture every frame).
struct UiPieces {
  std::array<UiPiece, 3> pieces;
  size_t count = 0;
  size_t size() const { return count; }
  const UiPiece& operator[](size_t i) const { return pieces[i]; }
  const UiPiece* begin() const { return pieces.data(); }
  const UiPiece* end() const { return pieces.data() + count; }
};
// The picture on `corners` as drawn with Image::sliceAspect: one piece, or three when the
// rectangle is wider than `sliceAspect` (the quarters of the picture at that shape, and
// the middle half stretched between them).
UiPieces SlicePicture(const std::array<Vec2, 4>& corners, const Vec4& uv, float sliceAspect);

}  // namespace engine
