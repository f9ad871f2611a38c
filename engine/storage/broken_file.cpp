/*
 * Finds an unused, time-stamped name for a damaged file by probing the disk; it creates and moves
 * nothing, so the rename is left to the caller.
 */
#include "engine/storage/broken_file.h"

#include <chrono>
#include <ctime>
#include <string>

namespace engine {

namespace fs = std::filesystem;

bool PathTaken(const fs::path& p) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as taken.
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

fs::path BrokenFileName(const fs::path& file, std::span<const char* const> companions) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string base = file.string() + ".broken-" + stamp;
  for (int n = 0;; ++n) {
    // Tries the bare stamp first, then "-1", "-2" and so on.
    std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
    bool taken = PathTaken(candidate);
    for (const char* c : companions) taken = taken || PathTaken(candidate + c);
    if (!taken) return candidate;
  }
}

}  // namespace engine
