/*
 * Lays out canvases and works out their scale factors. A change in the hierarchy walks up to the
 * topmost canvas and clears its layout record; a later LayoutIfMarked compares that record with
 * the current screen size and scale, and runs UpdateLayout only on a mismatch. Nested canvases are
 * skipped there, as the root's pass covers their tree.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/ui/rect_transform.h"

namespace engine {

float Canvas::scaleFactor() const {
  const auto* scaler = gameObject() ? gameObject()->GetComponent<CanvasScaler>() : nullptr;
  float s = scaler && scaler->isActiveAndEnabled() ? scaler->ComputeScaleFactor() : 1.0f;
  // A NaN, infinite, zero or negative factor becomes 1. NaN would also compare unequal to itself
  // in NeedsLayout, so the canvas would be laid out again on each check.
  return std::isfinite(s) && s > 0 ? s : 1.0f;
}

bool Canvas::isRoot() const {
  if (!gameObject()) return false;
  // Starts at the parent, so the canvas does not find itself.
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

RectTransform* Canvas::rectTransform() {
  auto* rt = gameObject()->GetComponent<RectTransform>();
  return rt ? rt : gameObject()->AddComponent<RectTransform>();
}

void Canvas::PlaceRoot() {
  Transform* t = transform();
  float s = scaleFactor();
  Vec3 center(Screen::width() * 0.5f, Screen::height() * 0.5f, 0);
  // Each part is written only when it differs, so a canvas already in place calls no setters.
  if (t->position() != center) t->setPosition(center);
  if (t->rotation() != Quat(1, 0, 0, 0)) t->setRotation(Quat(1, 0, 0, 0));
  if (t->localScale() != Vec3(s)) t->setLocalScale(Vec3(s));
}

namespace {
long long g_layouts = 0;

// Installed with the first canvas: core tells of child-list and on/off changes.
void OnHierarchyChanged(Transform& t) { Canvas::MarkLayoutAbove(t); }
}  // namespace

void Canvas::OnEnable() {
  Transform::SetHierarchyObserver(&OnHierarchyChanged);
  UpdateLayout();
}

long long Canvas::layoutCount() { return g_layouts; }

void Canvas::UpdateLayout() {
  if (!gameObject()) return;
  ++g_layouts;
  rectTransform()->ApplyTree();
  // The tree's setters marked this canvas again as they placed it: this layout is current.
  *laidOut_ = LaidOut{true, Screen::width(), Screen::height(), scaleFactor()};
}

bool Canvas::NeedsLayout() const {
  const LaidOut& l = *laidOut_;
  return !l.valid || l.width != Screen::width() || l.height != Screen::height() || l.scale != scaleFactor();
}

void Canvas::LayoutIfMarked() {
  if (isRoot() && NeedsLayout()) UpdateLayout();
}

void Canvas::LayoutAllIfMarked() {
  for (Canvas* c : RootCanvasesInDrawOrder()) c->LayoutIfMarked();
}

void Canvas::MarkLayoutAbove(Transform& t) {
  Canvas* root = nullptr;
  // Doesn't stop at the first canvas found: the last one met is the topmost, and LayoutIfMarked
  // acts on roots only.
  for (Transform* p = &t; p; p = p->parent())
    if (GameObject* go = p->gameObject())
      if (Canvas* c = go->GetComponent<Canvas>()) root = c;
  if (root) root->MarkLayout();
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder() {
  std::vector<Canvas*> out;
  if (!SceneManager::HasActive()) return out;
  for (Canvas* c : FindAll<Canvas>())
    if (c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
  // Stable, so canvases of equal sortingOrder keep the order FindAll gave them.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void Canvas::UpdateAllLayouts() {
  for (Canvas* c : RootCanvasesInDrawOrder()) c->UpdateLayout();
}

float CanvasScaler::ComputeScaleFactor() const {
  return ComputeScaleFactor(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()), Screen::dpi());
}

float CanvasScaler::ComputeScaleFactor(float w, float h, float dpi) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ScaleWithScreenSize: {
      // The negated comparisons also catch NaN, and keep zero and negative sizes away from the
      // divisions and logarithms.
      if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || !(w > 0) || !(h > 0)) return 1;
      float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
      float logW = std::log(w / referenceResolution.x);
      float logH = std::log(h / referenceResolution.y);
      // For a 1600x600 screen against 800x600, the width ratio is 2 and the height ratio 1: match
      // 0 gives 2, match 1 gives 1, and 0.5 gives their geometric mean, about 1.41.
      return std::exp(logW + (logH - logW) * match);
    }
    case ScaleMode::ConstantPhysicalSize:
      // 192 dpi against a reference of 96 gives 2; a dpi of zero or less gives 1.
      return referenceDpi > 0 && dpi > 0 ? dpi / referenceDpi : 1;
  }
  return 1;
}

}  // namespace engine
