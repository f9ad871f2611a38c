/*
 * Finds the UI element under a pointer and passes pointer events to the components that handle
 * them. A press looks up the hit object and its handlers for release, drag, click and exit, and
 * stores them by pointer id in one shared map; later events of that pointer use the stored entry
 * instead of a new hit test, apart from the click check. Handlers can change the UI or this map,
 * so stored references are checked again just before each call.
 */
#include "engine/input/event_system.h"

#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/immediate_gui.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

struct Capture {
  Ref<GameObject> hit;
  Ref<Component> up, drag, click, exit;
};

std::unordered_map<int, Capture>& Captures() {
  static std::unordered_map<int, Capture> captures;
  return captures;
}

bool IsTarget(const GameObject* go, Vec2 p) {
  bool target = false;
  for (auto* g : go->GetComponents<UiGraphic>())
    if (g->IsRaycastTarget()) target = true;
  if (!target) return false;
  auto* rt = go->GetComponent<RectTransform>();
  return rt && RectTransform::ContainsScreenPoint(rt, p);
}

// Draw order: parents before children, siblings in order; later is on top.
void Collect(const GameObject* go, Vec2 p, std::vector<GameObject*>& out) {
  // Ends the walk for the whole subtree; an active parent that is merely no target still has its
  // children visited.
  if (!go->activeInHierarchy()) return;
  if (IsTarget(go, p)) out.push_back(const_cast<GameObject*>(go));
  for (Transform* c : go->transform()->children()) Collect(c->gameObject(), p, out);
}

std::vector<GameObject*> HitsBottomFirst(Vec2 p) {
  Canvas::LayoutAllIfMarked();  // handlers may have changed the UI since the last event
  std::vector<GameObject*> hits;
  for (Canvas* c : Canvas::RootCanvasesInDrawOrder()) Collect(c->gameObject(), p, hits);
  return hits;
}

template <class Handler>
Ref<Component> FindHandler(GameObject* from) {
  // A disabled handler is passed over and the search goes on upward; within one object the
  // component order decides.
  for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (dynamic_cast<Handler*>(c.get()) && c->isActiveAndEnabled()) return Ref<Component>(c.get());
  return {};
}

template <class Handler>
Handler* Live(const Ref<Component>& r) {
  Component* c = r.get();
  return c && c->isActiveAndEnabled() ? dynamic_cast<Handler*>(c) : nullptr;
}

}  // namespace

GameObject* UiEventSystem::RaycastTopmost(Vec2 p) {
  auto hits = HitsBottomFirst(p);
  return hits.empty() ? nullptr : hits.back();
}

std::vector<GameObject*> UiEventSystem::RaycastAll(Vec2 p) {
  auto hits = HitsBottomFirst(p);
  return {hits.rbegin(), hits.rend()};
}

GameObject* UiEventSystem::PressedObject(int pointerId) {
  auto& caps = Captures();
  auto it = caps.find(pointerId);
  return it == caps.end() ? nullptr : it->second.hit.get();
}

void UiEventSystem::Dispatch(PointerEventKind kind, const PointerEventData& in) {
  auto& caps = Captures();
  PointerEventData data = in;
  switch (kind) {
    case PointerEventKind::Down: {
      // A button of the immediate GUI lies over every canvas.
      GameObject* hit = Gui::ButtonAt(data.position) ? nullptr : RaycastTopmost(data.position);
      // Filled in even when hit is null, so a drag that starts on empty space or on the immediate
      // GUI reaches no element it later moves over.
      Capture cap;
      cap.hit = hit;
      cap.up = FindHandler<IPointerUpHandler>(hit);
      cap.drag = FindHandler<IDragHandler>(hit);
      cap.click = FindHandler<IPointerClickHandler>(hit);
      cap.exit = FindHandler<IPointerExitHandler>(hit);
      Ref<Component> down = FindHandler<IPointerDownHandler>(hit);
      // Stored before OnPointerDown runs, so PressedObject already answers inside that handler.
      caps[data.pointerId] = cap;
      data.pressObject = hit;
      if (auto* h = Live<IPointerDownHandler>(down)) h->OnPointerDown(data);
      break;
    }
    case PointerEventKind::Drag: {
      auto it = caps.find(data.pointerId);
      if (it == caps.end()) break;
      Ref<Component> drag = it->second.drag;
      data.pressObject = it->second.hit.get();
      if (auto* h = Live<IDragHandler>(drag)) h->OnDrag(data);
      break;
    }
    case PointerEventKind::Up: {
      auto it = caps.find(data.pointerId);
      if (it == caps.end()) break;
      // Copied and erased before the handlers run: they can change the map, and PressedObject no
      // longer reports this press to them.
      Capture cap = it->second;
      caps.erase(it);
      data.pressObject = cap.hit.get();
      if (auto* h = Live<IPointerUpHandler>(cap.up)) h->OnPointerUp(data);
      if (cap.click) {
        // The hit test follows OnPointerUp, so changes that handler made to the UI count. Handlers
        // are compared, not objects: a press on a button's label and a release on its icon still
        // click the button that handles both.
        Ref<Component> clickNow = FindHandler<IPointerClickHandler>(RaycastTopmost(data.position));
        if (clickNow == cap.click)
          if (auto* h = Live<IPointerClickHandler>(cap.click)) h->OnPointerClick(data);
      }
      break;
    }
    case PointerEventKind::Exit: {
      Ref<Component> exit;
      // An exit leaves the entry in place, so a held pointer's later release still arrives.
      // Without a press, the element under the given position is asked.
      if (auto it = caps.find(data.pointerId); it != caps.end()) {
        exit = it->second.exit;
        data.pressObject = it->second.hit.get();
      } else {
        exit = FindHandler<IPointerExitHandler>(RaycastTopmost(data.position));
      }
      if (auto* h = Live<IPointerExitHandler>(exit)) h->OnPointerExit(data);
      break;
    }
  }
}

void UiEventSystem::Reset() { Captures().clear(); }

}  // namespace engine
