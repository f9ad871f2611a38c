#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object_storage.h"

namespace engine {

class Object;

// Shared between an object and every handle to it; outlives the object's memory.
struct ObjectLife {
  Object* object = nullptr;
  bool alive = true;
};

// Maps originals to copies while a template tree is copied: filled as the tree is copied,
// then sealed (sorted by original) before the copies' references are pointed at the copies.
class CloneMap {
 public:
  void Add(const Object* original, Object* copy) { pairs_.push_back({original, copy}); }
  void Seal() {
    std::sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) { return a.original < b.original; });
  }
  // The copy of `original`, or null when it is not in the copied tree. Only once sealed.
  Object* Find(const Object* original) const {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), original,
                               [](const Pair& p, const Object* o) { return p.original < o; });
    return it != pairs_.end() && it->original == original ? it->copy : nullptr;
  }
  void Clear() { pairs_.clear(); }  // keeps the storage for the next copy

 private:
  struct Pair {
    const Object* original;
    Object* copy;
  };
  std::vector<Pair> pairs_;
};

class Object {
 public:
  Object();
  // A copy is a new object: new instance id, new life; the name is copied.
  Object(const Object& other);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  int GetInstanceID() const { return id_; }
  // False once the object has been destroyed (its handles then test as empty).
  bool IsAlive() const { return alive_; }
  const std::shared_ptr<ObjectLife>& life() const { return life_; }

  std::string name;

 protected:
  // Scene objects and components keep their life record in the object storage beside
  // them, so that it is reused with them from one scene to the next.
  struct InObjectStorage {};
  explicit Object(InObjectStorage);
  Object(const Object& other, InObjectStorage);

 private:
  friend class Scene;
  void MarkDead() {
    alive_ = false;
    life_->alive = false;
  }
  int id_;
  // The life record's flag, kept beside the object too: the scene's walks test it for
  // every component, and the record lies elsewhere in memory.
  bool alive_ = true;
  std::shared_ptr<ObjectLife> life_;
};

// A handle to an object. Tests as empty when null or when the object was destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) life_ = static_cast<const Object*>(p)->life();
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : life_(other.lifeHandle()), ptr_(other.raw()) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool exists() const { return get() != nullptr; }
  // The pointer even if destroyed; only for identity.
  T* raw() const { return ptr_; }
  const std::shared_ptr<ObjectLife>& lifeHandle() const { return life_; }
  void reset() {
    life_.reset();
    ptr_ = nullptr;
  }

  template <class U>
  bool operator==(const Ref<U>& o) const {
    return life_ == o.lifeHandle();
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p && (p != nullptr || !exists()); }

  // Points the handle at the copy when it refers into a copied tree.
  void Remap(const CloneMap& map) {
    if (!ptr_) return;
    if (Object* copy = map.Find(static_cast<const Object*>(ptr_))) *this = Ref<T>(dynamic_cast<T*>(copy));
  }

 private:
  std::shared_ptr<ObjectLife> life_;
  T* ptr_ = nullptr;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
  return Ref<T>(dynamic_cast<T*>(r.get()));
}

// The exists-test for raw pointers and handles alike.
inline bool Exists(const Object* o) { return o && o->IsAlive(); }
template <class T>
bool Exists(const Ref<T>& r) {
  return r.exists();
}

}  // namespace engine
