/*
 * Reads and writes floating-point text without the std calls. Reading finds the end of the number
 * by its own scan and leaves the value to strtod. Writing tries growing precisions until the text
 * reads back as the same value, then lays those digits out in fixed notation. The C functions
 * follow the current locale's decimal point, so input is adapted to it and output takes only the
 * digits.
 */
#include "engine/compat/std_compat.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace engine::compat {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// word must be in lower case. The text is checked against last at each step, as it need not end in
// a null.
bool StartsWithWord(const char* p, const char* last, const char* word) {
  for (; *word; ++word, ++p) {
    if (p == last || Lower(*p) != *word) return false;
  }
  return true;
}

// The C library reads numbers with the decimal point of the current C locale, which a
// host may have changed; the text is rewritten to it before reading.
std::string InLocale(const char* first, const char* last) {
  std::string text(first, last);
  const char point = *std::localeconv()->decimal_point;
  for (char& c : text) {
    if (c == '.') c = point;
  }
  return text;
}

template <class T>
T Read(const std::string& text) {
  // Read directly as float: going through double would round twice and could give a neighbouring
  // value.
  if constexpr (std::is_same_v<T, float>) {
    return std::strtof(text.c_str(), nullptr);
  } else {
    return std::strtod(text.c_str(), nullptr);
  }
}

template <class T>
std::to_chars_result Fixed(char* first, char* last, T value) {
  std::string out;
  // The sign is written first and the rest works on the absolute value; signbit also catches
  // negative zero, written "-0".
  if (std::signbit(value)) out += '-';
  if (std::isnan(value)) {
    out += "nan";
  } else if (std::isinf(value)) {
    out += "inf";
  } else if (value == 0) {
    out += '0';
  } else {
    // The fewest significant digits that read back as the same value.
    const int most = std::numeric_limits<T>::max_digits10;
    char buf[400];  // the exact form of the largest double has 309 digits
    // 0.1 already matches at one digit. max_digits10 digits (9 for float, 17 for double) are
    // enough for any finite value, so the loop ends with a match.
    for (int precision = 1; precision <= most; ++precision) {
      std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(std::fabs(value)));
      if (Read<T>(buf) == std::fabs(value)) break;
    }
    std::string digits;
    const char* p = buf;
    // Collects digits only, which skips the decimal point whatever the locale uses, and stops at
    // the 'e' in front of the exponent.
    for (; *p && Lower(*p) != 'e'; ++p) {
      if (Digit(*p)) digits += *p;
    }
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // 123.45 has digits 12345 and exponent 2, so three digits go before the point. 1500 has digits
    // 15 but needs four places, so it takes the exact branch.
    if (exponent >= 0) {
      const size_t integers = static_cast<size_t>(exponent) + 1;
      if (digits.size() < integers) {
        // Where the shortest digits would need zeros after them, the value is a whole
        // number and is written exactly, as the std call does.
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::fabs(value)));
        out += buf;
      } else if (digits.size() == integers) {
        out += digits;
      } else {
        out += digits.substr(0, integers);
        out += '.';
        out += digits.substr(integers);
      }
    } else {
      out += "0.";
      // 0.00123 has digits 123 and exponent -3: two zeros follow the point.
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    }
  }
  // Nothing is written when the text does not fit, and no terminating null is added when it does.
  if (out.size() > static_cast<size_t>(last - first)) return {last, std::errc::value_too_large};
  std::memcpy(first, out.data(), out.size());
  return {first + out.size(), std::errc()};
}

}  // namespace

// On an error value keeps its old content. Leading spaces and a plus sign are rejected, since
// neither starts a number here.
std::from_chars_result FromCharsPortable(const char* first, const char* last, double& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (StartsWithWord(p, last, "inf")) {
    // The longer word wins: "infinity" takes 8 characters, "infx" only 3.
    p += StartsWithWord(p, last, "infinity") ? 8 : 3;
    value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return {p, std::errc()};
  }
  if (StartsWithWord(p, last, "nan")) {
    p += 3;
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (Digit(*q) || (Lower(*q) >= 'a' && Lower(*q) <= 'z') || *q == '_')) ++q;
      // Without the closing parenthesis only "nan" is consumed.
      if (q != last && *q == ')') p = q + 1;
    }
    value = negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    return {p, std::errc()};
  }
  const char* mantissa = p;
  while (p != last && Digit(*p)) ++p;
  bool any = p != mantissa;
  if (p != last && *p == '.') {
    const char* fraction = ++p;
    while (p != last && Digit(*p)) ++p;
    any = any || p != fraction;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
  if (!any) return {first, std::errc::invalid_argument};
  if (p != last && Lower(*p) == 'e') {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    const char* exponent = q;
    while (q != last && Digit(*q)) ++q;
    if (q != exponent) p = q;  // an exponent without digits is not part of the number
  }
  // Copying just the scanned part gives strtod its terminator and keeps it from reading forms the
  // scan does not accept, such as hexadecimal.
  const std::string text = InLocale(first, p);
  errno = 0;
  const double read = std::strtod(text.c_str(), nullptr);
  // ERANGE may also accompany a tiny nonzero result, which is accepted; 1e999 (infinite) and
  // 1e-999 (zero) are out of range.
  if (errno == ERANGE && (std::isinf(read) || read == 0)) return {p, std::errc::result_out_of_range};
  value = read;
  return {p, std::errc()};
}

std::to_chars_result ToCharsFixedPortable(char* first, char* last, double value) { return Fixed(first, last, value); }
// Separate from the double version because the shortest form depends on the type: 0.1f gives
// "0.1", but widened to double it would need many more digits.
std::to_chars_result ToCharsFixedPortable(char* first, char* last, float value) { return Fixed(first, last, value); }

}  // namespace engine::compat
