// Value tweens of floats, integers and 2D values through a setter. Float and integer ones
// live wholly in their hot record, and their steady step is the batched one of update.cpp.
#include <cstring>

#include "engine/services/log.h"

#include "engine/tween/pool.h"

namespace engine::tween {
namespace detail {

namespace {

// The hot record's x, when a float holds it exactly; otherwise the tween is wide and takes
// the general path, which reads the cold record's doubles.
void StoreX(Cold& c, const Hot& h) {
  const float from = static_cast<float>(c.fromX), to = static_cast<float>(c.toX);
  h.from = from;
  h.to = to;
  const bool exact = static_cast<double>(from) == c.fromX && static_cast<double>(to) == c.toX;
  h.bits = exact ? h.bits & ~kWideValue : h.bits | kWideValue;
}

double X(const Cold& c, const Hot& h, float e) {
  const double from = h.bits & kWideValue ? c.fromX : h.from;
  const double to = h.bits & kWideValue ? c.toX : h.to;
  return from + (to - from) * e;
}

}  // namespace

const KindOps kValueKind{
    [](Cold& c, const Hot& h) {
      if (!c.getter) return;
      Num v = c.getter();
      c.fromX = v.x;
      c.fromY = v.y;
      StoreX(c, h);
    },
    [](std::uint32_t, Cold& c, float e) {
      Hot h = S().HotAt(c.hot);
      h.apply(h.capture, X(c, h, e), c.fromY + (c.toY - c.fromY) * e);
    }};

Tween MakeValue(ValueType type, Num from, Getter fromGetter, Num to, float duration, ValueSetter setter,
                const Object* target) {
  if (target && !target->IsAlive()) return {};
  Store& s = S();
  std::uint32_t slot = s.Allocate(kValueKind);
  Cold& c = s.ColdAt(slot);
  Hot h = s.HotAt(c.hot);
  // 2D values take the general path, which has y from the cold record.
  if (type != ValueType::Vec2) h.bits |= kFastValue;
  c.fromX = from.x;
  c.toX = to.x;
  StoreX(c, h);
  c.fromY = from.y;
  c.toY = to.y;
  c.getter = std::move(fromGetter);
  if (setter.apply()) {
    h.apply = setter.apply();
    std::memcpy(h.capture, setter.capture(), ValueSetter::kCaptureSize);
  } else {
    c.spilled = std::move(setter.spilled());
    ValueSetter::Spilled* whole = &c.spilled;
    h.apply = &ValueSetter::CallSpilled;
    std::memcpy(h.capture, &whole, sizeof whole);
  }
  h.duration = duration > 0 ? duration : 0;
  SetTarget(slot, target);
  return Access::Make(slot);
}

}  // namespace detail

Tween ValueFloat(float from, float to, float duration, float* target, const Object* owner) {
  if (!target) {
    Log::Warning("Tween: the target value is missing; no tween started");
    return {};
  }
  Tween tween = detail::MakeValue(
      detail::ValueType::Float, {from, 0}, nullptr, {to, 0}, duration,
      [target](double x, double) { *target = static_cast<float>(x); }, owner);
  if (tween.IsActive()) detail::S().HotOf(detail::Access::Index(tween)).bits |= detail::kDirect;
  return tween;
}

}  // namespace engine::tween
