/*
 * Holds a number within limits and shows it by moving the anchors of the fill and handle. Pointer
 * presses and drags become a fraction of the track, then a value; each way of setting it ends in
 * Set, which stores, redraws and then notifies.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

float Slider::Validate(float v) const {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN would pass through clamp unchanged, so it is replaced by the lower limit first.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return roundToIntegers ? std::round(v) : v;
}

// The limits are public and may change after value_ was stored, so it is validated again on
// reading.
float Slider::value() const { return Validate(value_); }

void Slider::Set(float v, bool notify) {
  float before = value();
  value_ = Validate(v);
  UpdateVisuals();
  // Listeners run last, so they see the new value and visuals already in place.
  if (notify && value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueSilently(float v) { Set(v, false); }

// Works with reversed limits too: from 10 down to 0, a value of 7.5 gives -2.5 / -10 = 0.25. Equal
// limits give 0 instead of a division by zero.
float Slider::fraction() const {
  float range = maxValue - minValue;
  return range == 0 ? 0 : (value() - minValue) / range;
}

void Slider::SetFraction(float t) { SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::SetFromPointer(Vec2 screenPoint) {
  // The track is the handle's parent area if there is a handle, else the slider itself.
  RectTransform* track = handle ? handle->parentRectTransform() : nullptr;
  if (!track) track = GetComponent<RectTransform>();
  Vec2 local;
  if (!track || !RectTransform::ScreenPointToLocalPointInRectangle(track, screenPoint, nullptr, local)) return;
  Rect r = track->rect();
  bool vertical = direction == Direction::TowardTop || direction == Direction::TowardBottom;
  float len = vertical ? r.height : r.width;
  if (!(len > 0)) return;
  float t = vertical ? (local.y - r.y) / len : (local.x - r.x) / len;
  // Pressing 50 along a 200-wide track gives 0.25, which TowardLeft turns into 0.75.
  if (direction == Direction::TowardLeft || direction == Direction::TowardBottom) t = 1 - t;
  SetFraction(t);
}

void Slider::OnPointerDown(const PointerEventData& data) {
  if (interactable && data.button == 0) SetFromPointer(data.position);
}

void Slider::OnDrag(const PointerEventData& data) {
  if (interactable && data.button == 0) SetFromPointer(data.position);
}

// Only anchors change, so the visuals keep their own sizeDelta and offset. At 0.25 the fill spans
// 0 to 0.25, or 0.75 to 1 when reversed; the handle's two anchors meet at the value along the axis
// and span the parent across it.
void Slider::UpdateVisuals() {
  float t = fraction();
  bool vertical = direction == Direction::TowardTop || direction == Direction::TowardBottom;
  bool reversed = direction == Direction::TowardLeft || direction == Direction::TowardBottom;
  int axis = vertical ? 1 : 0;
  if (RectTransform* f = fill.get()) {
    Vec2 lo(0), hi(1);
    if (reversed)
      lo[axis] = 1 - t;
    else
      hi[axis] = t;
    f->setAnchors(lo, hi);
  }
  if (RectTransform* h = handle.get()) {
    Vec2 lo(0), hi(1);
    lo[axis] = hi[axis] = reversed ? 1 - t : t;
    h->setAnchors(lo, hi);
  }
}

}  // namespace engine
