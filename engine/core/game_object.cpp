#include "engine/core/game_object.h"

#include "engine/core/scene.h"

namespace engine {

GameObject::~GameObject() {
  // Components go in reverse order so the transform (first) goes last.
  while (!components_.empty()) components_.pop_back();
}

std::vector<const GameObject*> GameObject::TreeObjects(bool includeInactive) const {
  std::vector<const GameObject*> out;
  auto visit = [&](auto& self, const GameObject* g) -> void {
    if (!includeInactive && !g->activeInHierarchy_ && !g->template_) return;
    if (g->destroyPending_) return;
    out.push_back(g);
    for (Transform* c : g->transform_->children()) self(self, c->gameObject());
  };
  visit(visit, this);
  return out;
}

void GameObject::SetActive(bool active) {
  activeSelf_ = active;
  if (template_) return;
  Transform* p = transform_->parent();
  scene_->ApplyActive(this, p ? p->gameObject()->activeInHierarchy() : true);
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* p = c.get();
  p->registration_->gameObject = this;
  components_.push_back(std::move(c));
  if (!template_) scene_->Register(p);
  return p;
}

}  // namespace engine
