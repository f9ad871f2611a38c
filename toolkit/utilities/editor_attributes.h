#pragma once
// Marker attributes that data classes attach to their serialized fields for the editor's
// inspector. They only carry data (saved like any other field) and change nothing at
// run time; the drawing belongs to editor tooling.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "engine/math/math.h"
#include "toolkit/core/data.h"

namespace Trevalin {

class PropertyAttribute {
 public:
  virtual ~PropertyAttribute() = default;

 protected:
  PropertyAttribute() = default;
  PropertyAttribute(const PropertyAttribute&) = default;
  PropertyAttribute& operator=(const PropertyAttribute&) = default;
};

// A number held within ClampLimits (x lower, y upper) while edited.
class ClampAttribute final : public PropertyAttribute {
 public:
  ClampAttribute() = default;
  ClampAttribute(float min, float max) : ClampLimits(min, max) {}
  engine::Vec2 ClampLimits{0, 0};

  static constexpr std::string_view SerialName = "Trevalin.ClampAttribute";
  static constexpr auto Fields() { return std::tuple{Field("ClampLimits", &ClampAttribute::ClampLimits)}; }
};

// A header line above the field.
class CustomHeaderAttribute final : public PropertyAttribute {
 public:
  CustomHeaderAttribute() = default;
  explicit CustomHeaderAttribute(std::string name, bool isTitle = false) : Name(std::move(name)), IsTitle(isTitle) {}
  std::string Name;
  bool IsTitle = false;

  static constexpr std::string_view SerialName = "Trevalin.CustomHeaderAttribute";
  static constexpr auto Fields() {
    return std::tuple{Field("Name", &CustomHeaderAttribute::Name), Field("IsTitle", &CustomHeaderAttribute::IsTitle)};
  }
};

// A foldable group with a prefix text. Made without arguments the prefix shows always;
// made with a prefix it shows, by default, only while the group is folded.
class GroupAttribute final : public PropertyAttribute {
 public:
  GroupAttribute() = default;
  explicit GroupAttribute(std::string appendText, bool showPrefixOnlyWhenNotExpanded = true)
      : PrefixText(std::move(appendText)), OnlyShowPrefixIfNotExpanded(showPrefixOnlyWhenNotExpanded) {}
  std::string PrefixText;
  bool OnlyShowPrefixIfNotExpanded = false;

  static constexpr std::string_view SerialName = "Trevalin.GroupAttribute";
  static constexpr auto Fields() {
    return std::tuple{Field("PrefixText", &GroupAttribute::PrefixText),
                      Field("OnlyShowPrefixIfNotExpanded", &GroupAttribute::OnlyShowPrefixIfNotExpanded)};
  }
};

// A text box of Lines lines.
class MultilineCustom final : public PropertyAttribute {
 public:
  explicit MultilineCustom(std::int32_t lines = 3) : Lines(lines) {}
  std::int32_t Lines;

  static constexpr std::string_view SerialName = "Trevalin.MultilineCustom";
  static constexpr auto Fields() { return std::tuple{Field("Lines", &MultilineCustom::Lines)}; }
};

// Shown but not editable.
class ReadOnlyAttribute final : public PropertyAttribute {
 public:
  ReadOnlyAttribute() = default;
  static constexpr std::string_view SerialName = "Trevalin.ReadOnlyAttribute";
  static constexpr auto Fields() { return std::tuple{}; }
};

// A choice among the project's tags.
class TagAttribute final : public PropertyAttribute {
 public:
  TagAttribute() = default;
  static constexpr std::string_view SerialName = "Trevalin.TagAttribute";
  static constexpr auto Fields() { return std::tuple{}; }
};

}  // namespace Trevalin
