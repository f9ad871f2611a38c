#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

// A scene object: a transform, components, a layer and an on/off switch.
// Created through Scene::CreateObject (or CreateTemplate); owned by its scene.
class GameObject final : public Object {
 public:
  ~GameObject() override;
  ENGINE_OBJECT_STORAGE_OPERATORS

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  bool isTemplate() const { return template_; }

  int layer = 0;
  std::string tag;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* p = c.get();
    Attach(std::move(c));
    return p;
  }
  // Adds a component that was made elsewhere (for example a clone).
  Component* Attach(std::unique_ptr<Component> c);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* p = ComponentCast<T>(c.get()); p && !c->registration_->destroyPending) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* p = ComponentCast<T>(c.get()); p && !c->registration_->destroyPending) out.push_back(p);
    return out;
  }
  // Depth-first, this object first. Switched-off objects are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitTree(includeInactive, [&](const GameObject* g) { return (found = g->GetComponent<T>()) != nullptr; });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitTree(includeInactive, [&](const GameObject* g) {
      for (T* c : g->GetComponents<T>()) out.push_back(c);
      return false;
    });
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
      if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const StoredVector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Component;
  GameObject() : Object(InObjectStorage{}) {}
  // Visits this object and its descendants depth-first until `visit` returns true (and
  // then returns true). Objects about to be destroyed are skipped, and so are switched-off
  // ones (with their children) unless includeInactive.
  template <class Visit>
  bool VisitTree(bool includeInactive, const Visit& visit) const {
    if (!includeInactive && !activeInHierarchy_ && !template_) return false;
    if (destroyPending_) return false;
    if (visit(this)) return true;
    for (Transform* child : transform_->children())
      if (child->gameObject()->VisitTree(includeInactive, visit)) return true;
    return false;
  }
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  StoredVector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool template_ = false;
  bool destroyPending_ = false;
};

template <class T>
T* Component::GetComponent() const {
  return registration_->gameObject ? registration_->gameObject->GetComponent<T>() : nullptr;
}

}  // namespace engine
