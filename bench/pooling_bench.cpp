// One hand-out and one give-back from a pool of 30 members with 10 in use: time per
// pair, scene objects made and heap blocks asked for while members are available.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/scene.h"
#include "toolkit/utilities/pooling.h"

namespace tapheap_bench {
long long AllocationCount();
}

namespace {

void BM_PoolHandOutAndGiveBack(benchmark::State& state) {
  engine::SceneManager::CreateEmpty();
  auto* prefab = engine::ActiveScene().CreateTemplate("Coin");
  auto* manager = Trevalin::PoolingManager::Instance();
  Trevalin::ObjectPool* pool = manager->CreatePool(prefab, 30, 30, false);
  std::vector<Trevalin::PoolableRef> held;
  for (int i = 0; i < 10; ++i) held.push_back(pool->GetObject());
  const std::size_t objects = engine::ActiveScene().objectCount();
  const long long allocationsBefore = tapheap_bench::AllocationCount();
  for (auto _ : state) {
    Trevalin::PoolableRef member = pool->GetObject();
    benchmark::DoNotOptimize(member.get());
    pool->TryPoolObject(member);
  }
  state.counters["objects_made"] = static_cast<double>(engine::ActiveScene().objectCount() - objects);
  state.counters["allocs_per_pair"] = benchmark::Counter(
      static_cast<double>(tapheap_bench::AllocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
  engine::SceneManager::CreateEmpty();
}
BENCHMARK(BM_PoolHandOutAndGiveBack);

}  // namespace
