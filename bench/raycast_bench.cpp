// One pick ray against a heap of 1,000 block colliders (10 x 10 x 10, turned and scaled
// like a level's blocks), from a camera in front of it.
#include <benchmark/benchmark.h>

#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

using namespace engine;

namespace {

constexpr int kHeapLayer = 6;

Camera* BuildHeap(int n) {
  SceneManager::CreateEmpty();
  Layers::SetName(kHeapLayer, "Block");
  auto* heap = CreateObject("heap");
  heap->transform()->setEulerAngles({15, 30, 0});
  for (int i = 0; i < n; ++i) {
    auto* go = CreateObject("block", heap->transform());
    go->layer = kHeapLayer;
    go->transform()->setLocalPosition({static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10 % 10) - 4.5f,
                                       static_cast<float>(i / 100) - 4.5f});
    go->transform()->setLocalScale(Vec3(0.9f));
    go->AddComponent<BoxCollider>();
  }
  auto* camGo = CreateObject("Main Camera");
  camGo->transform()->setPosition({0, 0, -25});
  auto* cam = camGo->AddComponent<Camera>();
  cam->isMain = true;
  return cam;
}

void BM_RaycastHeap(benchmark::State& state) {
  Camera* cam = BuildHeap(static_cast<int>(state.range(0)));
  unsigned mask = Layers::GetMask({"Block"});
  // A handful of pixels over and beside the heap, so hits and misses both count.
  const Vec2 pixels[] = {{270, 480}, {300, 520}, {200, 400}, {20, 20}, {350, 600}, {260, 470}, {530, 950}, {280, 430}};
  Ray rays[8];
  for (int i = 0; i < 8; ++i) rays[i] = cam->ScreenPointToRay(pixels[i]);
  RaycastHit hit;
  Physics::Raycast(rays[0], hit, Physics::kInfinity, mask);  // world matrices and caches warm
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    hits += Physics::Raycast(rays[i++ & 7], hit, Physics::kInfinity, mask);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  SceneManager::CreateEmpty();
}
BENCHMARK(BM_RaycastHeap)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same with every block moved each frame (cache refreshes on every cast).
void BM_RaycastHeapMoving(benchmark::State& state) {
  Camera* cam = BuildHeap(static_cast<int>(state.range(0)));
  auto* heap = ActiveScene().FindObject("heap");
  Ray ray = cam->ScreenPointToRay(Vec2(270, 480));
  RaycastHit hit;
  float angle = 0;
  for (auto _ : state) {
    heap->transform()->setEulerAngles({15, angle += 0.1f, 0});
    benchmark::DoNotOptimize(Physics::Raycast(ray, hit));
  }
  SceneManager::CreateEmpty();
}
BENCHMARK(BM_RaycastHeapMoving)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
