#pragma once
// A member that a copy of its owner does not take over: the copy starts from a fresh T.
// Components keep their registration and run-time state in one, so that their copy
// constructors can stay the defaults (and a new field is never forgotten in a copy).
#include <utility>

namespace engine {

template <class T>
class NotCopied {
 public:
  NotCopied() = default;
  NotCopied(const NotCopied&) {}
  NotCopied& operator=(const NotCopied&) { return *this; }

  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
};

}  // namespace engine
