/*
 * Finds a graphic's rect transform and maps alignments to fractions.
 */
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform* UiGraphic::rectTransform() const { return GetComponent<RectTransform>(); }

Vec2 AlignmentFraction(Alignment a) {
  // Relies on the enum's order, three to a row from the top: Right is 5, so column 2, row 1,
  // giving {1, 0.5}.
  int i = static_cast<int>(a);
  return {0.5f * static_cast<float>(i % 3), 1.0f - 0.5f * static_cast<float>(i / 3)};
}

}  // namespace engine
