#pragma once
// Watches the largest single allocation while a reader runs, so a fuzzer can tell when an
// input makes the reader allocate far more than the input's own size.
#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace fuzz_watch {

inline bool tracking = false;
inline std::size_t largest = 0;

inline void OnMalloc(const volatile void*, std::size_t size) {
  if (tracking && size > largest) largest = size;
}
inline void OnFree(const volatile void*) {}

inline void Install() { __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree); }

// Runs `read` and aborts if one allocation in it exceeded a fixed multiple of the input size.
template <class F>
void Bounded(std::size_t inputSize, F&& read) {
  largest = 0;
  tracking = true;
  struct Stop {
    ~Stop() { tracking = false; }
  } stop;
  read();
  tracking = false;
  const std::size_t limit = 64 * inputSize + 65536;
  if (largest > limit) {
    std::fprintf(stderr, "allocation of %zu bytes for an input of %zu bytes\n", largest, inputSize);
    std::abort();
  }
}

}  // namespace fuzz_watch
