// Drawing the largest shipped level (level 100, 201 blocks) offscreen at 540 x 960 through
// SDL's offscreen driver (EGL; Mesa's software renderer where there is no GPU): one frame
// is a game step with nothing happening, the renderer's whole frame (world, shadow, UI,
// immediate-mode pass) and glFinish, so the software rasteriser's work is inside the time.
// Counters: the triangles, draw calls and world draw calls of the last frame.
// Left out: presenting (the swap and vsync wait), the window system and its compositing,
// input, the --stats and screenshot read-backs, and the first frame's uploads (the mesh
// and atlas uploads happen before timing starts). Without EGL the benchmark is skipped.
#include <benchmark/benchmark.h>

#if TAPHEAP_DESKTOP_BACKENDS
#include <GLES3/gl3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/services/analytics.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"
#include "game/level/game_manager.h"

namespace {

using namespace engine;

void BM_Level100Frame_Offscreen(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const auto content = std::make_shared<app::GameContent>(app::LoadGameContent(
      TAPHEAP_CONTENT_DIR, {}, std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels" / "100.json"));
  std::unique_ptr<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  try {
    window = std::make_unique<Window>(WindowConfig{.width = 540, .height = 960, .title = "bench", .offscreen = true, .vsync = false});
    RendererConfig config;
    config.symbolsDir = TAPHEAP_ASSETS_DIR;
    renderer = std::make_unique<GlRenderer>(config);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const auto dataDir = std::filesystem::temp_directory_path() / "tapheap_bench_render";
  std::filesystem::create_directories(dataDir);
  Paths::SetDataDir(dataDir);
  Store::Close();
  Screen::Reset();
  Screen::SetSize(window->drawableWidth(), window->drawableHeight());
  Input::Reset();
  UiEventSystem::Reset();
  Time::Reset();
  Audio::SetBackend(nullptr);
  AnalyticsBackend::SetHandler([](std::string_view, int) {});
  SceneManager::Register(GameManager::kGameSceneIndex, "Game",
                         [content](Scene& scene) { app::BuildGameScene(scene, *content); });
  SceneManager::LoadNow(GameManager::kGameSceneIndex);
  const int w = window->drawableWidth(), h = window->drawableHeight();
  for (int i = 0; i < 120; ++i) {  // intro tweens over, meshes uploaded
    FrameLoop::Step(FrameLoop::kFixedStep);
    renderer->Render(w, h);
  }
  glFinish();
  for (auto _ : state) {
    FrameLoop::Step(FrameLoop::kFixedStep);
    renderer->Render(w, h);
    glFinish();
  }
  const RenderStats& last = renderer->lastFrame();
  state.counters["triangles"] = last.triangles;
  state.counters["drawCalls"] = last.drawCalls;
  state.counters["worldDrawCalls"] = last.worldDrawCalls;
  renderer.reset();
  SceneManager::CreateEmpty();
  SceneManager::ClearRegistry();
  AnalyticsBackend::SetHandler(nullptr);
  Store::Close();
}
BENCHMARK(BM_Level100Frame_Offscreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
#endif
