// The browser's window session: the page's canvas, the GL renderer on WebGL 2 and the
// page's Web Audio. Built only for the web; the page's animation frames step the run.
#if defined(__EMSCRIPTEN__)
#include "app/window_session.h"

#include <chrono>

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
  explicit WebWindowSession(const Options& o) {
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
    last_ = std::chrono::steady_clock::now();
  }
  ~WebWindowSession() override {
    engine::Audio::Shutdown();
    renderer_.reset();
    window_.reset();
  }

  bool Pump(int) override { return window_->PumpEvents(); }

  double FrameDelta() override {
    auto now = std::chrono::steady_clock::now();
    double measured = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return engine::FrameLoop::ClampDelta(measured);
  }

  void AfterFrame() override {
    const int width = window_->drawableWidth(), height = window_->drawableHeight();
    if (!renderer_->NeedsFrame(width, height)) return;
    renderer_->Render(width, height);
    drawnWidth_ = width;
    drawnHeight_ = height;
  }

  nlohmann::json RenderDump() const override {
    if (renderer_->framesDrawn() == 0) return nullptr;
    const auto& s = renderer_->lastFrame();
    return {{"drawCalls", s.drawCalls},
            {"worldDrawCalls", s.worldDrawCalls},
            {"triangles", s.triangles},
            {"size", {drawnWidth_, drawnHeight_}},
            {"framesDrawn", renderer_->framesDrawn()}};
  }
  bool ScreenshotTaken() const override { return false; }

 private:
  std::unique_ptr<engine::Window> window_;
  std::unique_ptr<engine::GlRenderer> renderer_;
  std::chrono::steady_clock::time_point last_;
  int drawnWidth_ = 0, drawnHeight_ = 0;
};

}  // namespace

std::unique_ptr<WindowSession> OpenWebWindowSession(const Options& options) {
  return std::make_unique<WebWindowSession>(options);
}

}  // namespace app

#endif  // __EMSCRIPTEN__
