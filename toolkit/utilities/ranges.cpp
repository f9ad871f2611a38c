#include "toolkit/utilities/ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "engine/services/random.h"

namespace Trevalin {

namespace {

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// lo + t * (hi - lo). When the finite ends are more than the largest float apart the
// span overflows, so it is taken in a double, where it is exact: the ends stay exact and
// the values between them stay finite and in order.
float Between(float lo, float hi, float t) {
  const float span = hi - lo;
  if (std::isinf(span) && std::isfinite(lo) && std::isfinite(hi))
    return static_cast<float>(static_cast<double>(lo) +
                              static_cast<double>(t) * (static_cast<double>(hi) - static_cast<double>(lo)));
  return lo + t * span;
}

template <class V>
V BetweenEach(const V& lo, const V& hi, float t) {
  V out;
  for (int i = 0; i < V::length(); ++i) out[i] = Between(lo[i], hi[i], t);
  return out;
}

// Below min becomes min; otherwise above max becomes max. The min test comes first, so a
// reversed range still gives a definite answer.
template <class S>
S ClampScalar(S v, S lo, S hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

template <class V>
V ClampEach(V v, const V& lo, const V& hi) {
  for (int i = 0; i < V::length(); ++i) v[i] = ClampScalar(v[i], lo[i], hi[i]);
  return v;
}

template <class V>
bool AllBetweenExclusive(const V& v, const V& lo, const V& hi) {
  for (int i = 0; i < V::length(); ++i)
    if (!(lo[i] < v[i] && v[i] < hi[i])) return false;
  return true;
}

template <class V>
bool AllBetweenInclusive(const V& v, const V& lo, const V& hi) {
  for (int i = 0; i < V::length(); ++i)
    if (!(lo[i] <= v[i] && v[i] <= hi[i])) return false;
  return true;
}

template <class V>
V DrawEach(const V& lo, const V& hi) {
  V out;
  for (int i = 0; i < V::length(); ++i) out[i] = engine::Random::Range(lo[i], hi[i]);
  return out;
}

}  // namespace

float FloatRange::Get(float time) const { return Between(min, max, Clamp01(time)); }
float FloatRange::Get() const { return engine::Random::Range(min, max); }
float FloatRange::Clamp(float val) const { return ClampScalar(val, min, max); }
void FloatRange::Clamp(float* val) const {
  if (val) *val = ClampScalar(*val, min, max);
}
bool FloatRange::IsInRangeExclusive(float val) const { return min < val && val < max; }
bool FloatRange::IsInRangeInclusive(float val) const { return min <= val && val <= max; }

std::int32_t IntRange::Get(float time) const {
  const float lo = static_cast<float>(min);
  const float hi = static_cast<float>(max);
  const float value = lo + Clamp01(time) * (hi - lo);
  // A NaN time has no place in the range; converting NaN would be undefined.
  if (std::isnan(value)) return min;
  // Near the ends of the int range the float result can round past them; converting
  // such a value would be undefined.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value < -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}
std::int32_t IntRange::Get() const {
  if (min <= max) return engine::Random::Range(min, max);
  // Reversed: still min included and max excluded, so max + 1 up to min.
  return std::uniform_int_distribution<std::int32_t>(max + 1, min)(engine::Random::Generator());
}
std::int32_t IntRange::Clamp(std::int32_t val) const { return ClampScalar(val, min, max); }
void IntRange::Clamp(std::int32_t* val) const {
  if (val) *val = ClampScalar(*val, min, max);
}
bool IntRange::IsInRangeExclusive(std::int32_t val) const { return min < val && val < max; }
bool IntRange::IsInRangeInclusive(std::int32_t val) const { return min <= val && val <= max; }

engine::Vec2 Vector2Range::Get(float time) const { return BetweenEach(min, max, Clamp01(time)); }
engine::Vec2 Vector2Range::Get() const { return DrawEach(min, max); }
engine::Vec2 Vector2Range::Clamp(engine::Vec2 val) const { return ClampEach(val, min, max); }
void Vector2Range::Clamp(engine::Vec2* val) const {
  if (val) *val = ClampEach(*val, min, max);
}
bool Vector2Range::IsInRangeExclusive(engine::Vec2 val) const { return AllBetweenExclusive(val, min, max); }
bool Vector2Range::IsInRangeInclusive(engine::Vec2 val) const { return AllBetweenInclusive(val, min, max); }

engine::Vec3 Vector3Range::Get(float time) const { return BetweenEach(min, max, Clamp01(time)); }
engine::Vec3 Vector3Range::Get() const { return DrawEach(min, max); }
engine::Vec3 Vector3Range::Clamp(engine::Vec3 val) const { return ClampEach(val, min, max); }
void Vector3Range::Clamp(engine::Vec3* val) const {
  if (val) *val = ClampEach(*val, min, max);
}
bool Vector3Range::IsInRangeExclusive(engine::Vec3 val) const { return AllBetweenExclusive(val, min, max); }
bool Vector3Range::IsInRangeInclusive(engine::Vec3 val) const { return AllBetweenInclusive(val, min, max); }

}  // namespace Trevalin
