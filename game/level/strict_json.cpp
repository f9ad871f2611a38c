/*
 * Turns JSON text into values and checks them field by field, throwing StrictJsonError at the
 * first problem. ParseStrictJson reads the text twice: ParseGuard walks the parser's events to
 * catch repeated keys and deep nesting, then the library builds the value and reports syntax
 * errors, which are reworded with a line and column. StrictJsonReader then checks kinds, ranges
 * and field names on the parsed value. Its callers pass the path along, and each failure ends in
 * Fail, which puts the source and that path before the message.
 */
#include "game/level/strict_json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

using nlohmann::json;

// The dots count towards the limit: a 70-byte dump is cut to 57 bytes plus "...", 60 in all. The
// whole value is dumped before the cut, so a large one costs its full size.
std::string ShowJson(const json& value) {
  std::string text = value.dump();
  constexpr size_t kMax = 60;
  if (text.size() > kMax) text = text.substr(0, kMax - 3) + "...";
  return text;
}

std::string JsonKind(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    default: return "an unsupported value";
  }
}

// The root's path is empty, so a top-level field is its bare key with no leading dot.
std::string JoinPath(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string IndexPath(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

namespace {

// A first pass over the text, as parser events without building anything: it tracks
// the JSON path to reject a key that appears twice in one object (the library would
// silently keep the last one) and absurd nesting. A separate pass rather than a parse
// callback, because the library's callback parser rescans the parent container at the
// end of every object, which is quadratic in a list of 100,000 blocks.
class ParseGuard {
 public:
  // Keeps a reference, so the source string must outlive the guard.
  explicit ParseGuard(const std::string& source) : source_(source) {}

  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number_integer(json::number_integer_t) { return Value(); }
  bool number_unsigned(json::number_unsigned_t) { return Value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return Value(); }
  bool string(json::string_t&) { return Value(); }
  bool binary(json::binary_t&) { return Value(); }
  bool start_object(size_t) { return Open(false); }
  bool start_array(size_t) { return Open(true); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  // The key is stored in the frame before the test, so that Path() already ends in the repeated
  // name: {"a": {"b": 1, "b": 2}} fails at a.b. Keys arrive with escapes decoded, so two spellings
  // of one name count as the same key.
  bool key(json::string_t& name) {
    Frame& top = frames_.back();
    top.key = name;
    if (!top.keys.insert(top.key).second) {
      throw StrictJsonError(source_ + ": " + Path() + ": field \"" + top.key + "\" appears twice");
    }
    return true;
  }
  // Syntax errors are left to the parse that follows, which reports them with their place.
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool Value() {
    BeginElement();
    return true;
  }

  // The element is counted in the parent before the depth test, so the path in the error names the
  // container that goes too deep. With 32 containers open, the next one throws.
  bool Open(bool isArray) {
    BeginElement();
    if (frames_.size() >= kMaxJsonDepth) {
      throw StrictJsonError(source_ + ": " + Path() + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                            " levels");
    }
    frames_.push_back({isArray, 0, {}, {}});
    return true;
  }

  bool Close() {
    if (!frames_.empty()) frames_.pop_back();
    return true;
  }

  // One open object or array. `nextIndex` is used for arrays and is one past the element being
  // read; `key` and `keys` are used for objects and hold the latest key and those seen so far.
  struct Frame {
    bool isArray;
    size_t nextIndex;
    std::string key;
    std::set<std::string> keys;
  };

  // A value, object or array starting inside an array takes the next index.
  void BeginElement() {
    if (!frames_.empty() && frames_.back().isArray) frames_.back().nextIndex++;
  }

  std::string Path() const {
    std::string path;
    for (const Frame& frame : frames_) {
      // An array frame has begun at least one element whenever Path() is called, so the
      // subtraction cannot wrap. In the second element nextIndex is 2, which gives [1].
      path = frame.isArray ? IndexPath(path, frame.nextIndex - 1) : JoinPath(path, frame.key);
    }
    return path;
  }

  const std::string& source_;
  std::vector<Frame> frames_;
};

// Line and column (both from 1) of a byte offset counted from 1, as the parser reports.
std::pair<size_t, size_t> LineColumn(std::string_view text, size_t byte) {
  const size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, end - lineStart + 1};
}

// The parser quotes the token it stopped at (after `lead`), which may be megabytes long.
std::string ShortenQuoted(std::string detail, std::string_view lead) {
  // A message that lacks the lead or a closing quote comes back unchanged.
  const size_t open = detail.find(lead);
  if (open == std::string::npos) return detail;
  const size_t begin = open + lead.size();
  // The token may itself hold apostrophes, so the quote before "; expected" is looked for first,
  // and the last apostrophe only when that is absent.
  size_t close = detail.find("'; expected", begin);
  if (close == std::string::npos) close = detail.rfind('\'');
  if (close == std::string::npos || close < begin) return detail;
  return detail.substr(0, begin) + Excerpt(std::string_view(detail).substr(begin, close - begin)) + detail.substr(close);
}

}  // namespace

// `max` must be at least 3, the room the dots take. With 40, a 50-byte text is cut at 37; if that
// byte continues a character, the cut moves back to the character's first byte and drops it whole.
std::string Excerpt(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  size_t cut = max - 3;
  // Not inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

json ParseStrictJson(std::string_view text, const std::string& source) {
  // The parser takes a NUL byte for the end of the text and would drop all after it.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const auto [line, column] = LineColumn(text, nul + 1);
    throw StrictJsonError(source + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                          ": a NUL byte, which JSON text never holds");
  }
  try {
    ParseGuard guard(source);
    // The result is ignored on purpose: false means the guard stopped at an error the parse below
    // throws again with its details. A StrictJsonError from the guard matches neither handler and
    // goes straight to the caller.
    json::sax_parse(text.begin(), text.end(), &guard);
    return json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    const auto [line, column] = LineColumn(text, e.byte);
    std::string detail = e.what();
    // Keep the parser's description, drop its own prefix and position.
    if (auto at = detail.find("syntax error"); at != std::string::npos) detail = detail.substr(at);
    detail = ShortenQuoted(std::move(detail), "last read: '");
    throw StrictJsonError(source + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                          ": JSON " + detail);
  } catch (const json::out_of_range& e) {
    // A number beyond a double, e.g. 1e999. The parser names the literal but not its
    // place, so find it in the text.
    std::string detail = e.what();
    // Dropping the library's prefix first leaves the literal as the quoted part of the message.
    if (auto at = detail.find("number overflow"); at != std::string::npos) detail = detail.substr(at);
    std::string where;
    if (auto open = detail.find('\''), close = detail.rfind('\''); open != std::string::npos && close > open) {
      if (auto at = text.find(detail.substr(open + 1, close - open - 1)); at != std::string_view::npos) {
        const auto [line, column] = LineColumn(text, at + 1);
        where = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
      }
    }
    // Shortened only now, because the search above needs the whole literal. `where` stays empty if
    // the literal was not found.
    throw StrictJsonError(source + ": " + where + "JSON " + ShortenQuoted(std::move(detail), "'"));
  }
}

// Always throws, which is why Int can end in a call to it without returning a value. An empty path
// means the root, and the message then names only the source.
void StrictJsonReader::Fail(const std::string& path, const std::string& what) const {
  if (path.empty()) throw StrictJsonError(source_ + ": " + what);
  throw StrictJsonError(source_ + ": " + path + ": " + what);
}

const json& StrictJsonReader::AnyObject(const json& value, const std::string& path) const {
  if (!value.is_object()) Fail(path, "expected an object, got " + JsonKind(value) + " " + ShowJson(value));
  return value;
}

// Rejects extra fields but does not notice missing ones; Field does that when `required` is set.
// The result is the value passed in, not a copy.
const json& StrictJsonReader::Object(const json& value, const std::string& path,
                                     std::initializer_list<std::string_view> known) const {
  AnyObject(value, path);
  for (const auto& [key, item] : value.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) Fail(JoinPath(path, key), "unknown field");
  }
  return value;
}

// With `required` set the result is never null, so callers may dereference it at once. A field
// present with the JSON value null gives a pointer to that value, not a null pointer. The pointer
// refers into `object` and must not outlive it.
const json* StrictJsonReader::Field(const json& object, const std::string& path, std::string_view key,
                                    bool required) const {
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) Fail(JoinPath(path, key), "required field is missing");
    return nullptr;
  }
  return &*it;
}

int32_t StrictJsonReader::Int(const json& value, const std::string& path) const {
  if (value.is_number_integer()) {  // signed or unsigned
    // Unsigned values are compared as unsigned: read as int64_t, 18446744073709551615 would become
    // -1 and pass the range test.
    if (value.is_number_unsigned()) {
      if (value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return static_cast<int32_t>(value.get<uint64_t>());
      }
    } else {
      const int64_t v = value.get<int64_t>();
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        return static_cast<int32_t>(v);
      }
    }
    Fail(path, "expected a 32-bit integer, got " + ShowJson(value));
  }
  // Numbers written with a fraction or exponent end here, even 3.0, since the parser stores them
  // as floating point.
  Fail(path, "expected an integer, got " + ShowJson(value));
}

// Integers are accepted too. The range is tested on the double, before narrowing: 1e39 is refused,
// while a value too small for a float is let through and rounds to it.
float StrictJsonReader::Float(const json& value, const std::string& path) const {
  if (!value.is_number()) Fail(path, "expected a number, got " + ShowJson(value));
  const double d = value.get<double>();
  // A NaN would pass the size comparison, as comparisons with it are false, so finiteness is
  // tested separately.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
    Fail(path, "expected a finite 32-bit number, got " + ShowJson(value));
  }
  return static_cast<float>(d);
}

bool StrictJsonReader::Bool(const json& value, const std::string& path) const {
  if (!value.is_boolean()) Fail(path, "expected true or false, got " + ShowJson(value));
  return value.get<bool>();
}

// Returns a reference into `value`, so the caller must keep the parsed document alive while using
// it.
const std::string& StrictJsonReader::String(const json& value, const std::string& path) const {
  if (!value.is_string()) Fail(path, "expected a string, got " + ShowJson(value));
  return value.get_ref<const std::string&>();
}

// Only the container is checked; the elements are left to the caller.
const json& StrictJsonReader::Array(const json& value, const std::string& path) const {
  if (!value.is_array()) Fail(path, "expected an array, got " + JsonKind(value) + " " + ShowJson(value));
  return value;
}

// Object runs first, so an extra field is reported before a missing one. Components are then read
// in x, y, z order, and the first bad one is named, as in "pos.y" for the path "pos".
engine::IVec3 StrictJsonReader::IntVector(const json& value, const std::string& path) const {
  const json& object = Object(value, path, {"x", "y", "z"});
  engine::IVec3 v;
  v.x = Int(*Field(object, path, "x", true), JoinPath(path, "x"));
  v.y = Int(*Field(object, path, "y", true), JoinPath(path, "y"));
  v.z = Int(*Field(object, path, "z", true), JoinPath(path, "z"));
  return v;
}

// Same checks as IntVector, but components go through Float, so whole numbers and fractions are
// both accepted.
engine::Vec3 StrictJsonReader::Vector(const json& value, const std::string& path) const {
  const json& object = Object(value, path, {"x", "y", "z"});
  engine::Vec3 v;
  v.x = Float(*Field(object, path, "x", true), JoinPath(path, "x"));
  v.y = Float(*Field(object, path, "y", true), JoinPath(path, "y"));
  v.z = Float(*Field(object, path, "z", true), JoinPath(path, "z"));
  return v;
}
