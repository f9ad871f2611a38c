// Fuzzes the script reader with the game's events installed: any input is either rejected
// with a ScriptError that names the file (and the line, within the text), or read into
// events in file order, each of a known kind, with an action and a time from 0 to a day.
// Anything else (another exception, a crash, a sanitizer report, an oversized allocation)
// is a finding.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/game_setup.h"
#include "app/runtime.h"
#include "app/script.h"
#include "tests/toolkit/fuzz/alloc_watch.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const app::ScriptEvents& GameEvents() {
  static app::Runtime* runtime = [] {
    auto* rt = new app::Runtime;
    app::InstallGame(*rt);
    return rt;
  }();
  return runtime->Events();
}

}  // namespace

// With TOOLKIT_FUZZ_SEEDS set to a folder, writes starting inputs there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_watch::Install();
  if (const char* dir = std::getenv("TOOLKIT_FUZZ_SEEDS")) {
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / "pointers.txt")
        << "# a tap and a turn\n0.5 tap 270 480\n1.0 down 0 100 300\n1.1 drag 0 160 300\n1.2 up 0 160 300\n"
           "1.3 exit 1 -5 1e3\n";
    std::ofstream(std::filesystem::path(dir) / "keys.txt")
        << "0 mouse 10 20\n2.0 keydown N\n2.1 keyup LeftControl\r\n3 quit\n";
    std::ofstream(std::filesystem::path(dir) / "game.txt")
        << "0.5 tapcell 0 0 0\n0.7 tapcell 2 0 1\n3.0 click ContinueButton\n86400 click RetryButton\n";
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const app::ScriptEvents& events = GameEvents();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  app::Script script;
  try {
    fuzz_watch::Bounded(size, [&] { script = app::ParseScript(text, "fuzz.txt", events); });
  } catch (const app::ScriptError& e) {
    Check(std::string_view(e.what()).starts_with("fuzz.txt:"));
    Check(e.line >= 1 || size > app::kMaxScriptBytes);
    return 0;
  }
  int line = 0;
  for (const app::ScriptEvent& event : script.events) {
    Check(event.line > line);
    line = event.line;
    Check(std::isfinite(event.time) && event.time >= 0 && event.time <= app::kMaxScriptTime);
    Check(events.Find(event.name) != nullptr);
    Check(static_cast<bool>(event.action));
  }
  Check(app::DeliveryFrame(script.LastTime() + app::Runtime::kTailSeconds, app::Runtime::kStep) < 6'000'000);
  return 0;
}
