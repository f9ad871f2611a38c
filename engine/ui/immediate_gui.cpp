/*
 * Runs an immediate-mode GUI in passes over one shared state. BeginPass records the pointer and
 * opens the screen frame; Label and the horizontal groups then take space from the innermost
 * frame, while Button uses the rectangle it is given, and both append items to the pass being
 * built. EndPass compares that pass with the previous one, marks a visible change if they differ,
 * and publishes it as the last pass, which LastPass and ButtonAt read. Outside a pass the drawing
 * and group calls do nothing.
 */
#include "engine/ui/immediate_gui.h"

#include <algorithm>
#include <optional>

#include "engine/core/visible_change.h"

namespace engine {
namespace {

// A layout frame: the screen (vertical) or an open horizontal group.
struct Frame {
  bool horizontal = false;
  float x = 0, y = 0;            // top left
  float usedWidth = 0, usedHeight = 0;
  // Index of the horizontal group within its pass; -1 for the screen frame.
  int group = -1;
};

struct State {
  bool inPass = false;
  GuiPointer pointer;
  int screenHeight = 0;
  // Outlives the pass it began in, since the release may come many passes later.
  std::optional<Vec2> press;  // top-left coordinates of the press in progress
  std::optional<Vec2> release;  // of this pass's release
  std::vector<Frame> frames;
  GuiPass building;
  GuiPass last;
};

State& S() {
  static State s;
  return s;
}

// Flips y between a bottom-left and a top-left origin: on a screen 600 high, y 590 becomes 10.
Vec2 TopLeft(Vec2 p, int screenHeight) { return {p.x, static_cast<float>(screenHeight) - p.y}; }

// Places a block of this size (margins outside) in the innermost frame; its top left.
Vec2 Place(float width, float height, const RectOffset& margin) {
  // Needs an open frame, which BeginPass supplies; callers check inPass first.
  Frame& f = S().frames.back();
  Vec2 at;
  if (f.horizontal) {
    at = {f.x + f.usedWidth + static_cast<float>(margin.left), f.y + static_cast<float>(margin.top)};
    f.usedWidth += static_cast<float>(margin.left + margin.right) + width;
    f.usedHeight = std::max(f.usedHeight, static_cast<float>(margin.top + margin.bottom) + height);
  } else {
    at = {f.x + static_cast<float>(margin.left), f.y + f.usedHeight + static_cast<float>(margin.top)};
    // Margins of neighbours add up rather than overlap. With height 20 and margins of 4 above and
    // below, the first block lies at y 4 and leaves usedHeight at 28, so the second lies at 32.
    f.usedHeight += static_cast<float>(margin.top + margin.bottom) + height;
    f.usedWidth = std::max(f.usedWidth, static_cast<float>(margin.left + margin.right) + width);
  }
  return at;
}

int CurrentGroup() {
  // Searches from the innermost frame outwards, so a label in nested groups belongs to the inner
  // one only.
  for (auto it = S().frames.rbegin(); it != S().frames.rend(); ++it)
    if (it->horizontal) return it->group;
  return -1;
}

size_t CodePoints(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Skips UTF-8 continuation bytes (binary 10xxxxxx), so a character of several bytes counts
    // once per code point.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::vector<std::vector<std::string>> GuiPass::GroupTexts() const {
  // One list per group opened, so a group without labels of its own keeps an empty list at its
  // index.
  std::vector<std::vector<std::string>> out(static_cast<size_t>(groups));
  for (const GuiItem& item : items)
    if (item.kind == GuiItem::Kind::Label && item.group >= 0) out[static_cast<size_t>(item.group)].push_back(item.text);
  return out;
}

void Gui::BeginPass(const GuiPointer& pointer, int screenWidth, int screenHeight) {
  (void)screenWidth;
  State& s = S();
  s.inPass = true;
  s.pointer = pointer;
  s.screenHeight = screenHeight;
  s.release.reset();
  const Vec2 at = TopLeft(pointer.position, screenHeight);
  // The press is stored before the release is tested, so a press and release within the same pass
  // still make a click. A release with no press on record is ignored.
  if (pointer.down) s.press = at;
  if (pointer.up && s.press) s.release = at;
  s.frames.assign(1, Frame{});
  s.building.items.clear();
  s.building.groups = 0;
  s.building.screenHeight = screenHeight;
}

void Gui::EndPass() {
  State& s = S();
  if (!s.inPass) return;
  s.inPass = false;
  // Cleared only now, because the buttons of this pass needed the press to recognise their click.
  if (s.pointer.up) s.press.reset();
  s.frames.clear();
  // An immediate-mode pass has no setters to mark it: its change is a pass that draws
  // other items than the last one.
  if (s.building.items != s.last.items || s.building.screenHeight != s.last.screenHeight) VisibleChange::Mark();
  // Swapped, not moved: the next pass reuses the storage.
  std::swap(s.last, s.building);
  s.building.items.clear();
  s.building.groups = 0;
}

bool Gui::inPass() { return S().inPass; }

bool Gui::Button(const Rect& rect, std::shared_ptr<const Texture> texture) {
  State& s = S();
  if (!s.inPass) return false;
  GuiItem item;
  item.kind = GuiItem::Kind::Button;
  item.rect = rect;
  item.texture = std::move(texture);
  s.building.items.push_back(std::move(item));
  // True only in the pass of the release, and only if the press began inside the same rectangle;
  // dragging on or off it doesn't click.
  return s.press && s.release && rect.Contains(*s.press) && rect.Contains(*s.release);
}

void Gui::BeginHorizontal() {
  State& s = S();
  if (!s.inPass) return;
  const Frame& parent = s.frames.back();
  Frame f;
  f.horizontal = true;
  // Starts where the parent's next block would go.
  f.x = parent.horizontal ? parent.x + parent.usedWidth : parent.x;
  f.y = parent.horizontal ? parent.y : parent.y + parent.usedHeight;
  // Numbered from 0 in order of opening, nested groups included; GroupTexts uses the number as an
  // index.
  f.group = s.building.groups++;
  s.frames.push_back(f);
}

void Gui::EndHorizontal() {
  State& s = S();
  // The screen frame must stay, so an EndHorizontal without an open group is ignored.
  if (!s.inPass || s.frames.size() < 2) return;
  const Frame group = s.frames.back();
  s.frames.pop_back();
  // The group is popped first, so that Place charges its whole size to the parent as one block.
  Place(group.usedWidth, group.usedHeight, {});
}

void Gui::Label(std::string_view text, const GuiStyle& style, std::span<const GuiLayoutOption> options) {
  State& s = S();
  if (!s.inPass) return;
  float width = static_cast<float>(style.padding.left + style.padding.right) + TextWidth(text, style.fontSize);
  // A trailing newline adds a line: a text of one line ending in a newline is two lines high.
  const auto lines = static_cast<float>(1 + std::count(text.begin(), text.end(), '\n'));
  float height = static_cast<float>(style.padding.top + style.padding.bottom) + lines * LineHeight(style.fontSize);
  // Options replace the measured size, padding included but margins not. Negative values become 0,
  // and the later of two options for the same side wins.
  for (const GuiLayoutOption& o : options) {
    const float v = std::max(o.value, 0.0f);
    if (o.kind == GuiLayoutOption::Kind::FixedWidth) width = v;
    else height = v;
  }
  const Vec2 at = Place(width, height, style.margin);
  GuiItem item;
  item.kind = GuiItem::Kind::Label;
  item.rect = {at.x, at.y, width, height};
  item.text = std::string(text);
  item.style = style;
  item.group = CurrentGroup();
  s.building.items.push_back(std::move(item));
}

GuiStyle Gui::LabelStyle() {
  GuiStyle style;
  style.padding = {2, 2, 1, 2};
  return style;
}

std::shared_ptr<const Texture> Gui::BlackTexture() {
  static const std::shared_ptr<const Texture> black = [] {
    auto t = std::make_shared<Texture>("black", 1, 1);
    t->pixels = {0, 0, 0, 255};
    return t;
  }();
  return black;
}

float Gui::TextWidth(std::string_view text, int fontSize) {
  size_t longest = 0;
  // The end is included so that empty text still gets one round; start then moves to size + 1 and
  // the loop stops.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    longest = std::max(longest, CodePoints(text.substr(start, end - start)));
    start = end + 1;
  }
  // An estimate from the longest line, not from glyphs: 4 code points at size 20 give 4 * 20 *
  // 0.55 = 44.
  return static_cast<float>(longest) * static_cast<float>(std::max(fontSize, 0)) * 0.55f;
}

float Gui::LineHeight(int fontSize) { return static_cast<float>(std::max(fontSize, 0)) * 1.25f; }

const GuiPass& Gui::LastPass() { return S().last; }

bool Gui::ButtonAt(Vec2 pointerPosition) {
  const GuiPass& last = S().last;
  // Flipped with the height that pass was built for, to match its items' rectangles even if the
  // screen has since been resized.
  const Vec2 at = TopLeft(pointerPosition, last.screenHeight);
  return std::any_of(last.items.begin(), last.items.end(), [&](const GuiItem& item) {
    return item.kind == GuiItem::Kind::Button && item.rect.Contains(at);
  });
}

void Gui::Reset() {
  State& s = S();
  // Also drops a press in progress and the last pass, so ButtonAt finds nothing until another pass
  // ends.
  s = State{};
}

}  // namespace engine
