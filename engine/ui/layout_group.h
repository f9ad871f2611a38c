#pragma once
#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace engine {

class RectTransform;

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Arranges the active children of its element in a row or a column, in sibling order,
// each at its own size; with shrinkToFit, children that would overrun the element are all
// scaled down by one factor until they fit (and back to scale 1 when they fit). Runs with
// its canvas's layout pass (when the canvas is marked: see Canvas) and on Rebuild.
class LayoutGroup : public SearchableBase<LayoutGroup> {
 public:
  Padding padding;
  float spacing = 0;
  Alignment alignment = Alignment::TopLeft;
  bool shrinkToFit = false;

  void Rebuild();
  void OnEnable() override { Rebuild(); }

 protected:
  explicit LayoutGroup(bool vertical) : vertical_(vertical) {}
  LayoutGroup(const LayoutGroup&) = default;

 private:
  bool vertical_;
};

// Left to right.
class HorizontalLayoutGroup final : public ComponentOf<HorizontalLayoutGroup, LayoutGroup> {
 public:
  HorizontalLayoutGroup() : ComponentOf(false) {}
};

// Top to bottom.
class VerticalLayoutGroup final : public ComponentOf<VerticalLayoutGroup, LayoutGroup> {
 public:
  VerticalLayoutGroup() : ComponentOf(true) {}
};

}  // namespace engine
