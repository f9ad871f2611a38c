// "data.bin" carried between machines: one build writes the sample profile, another (another
// processor, e.g. under an emulator) reads it back field for field. Both steps are switched on
// from outside, so a normal run skips this:
//
//   TAPHEAP_EXCHANGE_WRITE=DIR   save the sample profile as DIR/data.bin
//   TAPHEAP_EXCHANGE_READ=DIR    load DIR/data.bin and compare every field with the sample
//
// scripts/test-arm64.sh runs it natively and under qemu-aarch64, in both directions.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/storage/paths.h"
#include "tests/toolkit/core_test_data.h"
#include "toolkit/core/savers.h"

namespace {

namespace fs = std::filesystem;
using core_test::Profile;

// Floating-point values compare by their bits, so a lost sign of zero or a rounded last digit shows.
template <class V>
auto Comparable(const V& v) {
  if constexpr (std::is_same_v<V, float>) {
    return std::bit_cast<std::uint32_t>(v);
  } else if constexpr (std::is_same_v<V, double>) {
    return std::bit_cast<std::uint64_t>(v);
  } else if constexpr (std::is_same_v<V, std::vector<float>> || std::is_same_v<V, std::vector<double>>) {
    std::vector<decltype(Comparable(v.front()))> bits;
    for (auto x : v) bits.push_back(Comparable(x));
    return bits;
  } else {
    return v;
  }
}

void ExpectSameFields(const Profile& expected, const Profile& got) {
  auto check = [&](const auto& field) {
    EXPECT_EQ(Comparable(got.*(field.member)), Comparable(expected.*(field.member))) << "field " << field.name;
  };
  std::apply([&](const auto&... field) { (check(field), ...); }, Profile::Fields());
}

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

TEST(ToolkitSaveExchange, SampleSaveFileWrittenOnOneMachineIsReadFieldForFieldOnAnother) {
  const char* writeDir = Env("TAPHEAP_EXCHANGE_WRITE");
  const char* readDir = Env("TAPHEAP_EXCHANGE_READ");
  if (!writeDir && !readDir) GTEST_SKIP() << "set TAPHEAP_EXCHANGE_WRITE and/or TAPHEAP_EXCHANGE_READ to a folder";

  const Profile sample = core_test::SampleProfile();
  struct RestoreDataDir {
    ~RestoreDataDir() { engine::Paths::SetDataDir({}); }
  } restore;
  engine::Paths::SetEditor(false);

  if (readDir) {
    const fs::path file = fs::path(readDir) / "data.bin";
    // Load would otherwise make a fresh file and compare the sample with Init's values.
    ASSERT_TRUE(fs::exists(file)) << file << " is missing";
    const std::string before = core_test::ReadBytes(file);
    engine::Paths::SetDataDir(readDir);
    const Profile back = Trevalin::BinarySaver<Profile>().Load();
    EXPECT_EQ(back.initCalls, 0) << "read from " << file << ", not made anew";
    ExpectSameFields(sample, back);
    EXPECT_EQ(core_test::ReadBytes(file), before) << "reading must leave " << file << " as it was";
  }
  if (writeDir) {
    fs::create_directories(writeDir);
    engine::Paths::SetDataDir(writeDir);
    Trevalin::BinarySaver<Profile>().Save(sample);
    ASSERT_TRUE(fs::exists(fs::path(writeDir) / "data.bin"));
  }
}

}  // namespace
