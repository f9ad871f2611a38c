#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// Named physics layers (0..31). "Default" is 0, "UI" 5, "Block" 6; more can be added.
class Layers {
 public:
  static constexpr int kDefault = 0;
  static constexpr int kUI = 5;
  static constexpr int kBlock = 6;
  static constexpr unsigned kAll = ~0u;
  static int NameToLayer(std::string_view name);  // -1 when unknown
  static std::string LayerToName(int layer);      // empty when unnamed
  static unsigned GetMask(std::initializer_list<std::string_view> names);
  static void SetName(int layer, std::string name);
};

}  // namespace engine
