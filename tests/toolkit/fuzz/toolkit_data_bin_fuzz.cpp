// Fuzzes the "data.bin" reader: any input is either rejected with SerializationError or read
// into an object that writes and reads back to the same bytes. Anything else (another
// exception, a crash, a sanitizer report, an oversized allocation) is a finding.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "tests/toolkit/core_test_data.h"
#include "tests/toolkit/fuzz/alloc_watch.h"
#include "toolkit/core/nrbf.h"

namespace {

std::span<const std::uint8_t> SpanOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

// With TOOLKIT_FUZZ_SEEDS set to a folder, writes starting inputs there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_watch::Install();
  if (const char* dir = std::getenv("TOOLKIT_FUZZ_SEEDS")) {
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / "sample.bin", std::ios::binary)
        << Trevalin::nrbf::Write(core_test::SampleProfile());
    std::ofstream(std::filesystem::path(dir) / "default.bin", std::ios::binary)
        << Trevalin::nrbf::Write(core_test::Profile());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core_test::Profile p;
  try {
    fuzz_watch::Bounded(size, [&] { p = Trevalin::nrbf::Read<core_test::Profile>({data, size}); });
  } catch (const Trevalin::SerializationError&) {
    return 0;
  }
  const std::string once = Trevalin::nrbf::Write(p);
  const auto again = Trevalin::nrbf::Read<core_test::Profile>(SpanOf(once));
  if (Trevalin::nrbf::Write(again) != once) std::abort();
  return 0;
}
