#pragma once
// A texture atlas: named pictures packed into one RGBA page, so that everything drawn from
// it shares one texture (and one draw call per batch).
//
// Rules:
//  - Shelf packing in insertion order; each picture gets a 1-pixel transparent border so
//    that filtering never bleeds a neighbour in.
//  - Add fails (returns false) when the picture does not fit; nothing already packed moves.
//  - Regions are in pixels, rows from the top; UvRect gives them as 0..1 of the page.
//  - Painted pictures: whoever owns pictures (the game) registers a name, a size and a
//    paint function with AtlasPainters before a renderer builds its atlas; the renderer
//    paints each into its page after its own UI pictures, in the order first registered.
//    Registering a name again replaces its paint function and keeps its place.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace engine {

struct AtlasRegion {
  int x = 0, y = 0, width = 0, height = 0;
};

class TextureAtlas {
 public:
  static constexpr int kPadding = 1;

  TextureAtlas(int width, int height);

  // `rgba` holds width * height * 4 bytes, rows from the top. A second picture of the same
  // name replaces the lookup, not the pixels.
  bool Add(const std::string& name, int width, int height, const uint8_t* rgba);
  std::optional<AtlasRegion> Find(const std::string& name) const;
  // x, y, width, height as fractions of the page.
  Vec4 UvRect(const AtlasRegion& r) const;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  size_t size() const { return regions_.size(); }

 private:
  int width_, height_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  std::vector<uint8_t> pixels_;
  std::map<std::string, AtlasRegion> regions_;
};

// Shades a picture at a point: x right and y up, both -1..1 across the picture; returns
// RGBA in 0..1 (clamped when painted), colour not premultiplied.
using PaintFunction = std::function<Vec4(float x, float y)>;

// size * size * 4 bytes, rows from the top, each pixel shaded at its centre.
std::vector<uint8_t> PaintPixels(int size, const PaintFunction& shade);
// How much of a pixel an edge at this signed distance (in half sizes of a picture `size`
// pixels across; negative inside) covers: 1 inside, 0 outside, a pixel-wide ramp between.
float PaintCoverage(float distance, int size);
// Signed distance from (x, y) to a box of half size `half` with corners rounded by `radius`.
float RoundedBoxDistance(float x, float y, float half, float radius);

struct AtlasPainter {
  std::string name;
  int size = 0;  // pixels across and down
  PaintFunction paint;
};

class AtlasPainters {
 public:
  // A size below 1 or an empty function is refused (returns false) and registers nothing.
  static bool Register(std::string name, int size, PaintFunction paint);
  static std::vector<AtlasPainter> All();
  static void Clear();
};

}  // namespace engine
