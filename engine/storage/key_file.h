#pragma once
// A map of text key to whole number, kept in memory and in one small file; the store of the
// builds without SQLite (the web build) keeps its entries in one.
//
// Rules:
//  - The file is plain text, "\n" line ends: the line "tapheap-keys 1", then one line
//    "key<TAB>value" per key in byte order of the keys, then "end <number of keys>".
//    A value is a decimal 32-bit signed integer. In a key, "\\", "\t", "\n", "\r" stand
//    for a backslash, tab, line feed and carriage return, "\xHH" (two lower-case hex
//    digits) for any other byte below 0x20 and for 0x7f; every other byte stands for
//    itself, so UTF-8 keys stay readable.
//  - Reading is strict: another first line, a bad escape, a value that is no number or does
//    not fit, a key twice, a missing or wrong end line or anything after it make the file
//    damaged. Load moves a damaged file aside (<name>.broken-YYYYmmdd-HHMMSS, "-N" added
//    when taken) with a warning naming the file, the line and what is wrong, and starts
//    empty. A missing file is an empty map. A file that cannot be read (permissions, a
//    folder in its place) is left alone and raises StoreError naming the file and why.
//  - Save writes the whole map to a temporary file beside it (".<name>.tmp.<pid>"),
//    flushes it to disk and renames it over the file, so a crash or a killed tab leaves the
//    old file or the new one, never a torn one. Load removes temporaries left by writers
//    that are gone.
//  - A Save that fails does not raise: the changes stay in memory, reads see them,
//    UnsavedKeys lists them, Trouble says why, and the next Save writes them all. The
//    warnings (a failed save, saved again, a file moved aside) are collected for the caller
//    to log (TakeWarnings), so it can log them outside its own lock.
//  - Only StoreError is ever raised; a damaged file and a failed save are handled without
//    exceptions.
//  - Not thread-safe: the store serialises its calls.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class KeyFile {
 public:
  static constexpr std::string_view kFormatLine = "tapheap-keys 1";

  explicit KeyFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }
  // The temporary file this process writes before the rename.
  std::filesystem::path TemporaryPath() const;

  // Reads the file, replacing the map and forgetting unsaved changes. True when a damaged
  // file was moved aside.
  bool Load();
  // Raises StoreError when a save could not create its temporary file (a read-only or
  // missing folder); the folder is left as it was.
  void CheckWritable() const;

  std::optional<int> Get(std::string_view key) const;
  const std::map<std::string, int, std::less<>>& Entries() const { return entries_; }
  void Set(std::string_view key, int value);
  void Erase(std::string_view key);
  void Clear();

  // Writes the changes not yet on disk; true when they are (or there were none).
  bool Save();
  bool HasUnsaved() const { return cleared_ || !unsaved_.empty(); }
  // The changes waiting: one per key, and one for a Clear before them.
  std::size_t UnsavedCount() const { return unsaved_.size() + (cleared_ ? 1 : 0); }
  // The keys of the waiting changes, "*" first for a Clear.
  std::vector<std::string> UnsavedKeys() const;
  // Why the last save failed; empty when nothing waits.
  const std::string& Trouble() const { return trouble_; }
  std::vector<std::string> TakeWarnings();

  // The file's text for `entries`.
  static std::string Encode(const std::map<std::string, int, std::less<>>& entries);

 private:
  std::optional<std::string> Write(const std::string& text) const;  // why it failed
  void RemoveLeftovers() const;

  std::filesystem::path path_;
  std::map<std::string, int, std::less<>> entries_;
  std::set<std::string, std::less<>> unsaved_;
  bool cleared_ = false;
  std::string trouble_;
  std::vector<std::string> warnings_;
};

}  // namespace engine
