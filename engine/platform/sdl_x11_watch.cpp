#include "engine/platform/sdl_x11_watch.h"

#include <dlfcn.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <string>

#include "engine/services/log.h"

namespace engine::x11 {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// SDL loads libX11 itself; its functions are taken from the loaded library, so that the
// game links no X library of its own.
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);
using IoErrorExitHandler = void (*)(Display*, void*);
using SetErrorHandlerFn = ErrorHandler (*)(ErrorHandler);
using SetIoErrorHandlerFn = IoErrorHandler (*)(IoErrorHandler);
using SetIoErrorExitHandlerFn = void (*)(Display*, IoErrorExitHandler, void*);
using SyncFn = int (*)(Display*, Bool);
using GetGeometryFn = Status (*)(Display*, Drawable, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);

struct Watched {
  Display* display = nullptr;
  ::Window window = 0;
  bool gone = false;
  bool lost = false;
  GetGeometryFn getGeometry = nullptr;
  SyncFn sync = nullptr;
  SetErrorHandlerFn setErrorHandler = nullptr;
  SetIoErrorHandlerFn setIoErrorHandler = nullptr;
  ErrorHandler previousError = nullptr;
  IoErrorHandler previousIoError = nullptr;
};

Watched watched;

int OnXError(Display* display, XErrorEvent* error) {
  if (display == watched.display && (watched.gone || error->resourceid == watched.window)) {
    if (!watched.gone)
      Log::Warning("Window: the window was destroyed by another X client (X error " +
                   std::to_string(error->error_code) + " on request " + std::to_string(error->request_code) + ")");
    watched.gone = true;
    return 0;
  }
  return watched.previousError ? watched.previousError(display, error) : 0;
}

int OnXIoError(Display* display) {
  if (display == watched.display) {
    if (!watched.lost) Log::Warning("Window: the connection to the X server was lost");
    watched.lost = watched.gone = true;
  }
  return 0;
}

// Xlib ends the process after a lost connection unless told otherwise; the run ends as a
// close instead, at the next event pump.
void OnXIoErrorExit(Display*, void*) {}

template <typename Fn>
Fn Symbol(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

}  // namespace

void Watch(SDL_Window* window) {
  Unwatch();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return;
  const Watched kept = watched;
  watched = {};
  watched.display = info.info.x11.display;
  watched.window = info.info.x11.window;
  watched.getGeometry = Symbol<GetGeometryFn>(library, "XGetGeometry");
  watched.sync = Symbol<SyncFn>(library, "XSync");
  watched.setErrorHandler = Symbol<SetErrorHandlerFn>(library, "XSetErrorHandler");
  watched.setIoErrorHandler = Symbol<SetIoErrorHandlerFn>(library, "XSetIOErrorHandler");
  auto setExit = Symbol<SetIoErrorExitHandlerFn>(library, "XSetIOErrorExitHandler");  // libX11 1.7 and later
  // A handler left in place for a window that went before is not its own predecessor.
  if (watched.setErrorHandler) {
    ErrorHandler before = watched.setErrorHandler(OnXError);
    watched.previousError = before == OnXError ? kept.previousError : before;
  }
  if (watched.setIoErrorHandler && setExit) {
    IoErrorHandler before = watched.setIoErrorHandler(OnXIoError);
    watched.previousIoError = before == OnXIoError ? kept.previousIoError : before;
    setExit(watched.display, OnXIoErrorExit, nullptr);
  }
  dlclose(library);  // still loaded: SDL holds it
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void Unwatch() {
  if (!watched.display) return;
  // The errors of tearing down a window that is no longer there arrive late; they must
  // still find this handler.
  if (watched.gone && !watched.lost && watched.sync) watched.sync(watched.display, False);
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  // SDL's own teardown may still address the window that is gone (a wake-up sent to it, its
  // destruction): the handler stays to the end of the process and takes those errors too.
  if (watched.gone) return;
  if (watched.setErrorHandler) watched.setErrorHandler(watched.previousError);
  if (watched.setIoErrorHandler && watched.previousIoError) watched.setIoErrorHandler(watched.previousIoError);
  watched = {};
}

bool RealSize(int& width, int& height) {
  if (!watched.display || !watched.getGeometry || watched.gone) return false;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!watched.getGeometry(watched.display, watched.window, &root, &x, &y, &w, &h, &border, &depth) || watched.gone)
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

void OnEvent(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !watched.display || !event.syswm.msg) return;
  const SDL_SysWMmsg& msg = *event.syswm.msg;
  if (msg.subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = msg.msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched.window) watched.gone = true;
}

bool WindowGone() { return watched.gone; }
bool ConnectionLost() { return watched.lost; }

#else

void Watch(SDL_Window*) {}
void Unwatch() {}
bool RealSize(int&, int&) { return false; }
void OnEvent(const SDL_Event&) {}
bool WindowGone() { return false; }
bool ConnectionLost() { return false; }

#endif

}  // namespace engine::x11
