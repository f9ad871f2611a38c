#include "engine/render/atlas.h"

#include <algorithm>
#include <cstring>

namespace engine {

TextureAtlas::TextureAtlas(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(static_cast<size_t>(width_) * height_ * 4, 0) {}

bool TextureAtlas::Add(const std::string& name, int w, int h, const uint8_t* rgba) {
  if (w <= 0 || h <= 0 || !rgba) return false;
  const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
  if (pw > width_ || ph > height_) return false;
  int x = shelfX_, y = shelfY_, shelf = shelfHeight_;
  if (x + pw > width_) {  // next shelf
    y += shelf;
    x = 0;
    shelf = 0;
  }
  if (y + ph > height_) return false;
  shelfX_ = x + pw;
  shelfY_ = y;
  shelfHeight_ = std::max(shelf, ph);
  AtlasRegion r{x + kPadding, y + kPadding, w, h};
  for (int row = 0; row < h; ++row)
    std::memcpy(&pixels_[(static_cast<size_t>(r.y + row) * width_ + r.x) * 4], rgba + static_cast<size_t>(row) * w * 4,
                static_cast<size_t>(w) * 4);
  regions_[name] = r;
  return true;
}

std::optional<AtlasRegion> TextureAtlas::Find(const std::string& name) const {
  auto it = regions_.find(name);
  if (it == regions_.end()) return std::nullopt;
  return it->second;
}

Vec4 TextureAtlas::UvRect(const AtlasRegion& r) const {
  return {static_cast<float>(r.x) / width_, static_cast<float>(r.y) / height_, static_cast<float>(r.width) / width_,
          static_cast<float>(r.height) / height_};
}

}  // namespace engine
