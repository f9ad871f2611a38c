// The game scene as it ships (app::BuildGameScene over the shipped scene values) on a
// generated cubic level of 1,000 or 8,000 blocks: idle frames, frames while a player
// taps, single pointer events, the pick ray, a scene reload and start-up to the first
// frame; and the shipped level files on their own. Frames are timed one by one, so the
// tapping run also reports its mean, p99 and worst frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/core/layers.h"
#include "engine/core/object_storage.h"
#include "engine/core/visible_change.h"
#include "engine/core/scene.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/services/analytics.h"
#include "engine/storage/paths.h"
#include "engine/storage/store.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "game/board/block.h"
#include "game/level/game_manager.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

// A side x side x side heap. All blocks share a symbol so that taps keep matching in
// threes and the tray never fills; the objective is out of reach, so the level never ends.
LevelDefinition CubeLevel(int side) {
  LevelDefinition level;
  level.gridLength = IVec3(side);
  for (int y = 0; y < side; ++y)
    for (int z = 0; z < side; ++z)
      for (int x = 0; x < side; ++x) level.levelDataList.push_back({{BlockType::Heart, FeatureType::None}, IVec3(x, y, z)});
  level.levelObjectiveList.push_back({BlockType::Heart, 1'000'000});
  level.useCameraRotation = true;
  return level;
}

std::filesystem::path BenchDataDir() {
  auto dir = std::filesystem::temp_directory_path() / "tapheap_bench_game";
  std::filesystem::create_directories(dir);
  return dir;
}

app::GameContent Content(int side) {
  app::GameContent content = app::LoadGameContent(TAPHEAP_CONTENT_DIR, {}, std::nullopt);
  content.placed = LevelFile{"generated", CubeLevel(side)};
  return content;
}

// Registers the game scene for this level and resets every engine service it uses.
void Prepare(const app::GameContent& content) {
  Paths::SetDataDir(BenchDataDir());
  Store::Close();
  Screen::Reset();
  Input::Reset();
  UiEventSystem::Reset();
  Time::Reset();
  Audio::SetBackend(nullptr);
  AnalyticsBackend::SetHandler([](std::string_view, int) {});
  SceneManager::Register(GameManager::kGameSceneIndex, "Game",
                         [&content](Scene& scene) { app::BuildGameScene(scene, content); });
}

void Finish() {
  SceneManager::CreateEmpty();
  SceneManager::ClearRegistry();
  AnalyticsBackend::SetHandler(nullptr);
  Store::Close();
}

void LoadAndSettle() {
  SceneManager::LoadNow(GameManager::kGameSceneIndex);
  for (int i = 0; i < 120; ++i) FrameLoop::Step(FrameLoop::kFixedStep);  // intro tweens over
}

// The screen point of a block that the pick ray from the main camera reaches first.
bool PickablePoint(Vec2& out) {
  Camera* cam = Camera::main();
  if (!cam) return false;
  for (Block* b : FindAll<Block>()) {
    if (b->isInInventory) continue;
    Vec2 p(cam->WorldToScreenPoint(b->transform()->position()));
    RaycastHit hit;
    if (Physics::Raycast(cam->ScreenPointToRay(p), hit, Physics::kInfinity, 1u << kBlockLayer) &&
        hit.transform == b->transform())
      return out = p, true;
  }
  return false;
}

// A point on the screen whose pick ray misses every block.
Vec2 EmptyPoint() {
  Camera* cam = Camera::main();
  for (int y = 40; y < Screen::height(); y += 40)
    for (int x = 40; x < Screen::width(); x += 40) {
      RaycastHit hit;
      Vec2 p(static_cast<float>(x), static_cast<float>(y));
      if (!Physics::Raycast(cam->ScreenPointToRay(p), hit, Physics::kInfinity, 1u << kBlockLayer)) return p;
    }
  return Vec2(1, 1);
}

// The fastest repetition: on a shared machine the least disturbed one.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void ReportFrames(benchmark::State& state, std::vector<double>& frames) {
  if (frames.empty()) return;
  std::sort(frames.begin(), frames.end());
  double sum = 0;
  for (double f : frames) sum += f;
  state.counters["mean_us"] = sum / static_cast<double>(frames.size());
  state.counters["p99_us"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
  state.counters["worst_us"] = frames.back();
}

// Frames of the level with nothing happening. `changes_per_frame` is the visible changes
// marked per frame (a window draws a frame only after one: 0 means nothing is drawn
// idle) and `layouts_per_frame` the canvas layouts run per frame (0: the UI is not laid
// out again while it stands still).
void BM_GameFrame_Idle(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  app::GameContent content = Content(side);
  Prepare(content);
  LoadAndSettle();
  const unsigned long long changes = VisibleChange::Count();
  const long long layouts = Canvas::layoutCount();
  for (auto _ : state) FrameLoop::Step(FrameLoop::kFixedStep);
  const double frames = static_cast<double>(state.iterations());
  state.counters["blocks"] = side * side * side;
  state.counters["changes_per_frame"] = static_cast<double>(VisibleChange::Count() - changes) / frames;
  state.counters["layouts_per_frame"] = static_cast<double>(Canvas::layoutCount() - layouts) / frames;
  Finish();
}
BENCHMARK(BM_GameFrame_Idle)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

// Frames while the player taps a block every sixth frame (press on one frame, release on
// the next): pointer events, picking, the block's hooks, its flight, the tray's routines.
void BM_GameFrame_Tapping(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  app::GameContent content = Content(side);
  Prepare(content);
  LoadAndSettle();
  std::vector<double> frames;
  int frame = 0, taps = 0;
  Vec2 target(0);
  for (auto _ : state) {
    int phase = frame++ % 6;
    if (phase == 0 && PickablePoint(target)) {
      Input::QueuePointer(PointerEventKind::Down, 0, target);
      ++taps;
    } else if (phase == 1) {
      Input::QueuePointer(PointerEventKind::Up, 0, target);
    }
    auto t0 = Clock::now();
    FrameLoop::Step(FrameLoop::kFixedStep);
    double us = Micros(Clock::now() - t0);
    state.SetIterationTime(us * 1e-6);
    frames.push_back(us);
  }
  state.counters["taps"] = taps;
  ReportFrames(state, frames);
  Finish();
}
BENCHMARK(BM_GameFrame_Tapping)->Arg(10)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// One pointer event through the UI event system to the full-screen pointer panel and the
// game's input manager (a press, then a release, on a point over no block).
void BM_PointerEvent(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  app::GameContent content = Content(side);
  Prepare(content);
  LoadAndSettle();
  PointerEventData data;
  data.pointerId = 0;
  data.position = EmptyPoint();
  bool down = true;
  for (auto _ : state) {
    UiEventSystem::Dispatch(down ? PointerEventKind::Down : PointerEventKind::Up, data);
    down = !down;
  }
  Finish();
}
BENCHMARK(BM_PointerEvent)->Arg(10)->Unit(benchmark::kMicrosecond);

// The input manager's pick ray from the main camera against the level's blocks.
void BM_GamePick(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  app::GameContent content = Content(side);
  Prepare(content);
  LoadAndSettle();
  Vec2 onBlock(0);
  PickablePoint(onBlock);
  Camera* cam = Camera::main();
  const Ray rays[2] = {cam->ScreenPointToRay(onBlock), cam->ScreenPointToRay(EmptyPoint())};
  RaycastHit hit;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Physics::Raycast(rays[i++ & 1], hit, Physics::kInfinity, 1u << kBlockLayer));
  }
  Finish();
}
BENCHMARK(BM_GamePick)->Arg(10)->Unit(benchmark::kMicrosecond);

// A level's end: the whole scene torn down and built again (SceneManager::LoadNow), at
// several block counts so that the fixed cost (managers, UI, templates: the 1-block run)
// and the cost per block (a cell and a block copy, made and destroyed) can be told apart.
// Left out: the first frame after the load (BM_GameSceneReloadToFirstFrame has it), the
// renderer's upload of meshes and textures to the GPU, and the deferred load's wait for
// the end of the frame.
void BM_GameSceneReload(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  app::GameContent content = Content(side);
  Prepare(content);
  LoadAndSettle();
  for (auto _ : state) SceneManager::LoadNow(GameManager::kGameSceneIndex);
  state.counters["blocks"] = side * side * side;
  // The memory the object storage keeps for scenes of this size (0 in sanitizer builds).
  state.counters["storage_kib"] = static_cast<double>(ObjectStorage::ObjectFigures().chunkBytes) / 1024;
  Finish();
}
BENCHMARK(BM_GameSceneReload)
    ->Arg(1)->Arg(5)->Arg(8)->Arg(10)->Arg(13)->Arg(16)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);

// The same, with the first frame of the new scene stepped: what a player waits for
// between the last frame of one level and the first of the next.
void BM_GameSceneReloadToFirstFrame(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  app::GameContent content = Content(side);
  Prepare(content);
  LoadAndSettle();
  for (auto _ : state) {
    SceneManager::LoadNow(GameManager::kGameSceneIndex);
    FrameLoop::Step(FrameLoop::kFixedStep);
  }
  state.counters["blocks"] = side * side * side;
  Finish();
}
BENCHMARK(BM_GameSceneReloadToFirstFrame)->Arg(1)->Arg(10)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMillisecond);

// From nothing to the first frame: the shipped scene values read from content/, the game
// scene built and started, and its first frame stepped.
void BM_GameStartToFirstFrame(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const LevelDefinition level = CubeLevel(side);
  for (auto _ : state) {
    state.PauseTiming();
    SceneManager::CreateEmpty();
    state.ResumeTiming();
    app::GameContent content = app::LoadGameContent(TAPHEAP_CONTENT_DIR, {}, std::nullopt);
    content.placed = LevelFile{"generated", level};
    Prepare(content);
    SceneManager::LoadNow(GameManager::kGameSceneIndex);
    FrameLoop::Step(FrameLoop::kFixedStep);
    state.PauseTiming();
    Finish();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GameStartToFirstFrame)->Arg(10)->Unit(benchmark::kMillisecond);

// The part of start-up that grows with the content: every shipped level file read and checked.
void BM_LoadShippedLevels(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::path(TAPHEAP_CONTENT_DIR) / "levels";
  int64_t bytes = 0;
  for (const auto& path : ListLevelFiles(dir)) bytes += static_cast<int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) benchmark::DoNotOptimize(LoadLevelDirectory(dir));
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_LoadShippedLevels)->Unit(benchmark::kMillisecond);

}  // namespace
