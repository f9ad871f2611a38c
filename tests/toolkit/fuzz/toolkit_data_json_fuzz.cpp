// Fuzzes the "data.json" reader: any input is either rejected with SerializationError or read
// into an object that writes and reads back to the same text. Anything else (another
// exception, a crash, a sanitizer report, an oversized allocation) is a finding.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/toolkit/core_test_data.h"
#include "tests/toolkit/fuzz/alloc_watch.h"
#include "toolkit/core/json_format.h"

// With TOOLKIT_FUZZ_SEEDS set to a folder, writes starting inputs there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_watch::Install();
  if (const char* dir = std::getenv("TOOLKIT_FUZZ_SEEDS")) {
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / "sample.json") << Trevalin::json::Write(core_test::SampleProfile());
    std::ofstream(std::filesystem::path(dir) / "default.json") << Trevalin::json::Write(core_test::Profile());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core_test::Profile p;
  try {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz_watch::Bounded(size, [&] { p = Trevalin::json::Read<core_test::Profile>(text); });
  } catch (const Trevalin::SerializationError&) {
    return 0;
  }
  const std::string once = Trevalin::json::Write(p);
  const auto again = Trevalin::json::Read<core_test::Profile>(once);
  if (Trevalin::json::Write(again) != once) std::abort();
  return 0;
}
