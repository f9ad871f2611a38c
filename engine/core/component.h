#pragma once
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/not_copied.h"
#include "engine/core/object.h"
#include "engine/routine/routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;

// The scene indexes components by class for the classes made with ComponentOf or
// SearchableBase: a component is listed under its own class's node and under every node
// up its chain of such bases, so a search for any of those classes walks only its list.
struct ClassIndexNode {
  const ClassIndexNode* base;  // the nearest indexed class above, or null
};

// The index node of B or of its nearest indexed base; null when there is none.
template <class B>
constexpr const ClassIndexNode* ClassIndexOf() {
  if constexpr (requires { B::ClassIndex(); })
    return B::ClassIndex();
  else
    return nullptr;
}

// Base of every component. Lifecycle hooks, in the order the engine calls them:
//   OnSceneStart  once, when the component first becomes active in a running scene
//   OnEnable      each time it becomes active and enabled
//   OnFirstFrame  once, at the start of the first frame after it became active
//   OnFrame       every frame while active and enabled
//   OnLateFrame   every frame, after routines and tweens
//   OnGUI         every frame, in the immediate-mode GUI pass (draw controls there)
//   OnDisable     each time it stops being active and enabled (also before destruction)
//   OnDestroy     once, when destroyed (only if OnSceneStart ran)
// The per-frame passes visit only components whose class has that pass's hook (see
// FrameHooks), so a component without per-frame work costs nothing per frame.
class Component : public Object {
 public:
  Component() : Object(InObjectStorage{}) {}
  // Copies the enabled switch; the scene's bookkeeping starts afresh. A new member of
  // Component is copied here too.
  Component(const Component& other) : Object(other, InObjectStorage{}), enabled_(other.enabled_) {}
  ~Component() override;
  ENGINE_OBJECT_STORAGE_OPERATORS

  // The per-frame hooks a class overrides.
  enum FrameHook : unsigned {
    kFirstFrameHook = 1,
    kFrameHook = 2,
    kLateFrameHook = 4,
    kGuiHook = 8,
    kAllFrameHooks = 15
  };

  GameObject* gameObject() const { return registration_->gameObject; }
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
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // A component whose every-frame hook has nothing to do for now can step out of the
  // every-frame pass until it has again. Components are in it by default.
  void SetFrameHookWanted(bool wanted);

  // Routines that can be started by name.
  virtual std::optional<Routine> RoutineByName(std::string_view) { return std::nullopt; }

  // The hooks the per-frame passes call on this component; read once, when it joins the
  // scene. ComponentOf works them out from the class; other classes get all of them.
  virtual unsigned FrameHooks() const { return kAllFrameHooks; }
  // The node of this component's class in the scene's class index (null when neither the
  // class nor any base above it is indexed).
  virtual const ClassIndexNode* IndexNode() const { return nullptr; }

  // Copies of templates: a copy of this component (fields copied, not attached).
  virtual std::unique_ptr<Component> Clone() const = 0;
  // Points object references into a copied tree at the copies.
  virtual void Remap(const CloneMap&) {}

 private:
  friend class GameObject;
  friend class Scene;
  // What the scene keeps on a component: a copy starts afresh, unattached.
  struct Registration {
    GameObject* gameObject = nullptr;
    unsigned long long sequence = 0;  // creation order in the scene
    unsigned hooks = 0;               // FrameHooks(), read when it joined the scene
    unsigned listed = 0;              // the pass lists that hold it
    bool sceneStarted = false;        // OnSceneStart ran
    bool firstFrameDone = false;
    bool enableApplied = false;  // OnEnable ran without a matching OnDisable
    bool destroyPending = false;
    bool frameIdle = false;  // out of the every-frame pass (SetFrameHookWanted)
  };

  NotCopied<Registration> registration_;
  bool enabled_ = true;
};

// The per-frame hooks that class T overrides, worked out at compile time: a hook that T
// does not override is still Component's own member.
template <class T>
constexpr unsigned FrameHooksOf() {
  unsigned hooks = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnFirstFrame), void (Component::*)()>) hooks |= Component::kFirstFrameHook;
  if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) hooks |= Component::kFrameHook;
  if constexpr (!std::is_same_v<decltype(&T::OnLateFrame), void (Component::*)()>) hooks |= Component::kLateFrameHook;
  if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) hooks |= Component::kGuiHook;
  return hooks;
}

// CRTP helper that gives Clone() from the copy constructor and a place in the class index:
//   class Block : public ComponentOf<Block> { ... };
template <class Derived, class Base = Component>
class ComponentOf : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  unsigned FrameHooks() const override { return FrameHooksOf<Derived>(); }
  using IndexedClass = Derived;
  static constexpr const ClassIndexNode* ClassIndex() { return &kIndexNode; }
  const ClassIndexNode* IndexNode() const override { return &kIndexNode; }

 private:
  static constexpr ClassIndexNode kIndexNode{ClassIndexOf<Base>()};
};

// An abstract base of components whose searches walk only its subclasses' components:
//   class Feature : public SearchableBase<Feature> { ... };
//   class Door : public ComponentOf<Door, Prop> { ... };
template <class Self, class Base = Component>
class SearchableBase : public Base {
 public:
  using Base::Base;
  using IndexedClass = Self;
  static constexpr const ClassIndexNode* ClassIndex() { return &kIndexNode; }
  const ClassIndexNode* IndexNode() const override { return &kIndexNode; }

 private:
  static constexpr ClassIndexNode kIndexNode{ClassIndexOf<Base>()};
};

// A class made with ComponentOf or SearchableBase: the scene lists its components, and
// those of its subclasses, in its class index.
template <class T>
concept IndexedComponent = requires { typename T::IndexedClass; } && std::is_same_v<typename T::IndexedClass, T>;

// `c` as a T, or null. For an indexed class the test walks the component's index chain
// (each class of it is an ancestor, and a T's chain always holds T) instead of asking the
// run-time type information.
template <class T>
T* ComponentCast(Component* c) {
  if constexpr (IndexedComponent<T>) {
    for (const ClassIndexNode* node = c->IndexNode(); node; node = node->base)
      if (node == T::ClassIndex()) return static_cast<T*>(c);
    return nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

}  // namespace engine
