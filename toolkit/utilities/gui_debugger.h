#pragma once
// The on-screen value debugger: rows of a label and a live value, drawn in the engine's
// GUI pass while the panel is open; a 63-pixel square black button in the top right corner
// opens and closes it.
//
// Rules:
//  - Row indices start at 0 and only grow: neither Remove nor Clear frees one.
//  - With the panel closed no value callback runs; open, each row's callback runs once per
//    GUI pass, and its style and text are built anew each pass (settings changes show at once).
//  - Rows are drawn in registration order, from the top left, independent of the button.
//  - Settings come from the resource "GUIDebugSettings" (GUIDebugSettings.json), a regular
//    file of at most kMaxBytes. A missing or unreadable one (not JSON, a repeated or
//    unknown field, a NUL byte, a value out of range, a folder or a pipe in its place) logs
//    an error naming the file and what is wrong, and the defaults (72 x 144 cells, font
//    size 24, zero offsets) serve.
//  - Float rows (and custom rows of floating-point values) use the decimal separator of
//    the device's locale, which is the program's global C++ locale (a host that follows the
//    device installs it); 2- and 3-vector rows always use a point.
//  - Only the vector rows replace GetValue; every other row shows ValueText of its value,
//    which shows engine vectors as the vector rows do and a null character pointer as
//    empty text.
#include <concepts>
#include <cstdint>
#include <functional>
#include <locale>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math/decimal_text.h"
#include "engine/math/math.h"
#include "engine/ui/immediate_gui.h"
#include "toolkit/core/mono_singleton.h"

// One row of the debugger.
class IGUI {
 public:
  virtual ~IGUI() = default;
  virtual void OnGUI() = 0;
};

namespace Trevalin {

struct GUIStyleSettings {
  int32_t fontSize = 24;
  engine::RectOffset border, padding, margin, overflow;
};

struct GUIDebugSettings {
  float guiItemHeight = 72;
  float guiItemWidth = 144;
  GUIStyleSettings guiStyle;

  static constexpr std::string_view kResourceName = "GUIDebugSettings";
  // The file is a regular file of at most this many bytes.
  static constexpr size_t kMaxBytes = 64u << 10;
  // The settings of this JSON text, or what is wrong with it ("guiStyle.fontSize: ...").
  static GUIDebugSettings Parse(std::string_view json, std::string* error);
  // From the resource; the defaults, with an error logged, when it is missing or bad.
  static GUIDebugSettings Load();
};

// The value in the general decimal form (at most 7 significant digits for a float, 15 for
// a double) with this decimal separator: 0.3333333, -2, 1E+07, NaN, Infinity.
std::string GeneralText(float value, char decimalSeparator = '.');
std::string GeneralText(double value, char decimalSeparator = '.');
// The decimal separator of the program's global locale.
using engine::LocaleDecimalSeparator;

template <class T>
inline constexpr bool kIsEngineVector = false;
template <glm::length_t L, class C, glm::qualifier Q>
inline constexpr bool kIsEngineVector<glm::vec<L, C, Q>> = true;

// An engine vector as the vector rows show it: "X:0.5 Y:1" (then " Z:", " W:"), floating-point
// components in the general form with a point whatever the locale, integers as digits.
template <glm::length_t L, class C, glm::qualifier Q>
std::string VectorText(const glm::vec<L, C, Q>& v) {
  static constexpr const char* kNames[] = {"X:", " Y:", " Z:", " W:"};
  std::string text;
  for (glm::length_t i = 0; i < L; ++i) {
    text += kNames[i];
    if constexpr (std::floating_point<C>) {
      text += GeneralText(v[i], '.');
    } else if constexpr (std::same_as<C, bool>) {
      text += v[i] ? "True" : "False";
    } else {
      text += std::to_string(+v[i]);
    }
  }
  return text;
}

// A value's own general text: a text as it is (a null character pointer as empty text),
// "True" or "False", a floating-point number in the general form with the locale's
// separator, an integer as plain digits, an engine vector as its components, anything else
// as it streams; a type without a text form gives empty text.
template <class T>
std::string ValueText(const T& value) {
  if constexpr (std::is_pointer_v<T> && std::convertible_to<const T&, std::string>) {
    return value ? std::string(value) : std::string();
  } else if constexpr (std::convertible_to<const T&, std::string>) {
    return std::string(value);
  } else if constexpr (std::same_as<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::same_as<T, float> || std::same_as<T, double>) {
    return GeneralText(value, LocaleDecimalSeparator());
  } else if constexpr (std::integral<T> && !std::same_as<T, char>) {
    return std::to_string(+value);  // + so that 8-bit integers read as numbers, not characters
  } else if constexpr (kIsEngineVector<T>) {
    return VectorText(value);
  } else if constexpr (requires(std::ostream& o) { o << value; }) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return std::move(out).str();
  } else {
    return {};
  }
}

template <class T>
class GenericGUI : public IGUI {
 public:
  using GetUpdatedValue = std::function<T()>;

  const std::string label;
  std::vector<engine::GuiLayoutOption> guiLayoutOptions;
  // Shared with the debugger's settings, so that changes show on the next pass.
  std::shared_ptr<const GUIStyleSettings> skinSettings;
  GetUpdatedValue GETValueEvent;

  GenericGUI(std::string label, GetUpdatedValue getValueEvent, std::vector<engine::GuiLayoutOption> guiLayoutOptions,
             std::shared_ptr<const GUIStyleSettings> skinSettings)
      : label(std::move(label)),
        guiLayoutOptions(std::move(guiLayoutOptions)),
        skinSettings(std::move(skinSettings)),
        GETValueEvent(std::move(getValueEvent)) {}

  void OnGUI() override {
    engine::Gui::BeginHorizontal();
    engine::GuiStyle style = engine::Gui::LabelStyle();
    if (skinSettings) {
      style.fontSize = skinSettings->fontSize;
      style.margin = skinSettings->margin;
      style.border = skinSettings->border;
      style.overflow = skinSettings->overflow;
      style.padding = skinSettings->padding;
    }
    engine::Gui::Label(label, style, guiLayoutOptions);
    engine::Gui::Label(GetValue(), style, guiLayoutOptions);
    engine::Gui::EndHorizontal();
  }

 protected:
  virtual std::string GetValue() { return ValueText(GETValueEvent ? GETValueEvent() : T{}); }
};

class StringGUI : public GenericGUI<std::string> {
 public:
  using GenericGUI::GenericGUI;
};

class BoolGUI : public GenericGUI<bool> {
 public:
  using GenericGUI::GenericGUI;
};

class IntGUI : public GenericGUI<int32_t> {
 public:
  using GenericGUI::GenericGUI;
};

class FloatGUI : public GenericGUI<float> {
 public:
  using GenericGUI::GenericGUI;
};

class Vector2GUI : public GenericGUI<engine::Vec2> {
 public:
  using GenericGUI::GenericGUI;

 protected:
  std::string GetValue() override;
};

class Vector3GUI : public GenericGUI<engine::Vec3> {
 public:
  using GenericGUI::GenericGUI;

 protected:
  std::string GetValue() override;
};

class GUIDebugger final : public MonoSingleton<GUIDebugger> {
 public:
  static constexpr float Size = 63;

  std::shared_ptr<GUIDebugSettings> guiDebugSettings;
  std::vector<engine::GuiLayoutOption> guiLayoutOptions;
  bool isOpened = false;
  int32_t lastIndex = 0;
  std::map<int32_t, std::shared_ptr<IGUI>> debugValues;

  void AddString(const std::string& label, StringGUI::GetUpdatedValue getValueAction, int32_t& index) {
    index = Add<StringGUI>(label, std::move(getValueAction));
  }
  void AddBool(const std::string& label, BoolGUI::GetUpdatedValue getValueAction, int32_t& index) {
    index = Add<BoolGUI>(label, std::move(getValueAction));
  }
  void AddInt(const std::string& label, IntGUI::GetUpdatedValue getValueAction, int32_t& index) {
    index = Add<IntGUI>(label, std::move(getValueAction));
  }
  void AddFloat(const std::string& label, FloatGUI::GetUpdatedValue getValueAction, int32_t& index) {
    index = Add<FloatGUI>(label, std::move(getValueAction));
  }
  void AddVector2(const std::string& label, Vector2GUI::GetUpdatedValue getValueAction, int32_t& index) {
    index = Add<Vector2GUI>(label, std::move(getValueAction));
  }
  void AddVector3(const std::string& label, Vector3GUI::GetUpdatedValue getValueAction, int32_t& index) {
    index = Add<Vector3GUI>(label, std::move(getValueAction));
  }
  template <class T>
  void AddCustom(const std::string& label, typename GenericGUI<T>::GetUpdatedValue getValueAction, int32_t& index) {
    index = Add<GenericGUI<T>>(label, std::move(getValueAction));
  }
  void Remove(int32_t index) { debugValues.erase(index); }
  void Clear() {
    debugValues.clear();
    isOpened = false;
  }

  void OnSceneStart() override;
  void OnGUI() override;

 private:
  // Rows registered before the scene started get the settings loaded then.
  void LoadSettings();
  template <class Row>
  int32_t Add(const std::string& label, typename Row::GetUpdatedValue getValue) {
    if (!guiDebugSettings) LoadSettings();
    std::shared_ptr<const GUIStyleSettings> style(guiDebugSettings, &guiDebugSettings->guiStyle);
    auto row = std::make_shared<Row>(label, std::move(getValue), guiLayoutOptions, std::move(style));
    const int32_t index = lastIndex++;
    debugValues[index] = std::move(row);
    return index;
  }
};

}  // namespace Trevalin
