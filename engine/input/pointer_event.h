#pragma once
#include "engine/math/math.h"

namespace engine {

class GameObject;

enum class PointerEventKind { Down, Drag, Up, Exit };

// Real pointers have ids from 0 up (the mouse and the first touch are 0). A pointer that
// code makes up, such as a keyboard stand-in for a second finger, takes this id instead.
inline constexpr int kVirtualPointerId = -1;

// What a UI handler is told about one pointer event. Positions are screen pixels,
// origin bottom left.
struct PointerEventData {
  int pointerId = 0;
  Vec2 position{0};
  Vec2 delta{0};  // move since this pointer's previous event
  Vec2 pressPosition{0};
  int button = 0;  // 0 primary, 1 secondary, 2 middle
  // The object under the pointer at the press (the one that took the pointer), if any.
  GameObject* pressObject = nullptr;
};

// A UI component takes an event by implementing the matching interface. The event
// system walks up from the UI element under the pointer to the first active, enabled
// component that implements it.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};

class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData& data) = 0;
};

class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(const PointerEventData& data) = 0;
};

// Press and release over the same element.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

}  // namespace engine
