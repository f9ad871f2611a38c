#pragma once
// Runs the tapheap binary from tests and reads what it wrote.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace tapheap_test {

namespace fs = std::filesystem;
using nlohmann::json;

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Result {
  int status;
  std::string out;
  std::string err;
};

class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("run"); }
  void TearDown() override { fs::remove_all(dir); }

  Result Run(const std::vector<std::string>& args) {
    std::string cmd;
    for (auto& word : launcher) cmd += Quote(word) + " ";
    cmd += Quote(TAPHEAP_BINARY);
    for (auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote((dir / "out.txt").string()) + " 2>" + Quote((dir / "err.txt").string()) + " </dev/null";
    int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir / "out.txt"), ReadFile(dir / "err.txt")};
  }
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
  // Words put before the binary's path, such as a command that runs it as another user.
  std::vector<std::string> launcher;
};

}  // namespace tapheap_test
