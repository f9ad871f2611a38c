#pragma once
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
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
// call returns. While the store is open the log (store.sqlite-wal, with its index
// store.sqlite-shm) is part of it; a clean close checkpoints the log into the file and
// removes both, so that the store file alone then holds everything. After a crash they
// stay, and the next open reads them: the files are copied or moved together.
//
// A write that fails (a full disk, a file-size limit, an I/O error) does not raise: the
// change is kept in memory, reads see it, and the next write and the close try every kept
// change again in one transaction. UnsavedReason says whether any is waiting; Save raises
// when they still cannot be written.
//
// A file that is not a usable store (not a database, a damaged one, or another program's) is
// moved aside (store.sqlite.broken-YYYYmmdd-HHMMSS) with a warning and a fresh store is
// started in its place. A store that cannot be opened or written (permissions, a folder
// in its place, a read-only data directory) is left alone and raises StoreError, which
// names the file and the reason (a read-only file system or a folder the game may not
// write is named as such). Main thread use; calls are serialised.
//
// The web build has no SQLite: the same calls with the same rules keep the entries in one
// plain key file (key_file.h), Paths::DataDir()/"store.keys", rewritten whole and renamed
// into place on every write (no log beside it; a file moved aside is store.keys.broken-..).
// After each committed write it has the browser copy the data directory to its persistent
// storage (web_persist.h).
class Store {
 public:
#if defined(__EMSCRIPTEN__)
  static constexpr const char* kFileName = "store.keys";
#else
  static constexpr const char* kFileName = "store.sqlite";
#endif

  // The stored value, or `defaultValue` when the key is absent. A value that is no number
  // (text or a blob, written by another program) reads as `defaultValue` too, with a
  // warning naming the key once per open; All() gives 0 for it.
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Reads, changes and writes stored numbers as one step, in one transaction: each
  // function gets the key's value (none when absent) and returns its new value.
  static void Update(std::initializer_list<std::pair<std::string_view, std::function<int(std::optional<int>)>>> changes);

  static std::vector<std::string> Keys();  // sorted by byte value
  static std::map<std::string, int> All();

  // Opens the store now and checks that it takes writes (otherwise the first use does);
  // raises StoreError when it cannot.
  static void Open();
  // Writes the kept changes now; raises StoreError (naming the file and the reason) when
  // they still cannot be written. They stay kept either way.
  static void Save();
  // Why kept changes are waiting (the last failure), or empty when everything is on disk.
  static std::string UnsavedReason();
  // The keys of the kept changes ("*" for a delete-all).
  static std::vector<std::string> UnsavedKeys();
  // Closes the file, trying the kept changes once more (a warning says when they are
  // lost); the next call opens it again.
  static void Close();
  // Whether `path`, however spelled (relative, through links, ..), is the store file of
  // the current data directory or one of the files SQLite (or the key file's write) keeps
  // beside it.
  static bool IsStoreFile(const std::filesystem::path& path);
  // The file the store uses for the current data directory.
  static std::filesystem::path FilePath();
};

}  // namespace engine
