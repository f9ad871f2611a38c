// The browser host behind window.h: the page's canvas with a WebGL 2 context, and the
// page's pointer, touch, key and resize events (a page in the background is web_main's). Built only for the web.
#if defined(__EMSCRIPTEN__)
#include "engine/platform/window.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/platform/finger_pointers.h"
#include "engine/platform/gl/read_pixels.h"
#include "engine/platform/screen.h"

namespace engine {

namespace {
constexpr const char* kCanvas = "#canvas";

// A DOM key code ("KeyA", "ControlLeft", "Escape") as an engine key.
Key KeyFromCode(std::string code) {
  if (code.size() == 4 && code.rfind("Key", 0) == 0) return KeyFromName(code.substr(3));
  static const std::map<std::string, Key> kNamed = {
      {"ControlLeft", Key::LeftControl}, {"ControlRight", Key::RightControl}, {"ShiftLeft", Key::LeftShift},
      {"ShiftRight", Key::RightShift},   {"AltLeft", Key::LeftAlt},           {"AltRight", Key::RightAlt},
      {"Enter", Key::Return},            {"NumpadEnter", Key::Return},        {"Equal", Key::Equals},
      {"BrowserBack", Key::Escape},
  };
  if (auto it = kNamed.find(code); it != kNamed.end()) return it->second;
  return KeyFromName(code);  // Digit0..9, Space, Escape, Tab, Arrow*, F1..F12, Minus, ...
}
}  // namespace

struct Window::Impl {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
  int drawableW = 1, drawableH = 1;
  double cssW = 1, cssH = 1;
  std::function<void(const HostInput&)> observer;
  FingerPointers<long> fingers{kFirstFingerPointer};

  void Queue(const HostInput& e) {
    if (e.kind == HostInput::Kind::Key)
      Input::QueueKey(e.key, e.down);
    else
      Input::QueuePointer(e.pointer, e.pointerId, e.position);
    if (observer) observer(e);
  }
  void Pointer(PointerEventKind kind, int id, Vec2 at) {
    HostInput in;
    in.kind = HostInput::Kind::Pointer;
    in.pointer = kind;
    in.pointerId = id;
    in.position = at;
    Queue(in);
  }

  // The canvas follows the page's size at the device's pixel ratio.
  void UpdateSize() {
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    cssW = std::max(cssW, 1.0);
    cssH = std::max(cssH, 1.0);
    const double ratio = std::max(emscripten_get_device_pixel_ratio(), 0.25);
    const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    if (w != drawableW || h != drawableH) emscripten_set_canvas_element_size(kCanvas, w, h);
    drawableW = w;
    drawableH = h;
    Screen::SetSize(w, h);
    Screen::SetDpi(static_cast<float>(96.0 * ratio));
  }

  // CSS pixels from the canvas's top left -> drawable pixels from the bottom left.
  Vec2 ToPixels(double x, double y) const {
    const double sx = drawableW / cssW, sy = drawableH / cssH;
    return {static_cast<float>(x * sx), static_cast<float>(drawableH - y * sy)};
  }


  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* impl = static_cast<Impl*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
      const bool up = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
      const int id = impl->fingers.Get(t.identifier, down);
      if (id < 0) continue;
      const PointerEventKind kind = down ? PointerEventKind::Down
                                    : type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? PointerEventKind::Exit
                                    : up                                   ? PointerEventKind::Up
                                                                           : PointerEventKind::Drag;
      impl->Pointer(kind, id, impl->ToPixels(t.targetX, t.targetY));
      if (up) impl->fingers.Lift(t.identifier);
    }
    return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* impl = static_cast<Impl*>(self);
    const Vec2 at = impl->ToPixels(e->targetX, e->targetY);
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e->button != 0) return EM_FALSE;
        impl->Pointer(PointerEventKind::Down, 0, at);
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button != 0 || !Input::GetMouseButton(0)) return EM_FALSE;
        impl->Pointer(PointerEventKind::Up, 0, at);
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEMOVE:
        if (e->buttons & 1)
          impl->Pointer(PointerEventKind::Drag, 0, at);
        else
          Input::QueueMouse(at);
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSELEAVE:
        if (e->buttons & 1) impl->Pointer(PointerEventKind::Exit, 0, at);
        return EM_FALSE;
    }
    return EM_FALSE;
  }

  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    if (e->repeat) return EM_FALSE;
    const Key key = KeyFromCode(e->code);
    if (key == Key::None) return EM_FALSE;  // the browser's own keys keep working
    HostInput in;
    in.key = key;
    in.down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    static_cast<Impl*>(self)->Queue(in);
    return EM_TRUE;
  }

  static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* self) {
    static_cast<Impl*>(self)->UpdateSize();
    return EM_FALSE;
  }
};

Window::Window(const WindowConfig& config) : impl_(std::make_unique<Impl>()) {
  (void)config;  // the page sets the canvas's size and title
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.antialias = EM_TRUE;
  attrs.premultipliedAlpha = EM_FALSE;
  // Screenshots and ReadPixels read the last frame drawn, which may be frames ago.
  attrs.preserveDrawingBuffer = EM_TRUE;
  impl_->gl = emscripten_webgl_create_context(kCanvas, &attrs);
  if (impl_->gl <= 0) throw WindowError("cannot create a WebGL 2 context on the page's canvas (code " + std::to_string(impl_->gl) + ")");
  emscripten_webgl_make_context_current(impl_->gl);
  impl_->UpdateSize();
  Impl* self = impl_.get();
  emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, &Impl::OnTouch);
  emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, &Impl::OnTouch);
  emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, &Impl::OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, &Impl::OnTouch);
  emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, &Impl::OnMouse);
  // Moves and releases anywhere on the page: a drag that leaves the canvas still ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, &Impl::OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, &Impl::OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, &Impl::OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, &Impl::OnKey);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &Impl::OnResize);
}

Window::~Window() {
  emscripten_html5_remove_all_event_listeners();
  if (impl_->gl > 0) emscripten_webgl_destroy_context(impl_->gl);
}

// The page's events were queued as they came (a rotation sends a resize too).
bool Window::PumpEvents() { return true; }

// The browser paces the frames (animation frames); nothing to sleep here.
bool Window::WaitUntil(std::chrono::steady_clock::time_point) { return true; }

// The browser shows the canvas when the animation frame's work returns.
void Window::Present() {}

void Window::ToggleFullscreen() {}

int Window::drawableWidth() const { return impl_->drawableW; }
int Window::drawableHeight() const { return impl_->drawableH; }
bool Window::offscreen() const { return false; }

std::vector<uint8_t> Window::ReadPixels(int& width, int& height) const {
  width = drawableWidth();
  height = drawableHeight();
  return ReadGlPixelsTopDown(width, height);
}

void Window::SetInputObserver(std::function<void(const HostInput&)> observer) { impl_->observer = std::move(observer); }

Key Window::KeyFromScancode(int) { return Key::None; }  // no SDL scancodes in the browser

}  // namespace engine

#endif  // __EMSCRIPTEN__
