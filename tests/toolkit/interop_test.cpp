// "data.bin" against the binary formatter of the mono runtime: it reads a file we wrote and writes one
// that we read, and every field is compared both ways.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/paths.h"
#include "tests/toolkit/core_test_data.h"
#include "toolkit/core/savers.h"

#ifndef TAPHEAP_SOURCE_DIR
#define TAPHEAP_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
using core_test::Profile;

bool HaveTool(const char* name) { return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs a shell command with its output in `log`; returns the exit status.
int RunShell(const std::string& command, const fs::path& log) {
  return std::system((command + " >" + Quote(log) + " 2>&1").c_str());
}

template <class T, class F>
std::string List(const std::vector<T>& v, F f) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + f(v[i]);
  return s + "]";
}

std::string Hex(std::uint64_t v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(v));
  return buf;
}
std::string Bits(float f) { return Hex(std::bit_cast<std::uint32_t>(f), 8); }
std::string Bits(double d) { return Hex(std::bit_cast<std::uint64_t>(d), 16); }
std::string Text(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += Hex(c, 2);
  return out;
}
std::string Bool(bool b) { return b ? "true" : "false"; }

// The lines the C# program prints for `p`.
std::vector<std::string> Dump(const Profile& p) {
  auto num = [](auto v) { return std::to_string(v); };
  return {
      "sounds=" + Bool(p.sounds),
      "level=" + num(p.level),
      "money=" + num(p.money),
      "volume=" + Bits(p.volume),
      "playTime=" + Bits(p.playTime),
      "name=" + Text(p.name),
      "scores=" + List(p.scores, num),
      "flags=" + List(p.flags, [](bool b) { return Bool(b); }),
      "stamps=" + List(p.stamps, num),
      "speeds=" + List(p.speeds, [](float f) { return Bits(f); }),
      "ratios=" + List(p.ratios, [](double d) { return Bits(d); }),
      "tags=" + List(p.tags, Text),
      "daily.coins=" + num(p.daily.coins),
      "daily.label=" + Text(p.daily.label),
      "weekly.coins=" + num(p.weekly.coins),
      "weekly.label=" + Text(p.weekly.label),
  };
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ToolkitBinaryInterop, MonoFormatterReadsOursAndWritesOneWeRead) {
  if (!HaveTool("mcs") || !HaveTool("mono")) GTEST_SKIP() << "mcs and mono are needed (packages mono-mcs, mono-runtime)";

  core_test::DataDirScope restoreDataDir;  // the data folder goes back to the default even on failure
  core_test::TempDir work;
  const fs::path exe = work.path() / "interop.exe";
  const fs::path source = fs::path(TAPHEAP_SOURCE_DIR) / "tests/toolkit/interop/Interop.cs";
  ASSERT_EQ(RunShell("mcs -nologo -out:" + Quote(exe) + " " + Quote(source), work.path() / "mcs.log"), 0)
      << core_test::ReadBytes(work.path() / "mcs.log");

  // Ours, written by the saver.
  const Profile sample = core_test::SampleProfile();
  const fs::path oursDir = work.path() / "ours";
  const fs::path theirsDir = work.path() / "theirs";
  fs::create_directories(theirsDir);
  engine::Paths::SetDataDir(oursDir);
  Trevalin::BinarySaver<Profile>().Save(sample);

  const fs::path dump = work.path() / "dump.txt";
  const int status = RunShell("mono " + Quote(exe) + " roundtrip " + Quote(oursDir / "data.bin") + " " +
                             Quote(theirsDir / "data.bin"),
                         dump);
  const std::string printed = core_test::ReadBytes(dump);
  ASSERT_EQ(status, 0) << printed;

  // Every field as the mono side read it.
  const std::vector<std::string> expected = Dump(sample), got = Lines(printed);
  ASSERT_EQ(got.size(), expected.size()) << printed;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]);

  // Theirs, read by the saver: it shares strings by reference and reuses class metadata, so it
  // differs from ours byte for byte but holds the same fields.
  engine::Paths::SetDataDir(theirsDir);
  const Profile back = Trevalin::BinarySaver<Profile>().Load();
  EXPECT_NE(core_test::ReadBytes(theirsDir / "data.bin"), core_test::ReadBytes(oursDir / "data.bin"));
  EXPECT_EQ(Dump(back), expected);
  EXPECT_TRUE(back.SameFields(sample));
}

}  // namespace
