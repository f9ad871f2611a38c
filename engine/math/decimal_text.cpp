/*
 * Turns a float or double into text with a set number of decimals by rounding the printed digits
 * as a string, not by arithmetic. The sign is taken off first and put back last, so halves round
 * away from zero on both sides.
 */
#include "engine/math/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <system_error>

#include "engine/compat/std_compat.h"

namespace engine {
namespace {

template <class T>
std::string Fixed(T value, int decimals, char separator) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  decimals = std::clamp(decimals, 0, 20);
  char buf[400];  // the longest fixed form of a double is 309 integer digits and a sign
  const auto [end, ec] = compat::ToCharsFixed(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "nan";
  std::string text(buf, end);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t point = text.find('.');
  std::string digits = point == std::string::npos ? text : text.substr(0, point) + text.substr(point + 1);
  size_t integers = point == std::string::npos ? text.size() : point;
  const size_t keep = integers + static_cast<size_t>(decimals);
  // 9.96 with one decimal has digits "996", integers 1 and keep 2. The 6 rounds up, both nines
  // turn to 0 and a 1 goes in front, giving "100" with integers 2, so "10.0".
  if (digits.size() > keep) {
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      size_t i = keep;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        ++integers;
      } else {
        ++digits[i - 1];
      }
    }
  }
  // Fills up short values: 2.5 with three decimals goes from "25" to "2500".
  digits.resize(integers + static_cast<size_t>(decimals), '0');
  std::string out = digits.substr(0, integers);
  if (decimals > 0) out += separator + digits.substr(integers);
  // Checked after rounding, so -0.04 with one decimal gives "0.0".
  if (negative && digits.find_first_not_of('0') != std::string::npos) out.insert(out.begin(), '-');
  return out;
}

}  // namespace

std::string FixedDecimals(float value, int decimals, char decimalSeparator) {
  return Fixed(value, decimals, decimalSeparator);
}
std::string FixedDecimals(double value, int decimals, char decimalSeparator) {
  return Fixed(value, decimals, decimalSeparator);
}

char LocaleDecimalSeparator() { return std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(); }

}  // namespace engine
