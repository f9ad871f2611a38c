/*
 * Turns colour text into a colour with four float channels. The first character decides the path:
 * '#' leads to the hex digits, anything else to a lookup in the name table. Both paths give an
 * empty optional for text they don't recognise, so a caller never gets a partly parsed colour.
 */
#include "toolkit/utilities/color_extensions.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace Trevalin {

namespace {

struct NamedColor {
  std::string_view name;
  engine::Color color;
};

// A channel byte as the nearest float to byte / 255 (a reciprocal product is off by one
// unit in the last place for about half of the bytes).
constexpr float Channel(int byte) { return static_cast<float>(byte) / 255.0f; }

// Names must be in lower case here, because the lookup lowers the text before comparing. The array
// size has to grow with the list.
const std::array<NamedColor, 23> kNamed{{
    {"red", {1, 0, 0, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"blue", {0, 0, 1, 1}},
    {"darkblue", {0, 0, Channel(160), 1}},
    {"lightblue", {Channel(173), Channel(216), Channel(230), 1}},
    {"purple", {Channel(128), 0, Channel(128), 1}},
    {"yellow", {1, 1, 0, 1}},
    {"lime", {0, 1, 0, 1}},
    {"fuchsia", {1, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},
    {"silver", {Channel(192), Channel(192), Channel(192), 1}},
    {"grey", {Channel(128), Channel(128), Channel(128), 1}},
    {"gray", {Channel(128), Channel(128), Channel(128), 1}},
    {"black", {0, 0, 0, 1}},
    {"orange", {1, Channel(165), 0, 1}},
    {"brown", {Channel(165), Channel(42), Channel(42), 1}},
    {"maroon", {Channel(128), 0, 0, 1}},
    {"green", {0, Channel(128), 0, 1}},
    {"olive", {Channel(128), Channel(128), 0, 1}},
    {"navy", {0, 0, Channel(128), 1}},
    {"teal", {0, Channel(128), Channel(128), 1}},
    {"aqua", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
}};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<engine::Color> ColorExtensions::ParseHtmlColor(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] != '#') {
    std::string lower;
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& named : kNamed)
      if (named.name == lower) return named.color;
    return std::nullopt;
  }
  const std::string_view digits = text.substr(1);
  const std::size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  // The fourth entry is the alpha used when the text has only three channels.
  std::array<int, 4> channels{0, 0, 0, 255};
  const bool shortForm = n <= 4;
  const std::size_t per = shortForm ? 1 : 2;
  // Runs once per channel: "#RRGGBB" has n = 6 and per = 2, so i takes 0, 1 and 2.
  for (std::size_t i = 0; i * per < n; ++i) {
    int value = 0;
    for (std::size_t d = 0; d < per; ++d) {
      const int h = HexDigit(digits[i * per + d]);
      if (h < 0) return std::nullopt;
      value = value * 16 + h;
    }
    // Multiplying by 17 repeats the digit: 'a' is 10, and 10 * 17 = 170, which is "aa".
    channels[i] = shortForm ? value * 17 : value;  // "#f00" is "#ff0000"
  }
  return engine::Color{Channel(channels[0]), Channel(channels[1]), Channel(channels[2]), Channel(channels[3])};
}

}  // namespace Trevalin
