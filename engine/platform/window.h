#pragma once
// The host: a window (or a hidden offscreen surface) with an OpenGL ES 3.0 context, and the
// event pump that turns the platform's events into engine input. Two implementations: the
// desktop's SDL2 one (sdl_window.cpp, a desktop back end) and the browser's (web_window.cpp:
// the page's canvas, WebGL 2, html5 events). Builds with neither keep only the types
// (WindowError, HostInput).
//
// Rules:
//  - Positions handed to Input are drawable pixels, origin bottom left (high-DPI aware).
//  - The mouse's left button is pointer 0; each touch finger gets its own pointer id from
//    kFirstFingerPointer up, so two fingers pinch; SDL's mouse events synthesised from
//    touches are dropped.
//  - A resize reaches Screen at once (the canvas scaler and the camera read it from there).
//  - F11 toggles full screen; closing the window makes PumpEvents return false.
//  - WaitUntil sleeps in SDL's event wait, not in a poll: an idle game costs no CPU
//    between its steps. In the browser the page's animation frames pace the frames and
//    WaitUntil returns at once; touches and the mouse are handled on the canvas so that the
//    page neither scrolls nor zooms under the game.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace engine {

struct WindowConfig {
  int width = 540;
  int height = 960;
  std::string title = "Game";
  // A hidden surface for headless rendering (SDL's offscreen driver, EGL).
  bool offscreen = false;
  bool vsync = true;
};

// Why a window or its GL context could not be made.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One input event as the host queued it (for recording a session).
struct HostInput {
  enum class Kind { Key, Pointer, Wheel } kind = Kind::Key;
  Key key = Key::None;
  bool down = false;
  PointerEventKind pointer = PointerEventKind::Down;
  int pointerId = 0;
  Vec2 position{0};
  float wheel = 0;  // Kind::Wheel: steps, positive away from the user
};

class Window {
 public:
  static constexpr int kFirstFingerPointer = 10;

  // Throws WindowError with SDL's reason.
  explicit Window(const WindowConfig& config);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Queues this frame's input; false once the window was closed.
  bool PumpEvents();
  // Sleeps until `due`, queueing the input that arrives meanwhile as PumpEvents does;
  // false once the window was closed.
  bool WaitUntil(std::chrono::steady_clock::time_point due);
  void Present();
  void ToggleFullscreen();

  int drawableWidth() const;
  int drawableHeight() const;
  bool offscreen() const;

  // The current back buffer as RGBA, rows from the top.
  std::vector<uint8_t> ReadPixels(int& width, int& height) const;

  // Called for every input event the host queues, in order.
  void SetInputObserver(std::function<void(const HostInput&)> observer);

  // Maps an SDL scancode to an engine key (Key::None when the game has no use for it).
  static Key KeyFromScancode(int scancode);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
