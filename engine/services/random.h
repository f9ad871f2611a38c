#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The shared random source of the game. Headless runs seed it from --seed (0 when not
// given) so that a run with the same script and seed repeats exactly.
class Random {
 public:
  static constexpr uint32_t kDefaultSeed = 0;

  static void Seed(uint32_t seed);
  static uint32_t CurrentSeed();  // the seed last given

  // A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A number in [min, max], both ends included; the ends may come in either order, and
  // may be as far apart as -FLT_MAX and FLT_MAX.
  static float Range(float min, float max);
  // A number in [0, 1], both ends included.
  static float Value();

  // The generator itself, for standard distributions.
  static std::mt19937& Generator();
};

}  // namespace engine
