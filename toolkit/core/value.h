#pragma once
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "toolkit/core/listener.h"

namespace Trevalin {

// When a value counts as empty: a null pointer (raw or smart) or an optional without a
// value. Plain values are never empty. Specialise for other nullable types.
template <class T>
struct ValueTraits {
  static bool IsEmpty(const T& value) {
    if constexpr (requires { value == nullptr; }) {
      return value == nullptr;
    } else {
      return false;
    }
  }
};

template <class T>
struct ValueTraits<std::optional<T>> {
  static bool IsEmpty(const std::optional<T>& value) { return !value.has_value(); }
};

}  // namespace Trevalin

// Holds a value and the one before the last assignment, lets a filter rewrite every
// assigned value and tells its listeners when an assignment changed it.
template <class T>
class Value {
 public:
  using Callback = Trevalin::Listener<T>;
  // Takes (previousValue, newValue) and returns the value to keep.
  using Filter = std::function<T(T, T)>;

  Value() : currentValue(), previousValue() {}
  explicit Value(T initialValue) : currentValue(std::move(initialValue)), previousValue(currentValue) {}

  const T& CurrentValue() const { return currentValue; }
  const T& PreviousValue() const { return previousValue; }
  const T& Get() const { return currentValue; }
  const T& GetPreviousValue() const { return previousValue; }

  void AddChangeListener(Callback callback) { set.Add(std::move(callback)); }
  void RemoveChangeListener(const Callback& callback) { set.Remove(callback); }

  // An empty filter removes the current one.
  void SetFilter(Filter newFilter) { filter = std::move(newFilter); }

  // Assigns and tells the listeners if the value changed.
  void Set(T value) {
    Assign(std::move(value));
    if (set.Empty()) return;
    const bool previousEmpty = IsEmpty(previousValue);
    const bool changed = previousEmpty ? !IsEmpty(currentValue) : !(previousValue == currentValue);
    if (changed) Notify();
  }

  // Assigns and tells the listeners whether or not the value changed.
  void SetAndForceUpdate(T value) {
    Assign(std::move(value));
    if (!set.Empty()) Notify();
  }

  // Assigns without telling anyone.
  void SetAndDontUpdate(T value) { Assign(std::move(value)); }

  // False while the current value is empty, whatever `value` is.
  bool Is(const T& value) const {
    if (IsEmpty(currentValue)) return false;
    return currentValue == value;
  }

 private:
  static bool IsEmpty(const T& v) { return Trevalin::ValueTraits<T>::IsEmpty(v); }

  void Assign(T value) {
    previousValue = currentValue;
    currentValue = std::move(value);
    if (filter) currentValue = filter(previousValue, currentValue);
  }

  // Every listener gets the same value even if one of them assigns again.
  void Notify() { set.Invoke(currentValue); }

  Trevalin::ListenerList<T> set;
  Filter filter;
  T currentValue;
  T previousValue;
};
