#pragma once
// Tests that sweep the whole shipped content (every level, many random plays) take minutes
// in the sanitizer build and under the arm64 emulator, where a sample of the levels runs the
// same code: there they take every kSweepStride-th level, and purely statistical sweeps run
// in the normal build only.
#include <cstddef>

namespace tapheap_test {

#if defined(__SANITIZE_ADDRESS__) || TAPHEAP_EMULATED
inline constexpr bool kSampled = true;
inline constexpr size_t kSweepStride = 5;
#else
inline constexpr bool kSampled = false;
inline constexpr size_t kSweepStride = 1;
#endif

}  // namespace tapheap_test
