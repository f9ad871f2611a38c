#pragma once
// An offscreen window with a GL renderer for tests that draw: SDL's offscreen driver with
// EGL. Where there is none the tests skip, with the reason this gives.
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/window.h"
#include "engine/render/gl/gl_renderer.h"

namespace tapheap_test {

// Opens `window` (width x height, offscreen) and `renderer` on it; on failure leaves both
// empty and returns why ("" when both are open).
inline std::string OpenOffscreenGl(int width, int height, std::optional<engine::Window>& window,
                                   std::unique_ptr<engine::GlRenderer>& renderer) {
  try {
    engine::WindowConfig wc;
    wc.width = width;
    wc.height = height;
    wc.offscreen = true;
    window.emplace(wc);
    renderer = std::make_unique<engine::GlRenderer>(engine::RendererConfig{});
    return {};
  } catch (const std::exception& e) {
    renderer.reset();
    window.reset();
    return std::string("no offscreen GL: ") + e.what();
  }
}

}  // namespace tapheap_test
