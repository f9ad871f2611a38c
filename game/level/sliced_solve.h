#pragma once
// The solver's search run a bounded slice at a time, so that a frame never waits for a
// whole search. The search runs on a worker thread over its own copy of the position;
// Step() lets it search the next `statesPerSlice` states and waits until it has, so a
// search takes the same frames on every machine. Destroying the object abandons the
// search and joins the worker. The browser build has no threads: there the first Step
// searches at most one slice (the shipped levels need a few dozen states from the start),
// and a position that needs more has no answer in time.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "game/level/solver.h"
#include "game/level/tray_simulation.h"

class SlicedSolve {
 public:
  // `options.budget` bounds the whole search; its onState is the slicing's own.
  SlicedSolve(BoardSimulation board, SolveOptions options, size_t statesPerSlice);
  ~SlicedSolve();
  SlicedSolve(const SlicedSolve&) = delete;
  SlicedSolve& operator=(const SlicedSolve&) = delete;

  // Searches the next slice; true once the search has its answer.
  bool Step();
  bool done() const;
  // The answer, once done.
  const SolveResult& result() const { return result_; }

 private:
  struct Abandoned {};
  void Run(BoardSimulation board, SolveOptions options);
  void OnState();  // on the worker

  const size_t statesPerSlice_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  size_t granted_ = 0;   // states the worker may search before it waits
  size_t searched_ = 0;  // states it has searched
  bool waiting_ = false;
  bool done_ = false;
  bool abandon_ = false;
  SolveResult result_;
#if defined(__EMSCRIPTEN__)
  BoardSimulation board_;
  SolveOptions options_;
#else
  std::thread worker_;
#endif
};
