/*
 * Paints each picture from formulas: a painter takes one point, with x and y measured from the
 * centre, and returns its colour and alpha without keeping any state. All but Wood, which is
 * opaque throughout, measure a distance to their outline, negative inside, and leave the edge to
 * PaintCoverage.
 */
#include "app/art/pictures.h"

#include <algorithm>
#include <cmath>

#include "engine/render/atlas.h"

namespace app {
namespace {

using engine::PaintCoverage;
using engine::RoundedBoxDistance;
using engine::Vec4;

constexpr int kPixels = 128;

Vec4 Coin(float x, float y) {
  float r = std::hypot(x, y);
  float a = PaintCoverage(r - 0.96f, kPixels);
  float ring = std::abs(r - 0.7f) < 0.06f ? 0.78f : 1.0f;
  float light = 0.85f + 0.15f * (y - x) * 0.5f;
  return Vec4(ring * light, ring * light, ring * light, a);
}

Vec4 Tick(float x, float y) {
  // Two strokes: down-right from (-0.6, 0) to (-0.15, -0.45), then up to (0.65, 0.5).
  auto seg = [](float px, float py, float ax, float ay, float bx, float by) {
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    // Clamping t keeps the nearest point between the stroke's ends, which gives the strokes round
    // caps.
    float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(wx - vx * t, wy - vy * t);
  };
  float d = std::min(seg(x, y, -0.6f, 0.0f, -0.15f, -0.45f), seg(x, y, -0.15f, -0.45f, 0.65f, 0.5f)) - 0.14f;
  return Vec4(1, 1, 1, PaintCoverage(d, kPixels));
}

Vec4 Wood(float x, float y) {
  constexpr float kStaves = 6;
  // At x = 0.25, u is 3.75: stave 3, three quarters of the way across it.
  float u = (x + 1) * 0.5f * kStaves, stave = std::floor(u), f = u - stave;
  float seam = std::min(f, 1 - f) < 0.05f ? 0.55f : 1.0f;
  float grain = 0.92f + 0.08f * std::sin(y * 23.0f + stave * 1.7f + std::sin(y * 5.0f + stave) * 2.0f);
  float tone = (0.9f + 0.1f * std::fmod(stave * 0.37f, 1.0f)) * seam * grain;
  Vec4 wood(0.62f * tone, 0.39f * tone, 0.2f * tone, 1);
  float hoop = std::min(std::abs(y - 0.62f), std::abs(y + 0.62f));
  if (hoop < 0.09f) {
    float edge = hoop > 0.07f ? 0.6f : 1.0f;
    return Vec4(0.33f * edge, 0.33f * edge, 0.36f * edge, 1);
  }
  return wood;
}

Vec4 Hand(float x, float y) {
  float palm = RoundedBoxDistance(x, y + 0.35f, 0.45f, 0.3f);
  // Stretching x by 3 makes the finger three times narrower; dividing the result by 3 returns it
  // to picture units across the width, so min can compare it with the palm.
  float finger = RoundedBoxDistance((x + 0.1f) * 3.0f, (y - 0.25f) * 0.8f, 1.0f, 0.9f) / 3.0f;
  float d = std::min(palm, finger);
  float edge = d > -0.06f ? 0.2f : 1.0f;
  return Vec4(edge, edge, edge, PaintCoverage(d, kPixels));
}

}  // namespace

void RegisterPictures() {
  engine::AtlasPainters::Register("coin", kPixels, Coin);
  engine::AtlasPainters::Register("tick", kPixels, Tick);
  engine::AtlasPainters::Register("wood", kPixels, Wood);
  engine::AtlasPainters::Register("hand", kPixels, Hand);
}

}  // namespace app
