/*
 * Owns a scene's objects, runs their components' lifecycle hooks, routines and delayed
 * destruction, and swaps one scene for the next. Components are tracked in creation order, by
 * class, and in one list per frame pass; those lists hold raw pointers, so they are swept before
 * anything dead is freed. Hooks may re-enter almost any of this code, which is why flags are set
 * before hooks run, loops go by index, and removals wait until no pass is walking a list.
 * SceneManager holds the active scene and tears it down fully before building another.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "engine/core/visible_change.h"
#include "engine/services/log.h"
#include "engine/time/time.h"

namespace engine {

// One started coroutine. host serves only to match a component by address; hostRef tells whether
// that component is still alive. An empty handle marks a finished entry that waits to be swept.
struct Scene::RoutineEntry {
  Component* host = nullptr;
  Ref<Component> hostRef;
  Routine::Handle handle;
  bool running = false;
  bool stop = false;
};

// The emptied containers of one finished scene, kept for their capacity so that the next scene
// need not grow its own again.
struct Scene::SpareContainers {
  bool held = false;
  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<Component*> order;
  std::unordered_map<const ClassIndexNode*, std::vector<Component*>> byClass;
  std::vector<std::vector<HookList::Entry>> hookItems;
};

// Never destroyed: the manager's scene may be torn down during the program's exit.
Scene::SpareContainers& Scene::Spare() {
  static SpareContainers* spare = new SpareContainers();
  return *spare;
}

Scene::Scene(int index, std::string sceneName) : buildIndex(index), name(std::move(sceneName)) {
  TakeSpareContainers();
}

void Scene::TakeSpareContainers() {
  SpareContainers& s = Spare();
  // Only one set is kept, so a second scene alive at the same time starts with containers of its
  // own.
  if (!s.held) return;
  s.held = false;
  objects_ = std::move(s.objects);
  order_ = std::move(s.order);
  byClass_ = std::move(s.byClass);
  HookList* lists[] = {&firstFrames_, &frames_, &lates_, &guis_};
  for (size_t i = 0; i < s.hookItems.size() && i < std::size(lists); ++i) lists[i]->items = std::move(s.hookItems[i]);
  s.hookItems.clear();
}

void Scene::GiveBackContainers() {
  SpareContainers& s = Spare();
  if (s.held) return;
  objects_.clear();
  order_.clear();
  // The class keys stay, each with an empty list, so the next scene reuses both the map nodes and
  // the list storage.
  for (auto& [node, list] : byClass_) list.clear();
  s.objects = std::move(objects_);
  s.order = std::move(order_);
  s.byClass = std::move(byClass_);
  s.hookItems.clear();
  for (HookList* list : {&firstFrames_, &frames_, &lates_, &guis_}) {
    list->items.clear();
    s.hookItems.push_back(std::move(list->items));
  }
  s.held = true;
}

Scene::~Scene() {
  tearingDown_ = true;
  // Destroying a suspended coroutine destroys its locals, so this comes while every object is
  // still in memory.
  for (auto& e : routines_)
    if (e->handle) {
      e->handle.destroy();
      e->handle = {};
    }
  routines_.clear();
  // Hooks first, with every object still in memory, then free. The walk goes by index
  // over order_ itself: teardown may follow an allocation failure (a scene too large for
  // memory), so it must not allocate; components created by a hook only append, and
  // nothing is erased from order_ while tearing down (see DestroyImmediate).
  const size_t count = order_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = order_[i];
    if (!c->IsAlive()) continue;
    RunDisable(c);
  }
  // A second walk, so that every OnDisable has run before the first OnDestroy.
  for (size_t i = 0; i < count; ++i) {
    Component* c = order_[i];
    if (!c->IsAlive()) continue;
    if (c->registration_->sceneStarted) c->OnDestroy();
  }
  // Everything is marked dead before the first object is freed, so a handle used in a destructor
  // tests as empty instead of reaching a freed neighbour.
  for (auto& o : objects_) {
    for (auto& c : o->components_) c->MarkDead();
    o->MarkDead();
  }
  order_.clear();
  for (auto& [node, list] : byClass_) list.clear();
  for (HookList* list : {&firstFrames_, &frames_, &lates_, &guis_}) list->items.clear();
  // Unlink hierarchy so transform destructors don't touch freed parents.
  for (auto& o : objects_) {
    o->transform_->parent_ = nullptr;
    o->transform_->children_.clear();
  }
  objects_.clear();
  GiveBackContainers();
}

// Makes the object with its transform, which is placed in components_ directly instead of through
// Attach. It is therefore always component 0, and it is tracked without running any hook.
GameObject* Scene::NewObject(std::string objectName, Transform* parent, bool isTemplate, size_t componentCount) {
  auto go = std::unique_ptr<GameObject>(new GameObject());
  GameObject* g = go.get();
  g->name = std::move(objectName);
  g->scene_ = this;
  g->template_ = isTemplate;
  auto t = std::make_unique<Transform>();
  t->registration_->gameObject = g;
  g->transform_ = t.get();
  g->components_.reserve(componentCount);
  g->components_.push_back(std::move(t));
  objects_.push_back(std::move(go));
  if (parent) {
    g->transform_->parent_ = parent;
    parent->children_.push_back(g->transform_);
  }
  // A template is never active; another object without a parent starts active, and a child takes
  // over its parent's state.
  g->activeInHierarchy_ = !isTemplate && (!parent || parent->gameObject()->activeInHierarchy_);
  if (!isTemplate) Track(g->transform_);
  return g;
}

GameObject* Scene::CreateObject(std::string objectName, Transform* parent) {
  // A child of a template must be a template too, so the request is redirected rather than
  // refused.
  if (parent && parent->gameObject()->template_) return CreateTemplate(std::move(objectName), parent);
  GameObject* g = NewObject(std::move(objectName), parent, false);
  Transform::HierarchyChanged(g->transform_);
  return g;
}

GameObject* Scene::CreateTemplate(std::string objectName, Transform* parent) {
  if (parent && !parent->gameObject()->template_) throw std::logic_error("a template's parent must be a template");
  return NewObject(std::move(objectName), parent, true);
}

// The sequence only grows and components are appended, so order_ and each class list stay in
// creation order. A component whose class and one base are indexed lands in two class lists.
void Scene::Track(Component* c) {
  c->registration_->sequence = ++nextSequence_;
  c->registration_->hooks = c->FrameHooks();
  order_.push_back(c);
  for (const ClassIndexNode* node = c->IndexNode(); node; node = node->base) byClass_[node].push_back(c);
}

const std::vector<Component*>& Scene::OfClass(const ClassIndexNode* node) const {
  static const std::vector<Component*> none;
  auto it = byClass_.find(node);
  return it == byClass_.end() ? none : it->second;
}

void Scene::EraseDeadFromOrder() {
  auto dead = [](Component* c) { return !c->IsAlive(); };
  std::erase_if(order_, dead);
  for (auto& [node, list] : byClass_) std::erase_if(list, dead);
}

void Scene::Register(Component* c) {
  VisibleChange::Mark();
  Track(c);
  // Before the scene runs, Start does the activation; during a copy, InstantiateTree does it once
  // the whole tree is in place.
  if (running_ && !suspendHooks_ && c->registration_->gameObject->activeInHierarchy_) ComponentActivated(c);
}

// May be called again for a component that is already active: sceneStarted and enableApplied keep
// each hook from running twice. OnSceneStart needs only an active object, so it also runs for a
// component whose own switch is off; OnEnable then waits for SetEnabled(true).
void Scene::ComponentActivated(Component* c) {
  if (tearingDown_ || !running_ || c->registration_->destroyPending || !c->IsAlive()) return;
  if (!c->registration_->gameObject->activeInHierarchy_) return;
  if (!c->registration_->sceneStarted) {
    // Set before the hook, because the hook may call SetEnabled and come back here.
    c->registration_->sceneStarted = true;
    c->OnSceneStart();
  }
  // OnSceneStart may have switched off or destroyed the component or its object, so the conditions
  // are tested afresh.
  if (c->enabled_ && !c->registration_->enableApplied && c->registration_->gameObject->activeInHierarchy_ && c->IsAlive() && !c->registration_->destroyPending) {
    // Set before OnEnable, so that a hook that switches its component off again gets the matching
    // OnDisable.
    c->registration_->enableApplied = true;
    // Every hooked component needs its first frame before its other per-frame hooks run.
    if (c->registration_->hooks && !c->registration_->firstFrameDone) Enlist(firstFrames_, c);
    if ((c->registration_->hooks & Component::kFrameHook) && !c->registration_->frameIdle) Enlist(frames_, c);
    if (c->registration_->hooks & Component::kLateFrameHook) Enlist(lates_, c);
    if (c->registration_->hooks & Component::kGuiHook) Enlist(guis_, c);
    c->OnEnable();
  }
}

// Routines end first, so none is left suspended when OnDisable runs.
void Scene::ComponentDeactivated(Component* c) {
  StopRoutines(c);
  RunDisable(c);
}

// Does nothing unless OnEnable's turn came before, which keeps the two hooks paired. If the
// component is enabled again before the lists are tidied, its listed bits are still set and its
// old entries are simply kept.
void Scene::RunDisable(Component* c) {
  if (!c->registration_->enableApplied) return;
  c->registration_->enableApplied = false;
  // Its pass entries go when the lists are next tidied.
  for (HookList* list : {&firstFrames_, &frames_, &lates_, &guis_})
    if (c->registration_->listed & list->hook) list->untidy = true;
  c->OnDisable();
}

void Scene::FrameHookChanged(Component* c) {
  // Leaving only flags the list, since a pass may be walking it right now.
  if (c->registration_->frameIdle)
    frames_.untidy = frames_.untidy || (c->registration_->listed & Component::kFrameHook);
  else if (c->registration_->enableApplied && (c->registration_->hooks & Component::kFrameHook))
    Enlist(frames_, c);
}

// Keeps the list sorted by sequence, so a pass visits components in creation order whatever order
// they were enabled in. A new component normally goes at the end; one enabled late is put in its
// place: 5 joins {3, 7} at index 1.
void Scene::Enlist(HookList& list, Component* c) {
  if (c->registration_->listed & list.hook) return;
  c->registration_->listed |= list.hook;
  const unsigned long long seq = c->registration_->sequence;
  auto at = list.items.end();
  if (!list.items.empty() && list.items.back().sequence > seq)
    at = std::upper_bound(list.items.begin(), list.items.end(), seq,
                          [](unsigned long long s, const HookList::Entry& e) { return s < e.sequence; });
  const size_t index = static_cast<size_t>(at - list.items.begin());
  list.items.insert(at, {c, seq});
  // An entry placed at or before the running pass's position is not visited this pass.
  if (list.running && index <= list.cursor) ++list.cursor;
}

// Erasing shifts entries, so this runs only from RunPass before the walk begins.
void Scene::Tidy(HookList& list) {
  if (!list.untidy) return;
  list.untidy = false;
  const bool firstFrame = &list == &firstFrames_;
  const bool frame = &list == &frames_;
  std::erase_if(list.items, [&](const HookList::Entry& e) {
    Component* c = e.component;
    // ForgetDead left this entry empty during a pass.
    if (!c) return true;
    const auto& r = *c->registration_;
    // An enabled component keeps its entry, except in the first-frame list once that hook has run
    // and in the every-frame list while it is idle.
    if (r.enableApplied && !(firstFrame && r.firstFrameDone) && !(frame && r.frameIdle)) return false;
    // Clearing the bit lets Enlist add the component again later.
    c->registration_->listed &= ~list.hook;
    return true;
  });
}

// Must run before dead components are freed, as it reads their alive flag. In a list that a pass
// is walking, entries are emptied rather than erased, so that the cursor still fits.
void Scene::ForgetDead() {
  for (HookList* list : {&firstFrames_, &frames_, &lates_, &guis_}) {
    if (list->running) {
      for (auto& e : list->items)
        if (e.component && !e.component->IsAlive()) {
          e.component = nullptr;
          list->untidy = true;
        }
    } else {
      std::erase_if(list->items, [](const HookList::Entry& e) { return !e.component || !e.component->IsAlive(); });
    }
  }
}

template <class Visit>
void Scene::RunPass(HookList& list, Visit&& visit) {
  // A hook that starts the same pass again gets nothing: one list has only one cursor.
  if (list.running) return;
  Tidy(list);
  // Clears the running flag also when a hook throws; otherwise the list would never be walked
  // again.
  struct Running {
    HookList& list;
    explicit Running(HookList& l) : list(l) { list.running = true; }
    ~Running() { list.running = false; }
  } running{list};
  // The size is read on each step because hooks can enlist components while the pass runs.
  for (list.cursor = 0; list.cursor < list.items.size(); ++list.cursor)
    if (Component* c = list.items[list.cursor].component) visit(c);
}

namespace {
// Pushes a node's children on the walk stack and pops them again when the visit is over,
// also when a hook throws.
class ChildrenOnStack {
 public:
  // Copies the child pointers, so hooks may change the child list during the visit. Callers use
  // indexes because a nested visit grows the same stack and can move its storage.
  ChildrenOnStack(std::vector<Transform*>& stack, const StoredVector<Transform*>& children)
      : stack_(stack), base_(stack.size()) {
    stack_.insert(stack_.end(), children.begin(), children.end());
    top_ = stack_.size();
  }
  ~ChildrenOnStack() { stack_.resize(base_); }
  ChildrenOnStack(const ChildrenOnStack&) = delete;
  ChildrenOnStack& operator=(const ChildrenOnStack&) = delete;
  size_t begin() const { return base_; }
  size_t end() const { return top_; }

 private:
  std::vector<Transform*>& stack_;
  size_t base_;
  size_t top_;
};
}  // namespace

// The component loops below go by index up to the count at the start: a hook may add a
// component (it starts on its own, in Register) but none is removed before the frame's
// end, so the loop visits exactly the components the object had.
void Scene::ApplyActive(GameObject* go, bool parentActive) {
  bool now = !go->template_ && go->activeSelf_ && parentActive;
  // An object whose state does not change runs no hooks, but its children are still walked below.
  if (now != go->activeInHierarchy_) {
    VisibleChange::Mark();
    // Set before the hooks, since ComponentActivated returns early for an inactive object.
    go->activeInHierarchy_ = now;
    const size_t count = go->components_.size();
    if (now) {
      if (running_ && !suspendHooks_)
        for (size_t i = 0; i < count; ++i)
          if (go->activeInHierarchy_) ComponentActivated(go->components_[i].get());
    } else {
      for (size_t i = 0; i < count; ++i) ComponentDeactivated(go->components_[i].get());
    }
  }
  ChildrenOnStack kids(walkStack_, go->transform_->children_);
  // Passes the object's present state, not `now`, because a hook may have changed it in the
  // meantime.
  for (size_t i = kids.begin(); i < kids.end(); ++i) ApplyActive(walkStack_[i]->gameObject(), go->activeInHierarchy_);
}

// Runs the hooks for a tree whose activity flags are already settled, where ApplyActive would see
// no change and run none.
void Scene::Activate(GameObject* root) {
  if (!root->activeInHierarchy_) return;
  const size_t count = root->components_.size();
  for (size_t i = 0; i < count; ++i) ComponentActivated(root->components_[i].get());
  ChildrenOnStack kids(walkStack_, root->transform_->children_);
  for (size_t i = kids.begin(); i < kids.end(); ++i) Activate(walkStack_[i]->gameObject());
}

void Scene::Start() {
  if (running_) return;
  // Set before the loop, so that components added by hooks are activated by Register. The loop
  // also reaches them later, and their flags make that second call do nothing.
  running_ = true;
  for (size_t i = 0; i < order_.size(); ++i) {
    Component* c = order_[i];
    if (c->registration_->gameObject->activeInHierarchy_) ComponentActivated(c);
  }
}

// Copies a tree in stages: objects and components first, then references between them, then the
// place under the parent, then activity, and hooks last. No hook of the copy runs before the whole
// tree is consistent. If copyOfWanted is given, it receives the counterpart of `wanted`, or null
// when that is not in the tree.
GameObject* Scene::InstantiateTree(const GameObject& original, Transform* parent, bool worldPositionStays,
                                   const Object* wanted, Object** copyOfWanted) {
  bool asTemplate = parent && parent->gameObject()->template_;
  // Copies do not nest (copy constructors and Remap make no objects), but a local map
  // keeps a nested one correct all the same.
  CloneScratch local;
  // Empties the scratch and frees it for the next copy, also when a copy constructor throws.
  struct InUse {
    CloneScratch& scratch;
    explicit InUse(CloneScratch& s) : scratch(s) { scratch.inUse = true; }
    ~InUse() { Release(); }
    void Release() {
      scratch.map.Clear();
      scratch.copies.clear();
      scratch.inUse = false;
    }
  } inUse(cloneScratch_.inUse ? local : cloneScratch_);
  CloneMap& map = inUse.scratch.map;
  std::vector<GameObject*>& copies = inUse.scratch.copies;
  // While this count is above zero, Register tracks the attached copies but activates none of
  // them.
  ++suspendHooks_;
  // Depth-first copy keeps creation order equal to tree order.
  auto copy = [&](auto& self, const GameObject& src, Transform* dstParent) -> GameObject* {
    GameObject* dst = NewObject(src.name, dstParent, asTemplate, src.components_.size());
    dst->layer = src.layer;
    dst->tag = src.tag;
    dst->activeSelf_ = src.activeSelf_;
    // NewObject makes a parentless object active; the copy stays off until settle works out its
    // real state.
    dst->activeInHierarchy_ = false;
    map.Add(&src, dst);
    map.Add(src.transform_, dst->transform_);
    Transform* st = src.transform_;
    dst->transform_->localPosition_ = st->localPosition_;
    dst->transform_->localRotation_ = st->localRotation_;
    dst->transform_->localScale_ = st->localScale_;
    dst->transform_->dirty_ = true;
    dst->transform_->children_.reserve(st->children_.size());
    // Starts at 1 because component 0 is the transform, which NewObject has already made.
    for (size_t i = 1; i < src.components_.size(); ++i) {
      const Component* sc = src.components_[i].get();
      // A component awaiting destruction is left out, so the map has no copy for it.
      if (sc->registration_->destroyPending) continue;
      std::unique_ptr<Component> cc = sc->Clone();  // the copy starts with no scene state
      map.Add(sc, cc.get());
      dst->Attach(std::move(cc));
    }
    copies.push_back(dst);
    for (Transform* child : st->children_) self(self, *child->gameObject(), dst->transform_);
    return dst;
  };
  GameObject* root = copy(copy, original, nullptr);
  // Find is a binary search, so the pairs are sorted once the last has been added.
  map.Seal();
  // Waits for the whole tree, because a component may refer to an object that was copied after it.
  for (GameObject* dst : copies)
    for (auto& c : dst->components_) c->Remap(map);
  if (copyOfWanted) *copyOfWanted = map.Find(wanted);
  inUse.Release();  // before the hooks, which may copy templates themselves
  // Place the copy, then work out activity top-down.
  if (parent) {
    root->transform_->parent_ = parent;
    parent->children_.push_back(root->transform_);
  }
  // Otherwise the copied local pose simply applies under the new parent. Only position and
  // rotation are carried over; the local scale stays as copied.
  if (worldPositionStays) {
    root->transform_->setPosition(original.transform_->position());
    root->transform_->setRotation(original.transform_->rotation());
  }
  auto settle = [&](auto& self, GameObject* g, bool parentActive) -> void {
    g->activeInHierarchy_ = !g->template_ && g->activeSelf_ && parentActive;
    for (Transform* k : g->transform_->children_) self(self, k->gameObject(), g->activeInHierarchy_);
  };
  settle(settle, root, parent ? parent->gameObject()->activeInHierarchy_ : true);
  --suspendHooks_;
  // With another copy still under way the count is above zero, and no hooks run here.
  if (running_ && !suspendHooks_) Activate(root);
  if (!asTemplate) Transform::HierarchyChanged(root->transform_);
  return root;
}

GameObject* Scene::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
  return InstantiateTree(original, parent, worldPositionStays);
}

bool Scene::Searchable(const Component* c) const {
  return !c->registration_->destroyPending && c->IsAlive() && c->registration_->gameObject->activeInHierarchy_ && !c->registration_->gameObject->destroyPending_;
}

// Gives the first match in creation order, passing over templates, inactive objects and those
// awaiting destruction.
GameObject* Scene::FindObject(std::string_view objectName) const {
  for (auto& o : objects_)
    if (!o->template_ && o->activeInHierarchy_ && !o->destroyPending_ && o->name == objectName) return o.get();
  return nullptr;
}

// Includes switched-off roots, and those awaiting destruction until it is carried out.
std::vector<GameObject*> Scene::RootObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->template_ && !o->transform_->parent_ && o->IsAlive()) out.push_back(o.get());
  return out;
}

// Only queues the destruction; RunDestruction carries it out. Without a delay the object and its
// whole subtree are marked at once, so searches, passes and routines pass over them from now on.
// With a delay they work as before until the time comes.
void Scene::Destroy(Object* object, float delay) {
  if (!object || !object->IsAlive()) return;
  if (delay <= 0) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
      auto mark = [](auto& self, GameObject* g) -> void {
        g->destroyPending_ = true;
        for (auto& c : g->components_) c->registration_->destroyPending = true;
        for (Transform* k : g->transform_->children_) self(self, k->gameObject());
      };
      mark(mark, go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
      if (dynamic_cast<Transform*>(c)) return;  // a transform goes with its object
      c->registration_->destroyPending = true;
    }
  }
  // A negative delay counts as zero. The handle lets RunDestruction notice that the object has
  // died in the meantime.
  pendingDestroy_.push_back({Ref<Object>(object), Time::timeExact() + std::max(0.0f, delay)});
}

void Scene::DestroyImmediate(Object* object) {
  if (!object || !object->IsAlive()) return;
  CarryOutDestroy(object);
  if (tearingDown_) return;  // the destructor frees everything and walks order_ by index
  // These sweeps read the alive flag through raw pointers, so they come before the objects are
  // freed.
  ForgetDead();
  EraseDeadFromOrder();
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o->IsAlive(); });
}

// Ends the subtree from the leaves up: children go before their parent's own components. Objects
// are only marked dead here; the callers free them.
void Scene::DestroyObjectTree(GameObject* go) {
  if (!tearingDown_) Transform::HierarchyChanged(go->transform_->parent_);
  // A copy, because each child leaves this list as it detaches.
  StoredVector<Transform*> kids = go->transform_->children_;
  for (Transform* k : kids) DestroyObjectTree(k->gameObject());
  // Hooks may add components and so move components_, hence a separate list of pointers.
  std::vector<Component*> comps;
  for (auto& c : go->components_) comps.push_back(c.get());
  // Every component is disabled before the first OnDestroy, and none is marked dead until all
  // hooks have run, so they can still reach each other.
  for (Component* c : comps) ComponentDeactivated(c);
  for (Component* c : comps)
    if (c->registration_->sceneStarted) c->OnDestroy();
  for (Component* c : comps) c->MarkDead();
  go->MarkDead();
  go->transform_->DetachFromParent();
}

void Scene::CarryOutDestroy(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyObjectTree(go);
    return;
  }
  auto* c = dynamic_cast<Component*>(object);
  // A transform cannot be destroyed on its own; it goes with its object.
  if (!c || dynamic_cast<Transform*>(c)) return;
  VisibleChange::Mark();
  ComponentDeactivated(c);
  if (c->registration_->sceneStarted) c->OnDestroy();
  c->MarkDead();
}

void Scene::RunDestruction() {
  bool any = false;
  // The small margin lets an entry queued for this very moment count as due despite rounding.
  double now = Time::timeExact() + 1e-6;
  // A destruction hook may destroy more objects; later passes pick those up in the same call.
  // After eight passes the rest waits for the next call, so a chain of hooks cannot loop forever.
  for (int pass = 0; pass < 8; ++pass) {
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (auto& p : pendingDestroy_) (p.at <= now ? due : later).push_back(p);
    if (due.empty()) break;
    // Replaced before any hook runs, so that new requests are added to the list that survives.
    pendingDestroy_ = std::move(later);
    for (auto& p : due)
      if (Object* o = p.object.get()) {
        CarryOutDestroy(o);
        any = true;
      }
  }
  if (!any) return;
  ForgetDead();
  EraseDeadFromOrder();
  for (auto& o : objects_)
    if (o->IsAlive())
      std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return !c->IsAlive(); });
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o->IsAlive(); });
}

void Scene::RunFirstFrames() {
  RunPass(firstFrames_, [this](Component* c) {
    if (c->registration_->sceneStarted && !c->registration_->firstFrameDone && c->isActiveAndEnabled()) {
      // Set before the hook, so it runs once even if it throws. The other passes test this flag,
      // so a component enabled in mid-frame gets no OnFrame until its first-frame hook has had its
      // turn.
      c->registration_->firstFrameDone = true;
      firstFrames_.untidy = true;
      c->OnFirstFrame();
    }
  });
}

void Scene::RunFrame() {
  // The state is tested again at each visit, because an earlier hook in the same pass may have
  // switched the component off while its entry is still listed.
  RunPass(frames_, [](Component* c) {
    if (c->registration_->firstFrameDone && c->isActiveAndEnabled()) c->OnFrame();
  });
}

void Scene::RunLate() {
  RunPass(lates_, [](Component* c) {
    if (c->registration_->firstFrameDone && c->isActiveAndEnabled()) c->OnLateFrame();
  });
}

void Scene::RunGui() {
  RunPass(guis_, [](Component* c) {
    if (c->registration_->firstFrameDone && c->isActiveAndEnabled()) c->OnGUI();
  });
}

// Takes over the coroutine: it is either destroyed here or kept in routines_.
void Scene::StartRoutine(Component* host, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  if (tearingDown_ || host->registration_->destroyPending || !host->registration_->gameObject->activeInHierarchy_) {
    Log::Warning("Routine not started: its host '" + host->registration_->gameObject->name + "' is switched off");
    h.destroy();
    return;
  }
  auto e = std::make_unique<RoutineEntry>();
  e->host = host;
  e->hostRef = Ref<Component>(host);
  e->handle = h;
  // The entry lives on the heap, so this reference holds when the first step starts other routines
  // and routines_ grows.
  RoutineEntry& ref = *e;
  routines_.push_back(std::move(e));
  ResumeRoutine(ref);
}

void Scene::ResumeRoutine(RoutineEntry& e) {
  e.running = true;
  // While the depth is above zero, RunRoutines erases no entries, since one of them is in use up
  // the call stack.
  ++routineDepth_;
  e.handle.resume();
  --routineDepth_;
  e.running = false;
  // Copied out first, because the promise is destroyed together with the coroutine.
  auto error = e.handle.promise().error;
  if (e.handle.done() || e.stop || error) {
    e.handle.destroy();
    e.handle = {};
  }
  // Thrown only after the entry has been cleaned up, so a failed routine is not resumed again.
  if (error) std::rethrow_exception(error);
}

void Scene::StopRoutines(Component* host) {
  for (auto& e : routines_) {
    if (e->host != host || !e->handle) continue;
    // A coroutine cannot be destroyed while it runs, as when a routine stops its own host;
    // ResumeRoutine does it after the step returns.
    if (e->running) {
      e->stop = true;
    } else {
      e->handle.destroy();
      e->handle = {};
    }
  }
}

void Scene::RunRoutines() {
  double now = Time::timeExact() + 1e-6;
  int frame = Time::frameCount();
  // Routines started during this loop have already run their first step and wait for the next
  // call.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *routines_[i];
    if (!e.handle || e.running) continue;
    Component* host = e.hostRef.get();
    if (!host || host->registration_->destroyPending || !host->registration_->gameObject->activeInHierarchy_) {
      e.handle.destroy();
      e.handle = {};
      continue;
    }
    auto& pr = e.handle.promise();
    // Both conditions must hold: with minFrame 11 and resumeAt 2.5, frame 12 at time 2.4 still
    // waits, and frame 13 at 2.5 resumes.
    if (frame >= pr.minFrame && now >= pr.resumeAt) ResumeRoutine(e);
  }
  if (routineDepth_ == 0) std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) { return !e->handle; });
}

int Scene::routineCount() const {
  int n = 0;
  // Ended entries may stay in the list until RunRoutines sweeps them, so only those with a handle
  // count.
  for (auto& e : routines_)
    if (e->handle) ++n;
  return n;
}

// ---- SceneManager ----

namespace {
struct Registered {
  std::string name;
  SceneManager::Builder builder;
};
struct ManagerState {
  std::map<int, Registered> registry;
  std::unique_ptr<Scene> active;
  std::optional<int> pending;
  Scene* tearingDown = nullptr;  // the old scene while its destruction hooks run
  std::vector<std::pair<int, std::function<void(Scene&)>>> listeners;
  std::vector<std::pair<int, std::function<void()>>> changeListeners;
  int nextListener = 1;
  bool swapping = false;
};
ManagerState& M() {
  static ManagerState m;
  return m;
}

void NotifySceneChange() {
  // Works on a copy, so a listener may add or remove listeners while being called.
  auto listeners = M().changeListeners;
  for (auto& [id, l] : listeners) l();
}
}  // namespace

void SceneManager::Register(int buildIndex, std::string sceneName, Builder builder) {
  M().registry[buildIndex] = {std::move(sceneName), std::move(builder)};
}

bool SceneManager::IsRegistered(int buildIndex) { return M().registry.count(buildIndex) > 0; }

// Only notes the request, so the caller's scene is not torn down under it. A later request before
// ApplyPendingLoad replaces this one.
void SceneManager::LoadScene(int buildIndex) { M().pending = buildIndex; }

bool SceneManager::LoadPending() { return M().pending.has_value(); }

void SceneManager::ApplyPendingLoad() {
  auto& m = M();
  if (!m.pending) return;
  int index = *m.pending;
  // Cleared before loading, so that a LoadScene call made by the new scene's builder or hooks
  // stays pending for the next time.
  m.pending.reset();
  LoadNow(index);
}

Scene& SceneManager::LoadNow(int buildIndex) {
  auto& m = M();
  auto it = m.registry.find(buildIndex);
  // Checked before Unload, so an unknown index leaves the current scene in place.
  if (it == m.registry.end()) throw std::runtime_error("no scene registered with build index " + std::to_string(buildIndex));
  Unload();
  NotifySceneChange();
  // Comes after the old scene has freed its blocks, so that its emptied chunks can be carved again
  // for the new one.
  ObjectStorage::Rewind();
  m.active = std::make_unique<Scene>(buildIndex, it->second.name);
  // The scene is not running yet, so the builder can make all objects before Start runs the first
  // hook.
  it->second.builder(*m.active);
  m.active->Start();
  auto listeners = m.listeners;
  for (auto& [id, l] : listeners) l(*m.active);
  return *m.active;
}

// Always gives a scene: the old one while its teardown hooks run, otherwise the active one, or a
// new running scene with index -1 when there is none.
Scene& SceneManager::Active() {
  auto& m = M();
  if (m.tearingDown) return *m.tearingDown;
  if (!m.active) {
    m.active = std::make_unique<Scene>(-1, "Empty");
    m.active->Start();
  }
  return *m.active;
}

bool SceneManager::HasActive() { return M().active != nullptr; }

Scene& SceneManager::CreateEmpty() {
  Unload();
  NotifySceneChange();
  ObjectStorage::Rewind();
  // After Unload, so a load requested by the old scene's hooks is dropped too.
  M().pending.reset();
  return Active();
}

void SceneManager::Unload() {
  auto& m = M();
  // The old scene stays the active one while its hooks run.
  if (m.active) {
    std::unique_ptr<Scene> old = std::move(m.active);
    m.tearingDown = old.get();
    old.reset();
    m.tearingDown = nullptr;
  }
}

int SceneManager::AddLoadListener(std::function<void(Scene&)> listener) {
  auto& m = M();
  // Both kinds of listener draw from one counter, so no id is shared between them.
  int id = m.nextListener++;
  m.listeners.emplace_back(id, std::move(listener));
  return id;
}

int SceneManager::AddSceneChangeListener(std::function<void()> listener) {
  auto& m = M();
  int id = m.nextListener++;
  m.changeListeners.emplace_back(id, std::move(listener));
  return id;
}

void SceneManager::RemoveSceneChangeListener(int id) {
  std::erase_if(M().changeListeners, [id](auto& p) { return p.first == id; });
}

void SceneManager::RemoveLoadListener(int id) {
  std::erase_if(M().listeners, [id](auto& p) { return p.first == id; });
}

void SceneManager::ClearRegistry() {
  M().registry.clear();
  // A pending index would no longer be found in the emptied registry.
  M().pending.reset();
}

}  // namespace engine
