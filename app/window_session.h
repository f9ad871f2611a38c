#pragma once
// What a run draws and hears: the window (or, headless, an offscreen surface), the
// renderer, the sound device, screenshots, --stats lines and the --record script.
//
// Rules:
//  - A window session steps real time, clamped by FrameLoop::ClampDelta; while recording
//    (and headless) it steps the fixed 1/60 s, so that a recording replays frame for frame.
//  - A window frame lasts at least one period of the target frame rate, vsync or not.
//  - A recorded event is written with the time of the frame it arrived in, which the
//    script player delivers on that same frame.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/platform/window.h"
#include "engine/render/gl/gl_renderer.h"

namespace app {

struct Options;

// The script line for one host input event that arrived for `frame` (1-based) of a fixed
// 1/60 s run ("0.508333 down 0 120.50 300.00"). The time is half a step before the frame's
// own, so that rounding in the text never moves the event to another frame.
std::string RecordedLine(int frame, const engine::HostInput& event);

class WindowSession {
 public:
  // Throws engine::WindowError or engine::RenderError.
  explicit WindowSession(const Options& options);
  ~WindowSession();

  // Queues the frame's input; false once the window was closed.
  bool Pump(int frame);
  // The length of the frame about to run.
  double FrameDelta();
  // Draws the finished frame, takes the screenshot when due, prints --stats, presents.
  void AfterFrame();
  // {drawCalls, triangles} of the last frame drawn.
  nlohmann::json RenderDump() const;

 private:
  const Options& options_;
  std::unique_ptr<engine::Window> window_;
  std::unique_ptr<engine::GlRenderer> renderer_;
  std::ofstream record_;
  int frame_ = 0;
  bool shot_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_, frameStart_;
  // --stats: frame times within the current second.
  std::chrono::steady_clock::time_point statsStart_;
  double statsSum_ = 0, statsWorst_ = 0;
  int statsFrames_ = 0;
};

}  // namespace app
