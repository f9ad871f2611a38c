#pragma once
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/routine/routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;

// Base of every component. Lifecycle hooks, in the order the engine calls them:
//   OnSceneStart  once, when the component first becomes active in a running scene
//   OnEnable      each time it becomes active and enabled
//   OnFirstFrame  once, at the start of the first frame after it became active
//   OnFrame       every frame while active and enabled
//   OnLateFrame   every frame, after routines and tweens
//   OnDisable     each time it stops being active and enabled (also before destruction)
//   OnDestroy     once, when destroyed (only if OnSceneStart ran)
class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other);
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  Scene* scene() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Starts a routine hosted by this component; its first step runs before this returns.
  // A routine ends when it finishes, or when this component is destroyed or switched off.
  void StartRoutine(Routine routine);
  // Starts the routine that RoutineByName gives for this name; false if there is none.
  bool StartRoutine(std::string_view name);
  void StopAllRoutines();

  virtual void OnSceneStart() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Routines that can be started by name.
  virtual std::optional<Routine> RoutineByName(std::string_view) { return std::nullopt; }

  // Copies of templates: a copy of this component (fields copied, not attached).
  virtual std::unique_ptr<Component> Clone() const = 0;
  // Points object references into a copied tree at the copies.
  virtual void Remap(const CloneMap&) {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool sceneStarted_ = false;  // OnSceneStart ran
  bool firstFrameDone_ = false;
  bool enableApplied_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyPending_ = false;
};

// CRTP helper that gives Clone() from the copy constructor:
//   class Block : public ComponentOf<Block> { ... };
template <class Derived, class Base = Component>
class ComponentOf : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace engine
