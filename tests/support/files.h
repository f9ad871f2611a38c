#pragma once
// Temporary folders and file reading for tests.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tapheap_test {

// A new empty folder under the system's temporary folder, named tapheap-<what>-XXXXXX.
inline std::filesystem::path MakeTempDir(const std::string& what = "test") {
  std::string pattern = (std::filesystem::temp_directory_path() / ("tapheap-" + what + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<nlohmann::json> ReadJsonLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace tapheap_test
