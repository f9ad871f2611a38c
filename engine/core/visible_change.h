#pragma once
// The count of visible changes: the setters of everything that is drawn (a transform, an
// object's or a component's switch, a material, a text, a picture, a particle, input)
// bump it when they change something, so that a renderer that remembers the count it last
// drew at can skip a frame in which nothing it would draw changed.
//
// Rules:
//  - Mark() only counts: it never draws, allocates or calls out.
//  - A setter marks only when the value differs, so code that writes the same value every
//    frame does not keep the screen busy.
//  - A field that other code assigns directly is a Marked<T>: assigning a different value
//    marks; reading it costs what reading the plain field costs.
#include <type_traits>
#include <utility>

namespace engine {

class VisibleChange {
 public:
  static void Mark() { ++count_; }
  static unsigned long long Count() { return count_; }

 private:
  static inline unsigned long long count_ = 0;
};

template <class T>
class Marked {
 public:
  Marked() = default;
  Marked(const T& v) : value_(v) {}  // NOLINT: stands in for a plain field
  Marked(T&& v) : value_(std::move(v)) {}  // NOLINT
  template <class U>
    requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::decay_t<U>, Marked>) &&
             (!std::is_same_v<std::decay_t<U>, T>)
  Marked(U&& v) : value_(std::forward<U>(v)) {}  // NOLINT
  Marked(const Marked&) = default;

  Marked& operator=(const Marked& other) { return *this = other.value_; }
  template <class U>
    requires std::is_assignable_v<T&, U&&> && (!std::is_same_v<std::decay_t<U>, Marked>)
  Marked& operator=(U&& v) {
    if constexpr (requires(const T& a, const U& b) { a == b; }) {
      if (value_ == v) return *this;
    }
    value_ = std::forward<U>(v);
    VisibleChange::Mark();
    return *this;
  }

  operator const T&() const { return value_; }  // NOLINT
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
};

template <class T, class U>
bool operator==(const Marked<T>& a, const U& b) {
  return a.get() == b;
}

template <class Os, class T>
  requires requires(Os& os, const T& v) { os << v; }
Os& operator<<(Os& os, const Marked<T>& m) {
  os << m.get();
  return os;
}

}  // namespace engine
