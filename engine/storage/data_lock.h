#pragma once
// One game per data directory: a lock (flock) on the file "tapheap.lock" in it, held
// while the game runs, so that two games never write over each other's progress. The
// operating system drops the lock when the process ends, however it ends, so a crash
// never leaves a stale lock. The lock file holds the process id of its holder, for the
// message the second game gives.
#include <filesystem>
#include <stdexcept>

namespace engine {

// Raised when another process holds the data directory, or the lock file cannot be made.
class DataDirBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DataDirLock {
 public:
  static constexpr const char* kFileName = "tapheap.lock";

  // Takes the lock of `dir` for this process (again: nothing happens) and lets go of a
  // lock of another directory that it held. Raises DataDirBusy naming the directory.
  static void Acquire(const std::filesystem::path& dir);
  // Lets go of the lock (at the end of a run; tests).
  static void Release();
  // The directory whose lock this process holds, or empty.
  static std::filesystem::path Held();
};

}  // namespace engine
