#include "engine/storage/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>


namespace engine {

namespace fs = std::filesystem;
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
#if defined(__EMSCRIPTEN__)
  // The page's own file system: the browser keeps this folder (web_persist.h).
  return "/tapheap";
#endif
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

namespace {

// The file a write to `p` would reach: every link followed (a last one, too, even when it
// points at a file that is not there yet), "." and ".." taken out.
fs::path Reached(fs::path p) {
  std::error_code ec;
  p = fs::absolute(p, ec);
  for (int hops = 0; hops < 40; ++hops) {
    fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
    p = (ec ? p.parent_path().lexically_normal() : parent) / p.filename();
    if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
    fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p.lexically_normal();
}

}  // namespace

bool Paths::Reaches(const fs::path& path, const fs::path& file) {
  if (path.empty() || file.empty()) return false;
  const fs::path reached = Reached(path);
  std::error_code ec;
  return reached == Reached(file) || fs::equivalent(reached, file, ec);  // a hard link, too
}

}  // namespace engine
