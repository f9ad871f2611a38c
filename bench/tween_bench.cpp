// 10,000 float value tweens with the out-quad ease advanced by one 1/60 s frame: ours
// against libtweeny, with heap allocations per frame as a counter.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <tweeny/tweeny.h>
#include <vector>

#include "engine/tween/tween.h"

// Every plain operator new of the benchmark program is counted, so a benchmark can show
// how many heap blocks its timed part asks for.
namespace tapheap_bench {
std::atomic<long long> gAllocations{0};
long long AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace tapheap_bench

// The replaced pair uses malloc and free on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  tapheap_bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;
// Long enough that no tween ends while the benchmark runs.
constexpr float kDurationSeconds = 100000.0f;

// The two pairs compare like with like: in the first both sides compute each value and
// store it (ours through the tween's float pointer, the peer's loop from step()); in the
// second both sides call a user callable with each value (ours a setter, the peer its step
// callback).
enum class Write { Store, Call };

void CountPerFrame(benchmark::State& state, long long before) {
  long long allocations = tapheap_bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * kTweens);
}

void FloatTweensOurs(benchmark::State& state, Write write) {
  using namespace engine::tween;
  KillAll();
  std::vector<float> values(kTweens, 0.0f);
  for (int i = 0; i < kTweens; ++i) {
    float* out = &values[i];
    Tween t = write == Write::Store ? ValueFloat(0.0f, 1.0f + i, kDurationSeconds, out)
                                    : ValueFloat(0.0f, 1.0f + i, kDurationSeconds, [out](float v) { *out = v; });
    t.SetEase(Ease::OutQuad);
  }
  UpdateAll(kFrame, kFrame);  // first step starts them
  long long before = tapheap_bench::AllocationCount();
  for (auto _ : state) {
    UpdateAll(kFrame, kFrame);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  CountPerFrame(state, before);
  state.counters["active"] = ActiveCount();
  KillAll();
}

void FloatTweensPeer(benchmark::State& state, Write write) {
  std::vector<float> values(kTweens, 0.0f);
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(kTweens);
  const auto durationMs = static_cast<std::uint32_t>(kDurationSeconds * 1000);
  for (int i = 0; i < kTweens; ++i) {
    tweens.push_back(tweeny::from(0.0f).to(1.0f + i).during(durationMs).via(tweeny::easing::quadraticOut));
    if (write == Write::Call) {
      float* out = &values[i];
      tweens.back().onStep([out](float v) {
        *out = v;
        return false;  // keep the callback
      });
    }
  }
  const auto frameMs = static_cast<std::uint32_t>(1000 / 60);
  long long before = tapheap_bench::AllocationCount();
  for (auto _ : state) {
    if (write == Write::Store) {
      for (int i = 0; i < kTweens; ++i) values[i] = tweens[i].step(frameMs);
    } else {
      for (int i = 0; i < kTweens; ++i) tweens[i].step(frameMs);
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  CountPerFrame(state, before);
}

void BM_FloatTweens_Ours(benchmark::State& state) { FloatTweensOurs(state, Write::Store); }
void BM_FloatTweens_Tweeny(benchmark::State& state) { FloatTweensPeer(state, Write::Store); }
void BM_FloatTweens_OursSetter(benchmark::State& state) { FloatTweensOurs(state, Write::Call); }
void BM_FloatTweens_PeerSetter(benchmark::State& state) { FloatTweensPeer(state, Write::Call); }
BENCHMARK(BM_FloatTweens_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatTweens_Tweeny)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatTweens_OursSetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatTweens_PeerSetter)->Unit(benchmark::kMicrosecond);

// Creating and finishing tweens through the pool: 10,000 short tweens started, run to
// their end and started again. Once the pool has grown this needs no heap blocks.
void BM_FloatTweens_Churn(benchmark::State& state) {
  using namespace engine::tween;
  KillAll();
  float sink = 0;
  auto startAll = [&] {
    for (int i = 0; i < kTweens; ++i) ValueFloat(0.0f, 1.0f, kFrame, [&sink](float v) { sink = v; });
  };
  startAll();
  UpdateAll(kFrame, kFrame);
  UpdateAll(kFrame, kFrame);
  long long before = tapheap_bench::AllocationCount();
  for (auto _ : state) {
    startAll();
    UpdateAll(kFrame, kFrame);
    UpdateAll(kFrame, kFrame);
    benchmark::DoNotOptimize(sink);
  }
  long long allocations = tapheap_bench::AllocationCount() - before;
  state.counters["allocs_per_round"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * kTweens);
  KillAll();
}
BENCHMARK(BM_FloatTweens_Churn)->Unit(benchmark::kMicrosecond);

}  // namespace
