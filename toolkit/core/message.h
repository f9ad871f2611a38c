#pragma once
#include "engine/time/time.h"
#include "toolkit/core/listener.h"

#include <utility>

// A channel that listeners subscribe to and its owner fires with Send.
// Message<> takes no argument and remembers when it last reached a listener;
// Message<T>, Message<T, TV> and Message<T, TV, TK> pass their arguments to every listener.
template <class... Args>
class Message {
 public:
  using Callback = Trevalin::Listener<Args...>;

  Message() = default;

  void AddListener(Callback callback) { callbacks.Add(std::move(callback)); }
  void RemoveListener(const Callback& callback) { callbacks.Remove(callback); }
  void Clear() { callbacks.Clear(); }

  void Send(Args... args) {
    if (callbacks.Empty()) return;
    callbacks.Invoke(std::forward<Args>(args)...);
  }

 private:
  Trevalin::ListenerList<Args...> callbacks;
};

template <>
class Message<> {
 public:
  using Callback = Trevalin::Listener<>;

  Message() = default;

  void AddListener(Callback callback) { callbacks.Add(std::move(callback)); }
  void RemoveListener(const Callback& callback) { callbacks.Remove(callback); }
  void Clear() { callbacks.Clear(); }

  void Send() {
    if (callbacks.Empty()) return;
    callTime = engine::Time::time();
    callbacks.Invoke();
  }

  // Game time of the last Send that reached a listener; 0 before that.
  float LastCallTime() const { return callTime; }

 private:
  Trevalin::ListenerList<> callbacks;
  float callTime = 0;
};
