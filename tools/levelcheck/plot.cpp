/*
 * Paints line charts into an RGB pixel buffer and writes it out as a PNG. WritePlot sizes the
 * canvas from the number of series, maps level numbers to x and values to y, and paints each panel
 * from back to front, since later strokes cover earlier ones. Lines and text are broken down into
 * filled rectangles, and these into single pixels that are clipped at the canvas edge. The file is
 * touched only by the save at the very end.
 */
#include "tools/levelcheck/plot.h"

#include <stb/stb_easy_font.h>
// The PNG writer compiled into this file, private to it: the solver needs no library (and
// so builds where the desktop libraries are left out, as for arm64).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h * 3, 255) {}

  void Put(int x, int y, Rgb c) {
    // Clipping here lets the callers draw labels and marks that run over the edge.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * w_ + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  // The corners may come in any order and both are included: (0, 0) to (2, 2) fills 9 pixels.
  void Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Put(x, y, c);
  }
  // A line `width` pixels thick.
  void Line(double x0, double y0, double x1, double y1, Rgb c, int width = 2) {
    // One step per pixel of the longer axis leaves no holes; the minimum of 1 avoids dividing by
    // zero when both ends coincide.
    const double steps = std::max(1.0, std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
    for (int i = 0; i <= static_cast<int>(steps); ++i) {
      const double t = i / steps;
      const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
      const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
      // Width 1 covers offset 0 alone, width 2 covers -1 and 0.
      Fill(x - width / 2, y - width / 2, x + (width - 1) / 2, y + (width - 1) / 2, c);
    }
  }
  // Text at (x, y), top left, `scale` pixels per font unit.
  void Text(int x, int y, const std::string& text, Rgb c, int scale = 2) {
    // The font functions take a non-const char pointer, hence the copy.
    std::string copy = text;
    // Static because of its size, and therefore shared: Text must not run on two threads at once.
    static char buffer[200000];
    const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer, sizeof buffer);
    const float* v = reinterpret_cast<const float*>(buffer);
    for (int q = 0; q < quads; ++q) {
      // Four vertices of 16 bytes (x, y, z, colour) per quad.
      const float* quad = v + q * 16;
      // A vertex takes four floats, so 0 and 8 start the first and third vertex, which are
      // opposite corners.
      const int qx0 = static_cast<int>(quad[0]), qy0 = static_cast<int>(quad[1]);
      const int qx1 = static_cast<int>(quad[8]), qy1 = static_cast<int>(quad[9]);
      // Fill includes its last pixel, so the far edge moves back by one.
      Fill(x + qx0 * scale, y + qy0 * scale, x + qx1 * scale - 1, y + qy1 * scale - 1, c);
    }
  }
  static int TextWidth(const std::string& text, int scale = 2) {
    std::string copy = text;
    return stb_easy_font_width(copy.data()) * scale;
  }
  void Save(const std::filesystem::path& file) const {
    if (!stbi_write_png(file.string().c_str(), w_, h_, 3, pixels_.data(), w_ * 3))
      throw std::runtime_error(file.string() + ": cannot write the plot");
  }
  int w() const { return w_; }

 private:
  int w_, h_;
  std::vector<uint8_t> pixels_;
};

constexpr Rgb kInk{40, 40, 48}, kGrid{225, 225, 232}, kMark{200, 90, 40};
constexpr Rgb kColours[] = {{40, 110, 200}, {30, 150, 90}, {150, 60, 170}, {200, 140, 20}};

std::string Number(double v) {
  char text[32];
  // Whole values print without decimals: 25 gives "25", 2.5 gives "2.5".
  std::snprintf(text, sizeof text, std::abs(v - std::round(v)) < 1e-9 ? "%.0f" : "%.1f", v);
  return text;
}

}  // namespace

void WritePlot(const std::filesystem::path& file, const std::string& title, const std::vector<PlotSeries>& series,
               const std::vector<PlotMark>& marks) {
  const int panelHeight = 190, top = 50, left = 70, right = 30, gap = 44, bottom = 50;
  const int width = 1400;
  // Four series need 50 + 4 * 234 + 50 = 1036 pixels.
  const int height = top + static_cast<int>(series.size()) * (panelHeight + gap) + bottom;
  Canvas canvas(width, height);
  canvas.Text(left, 14, title, kInk, 3);
  size_t levels = 0;
  for (const PlotSeries& s : series) levels = std::max(levels, s.values.size());
  const double plotWidth = width - left - right;
  const auto xOf = [&](double level) {  // 1-based level
    // With 101 levels the 1300 pixels give 13 per level; a single level sits at the left edge
    // instead of dividing by zero.
    return left + (levels <= 1 ? 0.0 : (level - 1) / static_cast<double>(levels - 1) * plotWidth);
  };

  for (size_t p = 0; p < series.size(); ++p) {
    const PlotSeries& s = series[p];
    const int y0 = top + static_cast<int>(p) * (panelHeight + gap) + 20;
    const int y1 = y0 + panelHeight;
    const Rgb colour = kColours[p % std::size(kColours)];
    canvas.Text(left, y0 - 18, s.title, colour, 2);
    const auto yOf = [&](double v) {
      // Values outside the range stick to the panel's edge, and an empty range draws everything at
      // the bottom.
      const double t = s.high > s.low ? (std::clamp(v, s.low, s.high) - s.low) / (s.high - s.low) : 0;
      return y1 - t * panelHeight;
    };
    for (int g = 0; g <= 4; ++g) {
      const double v = s.low + (s.high - s.low) * g / 4.0;
      canvas.Line(left, yOf(v), width - right, yOf(v), kGrid, 1);
      canvas.Text(left - 8 - Canvas::TextWidth(Number(v)), static_cast<int>(yOf(v)) - 6, Number(v), kInk);
    }
    for (const PlotMark& m : marks) {
      for (int y = y0; y <= y1; y += 6) canvas.Line(xOf(m.level), y, xOf(m.level), y + 2, kMark, 2);
    }
    canvas.Line(left, y1, width - right, y1, kInk, 1);
    canvas.Line(left, y0, left, y1, kInk, 1);
    for (size_t i = 0; i + 1 < s.values.size(); ++i) {
      // A segment needs both of its ends, so one missing value breaks the curve on either side.
      if (s.values[i] < s.low - 1e-9 || s.values[i + 1] < s.low - 1e-9) continue;
      canvas.Line(xOf(i + 1.0), yOf(s.values[i]), xOf(i + 2.0), yOf(s.values[i + 1]), colour, 2);
    }
    // Points are drawn apart from the segments, so a value between two gaps still shows.
    for (size_t i = 0; i < s.values.size(); ++i) {
      if (s.values[i] < s.low - 1e-9) continue;
      canvas.Fill(static_cast<int>(xOf(i + 1.0)) - 2, static_cast<int>(yOf(s.values[i])) - 2,
                  static_cast<int>(xOf(i + 1.0)) + 2, static_cast<int>(yOf(s.values[i])) + 2, colour);
    }
  }
  // The level axis under the last panel, and the feature labels above the first.
  const int axisY = height - bottom + 8;
  for (size_t level = 1; level <= levels; ++level) {
    if (level != 1 && level % 10 != 0) continue;
    const std::string text = std::to_string(level);
    canvas.Text(static_cast<int>(xOf(static_cast<double>(level))) - Canvas::TextWidth(text) / 2, axisY, text, kInk);
  }
  canvas.Text(width / 2 - Canvas::TextWidth("level") / 2, axisY + 20, "level", kInk);
  int labelRow = 0;
  for (const PlotMark& m : marks) {
    // Labels cycle through three rows, which keeps those of nearby levels apart.
    canvas.Text(static_cast<int>(xOf(m.level)) + 4, top + 22 + 14 * (labelRow++ % 3), m.label, kMark);
  }
  canvas.Save(file);
}
