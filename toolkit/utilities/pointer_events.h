#pragma once
// Events of the pointer panel: ordered listener lists that callers add to and remove
// from, invoked in order. A listener is found again for removal by its identity
// (object and member function, function pointer, or key), so the handler that was added
// can be taken out with an equal Listener built the same way.
#include "engine/input/pointer_event.h"
#include "engine/math/math.h"
#include "toolkit/core/listener.h"

template <class... Args>
class PanelEvent {
 public:
  using Callback = Trevalin::Listener<Args...>;

  void AddListener(Callback listener) { listeners_.Add(std::move(listener)); }
  // Removes the most recently added equal listener; nothing when there is none.
  void RemoveListener(const Callback& listener) { listeners_.Remove(listener); }
  void RemoveAllListeners() { listeners_.Clear(); }
  int ListenerCount() const { return static_cast<int>(listeners_.Count()); }

  void Invoke(Args... args) const { listeners_.Invoke(args...); }

 private:
  Trevalin::ListenerList<Args...> listeners_;
};

// A position in reference units.
class PositionEvent : public PanelEvent<engine::Vec2> {};
// The raw pointer-event record.
class PointerEventDataEvent : public PanelEvent<const engine::PointerEventData&> {};
// A bare notification.
class EmptyEvent : public PanelEvent<> {};
