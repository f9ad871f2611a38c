#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/routine/routine.h"

namespace engine {

// A scene owns its objects and the routines they host. Templates live in the scene's
// template store: switched off, outside searches and hooks, copied by Instantiate.
class Scene {
 public:
  explicit Scene(int buildIndex = -1, std::string name = {});
  ~Scene();  // destroys every object; hooks run as for Destroy
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const int buildIndex;
  const std::string name;

  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // A template object; its parent, if any, must be a template too.
  GameObject* CreateTemplate(std::string name, Transform* parent = nullptr);

  // Deep copy of an object tree (a template or a live object) into the scene. Object
  // references that point into the copied tree are pointed at the copies; others are kept.
  // The copy keeps the original's local pose under the new parent (worldPositionStays
  // false) or its world pose (true).
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
  // Copies the component's object tree and returns the copy's matching component.
  // Null when the component is about to be destroyed (it is not copied then).
  template <class T>
  T* Instantiate(const T& component, Transform* parent = nullptr, bool worldPositionStays = false) {
    Object* copy = nullptr;
    InstantiateTree(*component.gameObject(), parent, worldPositionStays, &component, &copy);
    return dynamic_cast<T*>(copy);
  }

  // Destroys a scene object (with its children) or a single component at the end of
  // the frame in which `delay` game seconds have passed. Hooks stop at once for delay 0.
  void Destroy(Object* object, float delay = 0);
  // At once; for tests and scene teardown.
  void DestroyImmediate(Object* object);

  // Active components of a type (on objects active in hierarchy), in creation order.
  // The search for an indexed class walks only the components of that class and its
  // subclasses; any other walks the whole scene.
  template <class T>
  T* FindFirst() const {
    if constexpr (IndexedComponent<T>) {
      for (Component* c : OfClass(T::ClassIndex()))
        if (Searchable(c)) return static_cast<T*>(c);
    } else {
      for (Component* c : order_)
        if (auto* p = dynamic_cast<T*>(c); p && Searchable(c)) return p;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    if constexpr (IndexedComponent<T>) {
      const std::vector<Component*>& listed = OfClass(T::ClassIndex());
      out.reserve(listed.size());
      for (Component* c : listed)
        if (Searchable(c)) out.push_back(static_cast<T*>(c));
    } else {
      for (Component* c : order_)
        if (auto* p = dynamic_cast<T*>(c); p && Searchable(c)) out.push_back(p);
    }
    return out;
  }
  GameObject* FindObject(std::string_view name) const;  // first active object of that name
  std::vector<GameObject*> RootObjects() const;
  size_t objectCount() const { return objects_.size(); }

  // Hooks are held back while a scene is being built; Start runs them in creation order.
  bool running() const { return running_; }
  void Start();

  // Frame phases (the frame loop calls them in order).
  void RunFirstFrames();
  void RunFrame();
  void RunRoutines();
  void RunLate();
  void RunDestruction();
  void RunGui();  // the immediate-mode GUI pass; the frame loop brackets it

  // Routines (see Component::StartRoutine).
  void StartRoutine(Component* host, Routine routine);
  void StopRoutines(Component* host);
  int routineCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  struct RoutineEntry;
  struct PendingDestroy {
    Ref<Object> object;
    double at;
  };

  // The containers of the last scene, emptied but with their room kept, go to the next
  // one: a reload then grows none of them again.
  struct SpareContainers;
  static SpareContainers& Spare();
  void TakeSpareContainers();
  void GiveBackContainers();

  bool Searchable(const Component* c) const;
  const std::vector<Component*>& OfClass(const ClassIndexNode* node) const;
  void EraseDeadFromOrder();
  GameObject* NewObject(std::string name, Transform* parent, bool isTemplate, size_t componentCount = 1);
  // Copies the tree; `*copyOfWanted` gets the copy of `wanted` (an object in the tree), if
  // asked, before the copy's hooks run.
  GameObject* InstantiateTree(const GameObject& original, Transform* parent, bool worldPositionStays,
                              const Object* wanted = nullptr, Object** copyOfWanted = nullptr);
  void Track(Component* c);  // joins the creation order
  void Register(Component* c);
  void Activate(GameObject* root);  // hooks for a subtree that became active
  void ApplyActive(GameObject* go, bool parentActive);
  void ComponentActivated(Component* c);
  void ComponentDeactivated(Component* c);
  // The one place that runs OnDisable for a component whose OnEnable ran.
  void RunDisable(Component* c);
  void FrameHookChanged(Component* c);  // SetFrameHookWanted
  void CarryOutDestroy(Object* object);
  void DestroyObjectTree(GameObject* go);
  void ResumeRoutine(RoutineEntry& e);

  // The components one per-frame pass visits: those whose class has the pass's hook,
  // from when they are enabled, in creation order. Entries of components switched off
  // since stay until the list is next tidied (at the start of its pass); entries of
  // destroyed ones are emptied before their memory goes.
  struct HookList {
    struct Entry {
      Component* component;  // null once destroyed
      unsigned long long sequence;
    };
    unsigned hook = 0;
    std::vector<Entry> items;
    size_t cursor = 0;  // the entry being visited while the pass runs
    bool running = false;
    bool untidy = false;  // an entry may no longer belong
  };
  void Enlist(HookList& list, Component* c);
  void Tidy(HookList& list);
  void ForgetDead();  // empties the lists' entries of destroyed components
  template <class Visit>
  void RunPass(HookList& list, Visit&& visit);

  // Kept between copies of templates so that a copy allocates only what it keeps.
  struct CloneScratch {
    CloneMap map;
    std::vector<GameObject*> copies;  // the copied objects, in creation order
    bool inUse = false;
  };
  CloneScratch cloneScratch_;
  // Children still to visit by the tree walks that run hooks (Activate, ApplyActive):
  // each walk pushes a node's children, visits them, and pops them again, so that a
  // change of the hierarchy made by a hook does not change the walk.
  std::vector<Transform*> walkStack_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> order_;  // creation order of live-scene components
  // order_ by class: under each node of a component's index chain
  std::unordered_map<const ClassIndexNode*, std::vector<Component*>> byClass_;
  HookList firstFrames_{Component::kFirstFrameHook, {}, 0, false, false};
  HookList frames_{Component::kFrameHook, {}, 0, false, false};
  HookList lates_{Component::kLateFrameHook, {}, 0, false, false};
  HookList guis_{Component::kGuiHook, {}, 0, false, false};
  unsigned long long nextSequence_ = 0;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<PendingDestroy> pendingDestroy_;
  bool running_ = false;
  bool tearingDown_ = false;
  int suspendHooks_ = 0;
  int routineDepth_ = 0;
};

// Scenes registered by build index; a load replaces the active scene at the end of the frame.
class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  static void Register(int buildIndex, std::string name, Builder builder);
  static bool IsRegistered(int buildIndex);
  static void LoadScene(int buildIndex);  // deferred
  static bool LoadPending();
  static void ApplyPendingLoad();  // called by the frame loop
  static Scene& LoadNow(int buildIndex);
  // The scene in play; an empty running scene when none was loaded.
  static Scene& Active();
  static bool HasActive();
  // Replaces the active scene by an empty running one (tests).
  static Scene& CreateEmpty();
  static void Unload();
  // Told after every load, with the new scene (the trace records it).
  static int AddLoadListener(std::function<void(Scene&)> listener);
  static void RemoveLoadListener(int id);
  // Told at every change of scene (a load, or CreateEmpty) once the old scene is gone and
  // before the new one is built; modules that keep state about a scene's objects (the
  // tweens) drop it here.
  static int AddSceneChangeListener(std::function<void()> listener);
  static void RemoveSceneChangeListener(int id);
  static void ClearRegistry();
};

// Shorthands on the active scene.
inline Scene& ActiveScene() { return SceneManager::Active(); }
inline GameObject* CreateObject(std::string name, Transform* parent = nullptr) {
  return ActiveScene().CreateObject(std::move(name), parent);
}
inline GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false) {
  return ActiveScene().Instantiate(original, parent, worldPositionStays);
}
template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr, bool worldPositionStays = false) {
  return ActiveScene().Instantiate(component, parent, worldPositionStays);
}
inline void Destroy(Object* object, float delay = 0) { ActiveScene().Destroy(object, delay); }
template <class T>
T* FindFirst() {
  return ActiveScene().FindFirst<T>();
}
template <class T>
std::vector<T*> FindAll() {
  return ActiveScene().FindAll<T>();
}

}  // namespace engine
