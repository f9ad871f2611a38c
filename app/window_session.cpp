#include "app/window_session.h"

#include <fmt/format.h>

#include <iostream>
#include <thread>

#include "app/runtime.h"
#include "engine/audio/audio.h"
#include "engine/audio/sdl_audio_backend.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/render/gl/image_file.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"

namespace app {

namespace {
const char* PointerWord(engine::PointerEventKind k) {
  switch (k) {
    case engine::PointerEventKind::Down: return "down";
    case engine::PointerEventKind::Drag: return "drag";
    case engine::PointerEventKind::Up: return "up";
    case engine::PointerEventKind::Exit: return "exit";
  }
  return "down";
}
}  // namespace

std::string RecordedLine(int frame, const engine::HostInput& e) {
  const double time = (frame - 0.5) * engine::FrameLoop::kFixedStep;
  if (e.kind == engine::HostInput::Kind::Key)
    return fmt::format("{:.6f} {} {}", time, e.down ? "keydown" : "keyup", engine::KeyName(e.key));
  return fmt::format("{:.6f} {} {} {:.2f} {:.2f}", time, PointerWord(e.pointer), e.pointerId, e.position.x, e.position.y);
}

WindowSession::WindowSession(const Options& o) : options_(o) {
  engine::WindowConfig config;
  config.width = o.screenWidth;
  config.height = o.screenHeight;
  config.offscreen = o.headless;
  window_ = std::make_unique<engine::Window>(config);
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
                   "# replay: tapheap --headless --script {} --seed {} --screen {}x{} --data-dir DIR   "
                   "(DIR holding the progress this session started from:{})\n",
                   o.record.string(), o.seed, window_->drawableWidth(), window_->drawableHeight(),
                   progress.empty() ? " none" : progress)
            << std::flush;
    window_->SetInputObserver([this](const engine::HostInput& e) {
      record_ << RecordedLine(frame_, e) << '\n';
    });
  }
  last_ = statsStart_ = std::chrono::steady_clock::now();
}

WindowSession::~WindowSession() {
  if (record_.is_open()) record_ << std::flush;
  // The sound device closes before SDL goes.
  if (!options_.headless) engine::Audio::Shutdown();
  renderer_.reset();
  window_.reset();
}

bool WindowSession::Pump(int frame) {
  frame_ = frame;
  frameStart_ = std::chrono::steady_clock::now();
  if (options_.headless) return true;
  return window_->PumpEvents();
}

double WindowSession::FrameDelta() {
  auto now = std::chrono::steady_clock::now();
  double measured = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  if (options_.headless || record_.is_open()) return engine::FrameLoop::kFixedStep;
  return engine::FrameLoop::ClampDelta(measured);
}

void WindowSession::AfterFrame() {
  renderer_->Render(window_->drawableWidth(), window_->drawableHeight());
  drawn_ = true;
  if (!options_.screenshot.empty() && !shot_ && engine::Time::timeExact() + 1e-9 >= options_.screenshotAt) {
    engine::Image8 image;
    image.rgba = window_->ReadPixels(image.width, image.height);
    engine::WritePng(options_.screenshot, image);
    shot_ = true;
  }
  if (!options_.headless) window_->Present();
  if (options_.stats) {
    auto end = std::chrono::steady_clock::now();
    // The whole frame: input, game step, drawing and (in a window) the wait for vsync,
    // but not the wait for the target frame rate.
    double ms = std::chrono::duration<double, std::milli>(end - frameStart_).count();
    statsSum_ += ms;
    statsWorst_ = std::max(statsWorst_, ms);
    ++statsFrames_;
    if (std::chrono::duration<double>(end - statsStart_).count() >= 1.0) {
      const auto& s = renderer_->lastFrame();
      std::cout << fmt::format("stats: {} draw calls, {} triangles, frame {:.2f} ms mean, {:.2f} ms worst ({} frames)",
                               s.drawCalls, s.triangles, statsSum_ / statsFrames_, statsWorst_, statsFrames_)
                << std::endl;
      statsStart_ = end;
      statsSum_ = statsWorst_ = 0;
      statsFrames_ = 0;
    }
  }
  if (!options_.headless) {
    // Where vsync does not hold the frame (no display refresh, as under a virtual X
    // server), wait out the rest of the target frame rate's period.
    const int fps = engine::Time::targetFrameRate() > 0 ? engine::Time::targetFrameRate() : 60;
    std::this_thread::sleep_until(frameStart_ + std::chrono::microseconds(1000000 / fps));
  }
}

nlohmann::json WindowSession::RenderDump() const {
  if (!drawn_) return nullptr;
  const auto& s = renderer_->lastFrame();
  return {{"drawCalls", s.drawCalls}, {"triangles", s.triangles}};
}

}  // namespace app
