#pragma once
// What the X server knows of the game's window and SDL does not: its real size, and
// whether another client destroyed it or the connection was cut. Used by sdl_window.cpp
// only; on any other video driver every call does nothing.
//
// Rules:
//  - The real size is asked of the server (one round trip), so callers keep it and ask
//    again only after a toggle or a size event. Without a window manager, SDL reports the
//    full-screen size although the window never changed.
//  - An X error about the watched window, or any X error once the window is gone, marks it
//    gone and is not fatal; other errors go to the handler that was there before.
//  - A lost connection marks the window gone instead of ending the process; Xlib then
//    ignores further requests, and the watched window must not be torn down over it.
//  - One window is watched at a time (Xlib's handlers are per process).
struct SDL_Window;
union SDL_Event;

namespace engine::x11 {

// Starts watching the window, if it is an X11 window. Turns SDL's raw window-system
// events on, so that a DestroyNotify reaches OnEvent.
void Watch(SDL_Window* window);
// Stops watching; the previous error handlers come back.
void Unwatch();
// The window's size on the X server; false when it is no X11 window or cannot be asked.
bool RealSize(int& width, int& height);
// Looks at an SDL event for the destruction of the watched window.
void OnEvent(const SDL_Event& event);
// Whether the window was destroyed from outside or the connection to the server was lost.
bool WindowGone();
// Whether the connection was lost (then nothing of the window may be freed through it).
bool ConnectionLost();

}  // namespace engine::x11
