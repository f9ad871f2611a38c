#pragma once

namespace engine {

// Size of the drawing surface in pixels. The host sets it from the window or the
// offscreen surface; headless runs and tests keep the portrait default 540 x 960.
class Screen {
 public:
  static constexpr int kDefaultWidth = 540;
  static constexpr int kDefaultHeight = 960;
  static constexpr float kDefaultDpi = 96;

  static int width();
  static int height();
  // Non-positive sizes are taken as 1 so that aspect ratios stay finite.
  static void SetSize(int width, int height);
  // Dots per inch of the display (for physically sized UI).
  static float dpi();
  static void SetDpi(float dpi);
  // Changes whenever the size or dpi changes; lets caches tell that they are stale.
  static unsigned version();
  // Back to the defaults (tests).
  static void Reset();
};

}  // namespace engine
