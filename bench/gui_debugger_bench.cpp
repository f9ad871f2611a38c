// One GUI pass of the value debugger, open, with N float rows: time per pass (every row
// builds its style and value text anew, as nothing is cached between passes) and heap
// blocks asked for per pass.
#include <benchmark/benchmark.h>

#include "engine/core/scene.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/screen.h"
#include "engine/ui/immediate_gui.h"
#include "toolkit/utilities/gui_debugger.h"

namespace tapheap_bench {
long long AllocationCount();
}

namespace {

void BM_GuiDebuggerPass(benchmark::State& state) {
  engine::SceneManager::CreateEmpty();
  auto* debugger = Trevalin::GUIDebugger::Instance();
  float value = 1.0f / 3.0f;
  for (int i = 0; i < state.range(0); ++i) {
    int32_t index = 0;
    debugger->AddFloat("Row " + std::to_string(i), [&value] { return value; }, index);
  }
  debugger->isOpened = true;
  engine::FrameLoop::StepFixed();  // the debugger's first frame, after which it draws
  const long long allocationsBefore = tapheap_bench::AllocationCount();
  for (auto _ : state) {
    engine::Gui::BeginPass({}, engine::Screen::width(), engine::Screen::height());
    engine::ActiveScene().RunGui();
    engine::Gui::EndPass();
    benchmark::DoNotOptimize(engine::Gui::LastPass().items.data());
  }
  state.counters["allocs_per_pass"] = benchmark::Counter(
      static_cast<double>(tapheap_bench::AllocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
  engine::SceneManager::CreateEmpty();
  engine::Gui::Reset();
}
BENCHMARK(BM_GuiDebuggerPass)->Arg(4)->Arg(64);

}  // namespace
