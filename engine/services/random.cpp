#include "engine/services/random.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
struct RandomState {
  std::mt19937 generator{Random::kDefaultSeed};
  uint32_t seed = Random::kDefaultSeed;
};
RandomState& S() {
  static RandomState s;
  return s;
}
}  // namespace

void Random::Seed(uint32_t seed) {
  S().seed = seed;
  S().generator.seed(seed);
}

uint32_t Random::CurrentSeed() { return S().seed; }

std::mt19937& Random::Generator() { return S().generator; }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(S().generator);
}

float Random::Value() {
  // Dividing by the generator's maximum (not max + 1) makes 1 reachable.
  return static_cast<float>(static_cast<double>(S().generator()) / static_cast<double>(std::mt19937::max()));
}

float Random::Range(float min, float max) {
  float lo = std::min(min, max);
  float hi = std::max(min, max);
  const float span = hi - lo;
  if (std::isinf(span) && std::isfinite(lo) && std::isfinite(hi)) {
    // Finite ends more than the largest float apart (-FLT_MAX..FLT_MAX): the span only
    // fits a double, where it is exact, and the draw keeps all 32 bits of the generator.
    const double t = static_cast<double>(S().generator()) / static_cast<double>(std::mt19937::max());
    const double value = static_cast<double>(lo) + t * (static_cast<double>(hi) - static_cast<double>(lo));
    return std::clamp(static_cast<float>(value), lo, hi);
  }
  // Rounding in the sum could step just past an end.
  return std::clamp(lo + span * Value(), lo, hi);
}

}  // namespace engine
