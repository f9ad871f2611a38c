#pragma once
// The few standard library pieces that the web toolchain's library lacks, in one place, so
// that the sources read the same in every build.
//
// Rules:
//  - Coroutines: this header stands for <coroutine>. Where the library has coroutines only
//    as <experimental/coroutine>, the names the routines use (`coroutine_handle`,
//    `suspend_always`, `suspend_never`, `coroutine_traits`, `noop_coroutine`) are brought
//    into `std`.
//  - `compat::FromChars` (double) and `compat::ToCharsFixed` (float, double; the shortest
//    decimal form that reads back as the same value, in fixed notation) and
//    `compat::BitCast` are the std calls wherever the library has them; only a web build
//    takes its own path (`FromCharsPortable`, `ToCharsFixedPortable`, a byte copy).
//  - The portable paths are built in every build, so they can be checked against the std
//    calls: they accept, reject and write exactly what those do for the decimal forms, with
//    the same error codes (`invalid_argument`, `result_out_of_range`, `value_too_large`).
#include <charconv>
#include <cstring>
#include <type_traits>

#if defined(__EMSCRIPTEN__)
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#else
#include <bit>
#include <coroutine>
#endif

namespace engine::compat {

std::from_chars_result FromCharsPortable(const char* first, const char* last, double& value);
std::to_chars_result ToCharsFixedPortable(char* first, char* last, double value);
std::to_chars_result ToCharsFixedPortable(char* first, char* last, float value);

inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#if defined(__EMSCRIPTEN__)
  return FromCharsPortable(first, last, value);
#else
  return std::from_chars(first, last, value);
#endif
}

template <class T>
std::to_chars_result ToCharsFixed(char* first, char* last, T value) {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
#if defined(__EMSCRIPTEN__)
  return ToCharsFixedPortable(first, last, value);
#else
  return std::to_chars(first, last, value, std::chars_format::fixed);
#endif
}

template <class To, class From>
To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if defined(__EMSCRIPTEN__)
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#else
  return std::bit_cast<To>(from);
#endif
}

}  // namespace engine::compat
