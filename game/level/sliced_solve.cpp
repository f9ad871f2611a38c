#include "game/level/sliced_solve.h"

#include <algorithm>
#include <utility>

#if defined(__EMSCRIPTEN__)

// The browser build has no threads to spread a search over frames: the first Step searches
// at most one slice's worth, so a frame never waits longer than a slice; a position that
// needs more has no answer in time.
SlicedSolve::SlicedSolve(BoardSimulation board, SolveOptions options, size_t statesPerSlice)
    : statesPerSlice_(statesPerSlice > 0 ? statesPerSlice : 1), board_(std::move(board)), options_(std::move(options)) {}

SlicedSolve::~SlicedSolve() = default;

bool SlicedSolve::Step() {
  if (done_) return true;
  options_.onState = nullptr;
  options_.budget = std::min(options_.budget, statesPerSlice_);
  result_ = SolveFrom(board_, options_);
  done_ = true;
  return true;
}

bool SlicedSolve::done() const { return done_; }

#else

SlicedSolve::SlicedSolve(BoardSimulation board, SolveOptions options, size_t statesPerSlice)
    : statesPerSlice_(statesPerSlice > 0 ? statesPerSlice : 1) {
  worker_ = std::thread([this, board = std::move(board), options = std::move(options)]() mutable {
    Run(std::move(board), std::move(options));
  });
}

SlicedSolve::~SlicedSolve() {
  {
    std::lock_guard lock(mutex_);
    abandon_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void SlicedSolve::Run(BoardSimulation board, SolveOptions options) {
  options.onState = [this] { OnState(); };
  SolveResult result;
  bool answered = false;
  try {
    // The first slice starts with the first Step, not with the constructor.
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return abandon_ || granted_ > 0; });
      if (abandon_) throw Abandoned{};
    }
    result = SolveFrom(board, options);
    answered = true;
  } catch (const Abandoned&) {
  }
  std::lock_guard lock(mutex_);
  if (answered) result_ = std::move(result);
  done_ = true;
  changed_.notify_all();
}

void SlicedSolve::OnState() {
  std::unique_lock lock(mutex_);
  if (searched_ >= granted_) {
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return abandon_ || searched_ < granted_; });
    waiting_ = false;
  }
  if (abandon_) throw Abandoned{};
  ++searched_;
}

bool SlicedSolve::Step() {
  std::unique_lock lock(mutex_);
  if (done_) return true;
  granted_ = searched_ + statesPerSlice_;
  waiting_ = false;
  changed_.notify_all();
  changed_.wait(lock, [this] { return done_ || (waiting_ && searched_ >= granted_); });
  return done_;
}

bool SlicedSolve::done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

#endif  // __EMSCRIPTEN__
