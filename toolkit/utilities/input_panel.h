#pragma once
// A full-screen touch surface. It sits on a UI image that catches the pointer and
// re-publishes every press, drag, release and exit in three flavours: the raw record,
// a position in reference units (x across the screen always spans 0..1536) and a bare
// notification.
#include "engine/core/object.h"
#include "engine/input/pointer_event.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/mono_singleton.h"
#include "toolkit/utilities/pointer_events.h"

namespace Trevalin {

class InputPanel : public MonoSingleton<InputPanel>,
                   public engine::IDragHandler,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler,
                   public engine::IPointerExitHandler {
 public:
  // Width of the screen in reference units.
  static constexpr float kReferenceWidth = 1536;

  PointerEventDataEvent OnDragFullInfo;
  PointerEventDataEvent OnPointerDownFullInfo;
  PointerEventDataEvent OnPointerUpFullInfo;
  PointerEventDataEvent OnPointerExitFullInfo;

  PositionEvent OnDragDelta;
  PositionEvent OnDragPosition;
  PositionEvent OnPointDownPosition;
  PositionEvent OnPointerUpPosition;
  PositionEvent OnPointerExitPosition;

  EmptyEvent OnPointerDownEvent;
  EmptyEvent OnPointerUpEvent;
  EmptyEvent OnPointerExitEvent;

  // The surface that catches the pointer; taken from the panel's own object.
  engine::Ref<engine::Image> inputImage;

  void OnSceneStart() override;
  void Remap(const engine::CloneMap& m) override { inputImage.Remap(m); }

  void OnDrag(const engine::PointerEventData& eventData) override;
  void OnPointerDown(const engine::PointerEventData& eventData) override;
  void OnPointerUp(const engine::PointerEventData& eventData) override;
  void OnPointerExit(const engine::PointerEventData& eventData) override;

  // Switch the catching image on or off; while off, no pointer event reaches the panel.
  void Enable();
  void Disable();

  // Pixels to reference units for the current screen width.
  static float ReferenceScale();
};

}  // namespace Trevalin
