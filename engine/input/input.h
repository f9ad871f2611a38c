#pragma once
#include <string_view>

#include "engine/input/pointer_event.h"
#include "engine/math/math.h"

namespace engine {

enum class Key {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight,
  LeftControl, RightControl, LeftShift, RightShift, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Minus, Equals, Comma, Period, Slash,
  Count
};

// "A".."Z" (also lower case), "0".."9" or "Digit0".."Digit9", and the enumerator names
// ("Space", "LeftControl", ...; case-insensitive; "Enter" is Return). Key::None if unknown.
Key KeyFromName(std::string_view name);
// The enumerator name ("N", "LeftControl"); "None" for Key::None or an invalid value.
const char* KeyName(Key key);

// Keyboard, mouse and pointer state for the current frame. The host queues platform
// events as they arrive; BeginFrame, at the start of each frame, turns them into this
// frame's state and hands the pointer events to the UI event system.
class Input {
 public:
  // Held now.
  static bool GetKey(Key key);
  // Went down / up during this frame's events.
  static bool GetKeyDown(Key key);
  static bool GetKeyUp(Key key);

  // Pixels, origin bottom left; follows the mouse (pointer 0) and the primary pointer: the
  // mouse, or on a touch screen the finger that went down while no pointer was held,
  // until it is lifted (so a tap with a finger picks where it touched).
  static Vec3 mousePosition();
  // Button 0 is the primary pointer (the left mouse button or the first touch);
  // 1 and 2 are pointers pressed with those buttons.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // Pointers held down now.
  static int pointerCount();
  // Mouse wheel steps turned during this frame's events: positive away from the user.
  static float mouseWheel();

  // Host side: queue platform events for the next BeginFrame, in the order they happened.
  static void QueueKey(Key key, bool down);
  static void QueueMouse(Vec2 position);
  static void QueueWheel(float steps);
  static void QueuePointer(PointerEventKind kind, int pointerId, Vec2 position, int button = 0);

  // Frame loop step 1: forgets last frame's downs and ups, then applies the queued events
  // in order (pointer events also go to the UI event system).
  static void BeginFrame();
  // Forgets all state and queued events (tests).
  static void Reset();
};

// Queues a press and a release of the primary pointer at the centre of the UI control of
// that name (FindUiControl) for the next frame; they take the normal pointer path
// (whatever is on top there gets them). False if there is no such control.
bool QueueClickOnUiControl(std::string_view name);

}  // namespace engine
