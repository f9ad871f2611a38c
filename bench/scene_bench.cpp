// Whole frames of a populated scene, many short routines, and copies of a template.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/routine/routine.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"

namespace tapheap_bench {
// The count covers the whole program, so callers take a reading before and after and use the
// difference.
long long AllocationCount();  // tween_bench.cpp
}

namespace {

using namespace engine;

class Ticker : public ComponentOf<Ticker> {
 public:
  int frames = 0;
  void OnFrame() override { ++frames; }
};

// Gives each template object two references into its own tree, one to the root's transform and one
// to its own object, so that a copy has references to redirect through the map.
class Linker : public ComponentOf<Linker> {
 public:
  Ref<Transform> root;
  Ref<GameObject> self;
  void Remap(const CloneMap& m) override {
    ComponentOf<Linker>::Remap(m);
    root.Remap(m);
    self.Remap(m);
  }
};

class Payload : public ComponentOf<Payload> {
 public:
  std::string label = "payload";
  std::vector<int> cells{1, 2, 3, 4};
  float weight = 1;
};

Routine WaitOnce() { co_await Wait{0.1f}; }

// 1,000 objects, each with a component that runs every frame and a move tween.
void BM_SceneFrame_1000ObjectsWithTweens(benchmark::State& state) {
  Time::Reset();
  Scene& scene = SceneManager::CreateEmpty();
  for (int i = 0; i < 1000; ++i) {
    GameObject* go = scene.CreateObject("object " + std::to_string(i));
    go->AddComponent<Ticker>();
    // The yoyo loops without end, so the tweens are still running however many iterations the
    // benchmark picks.
    tween::LocalMove(go->transform(), Vec3(static_cast<float>(i), 1, 2), 1.0f)
        .SetLoops(-1, tween::LoopType::Yoyo);
  }
  // One frame runs outside the timed loop, so first-frame work is in neither the time nor the
  // allocation count.
  FrameLoop::Step(FrameLoop::kFixedStep);
  long long before = tapheap_bench::AllocationCount();
  for (auto _ : state) FrameLoop::Step(FrameLoop::kFixedStep);
  long long allocations = tapheap_bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.counters["tweens"] = tween::ActiveCount();
  SceneManager::CreateEmpty();
}
BENCHMARK(BM_SceneFrame_1000ObjectsWithTweens)->Unit(benchmark::kMicrosecond);

// 10,000 routines that each wait 0.1 s once: starting them and running frames until all
// have ended.
void BM_Routines_10000WaitOnce(benchmark::State& state) {
  // Set back to 0 in each iteration, so the counter reports the last run's frames and not a sum.
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Time::Reset();
    Scene& scene = SceneManager::CreateEmpty();
    Ticker* host = scene.CreateObject("host")->AddComponent<Ticker>();
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i) host->StartRoutine(WaitOnce());
    frames = 0;
    // The cap ends the loop even if a routine never finishes; the counter would then read 1000.
    while (scene.routineCount() > 0 && frames < 1000) {
      FrameLoop::Step(FrameLoop::kFixedStep);
      ++frames;
    }
  }
  state.counters["frames"] = frames;
  SceneManager::CreateEmpty();
}
BENCHMARK(BM_Routines_10000WaitOnce)->Unit(benchmark::kMillisecond);

// One copy of a template of 10 objects with 3 components each.
void BM_Instantiate_10Objects3Components(benchmark::State& state) {
  Time::Reset();
  Scene& scene = SceneManager::CreateEmpty();
  GameObject* root = scene.CreateTemplate("template");
  std::vector<GameObject*> all{root};
  for (int i = 1; i < 10; ++i) {
    // Each parent here takes three children: parts 1 to 3 go under the root, 4 to 6 under part 1
    // and 7 to 9 under part 2, so the tree is three levels deep.
    Transform* parent = all[(i - 1) / 3]->transform();
    all.push_back(scene.CreateTemplate("part " + std::to_string(i), parent));
  }
  for (GameObject* go : all) {
    go->AddComponent<Ticker>();
    Linker* l = go->AddComponent<Linker>();
    l->root = root->transform();
    l->self = go;
    go->AddComponent<Payload>();
  }
  for (auto _ : state) {
    GameObject* copy = scene.Instantiate(*root);
    benchmark::DoNotOptimize(copy);
    // Each copy is destroyed off the clock, so copies don't pile up in the scene and the
    // destruction isn't measured.
    state.PauseTiming();
    scene.DestroyImmediate(copy);
    state.ResumeTiming();
  }
  SceneManager::CreateEmpty();
}
BENCHMARK(BM_Instantiate_10Objects3Components)->Unit(benchmark::kMicrosecond);

}  // namespace
