#include "app/window_session.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <iostream>

#include "app/art/art.h"
#include "app/runtime.h"
#include "engine/audio/audio.h"
#include "engine/audio/sdl_audio_backend.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/image_file.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"

namespace app {

namespace {

class SdlWindowSession final : public WindowSession {
 public:
  // Throws engine::WindowError or engine::RenderError.
  explicit SdlWindowSession(const Options& options);
  ~SdlWindowSession() override;

  bool Pump(int frame) override;
  double FrameDelta() override;
  void AfterFrame() override;
  nlohmann::json RenderDump() const override;
  bool ScreenshotTaken() const override { return shot_; }

 private:
  const Options& options_;
  std::unique_ptr<engine::Window> window_;
  std::unique_ptr<engine::GlRenderer> renderer_;
  std::ofstream record_;
  int frame_ = 0;
  bool shot_ = false;
  bool started_ = false;
  std::chrono::steady_clock::time_point last_, frameStart_;
  // --stats: frame times and frames drawn within the current second.
  std::chrono::steady_clock::time_point statsStart_;
  double statsSum_ = 0, statsWorst_ = 0;
  int statsFrames_ = 0;
  long long statsDrawnBefore_ = 0;
};

SdlWindowSession::SdlWindowSession(const Options& o) : options_(o) {
  engine::WindowConfig config;
  config.width = o.screenWidth;
  config.height = o.screenHeight;
  config.offscreen = o.headless;
  config.title = "Tap Heap";
  window_ = std::make_unique<engine::Window>(config);
  RegisterArt();  // before the renderer paints its atlas
  engine::RendererConfig rc;
  rc.symbolsDir = engine::Paths::AssetsDir();
  renderer_ = std::make_unique<engine::GlRenderer>(rc);
  if (!o.headless) engine::Audio::SetBackend(std::make_unique<engine::SdlAudioBackend>());
  if (!o.record.empty()) {
    record_.open(o.record);
    if (!record_) throw std::runtime_error("--record: cannot write " + o.record.string());
    std::string progress;
    for (auto& [key, value] : engine::Store::All()) progress += fmt::format(" {}={}", key, value);
    record_ << fmt::format(
                   "# replay: tapheap --headless --script {} --seed {} --screen {}x{}{}{} --data-dir DIR   "
                   "(DIR holding the progress this session started from:{})\n",
                   o.record.string(), o.seed, window_->drawableWidth(), window_->drawableHeight(),
                   o.dev ? " --dev" : "", o.home ? " --home" : "",
                   progress.empty() ? " none" : progress)
            << std::flush;
    window_->SetInputObserver([this](const engine::HostInput& e) {
      // Flushed per event: a watcher (a test driving the window) can tell which frame took it.
      record_ << RecordedLine(frame_, e) << '\n' << std::flush;
    });
  }
  last_ = statsStart_ = std::chrono::steady_clock::now();
}

SdlWindowSession::~SdlWindowSession() {
  if (record_.is_open()) record_ << std::flush;
  // The sound device closes before SDL goes.
  if (!options_.headless) engine::Audio::Shutdown();
  renderer_.reset();
  window_.reset();
}

bool SdlWindowSession::Pump(int frame) {
  frame_ = frame;
  if (options_.headless) {
    frameStart_ = std::chrono::steady_clock::now();
    return true;
  }
  bool open = true;
  if (started_) {
    // Where vsync does not hold the frame (nothing drawn, or no display refresh as under
    // a virtual X server), sleep out the rest of the target frame rate's period; input
    // that arrives meanwhile is queued for this frame.
    const int fps = engine::Time::targetFrameRate() > 0 ? engine::Time::targetFrameRate() : 60;
    open = window_->WaitUntil(frameStart_ + std::chrono::microseconds(1000000 / fps));
  }
  started_ = true;
  frameStart_ = std::chrono::steady_clock::now();
  return window_->PumpEvents() && open;
}

double SdlWindowSession::FrameDelta() {
  auto now = std::chrono::steady_clock::now();
  double measured = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  if (options_.headless || record_.is_open()) return engine::FrameLoop::kFixedStep;
  return engine::FrameLoop::ClampDelta(measured);
}

void SdlWindowSession::AfterFrame() {
  const double now = engine::Time::timeExact() + 1e-9;
  const bool shotDue = !options_.screenshot.empty() && !shot_ && now >= options_.screenshotAt;
  // Headless, only the screenshot and --stats need pictures: the frames long before the shot
  // and all after it are not drawn. The frame before the shot is, so that what the shot
  // shows of the last frame's drawing (the draw-call row) is current.
  const bool beforeShot = !options_.screenshot.empty() && !shot_ &&
                          now + engine::FrameLoop::kFixedStep >= options_.screenshotAt;
  const int width = window_->drawableWidth(), height = window_->drawableHeight();
  // In a window a frame is drawn only when it would show something new (the shot's frame
  // always: after a swap the back buffer holds nothing to read).
  const bool draw = options_.headless ? options_.stats || shotDue || beforeShot
                                      : shotDue || renderer_->NeedsFrame(width, height);
  if (draw) renderer_->Render(width, height);
  if (shotDue) {
    engine::Image8 image;
    image.rgba = window_->ReadPixels(image.width, image.height);
    engine::WritePng(options_.screenshot, image);
    shot_ = true;
  }
  if (draw && !options_.headless) window_->Present();
  if (options_.stats) {
    auto end = std::chrono::steady_clock::now();
    // The whole frame: input, game step, drawing and (in a window) the wait for vsync,
    // but not the wait for the target frame rate.
    double ms = std::chrono::duration<double, std::milli>(end - frameStart_).count();
    statsSum_ += ms;
    statsWorst_ = std::max(statsWorst_, ms);
    ++statsFrames_;
    const double seconds = std::chrono::duration<double>(end - statsStart_).count();
    if (seconds >= 1.0) {
      const auto& s = renderer_->lastFrame();
      const long long drawn = renderer_->framesDrawn() - statsDrawnBefore_;
      std::cout << fmt::format(
                       "stats: {} draw calls, {} triangles, frame {:.2f} ms mean, {:.2f} ms worst ({} frames), "
                       "{:.1f} frames drawn per second",
                       s.drawCalls, s.triangles, statsSum_ / statsFrames_, statsWorst_, statsFrames_, drawn / seconds)
                << std::endl;
      statsStart_ = end;
      statsSum_ = statsWorst_ = 0;
      statsFrames_ = 0;
      statsDrawnBefore_ = renderer_->framesDrawn();
    }
  }
}

nlohmann::json SdlWindowSession::RenderDump() const {
  return renderer_->FrameDump();
}

}  // namespace

std::unique_ptr<WindowSession> OpenSdlWindowSession(const Options& options) {
  return std::make_unique<SdlWindowSession>(options);
}

}  // namespace app
