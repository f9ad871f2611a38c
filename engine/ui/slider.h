#pragma once
#include "engine/core/component.h"
#include "engine/input/pointer_event.h"
#include "engine/ui/listener_list.h"

namespace engine {

class RectTransform;

// A value between minValue and maxValue, set by code or by pressing and dragging along
// the slider's rectangle. onValueChanged fires only when the value actually changes.
class Slider final : public ComponentOf<Slider>, public IPointerDownHandler, public IDragHandler {
 public:
  enum class Direction { TowardRight, TowardLeft, TowardTop, TowardBottom };

  float minValue = 0;
  float maxValue = 1;
  bool roundToIntegers = false;
  bool interactable = true;
  Direction direction = Direction::TowardRight;
  // Optional visuals: the fill is stretched up to the value, the handle sits at it.
  Ref<RectTransform> fill;
  Ref<RectTransform> handle;
  ListenerList<float> onValueChanged;

  float value() const;
  // Clamped to the range (and rounded with roundToIntegers); listeners hear a change only.
  void SetValue(float v);
  void SetValueSilently(float v);
  float fraction() const;
  void SetFraction(float t);

  void OnPointerDown(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;
  void OnEnable() override { UpdateVisuals(); }
  void Remap(const CloneMap& m) override {
    ComponentOf<Slider>::Remap(m);
    fill.Remap(m);
    handle.Remap(m);
  }

 private:
  float Validate(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(Vec2 screenPoint);
  void UpdateVisuals();
  float value_ = 0;
};

}  // namespace engine
