#pragma once
// A texture atlas: named pictures packed into one RGBA page, so that everything drawn from
// it shares one texture (and one draw call per batch).
//
// Rules:
//  - Shelf packing in insertion order; each picture gets a 1-pixel transparent border so
//    that filtering never bleeds a neighbour in.
//  - Add fails (returns false) when the picture does not fit; nothing already packed moves.
//  - Regions are in pixels, rows from the top; UvRect gives them as 0..1 of the page.
#include <cstdint>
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

}  // namespace engine
