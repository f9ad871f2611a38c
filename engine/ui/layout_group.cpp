/*
 * Lines up the active children that have a RectTransform along one axis of the padded box and
 * aligns them across the other. Each child's lower-left corner is worked out in the element's
 * local space, then turned into an anchoredPosition that suits its own anchors and pivot. Only
 * position and, with shrinkToFit, scale are written; sizes are just read.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void LayoutGroup::Rebuild() {
  auto* self = GetComponent<RectTransform>();
  if (!self) return;
  std::vector<RectTransform*> items;
  for (Transform* child : transform()->children())
    if (child->gameObject()->activeSelf())
      if (auto* rt = child->gameObject()->GetComponent<RectTransform>()) items.push_back(rt);
  if (items.empty()) return;

  const int main = vertical_ ? 1 : 0, cross = 1 - main;
  Rect area = self->rect();
  // The content box inside the padding, in this element's local space.
  Vec2 lo(area.x + padding.left, area.y + padding.bottom);
  Vec2 hi(area.x + area.width - padding.right, area.y + area.height - padding.top);
  Vec2 avail = hi - lo;
  Vec2 align = AlignmentFraction(alignment);

  float total = spacing * static_cast<float>(items.size() - 1);
  // rect() leaves out localScale, so a child shrunk by an earlier run is measured at full size and
  // the factor does not compound.
  for (auto* rt : items) total += rt->rect().size()[main];

  float factor = 1;
  // Gaps shrink with the children: three of 100 with spacing 10 need 320, so in 160 the factor is
  // 0.5 and 3 * 50 + 2 * 5 = 160.
  if (shrinkToFit && total > avail[main] && total > 0) factor = std::max(avail[main], 0.0f) / total;
  const float gap = spacing * factor;
  total *= factor;

  // Rows run left to right; columns run top to bottom.
  float slack = avail[main] - total;
  float cursor = vertical_ ? hi.y - slack * (1 - align.y) : lo.x + slack * align.x;
  Rect parentArea = area;
  for (auto* rt : items) {
    if (shrinkToFit) {
      Transform* t = rt->transform();
      const Vec3 scale(factor, factor, t->localScale().z);
      if (t->localScale() != scale) t->setLocalScale(scale);
    }
    Rect r = rt->rect();
    Vec2 size = r.size() * factor;
    Vec2 minCorner;
    if (vertical_) {
      cursor -= size.y;
      minCorner[main] = cursor;
      cursor -= gap;
    } else {
      minCorner[main] = cursor;
      cursor += size.x + gap;
    }
    minCorner[cross] = lo[cross] + (avail[cross] - size[cross]) * align[cross];
    // Where the pivot must go, then the anchoredPosition that puts it there.
    Vec2 pivotPos = minCorner + rt->pivot() * size;
    Vec2 anchorRef = parentArea.min() + parentArea.size() * (rt->anchorMin() + (rt->anchorMax() - rt->anchorMin()) * rt->pivot());
    Vec2 target = pivotPos - anchorRef;
    // The setter marks the canvas for layout, so an unchanged position is not written.
    if (rt->anchoredPosition() != target) rt->setAnchoredPosition(target);
  }
}

}  // namespace engine
