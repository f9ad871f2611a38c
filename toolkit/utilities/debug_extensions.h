#pragma once
// Coloured information lines: "<color=#RRGGBB>message</color>" (alpha ignored), which a log
// viewer that knows these tags shows in that colour. The receiver only picks the overload.
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/services/log.h"

namespace Trevalin {

struct DebugExtensions {
  static void Log(const engine::Object* c, std::string_view message, engine::Color color);
  static void Log(const engine::Log& c, std::string_view message, engine::Color color);
  template <class AnyObject>
  static void Log(const AnyObject& /*c*/, std::string_view message, engine::Color color) {
    engine::Log::Info(ColoredLine(message, color));
  }

  // Channels clamped to 0..1 and rounded to the nearest of 0..255.
  static std::string HexRgb(engine::Color color);
  static std::string ColoredLine(std::string_view message, engine::Color color);
};

}  // namespace Trevalin
