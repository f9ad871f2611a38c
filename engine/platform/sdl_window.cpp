#include "engine/platform/window.h"

#include <dlfcn.h>
#include <link.h>

#include <SDL2/SDL.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <map>
#include <thread>

#include "engine/platform/finger_pointers.h"
#include "engine/platform/gl/read_pixels.h"
#include "engine/platform/screen.h"
#include "engine/platform/sdl_x11_watch.h"
#include "engine/services/haptics.h"
#include "engine/services/log.h"

namespace engine {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool offscreen = false;
  bool fullscreen = false;
  // The drawable's size and the window's size in points, as of the last UpdateScreen.
  int drawableW = 0, drawableH = 0, pointsW = 1, pointsH = 1;
  std::function<void(const HostInput&)> observer;
  FingerPointers<SDL_FingerID> fingers{kFirstFingerPointer};
  SDL_GameController* controller = nullptr;

  void Queue(const HostInput& e) {
    if (e.kind == HostInput::Kind::Key)
      Input::QueueKey(e.key, e.down);
    else if (e.kind == HostInput::Kind::Wheel)
      Input::QueueWheel(e.wheel);
    else
      Input::QueuePointer(e.pointer, e.pointerId, e.position);
    if (observer) observer(e);
  }

  // After every toggle and size event. Under X11 the size is the server's: SDL's own
  // follows what it asked for, which without a window manager never happens, and the
  // picture would be drawn for a size the window does not have.
  void UpdateScreen() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    SDL_GetWindowSize(window, &pointsW, &pointsH);
    if (!offscreen && x11::RealSize(w, h)) {
      pointsW = w;  // X11 windows have no points apart from their pixels
      pointsH = h;
    }
    drawableW = w;
    drawableH = h;
    Screen::SetSize(w, h);
    float ddpi = 0;
    if (!offscreen && SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
      Screen::SetDpi(ddpi);
  }

  // Window points (origin top left) to drawable pixels (origin bottom left).
  Vec2 ToPixels(float x, float y) const {
    const int ww = pointsW, wh = pointsH, dw = drawableW, dh = drawableH;
    float sx = static_cast<float>(dw) / std::max(ww, 1), sy = static_cast<float>(dh) / std::max(wh, 1);
    return {x * sx, static_cast<float>(dh) - y * sy};
  }


  void OpenController() {
    if (controller) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      controller = SDL_GameControllerOpen(i);
      if (controller) break;
    }
    if (!controller) {
      Haptics::SetDevice(nullptr);
      return;
    }
    SDL_GameController* pad = controller;
    Haptics::SetDevice([pad](HapticPulse pulse) {
      // Low and high frequency motor strengths, and how long, per pulse.
      struct Rumble { Uint16 low, high; Uint32 ms; };
      static constexpr Rumble kRumble[] = {{0x2000, 0x4000, 40}, {0x6000, 0x6000, 70}, {0x4000, 0xA000, 160}, {0xA000, 0x3000, 250}};
      const Rumble& r = kRumble[static_cast<int>(pulse)];
      SDL_GameControllerRumble(pad, r.low, r.high, r.ms);
    });
  }
};

namespace {

// Keeps the GL driver's libraries loaded for the life of the process. SDL unloads them
// with its video subsystem; the drivers keep state in their globals, which a leak checker
// then no longer sees (and a second window would load them all over again).
void PinGlDriver() {
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        std::string name = info->dlpi_name ? info->dlpi_name : "";
        std::string file = name.substr(name.rfind('/') + 1);
        for (const char* part : {"EGL", "GLES", "GLX", "libGL", "glapi", "gallium", "dri", "LLVM", "mesa"})
          if (file.find(part) != std::string::npos) {
            dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
          }
        return 0;
      },
      nullptr);
}

}  // namespace

Window::Window(const WindowConfig& config) : impl_(std::make_unique<Impl>()) {
  impl_->offscreen = config.offscreen;
  if (config.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) < 0)
    throw WindowError(std::string("cannot start SDL video: ") + SDL_GetError());
  if (const char* driver = SDL_GetCurrentVideoDriver();
      !config.offscreen && driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw WindowError(std::string("no display (SDL video driver '") + driver + "')");
  }
  if (!config.offscreen && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) < 0)
    Log::Warning(std::string("Window: no game controllers (") + SDL_GetError() + ")");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= config.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
  impl_->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(config.width, 1), std::max(config.height, 1), flags);
  if (!impl_->window) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    throw WindowError("cannot open a window: " + why);
  }
  impl_->gl = SDL_GL_CreateContext(impl_->window);
  if (!impl_->gl) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(impl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    throw WindowError("cannot create an OpenGL ES 3.0 context: " + why);
  }
  SDL_GL_MakeCurrent(impl_->window, impl_->gl);
  PinGlDriver();
  if (!config.offscreen) SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
  if (!config.offscreen) x11::Watch(impl_->window);
  impl_->UpdateScreen();
  if (!config.offscreen) impl_->OpenController();
}

Window::~Window() {
  Haptics::SetDevice(nullptr);
  if (impl_->controller) SDL_GameControllerClose(impl_->controller);
  // Over a lost connection every X call of the teardown could only fail, some of them in
  // the GL driver's own code; the process is about to end, and the server freed it all.
  if (x11::ConnectionLost()) {
    Log::Info("Window: the display is gone; its window is left to the server");
    return;
  }
  if (impl_->gl) SDL_GL_DeleteContext(impl_->gl);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  x11::Unwatch();
  // SDL's video teardown puts back the X error handler it found at start and then still
  // addresses the window that is gone, so the display is left open: the process is about
  // to end and the server frees what it held.
  if (x11::WindowGone()) {
    Log::Info("Window: the window is gone; the display is left to the server");
    return;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

bool Window::PumpEvents() {
  bool open = true;
  SDL_Event e;
  auto pointer = [&](PointerEventKind kind, int id, Vec2 at) {
    HostInput in;
    in.kind = HostInput::Kind::Pointer;
    in.pointer = kind;
    in.pointerId = id;
    in.position = at;
    impl_->Queue(in);
  };
  while (SDL_PollEvent(&e)) {
    x11::OnEvent(e);
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          impl_->UpdateScreen();
        if (e.window.event == SDL_WINDOWEVENT_LEAVE && Input::GetMouseButton(0))
          pointer(PointerEventKind::Exit, 0, Vec2(Input::mousePosition()));
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;
        if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11) {
          ToggleFullscreen();
          break;
        }
        Key k = KeyFromScancode(e.key.keysym.scancode);
        if (k == Key::None) break;
        HostInput in;
        in.key = k;
        in.down = e.type == SDL_KEYDOWN;
        impl_->Queue(in);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        pointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerEventKind::Down : PointerEventKind::Up, 0,
                impl_->ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
        HostInput in;
        in.kind = HostInput::Kind::Wheel;
        // Whole notches, away from the user positive, whatever the system's scroll direction.
        in.wheel = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        impl_->Queue(in);
        break;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Vec2 at = impl_->ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        if (e.motion.state & SDL_BUTTON_LMASK) {
          pointer(PointerEventKind::Drag, 0, at);
        } else {
          Input::QueueMouse(at);  // hover: not an event the game acts on, so not recorded
        }
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int id = impl_->fingers.Get(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        int w = Screen::width(), h = Screen::height();
        Vec2 at{e.tfinger.x * w, (1.0f - e.tfinger.y) * h};
        PointerEventKind kind = e.type == SDL_FINGERDOWN   ? PointerEventKind::Down
                                : e.type == SDL_FINGERUP   ? PointerEventKind::Up
                                                           : PointerEventKind::Drag;
        pointer(kind, id, at);
        if (e.type == SDL_FINGERUP) impl_->fingers.Lift(e.tfinger.fingerId);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED: impl_->OpenController(); break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (impl_->controller && !SDL_GameControllerGetAttached(impl_->controller)) {
          SDL_GameControllerClose(impl_->controller);
          impl_->controller = nullptr;
          impl_->OpenController();
        }
        break;
      default: break;
    }
  }
  // A window destroyed by another client (or a lost display) ends the run as a close does.
  if (x11::WindowGone()) {
    if (open) Log::Info("Window: the window is gone; the run ends as after a close");
    open = false;
  }
  return open;
}

bool Window::WaitUntil(std::chrono::steady_clock::time_point due) {
  bool open = true;
  for (;;) {
    const auto left = due - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    // SDL waits whole milliseconds; the part of one left is slept out, so that frames keep
    // their period exactly.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(left).count();
    if (ms < 1) {
      std::this_thread::sleep_until(due);
      break;
    }
    // An event arrived: queue it (which empties SDL's queue) and sleep on.
    if (SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<long long>(ms, 1000))) == 1) open = PumpEvents() && open;
  }
  return open;
}

void Window::Present() {
  if (!x11::WindowGone()) SDL_GL_SwapWindow(impl_->window);
}

void Window::ToggleFullscreen() {
  impl_->fullscreen = !impl_->fullscreen;
  SDL_SetWindowFullscreen(impl_->window, impl_->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  impl_->UpdateScreen();
}

int Window::drawableWidth() const { return impl_->drawableW; }
int Window::drawableHeight() const { return impl_->drawableH; }
bool Window::offscreen() const { return impl_->offscreen; }

std::vector<uint8_t> Window::ReadPixels(int& width, int& height) const {
  width = drawableWidth();
  height = drawableHeight();
  return ReadGlPixelsTopDown(width, height);
}

void Window::SetInputObserver(std::function<void(const HostInput&)> observer) { impl_->observer = std::move(observer); }

Key Window::KeyFromScancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Digit1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0: return Key::Digit0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: return Key::Return;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return Key::Escape;  // the phone's back gesture
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_UP: return Key::ArrowUp;
    case SDL_SCANCODE_DOWN: return Key::ArrowDown;
    case SDL_SCANCODE_LEFT: return Key::ArrowLeft;
    case SDL_SCANCODE_RIGHT: return Key::ArrowRight;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    default: return Key::None;
  }
}

}  // namespace engine
