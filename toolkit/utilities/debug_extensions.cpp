/*
 * Wraps a message in a colour tag and writes it to the information log; the overloads here ignore
 * their receiver, so a null object pointer is fine.
 */
#include "toolkit/utilities/debug_extensions.h"

#include <algorithm>
#include <cmath>

namespace Trevalin {

std::string DebugExtensions::HexRgb(engine::Color color) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (float channel : {color.r, color.g, color.b}) {
    // Clamping first keeps both digit indexes within 0..15. A channel of 0.5 gives 127.5, rounds
    // to 128 and becomes "80".
    const int v = static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
    out += kDigits[v / 16];
    out += kDigits[v % 16];
  }
  return out;
}

std::string DebugExtensions::ColoredLine(std::string_view message, engine::Color color) {
  return "<color=#" + HexRgb(color) + ">" + std::string(message) + "</color>";
}

void DebugExtensions::Log(const engine::Object*, std::string_view message, engine::Color color) {
  engine::Log::Info(ColoredLine(message, color));
}

void DebugExtensions::Log(const engine::Log&, std::string_view message, engine::Color color) {
  engine::Log::Info(ColoredLine(message, color));
}

}  // namespace Trevalin
