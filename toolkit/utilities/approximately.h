#pragma once
#include <algorithm>
#include <cmath>
#include <limits>

namespace Trevalin {

// Float equality with a relative tolerance of one millionth, and a floor of eight of the
// smallest positive floats so that values at and near zero still compare.
inline bool Approximately(float a, float b) {
  const float tolerance =
      std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), 8 * std::numeric_limits<float>::denorm_min());
  return std::fabs(b - a) < tolerance;
}

}  // namespace Trevalin
