#pragma once
// The setter of a value tween, type-erased so that a small one lives inside the tween's hot
// record: a plain function pointer and up to kCaptureSize bytes of the callable's state.
// Callables that are larger, aligned beyond a pointer, or not trivially copyable and
// destructible are kept whole in an InlineFunction instead (reached through one more
// pointer when called).
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/tween/inline_function.h"

namespace engine::tween::detail {

class ValueSetter {
 public:
  // x and y of the current value; one-dimensional tweens ignore y.
  using Apply = void (*)(void* capture, double x, double y);
  using Spilled = InlineFunction<void(double, double)>;
  static constexpr std::size_t kCaptureSize = 16;

  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, ValueSetter> && std::is_invocable_v<F&, double, double>)
  ValueSetter(F&& f) {
    using T = std::decay_t<F>;
    if constexpr (sizeof(T) <= kCaptureSize && alignof(T) <= alignof(void*) && std::is_trivially_copyable_v<T> &&
                  std::is_trivially_destructible_v<T>) {
      ::new (static_cast<void*>(capture_)) T(std::forward<F>(f));
      apply_ = [](void* capture, double x, double y) { (*std::launder(static_cast<T*>(capture)))(x, y); };
    } else {
      spilled_ = Spilled(std::forward<F>(f));
    }
  }

  // Null when the callable was kept whole (see spilled()).
  Apply apply() const { return apply_; }
  const unsigned char* capture() const { return capture_; }
  Spilled& spilled() { return spilled_; }

  // Calls a setter kept whole; its capture holds the address of the InlineFunction.
  static void CallSpilled(void* capture, double x, double y) {
    Spilled* f;
    std::memcpy(&f, capture, sizeof f);
    (*f)(x, y);
  }

 private:
  Apply apply_ = nullptr;
  alignas(void*) unsigned char capture_[kCaptureSize] = {};
  Spilled spilled_;
};

}  // namespace engine::tween::detail
