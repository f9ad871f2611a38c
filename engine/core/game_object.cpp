/*
 * Switches an object on or off and takes in components, leaving the resulting hooks to the scene;
 * templates only store the change.
 */
#include "engine/core/game_object.h"

#include "engine/core/scene.h"

namespace engine {

GameObject::~GameObject() {
  // Components go in reverse order so the transform (first) goes last.
  while (!components_.empty()) components_.pop_back();
}

void GameObject::SetActive(bool active) {
  const bool changed = activeSelf_ != active;
  activeSelf_ = active;
  if (template_) return;
  Transform* p = transform_->parent();
  // A root counts as having an active parent.
  scene_->ApplyActive(this, p ? p->gameObject()->activeInHierarchy() : true);
  if (changed) Transform::HierarchyChanged(transform_);
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* p = c.get();
  // Register reads the object through this link, so it is set first.
  p->registration_->gameObject = this;
  components_.push_back(std::move(c));
  if (!template_) scene_->Register(p);
  return p;
}

}  // namespace engine
