#include "engine/services/random.h"

#include <algorithm>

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
  // Rounding in the sum could step just past an end.
  return std::clamp(lo + (hi - lo) * Value(), lo, hi);
}

}  // namespace engine
