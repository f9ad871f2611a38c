#include "engine/storage/paths.h"

#include <cstdlib>
#include <system_error>

#ifndef TAPHEAP_DEFAULT_CONTENT_DIR
#define TAPHEAP_DEFAULT_CONTENT_DIR "content"
#endif

namespace engine {
namespace {
struct PathState {
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  bool editor = false;
};
PathState& S() {
  static PathState s;
  return s;
}
}  // namespace

std::filesystem::path Paths::DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "tapheap";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "tapheap";
  return std::filesystem::path(".") / "tapheap-data";
}

std::filesystem::path Paths::DataDir() {
  auto dir = S().dataDir.empty() ? DefaultDataDir() : S().dataDir;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

void Paths::SetDataDir(const std::filesystem::path& dir) { S().dataDir = dir; }
bool Paths::IsEditor() { return S().editor; }
void Paths::SetEditor(bool editor) { S().editor = editor; }

std::filesystem::path Paths::ContentDir() {
  return S().contentDir.empty() ? std::filesystem::path(TAPHEAP_DEFAULT_CONTENT_DIR) : S().contentDir;
}
void Paths::SetContentDir(const std::filesystem::path& dir) { S().contentDir = dir; }

}  // namespace engine
