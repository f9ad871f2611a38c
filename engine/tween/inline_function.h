#pragma once
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace engine::tween {

// A move-only callable that keeps small callables (up to kSize bytes) inside itself, so
// a pooled tween can hold its setter and completion callback without a heap block.
// Larger callables fall back to one heap block, made when the callable is stored.
template <class Signature, std::size_t kSize = 40>
class InlineFunction;

template <class T>
struct IsStdFunction : std::false_type {};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type {};

template <class R, class... Args, std::size_t kSize>
class InlineFunction<R(Args...), kSize> {
 public:
  InlineFunction() = default;
  InlineFunction(std::nullptr_t) {}

  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, InlineFunction> && std::is_invocable_r_v<R, F&, Args...>)
  InlineFunction(F&& f) {
    Store(std::forward<F>(f));
  }

  InlineFunction(InlineFunction&& o) noexcept { MoveFrom(o); }
  InlineFunction& operator=(InlineFunction&& o) noexcept {
    if (this != &o) {
      Reset();
      MoveFrom(o);
    }
    return *this;
  }
  InlineFunction(const InlineFunction&) = delete;
  InlineFunction& operator=(const InlineFunction&) = delete;
  ~InlineFunction() { Reset(); }

  InlineFunction& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  explicit operator bool() const { return invoke_ != nullptr; }

  R operator()(Args... args) const { return invoke_(const_cast<Storage*>(&storage_), std::forward<Args>(args)...); }

  void Reset() {
    if (manage_) manage_(Op::Destroy, &storage_, nullptr);
    invoke_ = nullptr;
    manage_ = nullptr;
  }

  // True when the callable lives inside this object (no heap block).
  bool IsInline() const { return inline_; }

 private:
  enum class Op { Move, Destroy };
  struct alignas(void*) Storage {
    unsigned char bytes[kSize];
  };
  // Arguments go by value, so small ones such as numbers stay in registers.
  using Invoke = R (*)(Storage*, Args...);
  using Manage = void (*)(Op, Storage*, Storage*);

  template <class F>
  static constexpr bool kFitsInline = sizeof(F) <= kSize && alignof(F) <= alignof(Storage) &&
                                      std::is_nothrow_move_constructible_v<F>;

  template <class F>
  void Store(F&& f) {
    using T = std::decay_t<F>;
    if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T> || IsStdFunction<T>::value) {
      if (!f) return;  // an empty callable stays empty
    }
    if constexpr (kFitsInline<T>) {
      ::new (static_cast<void*>(&storage_)) T(std::forward<F>(f));
      invoke_ = [](Storage* s, Args... a) -> R {
        return (*std::launder(reinterpret_cast<T*>(s)))(std::forward<Args>(a)...);
      };
      manage_ = [](Op op, Storage* self, Storage* from) {
        if (op == Op::Move) {
          T* src = std::launder(reinterpret_cast<T*>(from));
          ::new (static_cast<void*>(self)) T(std::move(*src));
          src->~T();
        } else {
          std::launder(reinterpret_cast<T*>(self))->~T();
        }
      };
      inline_ = true;
    } else {
      T* p = new T(std::forward<F>(f));
      ::new (static_cast<void*>(&storage_)) T*(p);
      invoke_ = [](Storage* s, Args... a) -> R {
        return (**std::launder(reinterpret_cast<T**>(s)))(std::forward<Args>(a)...);
      };
      manage_ = [](Op op, Storage* self, Storage* from) {
        if (op == Op::Move) {
          ::new (static_cast<void*>(self)) T*(*std::launder(reinterpret_cast<T**>(from)));
        } else {
          delete *std::launder(reinterpret_cast<T**>(self));
        }
      };
      inline_ = false;
    }
  }

  void MoveFrom(InlineFunction& o) noexcept {
    if (!o.manage_) return;
    o.manage_(Op::Move, &storage_, &o.storage_);
    invoke_ = o.invoke_;
    manage_ = o.manage_;
    inline_ = o.inline_;
    o.invoke_ = nullptr;
    o.manage_ = nullptr;
  }

  Storage storage_;
  Invoke invoke_ = nullptr;
  Manage manage_ = nullptr;
  bool inline_ = true;
};

}  // namespace engine::tween
