#pragma once
// Colours from HTML colour text: "#RGB", "#RRGGBB", "#RGBA", "#RRGGBBAA" (hex digits of
// either case; alpha 1 when not given) or one of the common colour names (any case):
// red, cyan, blue, darkblue, lightblue, purple, yellow, lime, fuchsia, white, silver,
// grey, gray, black, orange, brown, maroon, green, olive, navy, teal, aqua, magenta.
#include <optional>
#include <string_view>

#include "engine/math/math.h"

namespace Trevalin {

struct ColorExtensions {
  // The receiver is not used; it lets any component call this. False leaves `color` alone.
  template <class AnyComponent>
  static bool TryGetColor(const AnyComponent& /*cp*/, std::string_view hex, engine::Color& color) {
    if (auto parsed = ParseHtmlColor(hex)) {
      color = *parsed;
      return true;
    }
    return false;
  }

  static std::optional<engine::Color> ParseHtmlColor(std::string_view text);
};

}  // namespace Trevalin
