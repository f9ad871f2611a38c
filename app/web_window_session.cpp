// The browser's window session: the page's canvas, the GL renderer on WebGL 2 and the
// page's Web Audio. Built only for the web; the page's animation frames step the run.
#if defined(__EMSCRIPTEN__)
#include "app/window_session.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "app/art/art.h"
#include "app/runtime.h"
#include "engine/audio/audio.h"
#include "engine/audio/web_audio_backend.h"
#include "engine/platform/frame_loop.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/storage/paths.h"

namespace app {

namespace {

class WebWindowSession final : public WindowSession {
 public:
  explicit WebWindowSession(const Options& o) : stats_(o.stats) {
    engine::WindowConfig config;
    config.title = "Tap Heap";
    window_ = std::make_unique<engine::Window>(config);
    RegisterArt();  // before the renderer paints its atlas
    engine::RendererConfig rc;
    rc.symbolsDir = engine::Paths::AssetsDir();
    // The bundle carries its own font: the browser has no system fonts to read.
    rc.font = engine::Paths::AssetsDir() / "ui-font.ttf";
    renderer_ = std::make_unique<engine::GlRenderer>(rc);
    if (!o.headless) engine::Audio::SetBackend(std::make_unique<engine::WebAudioBackend>());
    last_ = statsStart_ = std::chrono::steady_clock::now();
  }
  ~WebWindowSession() override {
    engine::Audio::Shutdown();
    renderer_.reset();
    window_.reset();
  }

  bool Pump(int) override {
    frameStart_ = std::chrono::steady_clock::now();
    return window_->PumpEvents();
  }

  double FrameDelta() override {
    auto now = std::chrono::steady_clock::now();
    double measured = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return engine::FrameLoop::ClampDelta(measured);
  }

  // With --stats every frame is drawn and timed, as headless --stats does.
  void AfterFrame() override {
    const int width = window_->drawableWidth(), height = window_->drawableHeight();
    if (stats_ || renderer_->NeedsFrame(width, height)) renderer_->Render(width, height);
    if (stats_) Stats();
  }

  nlohmann::json RenderDump() const override {
    return renderer_->FrameDump();
  }
  bool ScreenshotTaken() const override { return false; }

 private:
  // Once a second: the frame's own work (input, step, drawing calls; not the browser's
  // compositing) and the frames the browser let through.
  void Stats() {
    const auto end = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(end - frameStart_).count();
    statsSum_ += ms;
    statsWorst_ = std::max(statsWorst_, ms);
    ++statsFrames_;
    const double seconds = std::chrono::duration<double>(end - statsStart_).count();
    if (seconds < 1.0) return;
    const auto& s = renderer_->lastFrame();
    std::cout << fmt::format(
                     "stats: {} draw calls, {} triangles, frame {:.2f} ms mean, {:.2f} ms worst ({} frames), {:.1f} "
                     "frames drawn per second",
                     s.drawCalls, s.triangles, statsSum_ / statsFrames_, statsWorst_, statsFrames_,
                     statsFrames_ / seconds)
              << std::endl;
    statsStart_ = end;
    statsSum_ = statsWorst_ = 0;
    statsFrames_ = 0;
  }

  bool stats_ = false;
  std::chrono::steady_clock::time_point frameStart_, statsStart_;
  double statsSum_ = 0, statsWorst_ = 0;
  int statsFrames_ = 0;
  std::unique_ptr<engine::Window> window_;
  std::unique_ptr<engine::GlRenderer> renderer_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

std::unique_ptr<WindowSession> OpenWebWindowSession(const Options& options) {
  return std::make_unique<WebWindowSession>(options);
}

}  // namespace app

#endif  // __EMSCRIPTEN__
