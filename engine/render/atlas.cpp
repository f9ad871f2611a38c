/*
 * Packs RGBA pictures into one page in main memory and turns shading functions into pixels. Add
 * moves a cursor along the current shelf, copies the picture in and records its place; Find and
 * UvRect then lead from a name to texture coordinates. A separate process-wide list, guarded by
 * its own mutex, holds the registered painters and hands out copies of them.
 */
#include "engine/render/atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace engine {

TextureAtlas::TextureAtlas(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(static_cast<size_t>(width_) * height_ * 4, 0) {}

bool TextureAtlas::Add(const std::string& name, int w, int h, const uint8_t* rgba) {
  if (w <= 0 || h <= 0 || !rgba) return false;
  const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
  if (pw > width_ || ph > height_) return false;
  // The cursor is changed on copies first: a picture too tall for what is left returns false with
  // the shelf untouched, so a smaller one can still go there.
  int x = shelfX_, y = shelfY_, shelf = shelfHeight_;
  if (x + pw > width_) {  // next shelf
    y += shelf;
    x = 0;
    shelf = 0;
  }
  if (y + ph > height_) return false;
  shelfX_ = x + pw;
  shelfY_ = y;
  // A shelf grows to its tallest picture. On a page 64 wide, 30x30 pictures take 32 each with
  // their border: two fill the first shelf and the third starts at x 0, y 32.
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

std::vector<uint8_t> PaintPixels(int size, const PaintFunction& shade) {
  if (size <= 0) return {};
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      // For size 4 the first pixel is shaded at (-0.75, 0.75); y is flipped because rows run down
      // and y runs up.
      float x = (i + 0.5f) / size * 2 - 1, y = 1 - (j + 0.5f) / size * 2;
      Vec4 c = glm::clamp(shade(x, y), Vec4(0), Vec4(1));
      for (int k = 0; k < 4; ++k) px[(static_cast<size_t>(j) * size + i) * 4 + k] = static_cast<uint8_t>(std::lround(c[k] * 255));
    }
  return px;
}

float PaintCoverage(float distance, int size) { return std::clamp(0.5f - distance * size * 0.5f, 0.0f, 1.0f); }

float RoundedBoxDistance(float x, float y, float half, float radius) {
  // Measured from the centre of the corner circle: the hypot term acts outside it, the min term
  // inside. At the origin with half 1 and radius 0.25 both are -0.75, giving -1.
  float qx = std::abs(x) - half + radius, qy = std::abs(y) - half + radius;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

namespace {

struct PainterList {
  std::mutex mutex;
  std::vector<AtlasPainter> painters;
};
PainterList& Painters() {
  // Built on first use, so painters can be registered during static initialization in any order.
  static PainterList list;
  return list;
}

}  // namespace

bool AtlasPainters::Register(std::string name, int size, PaintFunction paint) {
  if (size < 1 || !paint) return false;
  auto& list = Painters();
  std::lock_guard lock(list.mutex);
  for (AtlasPainter& p : list.painters)
    if (p.name == name) {
      p.size = size;
      p.paint = std::move(paint);
      return true;
    }
  list.painters.push_back({std::move(name), size, std::move(paint)});
  return true;
}

std::vector<AtlasPainter> AtlasPainters::All() {
  auto& list = Painters();
  std::lock_guard lock(list.mutex);
  return list.painters;
}

void AtlasPainters::Clear() {
  auto& list = Painters();
  std::lock_guard lock(list.mutex);
  list.painters.clear();
}

}  // namespace engine
