#include <gtest/gtest.h>

#include "engine/render/gl/ui_slice.h"

namespace {

using engine::Vec2;
using engine::Vec4;
using engine::SlicePicture;

// Corners of an axis-aligned rectangle: bottom left, top left, top right, bottom right.
std::array<Vec2, 4> Rect(float x, float y, float w, float h) { return {{{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}}}; }

// A button card painted for 3.4:1 stays one quad up to that shape; wider, its quarters
// keep the shape at the rectangle's height and only the middle half of the picture
// stretches, so the round ends are drawn at their own size.
TEST(UiSliceTest, OnlyARectangleWiderThanThePicturesShapeIsCutIntoEndsAndAMiddle) {
  const Vec4 uv{0.5f, 0.25f, 0.125f, 0.0625f};
  struct Case {
    float width, height, sliceAspect;
    size_t pieces;
  };
  for (const Case& c : {Case{340, 100, 3.4f, 1}, Case{200, 100, 3.4f, 1}, Case{830, 100, 0, 1}, Case{830, 100, 3.4f, 3}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.sliceAspect);
    const auto pieces = SlicePicture(Rect(10, 20, c.width, c.height), uv, c.sliceAspect);
    ASSERT_EQ(pieces.size(), c.pieces);
    if (c.pieces == 1) {
      EXPECT_EQ(pieces[0].uv, uv);
      continue;
    }
    // Left end: 100 * 3.4 / 4 = 85 wide, the picture's first quarter.
    EXPECT_FLOAT_EQ(pieces[0].corners[0].x, 10);
    EXPECT_FLOAT_EQ(pieces[0].corners[3].x, 95);
    EXPECT_FLOAT_EQ(pieces[0].uv.z, uv.z / 4);
    // The middle spans the rest between the ends with the middle half of the picture.
    EXPECT_FLOAT_EQ(pieces[1].corners[0].x, 95);
    EXPECT_FLOAT_EQ(pieces[1].corners[3].x, 755);
    EXPECT_FLOAT_EQ(pieces[1].uv.x, uv.x + uv.z / 4);
    EXPECT_FLOAT_EQ(pieces[1].uv.z, uv.z / 2);
    // Right end mirrors the left; every piece keeps the full height and rows.
    EXPECT_FLOAT_EQ(pieces[2].corners[0].x, 755);
    EXPECT_FLOAT_EQ(pieces[2].corners[3].x, 840);
    EXPECT_FLOAT_EQ(pieces[2].uv.x + pieces[2].uv.z, uv.x + uv.z);
    for (const auto& p : pieces) {
      EXPECT_FLOAT_EQ(p.corners[1].y - p.corners[0].y, 100);
      EXPECT_FLOAT_EQ(p.uv.y, uv.y);
      EXPECT_FLOAT_EQ(p.uv.w, uv.w);
    }
  }
}

}  // namespace
