#pragma once
#include <exception>
#include <utility>

#include "engine/compat/std_compat.h"  // <coroutine>

namespace engine {

// co_await Wait{s}: resume at the first frame whose scaled time is at least s later.
struct Wait {
  float seconds;
};
// co_await NextFrame{}: resume at the next frame.
struct NextFrame {};

// A stepwise routine: a coroutine hosted by a component (Component::StartRoutine).
// The first step runs inside the start call; later steps run in the frame loop.
class Routine {
 public:
  struct promise_type {
    double resumeAt = 0;  // scaled time
    int minFrame = 0;     // never resumes in the frame it suspended in
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(Wait w);
    std::suspend_always await_transform(NextFrame);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  bool valid() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

}  // namespace engine
