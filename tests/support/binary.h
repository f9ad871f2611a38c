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

// A level file text: one row of blocks along x (symbol names), with the objectives' JSON.
inline std::string RowLevel(const std::vector<std::string>& symbols,
                            const std::string& objectives = R"([{"blockType": "Heart", "count": 3}])") {
  json level;
  level["levelObjectiveList"] = json::parse(objectives);
  level["gridLength"] = {{"x", symbols.size()}, {"y", 1}, {"z", 1}};
  level["levelDataList"] = json::array();
  for (size_t i = 0; i < symbols.size(); ++i)
    level["levelDataList"].push_back({{"levelBlockData", {{"blockType", symbols[i]}, {"featureType", "None"}}},
                                      {"gridIndex", {{"x", i}, {"y", 0}, {"z", 0}}}});
  return level.dump(2);
}

// Runs of the game on a level file with a script, read back through the trace and the dump.
class GameRunTest : public BinaryTest {
 protected:
  // Plays the script on the level placed in the scene; returns the trace lines.
  std::vector<json> Play(const std::string& level, const std::string& script, Result* result = nullptr) {
    Write("level.json", level);
    Write("script.txt", script);
    std::vector<std::string> args{"--headless", "--level", P("level.json"), "--script", P("script.txt"),
                                  "--data-dir", P("data"), "--trace", P("trace.jsonl"), "--dump", P("dump.json")};
    args.insert(args.end(), playArgs.begin(), playArgs.end());
    auto r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (result) *result = r;
    return ReadJsonLines(dir / "trace.jsonl");
  }
  json Dump() { return json::parse(ReadFile(dir / "dump.json")); }
  // More options for every Play, such as "--dev".
  std::vector<std::string> playArgs;

  // Frames of the trace lines of a kind whose field has the value.
  static std::vector<int> Frames(const std::vector<json>& trace, const std::string& kind, const std::string& field,
                                 const json& value) {
    std::vector<int> f;
    for (auto& l : trace)
      if (l["kind"] == kind && l.contains(field) && l[field] == value) f.push_back(l["frame"]);
    return f;
  }
  static int Count(const std::vector<json>& trace, const std::string& kind, const std::string& field,
                   const json& value) {
    return static_cast<int>(Frames(trace, kind, field, value).size());
  }
};

}  // namespace tapheap_test
