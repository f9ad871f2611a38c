/*
 * Turns queued platform events into per-frame input state. The Queue methods only append;
 * BeginFrame clears the down and up flags and the wheel, takes the queue and applies its events in
 * order, while held keys and pointers carry over from frame to frame. Pointer events update the
 * button state first and then go to the UI event system. All of it lives in one static State that
 * the getters read.
 */
#include "engine/input/input.h"

#include <array>
#include <cctype>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/visible_change.h"
#include "engine/input/event_system.h"
#include "engine/ui/ui_controls.h"

namespace engine {
namespace {

constexpr int kKeyCount = static_cast<int>(Key::Count);
constexpr int kButtons = 3;

// Indexed by the Key value, so the names have to follow the enum's order, one for each value; a
// shorter list would leave null pointers at the end.
const char* const kKeyNames[kKeyCount] = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
    "Space", "Return", "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
    "LeftControl", "RightControl", "LeftShift", "RightShift", "LeftAlt", "RightAlt",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Minus", "Equals", "Comma", "Period", "Slash",
};

struct KeyEvent {
  Key key;
  bool down;
};
struct MouseEvent {
  Vec2 position;
};
struct WheelEvent {
  float steps;
};
struct PointerEvent {
  PointerEventKind kind;
  int pointerId;
  Vec2 position;
  int button;
};
using Event = std::variant<KeyEvent, MouseEvent, PointerEvent, WheelEvent>;

struct Pointer {
  Vec2 last{0};
  Vec2 press{0};
  int button = 0;
};

struct State {
  std::array<bool, kKeyCount> held{}, down{}, up{};
  Vec2 mouse{0};
  float wheel = 0;  // this frame's wheel steps
  // The down flag is set when a count leaves 0 and the up flag when it returns there: two pointers
  // holding button 1 give one down, and one up when the second lifts.
  std::array<int, kButtons> buttonHolders{};  // pointers holding each button
  std::array<bool, kButtons> buttonDown{}, buttonUp{};
  std::unordered_map<int, Pointer> pointers;  // held pointers
  std::vector<Event> queue;
  // The primary pointer: the mouse (id 0), or on a touch screen the finger that went down
  // while no pointer was held, until it is lifted.
  int primary = 0;
};

State& S() {
  static State s;
  return s;
}

bool ValidKey(Key k) { return static_cast<int>(k) > 0 && static_cast<int>(k) < kKeyCount; }

// Button 0 is the primary pointer only; other buttons are whichever pointers use them.
int ButtonOf(int pointerId, int button) {
  // Finger 5 with button 0 gives 0 while it is primary and -1 otherwise; -1 leaves the button
  // state alone, though the pointer's events still reach the UI.
  if (button == 0) return pointerId == S().primary ? 0 : -1;
  return button > 0 && button < kButtons ? button : -1;
}

// Repeated downs of a held key and ups of a key not held set no flag. A down and an up in the same
// frame set both flags and leave the key not held.
void ApplyKey(const KeyEvent& e) {
  if (!ValidKey(e.key)) return;
  auto& s = S();
  int i = static_cast<int>(e.key);
  if (e.down && !s.held[i]) {
    s.held[i] = true;
    s.down[i] = true;
  } else if (!e.down && s.held[i]) {
    s.held[i] = false;
    s.up[i] = true;
  }
}

void ApplyPointer(const PointerEvent& e) {
  auto& s = S();
  PointerEventData data;
  data.pointerId = e.pointerId;
  data.position = e.position;
  auto it = s.pointers.find(e.pointerId);
  bool isPrimary = e.pointerId == s.primary;
  if (e.kind == PointerEventKind::Down) {
    bool wasHeld = it != s.pointers.end();
    // Tested before the pointer is added to the map, since a first finger needs it empty. Id 0
    // takes over even while others are held.
    if (!wasHeld && e.button == 0 && (s.pointers.empty() || e.pointerId == 0)) s.primary = e.pointerId;
    isPrimary = e.pointerId == s.primary;
    Pointer& p = s.pointers[e.pointerId];
    // A second down without an up restarts the press position but keeps the first button and adds
    // no holder.
    if (!wasHeld) p.button = e.button;
    p.last = p.press = e.position;
    if (int b = ButtonOf(e.pointerId, p.button); b >= 0 && !wasHeld) {
      if (s.buttonHolders[b]++ == 0) s.buttonDown[b] = true;
    }
    data.button = p.button;
    data.pressPosition = p.press;
  } else {
    if (it == s.pointers.end()) {
      // Not held: only an exit means anything (a pointer leaving without a press).
      if (e.kind != PointerEventKind::Exit) return;
      data.button = e.button;
      data.pressPosition = e.position;
    } else {
      Pointer& p = it->second;
      data.delta = e.position - p.last;
      data.pressPosition = p.press;
      data.button = p.button;
      p.last = e.position;
      if (e.kind == PointerEventKind::Up) {
        // Has to come before primary is reset: with primary back at 0, ButtonOf would give -1 for
        // a finger with another id, and button 0 would stay held.
        if (int b = ButtonOf(e.pointerId, p.button); b >= 0 && s.buttonHolders[b] > 0) {
          if (--s.buttonHolders[b] == 0) s.buttonUp[b] = true;
        }
        s.pointers.erase(it);
        // isPrimary keeps its earlier value, so the lift position still reaches the mouse below.
        if (e.pointerId == s.primary) s.primary = 0;
      }
    }
  }
  // The mouse position follows the primary pointer: the first finger on a touch screen.
  if ((e.pointerId == 0 || isPrimary) && e.kind != PointerEventKind::Exit) s.mouse = e.position;
  // Runs last, so handlers that read Input see this event applied, but not the ones behind it in
  // the queue.
  UiEventSystem::Dispatch(e.kind, data);
}

}  // namespace

Key KeyFromName(std::string_view name) {
  if (name.size() == 1) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // Relies on the enum listing A to Z, and likewise the digits, without gaps: N is 13 past A.
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Digit0) + (c - '0'));
  }
  auto lower = [](std::string_view v) {
    std::string out(v);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  std::string n = lower(name);
  if (n == "enter") return Key::Return;
  if (n == "ctrl" || n == "control") return Key::LeftControl;
  for (int i = 1; i < kKeyCount; ++i)
    if (lower(kKeyNames[i]) == n) return static_cast<Key>(i);
  return Key::None;
}

const char* KeyName(Key key) {
  int i = static_cast<int>(key);
  return i > 0 && i < kKeyCount ? kKeyNames[i] : "None";
}

bool Input::GetKey(Key key) { return ValidKey(key) && S().held[static_cast<int>(key)]; }
bool Input::GetKeyDown(Key key) { return ValidKey(key) && S().down[static_cast<int>(key)]; }
bool Input::GetKeyUp(Key key) { return ValidKey(key) && S().up[static_cast<int>(key)]; }

Vec3 Input::mousePosition() { return Vec3(S().mouse, 0); }

bool Input::GetMouseButton(int b) { return b >= 0 && b < kButtons && S().buttonHolders[b] > 0; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kButtons && S().buttonDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kButtons && S().buttonUp[b]; }
int Input::pointerCount() { return static_cast<int>(S().pointers.size()); }

// Input is a visible change of its own: a press shows on a button before any handler runs.
void Input::QueueKey(Key key, bool down) {
  VisibleChange::Mark();
  S().queue.push_back(KeyEvent{key, down});
}
// Moves the mouse position only; the UI hears of pointers through QueuePointer.
void Input::QueueMouse(Vec2 position) {
  VisibleChange::Mark();
  S().queue.push_back(MouseEvent{position});
}
void Input::QueuePointer(PointerEventKind kind, int pointerId, Vec2 position, int button) {
  VisibleChange::Mark();
  S().queue.push_back(PointerEvent{kind, pointerId, position, button});
}

void Input::QueueWheel(float steps) {
  VisibleChange::Mark();
  S().queue.push_back(WheelEvent{steps});
}
float Input::mouseWheel() { return S().wheel; }

void Input::BeginFrame() {
  auto& s = S();
  s.wheel = 0;
  s.down.fill(false);
  s.up.fill(false);
  s.buttonDown.fill(false);
  s.buttonUp.fill(false);
  // Events queued by handlers while these run belong to the next frame.
  std::vector<Event> events;
  events.swap(s.queue);
  for (const Event& e : events) {
    // Whatever no branch takes is read as a PointerEvent, so a new event type needs its own
    // branch, or std::get throws.
    if (auto* k = std::get_if<KeyEvent>(&e))
      ApplyKey(*k);
    else if (auto* m = std::get_if<MouseEvent>(&e))
      s.mouse = m->position;
    else if (auto* w = std::get_if<WheelEvent>(&e))
      s.wheel += w->steps;
    else
      ApplyPointer(std::get<PointerEvent>(e));
  }
}

void Input::Reset() {
  S() = State{};
  UiEventSystem::Reset();
}

bool QueueClickOnUiControl(std::string_view name) {
  // The centre is taken now, not when the events run. Both events land in one BeginFrame, so with
  // no other pointer held, button 0 reads down and up in that frame but not held.
  auto center = UiControlScreenCenter(name);
  if (!center) return false;
  Input::QueuePointer(PointerEventKind::Down, 0, *center);
  Input::QueuePointer(PointerEventKind::Up, 0, *center);
  return true;
}

}  // namespace engine
