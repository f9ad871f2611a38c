/*
 * Packs solid pictures into TextureAtlas pages and checks where they land, what pixels are copied
 * and how a region turns into texture fractions. The second half covers AtlasPainters, a global
 * list of named paint functions, and PaintPixels, which runs such a function over a square picture
 * and returns four bytes per pixel.
 */
#include "engine/render/atlas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::AtlasRegion;
using engine::TextureAtlas;

// Every byte is v, so one byte read back from the page tells which picture lies there.
std::vector<uint8_t> Solid(int w, int h, uint8_t v) { return std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, v); }

bool Overlap(const AtlasRegion& a, const AtlasRegion& b) {
  // Padding included: neighbours must keep a transparent pixel between them.
  const int p = TextureAtlas::kPadding;
  // Both rectangles are grown by the padding, so a pair passes only with a gap of at least twice
  // kPadding along one axis. The comparisons are strict, so grown edges may touch.
  return a.x - p < b.x + b.width + p && b.x - p < a.x + a.width + p && a.y - p < b.y + b.height + p &&
         b.y - p < a.y + a.height + p;
}

TEST(TextureAtlasTest, PacksPicturesWithoutOverlapAndCopiesTheirPixels) {
  TextureAtlas atlas(64, 64);
  struct Case { const char* name; int w, h; uint8_t value; };
  const Case cases[] = {{"a", 20, 10, 11}, {"b", 30, 12, 22}, {"c", 25, 25, 33}, {"d", 8, 40, 44}, {"e", 60, 5, 55}};
  std::vector<AtlasRegion> placed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto px = Solid(c.w, c.h, c.value);
    ASSERT_TRUE(atlas.Add(c.name, c.w, c.h, px.data()));
    auto r = atlas.Find(c.name);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width, c.w);
    EXPECT_EQ(r->height, c.h);
    EXPECT_GE(r->x, 1);
    EXPECT_LE(r->x + r->width, 64);
    EXPECT_LE(r->y + r->height, 64);
    for (const AtlasRegion& other : placed) EXPECT_FALSE(Overlap(*r, other));
    placed.push_back(*r);
    // Corner pixels of the region hold the picture.
    const auto& p = atlas.pixels();
    // The page is 64 wide with 4 bytes per pixel, hence (y * 64 + x) * 4. Checking the first and
    // last pixel of the region shows up a wrong row stride or a copy cut short.
    EXPECT_EQ(p[(static_cast<size_t>(r->y) * 64 + r->x) * 4], c.value);
    EXPECT_EQ(p[(static_cast<size_t>(r->y + r->height - 1) * 64 + r->x + r->width - 1) * 4], c.value);
  }
}

TEST(TextureAtlasTest, RefusesWhatDoesNotFitAndKeepsWhatIsPacked) {
  TextureAtlas atlas(32, 32);
  auto big = Solid(31, 31, 1), half = Solid(20, 20, 2);
  // A border pixel on each side makes 31 into 33, more than the page's 32.
  EXPECT_FALSE(atlas.Add("too wide with its border", 31, 31, big.data()));
  ASSERT_TRUE(atlas.Add("first", 20, 20, half.data()));
  // 20 + 20 is already over 32, so the second picture fits neither beside the first nor above or
  // below it.
  EXPECT_FALSE(atlas.Add("second", 20, 20, half.data()));
  EXPECT_FALSE(atlas.Add("empty", 0, 4, half.data()));
  EXPECT_FALSE(atlas.Find("second"));
  EXPECT_EQ(atlas.size(), 1u);
  EXPECT_EQ(atlas.Find("first")->x, 1);
}

TEST(TextureAtlasTest, UvRectIsTheRegionAsFractionsOfThePage) {
  TextureAtlas atlas(200, 100);
  // The page is not square, so mixing up its sides would show: 50 / 200, 25 / 100, 100 / 200, 50 /
  // 100.
  engine::Vec4 uv = atlas.UvRect({50, 25, 100, 50});
  EXPECT_FLOAT_EQ(uv.x, 0.25f);
  EXPECT_FLOAT_EQ(uv.y, 0.25f);
  EXPECT_FLOAT_EQ(uv.z, 0.5f);
  EXPECT_FLOAT_EQ(uv.w, 0.5f);
}

}  // namespace

namespace {

TEST(AtlasPaintersTest, PaintersKeepTheirFirstPlaceAndBadOnesAreRefused) {
  // The list is shared by the whole process, so it is emptied before and after to keep tests
  // independent.
  engine::AtlasPainters::Clear();
  auto red = [](float, float) { return engine::Vec4(1, 0, 0, 1); };
  auto blue = [](float, float) { return engine::Vec4(0, 0, 1, 2); };  // alpha beyond 1 is clamped
  EXPECT_TRUE(engine::AtlasPainters::Register("a", 4, red));
  EXPECT_TRUE(engine::AtlasPainters::Register("b", 2, red));
  // Registering a known name replaces its size and function but keeps its place in the list.
  EXPECT_TRUE(engine::AtlasPainters::Register("a", 3, blue));
  EXPECT_FALSE(engine::AtlasPainters::Register("c", 0, red));
  EXPECT_FALSE(engine::AtlasPainters::Register("d", 4, nullptr));
  auto all = engine::AtlasPainters::All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "a");
  EXPECT_EQ(all[0].size, 3);
  EXPECT_EQ(all[1].name, "b");
  auto px = engine::PaintPixels(all[0].size, all[0].paint);
  ASSERT_EQ(px.size(), 3u * 3 * 4);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[2], 255);
  // The painter's alpha of 2 has to end as 255, not wrap round in the byte.
  EXPECT_EQ(px[3], 255);
  engine::AtlasPainters::Clear();
}

TEST(AtlasPaintersTest, APaintFunctionSeesXRightAndYUpAcrossThePicture) {
  // Red where x > 0, green where y > 0: the top right pixel (row 0, last column) is yellow.
  auto px = engine::PaintPixels(2, [](float x, float y) { return engine::Vec4(x > 0, y > 0, 0, 1); });
  // Coordinates are 0 at the centre and rows run from the top: index 0 is top left and green, 2 is
  // bottom left and black, 3 is bottom right and red.
  const struct {
    int index;
    int r, g;
  } cases[] = {{0, 0, 255}, {1, 255, 255}, {2, 0, 0}, {3, 255, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(px[c.index * 4], c.r);
    EXPECT_EQ(px[c.index * 4 + 1], c.g);
  }
}

}  // namespace
