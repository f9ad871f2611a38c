/*
 * Turns anchors, pivot, size and offset into a rectangle and writes the pivot's place to the
 * Transform as its local position. Rectangles are not stored: rect() works upward through the
 * parents on each call, ending at a root canvas or the screen. Changes run downward: a setter
 * stores its value, then Apply places this element and, where the size or pivot may have changed,
 * ApplyTree goes on to the descendants. Sync runs before stored offsets are used, because other
 * code may have moved the Transform directly. The static functions go the other way, from a screen
 * point back to local coordinates.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/visible_change.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_group.h"

namespace engine {

RectTransform* RectTransform::parentRectTransform() const {
  Transform* p = gameObject() ? transform()->parent() : nullptr;
  return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::drivingCanvas() const {
  if (!gameObject()) return nullptr;
  Canvas* c = gameObject()->GetComponent<Canvas>();
  return c && c->isRoot() ? c : nullptr;
}

Rect RectTransform::parentRect() const {
  if (RectTransform* p = parentRectTransform()) return p->rect();
  return Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// A root canvas gets the screen size divided by its scale factor, centred on its origin whatever
// pivot_ says. Otherwise sizeDelta_ is added to the anchors' span: in a parent 400 wide, anchors 0
// to 1 with sizeDelta -20 give 380, and pivot 0.5 puts the left edge at -190.
Rect RectTransform::rect() const {
  if (Canvas* c = drivingCanvas()) {
    Vec2 size = Vec2(Screen::width(), Screen::height()) / c->scaleFactor();
    return Rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  }
  Rect pr = parentRect();
  Vec2 size = pr.size() * (anchorMax_ - anchorMin_) + sizeDelta_;
  return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// Adds the distance moved since the last write, not the new position itself: written at x 100 and
// found at 130, an offset of 10 becomes 40. Until the first Apply there is nothing to compare
// with, so the Transform's earlier position is ignored. A move in z alone is not noticed.
void RectTransform::Sync() const {
  if (!hasWritten_ || !gameObject()) return;
  Vec3 cur = transform()->localPosition();
  if (cur.x != written_.x || cur.y != written_.y) {
    anchoredPosition_ += Vec2(cur.x - written_.x, cur.y - written_.y);
    written_ = cur;
  }
}

Vec2 RectTransform::anchoredPosition() const {
  Sync();
  return anchoredPosition_;
}

void RectTransform::Apply() {
  if (!gameObject()) return;
  if (Canvas* c = drivingCanvas()) {
    c->PlaceRoot();
    return;
  }
  Sync();
  Rect pr = parentRect();
  // With anchors apart, the reference point lies between them at the pivot's fraction: anchors 0.2
  // and 0.6 with pivot 0.5 give 0.4 of the parent's size.
  Vec2 anchorRef = pr.min() + pr.size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
  Vec2 pos = anchorRef + anchoredPosition_;
  Transform* t = transform();
  Vec3 cur = t->localPosition();
  Vec3 next(pos, cur.z);
  if (next != cur) t->setLocalPosition(next);
  // Sync measures outside moves from this value, so it must match what the Transform now holds.
  written_ = t->localPosition();
  hasWritten_ = true;
}

void RectTransform::ApplyChildren() {
  if (auto* group = gameObject()->GetComponent<LayoutGroup>(); group && group->isActiveAndEnabled())
    group->Rebuild();  // sets the children's positions; they apply themselves below
  // Inactive children are placed too, although a layout group skips them when arranging.
  for (Transform* child : transform()->children())
    if (auto* rt = child->gameObject()->GetComponent<RectTransform>()) rt->ApplyTree();
}

// A new rectangle is drawn at its new size even where the Transform does not move.
void RectTransform::MarkCanvas() {
  VisibleChange::Mark();
  if (gameObject()) Canvas::MarkLayoutAbove(*transform());
}

void RectTransform::ApplyTree() {
  if (!gameObject()) return;
  Apply();
  ApplyChildren();
}

void RectTransform::setAnchorMin(Vec2 v) {
  Sync();
  MarkCanvas();
  anchorMin_ = v;
  ApplyTree();
}
void RectTransform::setAnchorMax(Vec2 v) {
  Sync();
  MarkCanvas();
  anchorMax_ = v;
  ApplyTree();
}
void RectTransform::setAnchors(Vec2 min, Vec2 max) {
  Sync();
  MarkCanvas();
  anchorMin_ = min;
  anchorMax_ = max;
  ApplyTree();
}
void RectTransform::setPivot(Vec2 v) {
  Sync();
  MarkCanvas();
  pivot_ = v;
  ApplyTree();
}
void RectTransform::setAnchoredPosition(Vec2 v) {
  // An outside move still pending must be absorbed before the assignment; otherwise the Sync
  // inside Apply would add it to v.
  Sync();
  MarkCanvas();
  anchoredPosition_ = v;
  // The size and pivot stay as they were, so the children's local positions still hold and only
  // this element is applied.
  Apply();
}
void RectTransform::setSizeDelta(Vec2 v) {
  Sync();
  MarkCanvas();
  sizeDelta_ = v;
  ApplyTree();
}
// The result depends on the parent's present size: for a width of 150 in a parent 400 wide with
// anchors 0.25 and 0.75, sizeDelta becomes 150 - 200 = -50. With anchors apart, a later change of
// the parent changes the size again.
void RectTransform::SetSize(Vec2 size) {
  Rect pr = parentRect();
  setSizeDelta(size - pr.size() * (anchorMax_ - anchorMin_));
}

std::array<Vec3, 4> RectTransform::WorldCorners() const {
  Rect r = rect();
  const Transform* t = transform();
  return {t->TransformPoint(Vec3(r.x, r.y, 0)), t->TransformPoint(Vec3(r.x, r.y + r.height, 0)),
          t->TransformPoint(Vec3(r.x + r.width, r.y + r.height, 0)), t->TransformPoint(Vec3(r.x + r.width, r.y, 0))};
}

// Takes world x and y as pixels, which holds under an overlay canvas. A rotated element yields the
// upright box around its corners.
Rect RectTransform::GetScreenRect() const {
  auto corners = WorldCorners();
  Vec2 lo(corners[0]), hi(corners[0]);
  for (const Vec3& c : corners) {
    lo = glm::min(lo, Vec2(c));
    hi = glm::max(hi, Vec2(c));
  }
  return Rect::MinMax(lo, hi);
}

Vec2 RectTransform::ScreenCenter() const {
  Rect r = rect();
  return Vec2(transform()->TransformPoint(Vec3(r.center(), 0)));
}

bool RectTransform::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint,
                                                       const Camera* camera, Vec2& localPoint) {
  if (!rect || !rect->gameObject()) return false;
  // An overlay's world space is screen pixels: the ray runs straight into the screen.
  Ray ray = camera ? camera->ScreenPointToRay(screenPoint) : Ray{Vec3(screenPoint, -1), kForward};
  // Columns 0 and 1 are the rectangle's x and y axes in world space, column 3 its pivot; the ray
  // is cut with the plane they span.
  const Mat4& m = rect->transform()->localToWorldMatrix();
  Vec3 origin(m[3]), u(m[0]), v(m[1]);
  Vec3 n = glm::cross(u, v);
  float nn = glm::dot(n, n);
  // Written as a negated comparison so that NaN is rejected as well as zero.
  if (!(nn > 0)) return false;  // flattened, e.g. scaled to zero
  float denom = glm::dot(n, ray.direction);
  if (!(std::abs(denom) > 1e-6f * std::sqrt(nn))) return false;  // edge-on
  float t = glm::dot(n, origin - ray.origin) / denom;
  Vec3 w = ray.GetPoint(t) - origin;
  // Solve w = a u + b v; independent of the z scale, which may be zero for UI.
  float uu = glm::dot(u, u), uv = glm::dot(u, v), vv = glm::dot(v, v);
  float det = uu * vv - uv * uv;
  if (!(det > 1e-12f * uu * vv)) return false;
  float uw = glm::dot(u, w), vw = glm::dot(v, w);
  // Cramer's rule on the dot products, which also handles skewed axes. With u = (2,0,0), v =
  // (0,2,0) and w = (10,6,0), det is 16 and the point is (80/16, 48/16) = (5, 3). It is written
  // before the finite check, so callers must go by the return value.
  localPoint = {(uw * vv - vw * uv) / det, (vw * uu - uw * uv) / det};
  return std::isfinite(localPoint.x) && std::isfinite(localPoint.y);
}

bool RectTransform::ContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint, const Camera* camera) {
  Vec2 local;
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect->rect().Contains(local);
}

}  // namespace engine
