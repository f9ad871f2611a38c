#pragma once
// What a run draws and hears: the window (or, headless, an offscreen surface), the
// renderer, the sound device, screenshots, --stats lines and the --record script.
//
// Rules:
//  - A window session steps real time, clamped by FrameLoop::ClampDelta; while recording
//    (and headless) it steps the fixed 1/60 s, so that a recording replays frame for frame.
//  - A window frame lasts at least one period of the target frame rate, vsync or not; the
//    session sleeps in the window's event wait until the next frame is due.
//  - A window frame is drawn and presented only when the renderer says it would show
//    something new (GlRenderer::NeedsFrame) or a screenshot is due; headless, only the
//    screenshot's frame and the one before it are drawn, or every frame with --stats.
//  - A recorded event is written with the time of the frame it arrived in, which the
//    script player delivers on that same frame.
//  - The session lives in the desktop back ends (sdl_window_session.cpp), or in the web
//    build's (web_window_session.cpp). A build without either (TAPHEAP_DESKTOP_BACKENDS
//    off, e.g. arm64) has none: opening one throws
//    engine::WindowError, so a window run falls back to headless and a drawing option
//    (--screenshot, --stats) fails with that reason. This file is the only place that asks.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/platform/window.h"

namespace app {

struct Options;

// The script line for one host input event that arrived for `frame` (1-based) of a fixed
// 1/60 s run ("0.508333 down 0 120.50 300.00"). The time is half a step before the frame's
// own, so that rounding in the text never moves the event to another frame.
std::string RecordedLine(int frame, const engine::HostInput& event);

class WindowSession {
 public:
  virtual ~WindowSession() = default;
  // Queues the frame's input; false once the window was closed.
  virtual bool Pump(int frame) = 0;
  // The length of the frame about to run.
  virtual double FrameDelta() = 0;
  // Draws the finished frame, takes the screenshot when due, prints --stats, presents.
  virtual void AfterFrame() = 0;
  // {drawCalls, worldDrawCalls, triangles} of the last frame drawn and framesDrawn, the
  // frames drawn in the run; null before the first.
  virtual nlohmann::json RenderDump() const = 0;
  // Whether the --screenshot was written.
  virtual bool ScreenshotTaken() const = 0;
};

// Whether this build has the desktop back ends that a window session needs.
bool WindowSessionsAvailable();

// Throws engine::WindowError (no display, or no desktop back ends in this build) or
// engine::RenderError.
std::unique_ptr<WindowSession> OpenWindowSession(const Options& options);

// The desktop session behind OpenWindowSession; defined only where the back ends are built.
std::unique_ptr<WindowSession> OpenSdlWindowSession(const Options& options);
// The browser's (web_window_session.cpp): the page's canvas, WebGL 2 and Web Audio; it
// draws a frame only when the renderer says it would show something new (every frame with
// --stats, whose lines go to the page's console), and keeps no screenshot or --record.
std::unique_ptr<WindowSession> OpenWebWindowSession(const Options& options);

}  // namespace app
