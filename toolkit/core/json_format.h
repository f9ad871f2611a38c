/*
 * Converts data objects to JSON text and back by walking their field lists. Write builds a JSON
 * tree through ToObject and ToValue, which call each other for nested classes and vectors, then
 * dumps it. Read parses the text and fills a default-constructed object through FromObject and
 * FromValue, the mirror pair, which also pass down the path of the current field for error
 * messages. The field's C++ type picks the conversion at compile time, and the JSON library's
 * exceptions from dumping and parsing are rethrown as SerializationError.
 */
#pragma once
// The text format of "data.json": one compact JSON object whose members are the data
// object's fields in declaration order. Floats are written in their shortest exact form;
// NaN and the infinities, which JSON numbers cannot hold, as "NaN", "Infinity", "-Infinity".
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "toolkit/core/data.h"

namespace Trevalin::json {

using Json = nlohmann::ordered_json;

namespace detail {

template <class F>
Json FromFloat(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if constexpr (std::is_same_v<F, float>) {
    // The double nearest the float's shortest decimal form, so the file says 0.1, not 0.100000001.
    char buf[32];
    // 0.1f becomes the text "0.1" and then the double 0.1; a direct conversion would give
    // 0.10000000149011612.
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    double d = 0;
    std::from_chars(buf, end, d);
    return d;
  } else {
    return value;
  }
}

// Declared ahead because ToObject needs it for each field, while its own last branch calls
// ToObject.
template <class M>
Json ToValue(const M& value);

template <class T>
Json ToObject(const T& object) {
  // Starting from an explicit object makes a class without fields come out as {} rather than null.
  Json j = Json::object();
  ForEachField(object, [&](std::string_view name, const auto& value) { j[std::string(name)] = ToValue(value); });
  return j;
}

template <class M>
Json ToValue(const M& value) {
  // bool is an integral type too, so it must be matched before the integral branch, which would
  // write true as 1.
  if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::string>) {
    return value;
  } else if constexpr (std::is_floating_point_v<M>) {
    return FromFloat(value);
  } else if constexpr (std::is_integral_v<M>) {
    static_assert(kIsPrimitiveField<M>, "unsupported integer field: use 32- or 64-bit signed integers");
    return static_cast<std::int64_t>(value);
  } else if constexpr (IsVector<M>::value) {
    Json a = Json::array();
    // Naming the element type converts an element that the vector hands out as a proxy, as
    // std::vector<bool> may do.
    for (const auto& e : value) a.push_back(ToValue<typename M::value_type>(e));
    return a;
  } else {
    static_assert(Serializable<M>, "unsupported field type: use bool, int32/int64, float, double, std::string, "
                                   "std::vector of those, or a class with Fields()");
    return ToObject(value);
  }
}

// A number found in a vector of strings reads, for example: field 'names[2]': expected a string,
// found number.
[[noreturn]] inline void Mismatch(const std::string& path, std::string_view expected, const Json& j) {
  throw SerializationError("field '" + path + "': expected " + std::string(expected) + ", found " + j.type_name());
}

template <class F>
F ToFloat(const Json& j, const std::string& path) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<F>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<F>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<F>::infinity();
    throw SerializationError("field '" + path + "': expected a number, found the string \"" + s + "\"");
  }
  if (!j.is_number()) Mismatch(path, "a number", j);
  const double d = j.get<double>();
  // Converting a double beyond the float range is undefined, so 1e39 is refused here before the
  // cast.
  if constexpr (std::is_same_v<F, float>) {
    if (std::fabs(d) > std::numeric_limits<float>::max())
      throw SerializationError("field '" + path + "': " + j.dump() + " is out of range for a float");
  }
  return static_cast<F>(d);
}

// The parser stores non-negative integers as unsigned and negative ones as signed, so each kind
// gets its own range check. For a 32-bit field, 2147483648 fails the first check and -5 passes the
// second. A number written as 3.0 is a float to the parser and is refused.
template <class I>
I ToInteger(const Json& j, const std::string& path) {
  if (!j.is_number_integer()) Mismatch(path, "an integer", j);
  if (j.is_number_unsigned()) {
    // Compared as unsigned: read as a signed 64-bit value, 9223372036854775808 would turn negative
    // and slip past an upper limit.
    if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
      throw SerializationError("field '" + path + "': " + j.dump() + " is out of range");
    return static_cast<I>(j.get<std::uint64_t>());
  }
  const std::int64_t v = j.get<std::int64_t>();
  if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max())
    throw SerializationError("field '" + path + "': " + j.dump() + " is out of range");
  return static_cast<I>(v);
}

template <class M>
void FromValue(const Json& j, M& out, const std::string& path);

// Members missing from the object keep the field's default; unknown members are ignored.
template <class T>
void FromObject(const Json& j, T& out, const std::string& path) {
  if (!j.is_object()) Mismatch(path.empty() ? std::string("(top)") : path, "an object", j);
  ForEachField(out, [&](std::string_view name, auto& member) {
    auto it = j.find(name);
    // Paths grow as the walk descends: member "x" of the second element of "points" is reported as
    // "points[1].x". A member that is present but null does not count as missing and fails as a
    // type mismatch.
    if (it != j.end()) FromValue(*it, member, path.empty() ? std::string(name) : path + "." + std::string(name));
  });
}

template <class M>
void FromValue(const Json& j, M& out, const std::string& path) {
  if constexpr (std::is_same_v<M, bool>) {
    if (!j.is_boolean()) Mismatch(path, "true or false", j);
    out = j.get<bool>();
  } else if constexpr (std::is_same_v<M, std::string>) {
    if (!j.is_string()) Mismatch(path, "a string", j);
    out = j.get_ref<const std::string&>();
  } else if constexpr (std::is_floating_point_v<M>) {
    out = ToFloat<M>(j, path);
  } else if constexpr (std::is_integral_v<M>) {
    out = ToInteger<M>(j, path);
  } else if constexpr (IsVector<M>::value) {
    if (!j.is_array()) Mismatch(path, "an array", j);
    // The default-constructed object may already hold elements; the file's array replaces them
    // instead of being appended.
    out.clear();
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      // Each element is filled in a local and then moved in, since an element of std::vector<bool>
      // cannot be bound to a bool reference.
      typename M::value_type e{};
      FromValue(j[i], e, path + "[" + std::to_string(i) + "]");
      out.push_back(std::move(e));
    }
  } else {
    FromObject(j, out, path);
  }
}

}  // namespace detail

// Throws SerializationError when a string is not valid UTF-8.
template <Serializable T>
std::string Write(const T& data) {
  try {
    // The indent of -1 keeps everything on one line, and false leaves non-ASCII characters
    // unescaped.
    return detail::ToObject(data).dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    throw SerializationError(e.what());
  }
}

// Throws SerializationError with the parser's message, or naming the field that does not fit.
template <Serializable T>
T Read(std::string_view text) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw SerializationError(e.what());
  }
  // Init is not called here, so a field missing from the text keeps its member initializer: in the
  // Progress example, level would be 0, not 1.
  T out{};
  detail::FromObject(j, out, "");
  return out;
}

}  // namespace Trevalin::json
