#pragma once
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Raised when the store file cannot be read or written even after a fresh start.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The persistent integer-by-text-key store: one SQLite file, Paths::DataDir()/"store.sqlite".
//
// Opened on first use and reopened when the data directory changes. Every write is its
// own transaction in a write-ahead log with synchronous=FULL, so it is on disk when the
// call returns. The log (store.sqlite-wal, with its index store.sqlite-shm) stays beside
// the file between runs and is part of the store: the three files are copied or moved
// together, never the store file alone. A file
// that is not a usable store (not a database, a damaged one, or another program's) is
// moved aside (store.sqlite.broken-YYYYmmdd-HHMMSS) with a warning and a fresh store is
// started in its place. A store that cannot be opened or written (permissions, a folder
// in its place, a read-only data directory) is left alone and raises StoreError, which
// names the file and the reason (a read-only file system or a folder the game may not
// write is named as such). Main thread use; calls are serialised.
class Store {
 public:
  static constexpr const char* kFileName = "store.sqlite";

  // The stored value, or `defaultValue` when the key is absent. A value that is no number
  // (text or a blob, written by another program) reads as `defaultValue` too, with a
  // warning naming the key once per open; All() gives 0 for it.
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  static std::vector<std::string> Keys();  // sorted by byte value
  static std::map<std::string, int> All();

  // Opens the store now and checks that it takes writes (otherwise the first use does);
  // raises StoreError when it cannot.
  static void Open();
  // Closes the file; the next call opens it again.
  static void Close();
  // The file the store uses for the current data directory.
  static std::filesystem::path FilePath();
};

}  // namespace engine
