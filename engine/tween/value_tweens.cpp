// Value tweens of floats, integers and 2D values through a setter. Float and integer ones
// live wholly in their hot record, and their steady step is the batched one of update.cpp.
#include <cstring>

#include "engine/services/log.h"

#include "engine/tween/pool.h"

namespace engine::tween {
namespace detail {

const KindOps kValueKind{
    [](Cold& c, Hot h) {
      if (!c.getter) return;
      Num v = c.getter();
      if (h.bits & kIntValue)
        h.from.i = static_cast<std::int32_t>(v.x);
      else
        h.from.f = static_cast<float>(v.x);
      c.fromY = v.y;
    },
    [](std::uint32_t slot, float e) {
      Cold& c = S().ColdAt(slot);
      Hot h = S().HotAt(c.hot);
      const double from = h.From();
      h.apply(h.capture, from + (h.To() - from) * e, c.fromY + (c.toY - c.fromY) * e);
    }};

Tween MakeValue(ValueType type, Num from, Getter fromGetter, Num to, float duration, ValueSetter setter,
                const Object* target) {
  if (target && !target->IsAlive()) return {};
  Store& s = S();
  std::uint32_t slot = s.Allocate(kValueKind);
  Cold& c = s.ColdAt(slot);
  Hot h = s.HotAt(c.hot);
  if (type == ValueType::Int) {
    h.bits |= kIntValue;
    h.from.i = static_cast<std::int32_t>(from.x);
    h.to.i = static_cast<std::int32_t>(to.x);
  } else {
    h.from.f = static_cast<float>(from.x);
    h.to.f = static_cast<float>(to.x);
  }
  // 2D values take the general path, which has y from the cold record.
  if (type != ValueType::Vec2) h.bits |= kFastValue;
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
