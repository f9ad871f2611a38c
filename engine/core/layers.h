#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// Named physics layers (0..31). "Default" is 0 and "UI" 5; the game names its own.
class Layers {
 public:
  static constexpr int kDefault = 0;
  static constexpr int kUI = 5;
  static constexpr unsigned kAll = ~0u;
  static int NameToLayer(std::string_view name);  // -1 when unknown
  static std::string LayerToName(int layer);      // empty when unnamed
  static unsigned GetMask(std::initializer_list<std::string_view> names);
  static void SetName(int layer, std::string name);
};

}  // namespace engine
