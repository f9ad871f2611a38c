/*
 * Holds the drawing surface's size and dpi, with a counter that rises only when a setter really
 * changes a value, so setting the same size again leaves caches valid.
 */
#include "engine/platform/screen.h"

namespace engine {
namespace {
int gWidth = Screen::kDefaultWidth;
int gHeight = Screen::kDefaultHeight;
float gDpi = Screen::kDefaultDpi;
unsigned gVersion = 0;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }

void Screen::SetSize(int width, int height) {
  width = width > 0 ? width : 1;
  height = height > 0 ? height : 1;
  if (width == gWidth && height == gHeight) return;
  gWidth = width;
  gHeight = height;
  ++gVersion;
}

float Screen::dpi() { return gDpi; }

void Screen::SetDpi(float dpi) {
  // NaN fails this comparison too and falls back to the default.
  dpi = dpi > 0 ? dpi : kDefaultDpi;
  if (dpi == gDpi) return;
  gDpi = dpi;
  ++gVersion;
}

unsigned Screen::version() { return gVersion; }

void Screen::Reset() {
  SetSize(kDefaultWidth, kDefaultHeight);
  SetDpi(kDefaultDpi);
}

}  // namespace engine
