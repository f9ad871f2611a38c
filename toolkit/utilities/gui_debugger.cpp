/*
 * Loads and checks the value debugger's settings, formats numbers, and draws the panel. Load
 * fetches the resource text and hands it to Parse, which first rejects repeated keys and then
 * reads the fields through Fields. Problems found in the fields travel as BadField exceptions up
 * to Parse, which turns them into an error text and default settings. GUIDebugger keeps the result
 * in a shared object that its rows point into, and OnGUI walks those rows while the panel is open.
 */
#include "toolkit/utilities/gui_debugger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/platform/screen.h"
#include "engine/services/log.h"
#include "engine/storage/resources.h"

namespace Trevalin {
namespace {

using nlohmann::json;

constexpr float kMaxItemSide = 16384;
constexpr int kMaxFontSize = 1000;
constexpr int kMaxOffset = 16384;

// Carries a finished message, with the field's path in front where there is one; Parse catches it
// and passes the text on unchanged.
struct BadField : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads an object's fields by name; a field it was not asked for is an error.
class Fields {
 public:
  // Keeps a reference to the value, not a copy, so the parsed document must outlive this reader.
  // The root has an empty path, and its messages then start without a prefix.
  Fields(const json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) throw BadField(Where() + "expected an object, found " + value_.dump());
  }
  const json& Need(const std::string& key) {
    // Recorded before the lookup, so that CheckNoOthers later accepts this key.
    read_.push_back(key);
    auto it = value_.find(key);
    if (it == value_.end()) throw BadField(Where() + "missing field \"" + key + "\"");
    return *it;
  }
  float Float(const std::string& key, float min, float max) {
    const json& v = Need(key);
    if (!v.is_number()) throw BadField(At(key) + "expected a number, found " + v.dump());
    // The range is tested in double, before narrowing to float can round the number. Both limits
    // are allowed.
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < min || d > max)
      throw BadField(At(key) + v.dump() + " is outside " + Text(min) + ".." + Text(max));
    return static_cast<float>(d);
  }
  int Int(const std::string& key, int min, int max) {
    const json& v = Need(key);
    // A number written with a fraction part is refused even when it is whole: 24 passes, 24.0 does
    // not.
    if (!v.is_number_integer()) throw BadField(At(key) + "expected a whole number, found " + v.dump());
    // Read wide so that 5000000000 fails the range test instead of being cut down to an int that
    // might pass.
    const long long n = v.get<long long>();
    if (n < min || n > max)
      throw BadField(At(key) + v.dump() + " is outside " + std::to_string(min) + ".." + std::to_string(max));
    return static_cast<int>(n);
  }
  Fields Object(const std::string& key) { return Fields(Need(key), Path(key)); }
  // Call this last: a field that has not been read yet counts as unknown.
  void CheckNoOthers() const {
    for (auto it = value_.begin(); it != value_.end(); ++it)
      if (std::find(read_.begin(), read_.end(), it.key()) == read_.end())
        throw BadField(At(it.key()) + "unknown field");
  }

 private:
  static std::string Text(float f) { return GeneralText(f); }
  std::string Path(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  std::string At(const std::string& key) const { return Path(key) + ": "; }
  std::string Where() const { return path_.empty() ? std::string() : path_ + ": "; }

  const json& value_;
  std::string path_;
  std::vector<std::string> read_;
};

// The parser keeps the last of a repeated key without a word; here it is an error naming
// the field ("guiStyle: field \"fontSize\" appears twice").
json ParseWithoutRepeatedKeys(std::string_view text) {
  struct Open {
    std::set<std::string> keys;
    std::string key;
  };
  // One entry for each object still open, outermost first, each with the keys seen so far and the
  // latest one.
  std::vector<Open> objects;
  const auto path = [&] {
    std::string p;
    // Leaves out the innermost object, whose latest key is the repeated one. With left repeated
    // inside border the stack is root, guiStyle, border, and the path is "guiStyle.border".
    for (size_t i = 0; i + 1 < objects.size(); ++i) p += (p.empty() ? "" : ".") + objects[i].key;
    return p;
  };
  return json::parse(text, [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: objects.emplace_back(); break;
      case json::parse_event_t::object_end: objects.pop_back(); break;
      case json::parse_event_t::key: {
        Open& top = objects.back();
        top.key = parsed.get<std::string>();
        // Each object has its own key set, so left may appear in both border and padding.
        if (!top.keys.insert(top.key).second) {
          const std::string where = path();
          throw BadField((where.empty() ? "" : where + ": ") + "field \"" + top.key + "\" appears twice");
        }
        break;
      }
      default: break;
    }
    // Returning false would make the parser discard the value.
    return true;
  });
}

engine::RectOffset ReadOffset(Fields f) {
  engine::RectOffset o;
  o.left = f.Int("left", -kMaxOffset, kMaxOffset);
  o.right = f.Int("right", -kMaxOffset, kMaxOffset);
  o.top = f.Int("top", -kMaxOffset, kMaxOffset);
  o.bottom = f.Int("bottom", -kMaxOffset, kMaxOffset);
  f.CheckNoOthers();
  return o;
}

// Replaces the point of a classic-formatted number by the wanted separator.
std::string WithSeparator(std::string text, char separator) {
  if (separator != '.')
    for (char& c : text)
      if (c == '.') c = separator;
  return text;
}

constexpr int kFloatDigits = 7;
constexpr int kDoubleDigits = 15;

std::string General(double value, int digits, char separator) {
  // Handled first because %G would print NAN and INF instead.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[48];
  // %G drops trailing zeros and changes to an exponent once the number needs more digits than
  // allowed: with 7 digits 1234567 stays plain and 10000000 becomes 1E+07.
  std::snprintf(buf, sizeof buf, "%.*G", digits, value);
  return WithSeparator(buf, separator);
}

}  // namespace

std::string GeneralText(float value, char decimalSeparator) {
  return General(value, kFloatDigits, decimalSeparator);
}
std::string GeneralText(double value, char decimalSeparator) {
  return General(value, kDoubleDigits, decimalSeparator);
}

// All or nothing: the first problem ends the reading, and the fields filled in so far are dropped
// for a fresh default object.
GUIDebugSettings GUIDebugSettings::Parse(std::string_view text, std::string* error) {
  GUIDebugSettings s;
  try {
    // The parser would take a NUL byte for the end and drop what follows it.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
      throw BadField("a NUL byte at offset " + std::to_string(nul) + ", which JSON text never holds");
    const json root = ParseWithoutRepeatedKeys(text);
    Fields f(root, "");
    s.guiItemHeight = f.Float("guiItemHeight", 0, kMaxItemSide);
    s.guiItemWidth = f.Float("guiItemWidth", 0, kMaxItemSide);
    Fields style = f.Object("guiStyle");
    s.guiStyle.fontSize = style.Int("fontSize", 1, kMaxFontSize);
    s.guiStyle.border = ReadOffset(style.Object("border"));
    s.guiStyle.padding = ReadOffset(style.Object("padding"));
    s.guiStyle.margin = ReadOffset(style.Object("margin"));
    s.guiStyle.overflow = ReadOffset(style.Object("overflow"));
    // Checked for each object on its own, as a reader knows only the keys of its own level.
    style.CheckNoOthers();
    f.CheckNoOthers();
  } catch (const json::parse_error& e) {
    if (error) *error = std::string("not valid JSON (") + e.what() + ")";
    return {};
  } catch (const BadField& e) {
    if (error) *error = e.what();
    return {};
  }
  // Load takes an empty error text as success, so a message left from an earlier call must not
  // remain.
  if (error) error->clear();
  return s;
}

GUIDebugSettings GUIDebugSettings::Load() {
  const std::string name = std::string(kResourceName) + ".json";
  std::string where = name;
  try {
    where = engine::Resources::Path(name).string();
    std::optional<std::string> text = engine::Resources::LoadText(name, kMaxBytes);
    if (!text) {
      engine::Log::Error(where + ": no such file; the value debugger uses its default settings");
      return {};
    }
    std::string error;
    GUIDebugSettings s = Parse(*text, &error);
    if (error.empty()) return s;
    engine::Log::Error(where + ": " + error + "; the value debugger uses its default settings");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string(e.what()) + "; the value debugger uses its default settings");
  }
  return {};
}

// Without a callback the row shows a zero vector, "X:0 Y:0".
std::string Vector2GUI::GetValue() { return VectorText(GETValueEvent ? GETValueEvent() : engine::Vec2(0)); }

std::string Vector3GUI::GetValue() { return VectorText(GETValueEvent ? GETValueEvent() : engine::Vec3(0)); }

void GUIDebugger::LoadSettings() {
  guiDebugSettings = std::make_shared<GUIDebugSettings>(GUIDebugSettings::Load());
  // Each row copies these options when it is added, so a later change to the cell size does not
  // reach existing rows, while the style is shared and does.
  guiLayoutOptions = {engine::GuiLayoutOption::Height(guiDebugSettings->guiItemHeight),
                      engine::GuiLayoutOption::Width(guiDebugSettings->guiItemWidth)};
}

void GUIDebugger::OnSceneStart() {
  // Add may already have loaded the settings. Loading again would replace the object, and rows
  // added earlier would keep pointing at the old one.
  if (!guiDebugSettings) LoadSettings();
}

void GUIDebugger::OnGUI() {
  const float width = static_cast<float>(engine::Screen::width());
  // Drawn before the test below, so the button is there to open a closed panel. The width is read
  // on each pass, which keeps it at the right edge when the screen size changes.
  if (engine::Gui::Button({width - Size, 0, Size, Size}, engine::Gui::BlackTexture())) isOpened = !isOpened;
  if (!isOpened) return;
  // A row may add or remove rows while it draws: step by key, as iterators may not last.
  for (auto it = debugValues.begin(); it != debugValues.end();) {
    // Copied before drawing, because a row that removes itself also destroys its map entry.
    const int32_t index = it->first;
    if (std::shared_ptr<IGUI> row = it->second) row->OnGUI();  // kept alive while it draws
    // Finds the next larger index still present. If row 3 removes itself and row 4, drawing goes
    // on at 5; after a Clear the map is empty and the loop ends. A row added meanwhile gets a
    // higher index and is drawn in this same pass.
    it = debugValues.upper_bound(index);
  }
}

}  // namespace Trevalin
