#pragma once
// Ranges: a lower and an upper bound with interpolation, a random draw, clamping and
// membership tests. Nothing keeps min at most max; clamping tests against min first.
// Finite bounds may be as far apart as -FLT_MAX and FLT_MAX: interpolation and draws stay
// finite and give the bounds exactly at their ends.
// Random draws use the engine's shared random source (main thread).
#include <cstdint>
#include <string_view>
#include <tuple>

#include "engine/math/math.h"
#include "toolkit/core/data.h"

namespace Trevalin {

template <class T>
class BaseRange {
 public:
  virtual ~BaseRange() = default;

  T min{};
  T max{};

  // Interpolation at time clamped to 0..1.
  virtual T Get(float time) const = 0;
  // A random value in the range.
  virtual T Get() const = 0;
  virtual T Clamp(T val) const = 0;
  // In place, through a pointer so that the call site shows it (r.Clamp(&v)); null is ignored.
  virtual void Clamp(T* val) const = 0;
  // min < v < max for every component.
  virtual bool IsInRangeExclusive(T val) const = 0;
  // min <= v <= max for every component.
  virtual bool IsInRangeInclusive(T val) const = 0;

  static constexpr auto Fields() { return std::tuple{Field("min", &BaseRange::min), Field("max", &BaseRange::max)}; }

 protected:
  BaseRange() = default;
  BaseRange(T lower, T upper) : min(lower), max(upper) {}
  BaseRange(const BaseRange&) = default;
  BaseRange& operator=(const BaseRange&) = default;
};

class FloatRange final : public BaseRange<float> {
 public:
  FloatRange() = default;
  FloatRange(float lower, float upper) : BaseRange(lower, upper) {}
  static constexpr std::string_view SerialName = "Trevalin.FloatRange";

  float Get(float time) const override;
  float Get() const override;
  float Clamp(float val) const override;
  void Clamp(float* val) const override;
  bool IsInRangeExclusive(float val) const override;
  bool IsInRangeInclusive(float val) const override;
};

class IntRange final : public BaseRange<std::int32_t> {
 public:
  IntRange() = default;
  IntRange(std::int32_t lower, std::int32_t upper) : BaseRange(lower, upper) {}
  static constexpr std::string_view SerialName = "Trevalin.IntRange";

  // Computed in floats and truncated toward zero: 0..10 at 0.99 gives 9. A NaN time gives min.
  std::int32_t Get(float time) const override;
  // From min included to max excluded (reversed, 6..1 gives 2 to 6); min when the two are equal.
  std::int32_t Get() const override;
  std::int32_t Clamp(std::int32_t val) const override;
  void Clamp(std::int32_t* val) const override;
  bool IsInRangeExclusive(std::int32_t val) const override;
  bool IsInRangeInclusive(std::int32_t val) const override;
};

class Vector2Range final : public BaseRange<engine::Vec2> {
 public:
  Vector2Range() = default;
  Vector2Range(engine::Vec2 lower, engine::Vec2 upper) : BaseRange(lower, upper) {}
  static constexpr std::string_view SerialName = "Trevalin.Vector2Range";

  engine::Vec2 Get(float time) const override;
  // x, then y, each drawn as for FloatRange.
  engine::Vec2 Get() const override;
  engine::Vec2 Clamp(engine::Vec2 val) const override;
  void Clamp(engine::Vec2* val) const override;
  bool IsInRangeExclusive(engine::Vec2 val) const override;
  bool IsInRangeInclusive(engine::Vec2 val) const override;
};

class Vector3Range final : public BaseRange<engine::Vec3> {
 public:
  Vector3Range() = default;
  Vector3Range(engine::Vec3 lower, engine::Vec3 upper) : BaseRange(lower, upper) {}
  static constexpr std::string_view SerialName = "Trevalin.Vector3Range";

  engine::Vec3 Get(float time) const override;
  // x, then y, then z, each drawn as for FloatRange.
  engine::Vec3 Get() const override;
  engine::Vec3 Clamp(engine::Vec3 val) const override;
  void Clamp(engine::Vec3* val) const override;
  bool IsInRangeExclusive(engine::Vec3 val) const override;
  bool IsInRangeInclusive(engine::Vec3 val) const override;
};

}  // namespace Trevalin
