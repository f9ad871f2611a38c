#pragma once
// Strict reading of authored JSON files (level files, the scene's values).
//
// Every error is a StrictJsonError whose message names the source (usually the file
// path), the field as a JSON path and the offending value, e.g.
//   content/scene.json: tray.slotCount: expected an integer, got "seven"
// Syntax errors name the line and column (and quote at most a short excerpt of the text);
// a NUL byte anywhere is an error, as the parser would take it for the end; a key that appears twice in one object and
// nesting deeper than kMaxJsonDepth are errors too, so that no value is silently
// dropped by the parser. Callers that have an error type of their own translate at
// their boundary.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/math/math.h"

class StrictJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Authored files nest a few levels deep; anything far deeper is not one of them, and
// printing it back in a message would recurse without bound.
inline constexpr size_t kMaxJsonDepth = 32;

// Text from a file for a message: at most `max` bytes, cut with "..." when longer.
std::string Excerpt(std::string_view text, size_t max = 40);
// A value as it appears in the file, shortened for messages.
std::string ShowJson(const nlohmann::json& value);
// "a number", "an object", ...
std::string JsonKind(const nlohmann::json& value);
// Field paths: JoinPath("a", "b") is "a.b", IndexPath("a", 2) is "a[2]".
std::string JoinPath(const std::string& path, std::string_view key);
std::string IndexPath(const std::string& path, size_t i);

// Parses JSON text; `source` names it in error messages.
nlohmann::json ParseStrictJson(std::string_view text, const std::string& source);

// Typed access to parsed values. `path` is the field's JSON path, "" for the root.
class StrictJsonReader {
 public:
  explicit StrictJsonReader(std::string source) : source_(std::move(source)) {}

  const std::string& source() const { return source_; }

  [[noreturn]] void Fail(const std::string& path, const std::string& what) const;

  // An object whose fields are all among `known`.
  const nlohmann::json& Object(const nlohmann::json& value, const std::string& path,
                               std::initializer_list<std::string_view> known) const;
  // An object, fields unchecked (the caller checks them).
  const nlohmann::json& AnyObject(const nlohmann::json& value, const std::string& path) const;
  // The field `key` of an object; null when absent and not required.
  const nlohmann::json* Field(const nlohmann::json& object, const std::string& path, std::string_view key,
                              bool required) const;

  int32_t Int(const nlohmann::json& value, const std::string& path) const;
  float Float(const nlohmann::json& value, const std::string& path) const;
  bool Bool(const nlohmann::json& value, const std::string& path) const;
  const std::string& String(const nlohmann::json& value, const std::string& path) const;
  const nlohmann::json& Array(const nlohmann::json& value, const std::string& path) const;
  // {"x", "y", "z"} objects with all three components.
  engine::IVec3 IntVector(const nlohmann::json& value, const std::string& path) const;
  engine::Vec3 Vector(const nlohmann::json& value, const std::string& path) const;

 private:
  std::string source_;
};
