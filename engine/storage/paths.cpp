#include "engine/storage/paths.h"

#include <cstdlib>
#include <system_error>


namespace engine {
namespace {
struct PathState {
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  std::filesystem::path assetsDir;
  bool editor = false;
};
PathState& S() {
  static PathState s;
  return s;
}

// The first of the places beside the program that holds `name`.
std::filesystem::path BesideProgram(const std::string& name) {
  std::filesystem::path dir = Paths::ProgramDir();
  if (!dir.empty()) {
    for (auto candidate : {dir / name, dir.parent_path() / name, dir.parent_path() / "share" / "tapheap" / name}) {
      std::error_code ec;
      if (std::filesystem::is_directory(candidate, ec)) return candidate;
    }
  }
  return name;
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

std::filesystem::path Paths::ProgramDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path Paths::ContentDir() {
  if (!S().contentDir.empty()) return S().contentDir;
  static const std::filesystem::path found = BesideProgram("content");
  return found;
}

std::filesystem::path Paths::AssetsDir() {
  if (!S().assetsDir.empty()) return S().assetsDir;
  static const std::filesystem::path found = BesideProgram("assets");
  return found;
}
void Paths::SetAssetsDir(const std::filesystem::path& dir) { S().assetsDir = dir; }
void Paths::SetContentDir(const std::filesystem::path& dir) { S().contentDir = dir; }

}  // namespace engine
