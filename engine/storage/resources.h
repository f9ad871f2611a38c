#pragma once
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

// Authored files by name under Paths::ContentDir(). A name is a relative path such as
// "levels/level_01.json"; names come from data, so they must stay inside content/.
class Resources {
 public:
  // Empty when the name is acceptable, else what is wrong with it.
  static std::string CheckName(std::string_view name);

  // The file's path; throws BadResourceName for a bad name.
  static std::filesystem::path Path(std::string_view name);
  // False for a bad name or a missing file.
  static bool Exists(std::string_view name);
  // The file's text, or nothing when there is no such file; throws BadResourceName for a
  // bad name and std::runtime_error (with the path) when the file exists but cannot be read.
  static std::optional<std::string> LoadText(std::string_view name);
  // As LoadText, but a missing file throws std::runtime_error naming the path.
  static std::string ReadText(std::string_view name);
};

}  // namespace engine
