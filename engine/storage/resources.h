#pragma once
// Authored files: read whole, and only when they are what they claim to be.
//
// Rules:
//  - A file the game reads is a regular file (a link to one is fine) of at most a given
//    number of bytes. A folder, a named pipe, a device or a socket is refused before a
//    byte is read, so that a pipe cannot block the start and a device cannot be read
//    without end; a file that grows past its bound while it is read is refused too.
//  - Every refusal is a FileReadError whose message names the path and the reason
//    ("content/scene.json: is a directory, not a scene file").
//  - Resource names come from data, so they must stay inside content/.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// A resource name that could reach outside content/ (empty, absolute, or with a ".." part).
class BadResourceName : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A file that cannot be read whole. what() is "<path>: <reason>"; reason() alone suits
// callers that put the path in front themselves.
class FileReadError : public std::runtime_error {
 public:
  enum class Kind { Missing, NotRegular, TooLarge, Unreadable };
  FileReadError(const std::filesystem::path& path, Kind kind, std::string reason);
  Kind kind() const { return kind_; }
  const std::string& reason() const { return reason_; }

 private:
  Kind kind_;
  std::string reason_;
};

// The whole text of the regular file at `path`, at most `maxBytes` long. `what` names the
// kind of file in the reasons ("level file": "cannot open the level file: No such file or
// directory", "is a named pipe (FIFO), not a level file", "the level file is 40000000
// bytes, more than the limit of 33554432").
std::string ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string_view what);

// Authored files by name under Paths::ContentDir(). A name is a relative path such as
// "levels/level_01.json".
class Resources {
 public:
  // Far above any authored text file; keeps a wrong file from being read whole.
  static constexpr size_t kMaxTextBytes = 16u << 20;

  // Empty when the name is acceptable, else what is wrong with it.
  static std::string CheckName(std::string_view name);

  // The file's path; throws BadResourceName for a bad name.
  static std::filesystem::path Path(std::string_view name);
  // False for a bad name or a missing file.
  static bool Exists(std::string_view name);
  // The file's text, or nothing when there is no such file; throws BadResourceName for a
  // bad name and FileReadError (with the path) when something is there but cannot be read
  // as a regular file of at most `maxBytes`.
  static std::optional<std::string> LoadText(std::string_view name, size_t maxBytes = kMaxTextBytes);
  // As LoadText, but a missing file throws std::runtime_error naming the path.
  static std::string ReadText(std::string_view name, size_t maxBytes = kMaxTextBytes);
};

}  // namespace engine
