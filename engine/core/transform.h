#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/not_copied.h"
#include "engine/math/math.h"

namespace engine {

// Position, rotation and scale of a scene object, relative to its parent.
// The world matrix is cached and recomputed only after this transform or one above it changed.
class Transform final : public ComponentOf<Transform> {
 public:
  Transform() = default;
  Transform(const Transform& other);  // copies the local pose only
  ~Transform() override;

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(QuatFromEuler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 degrees) { setRotation(QuatFromEuler(degrees)); }

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }

  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;

  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 TransformDirection(Vec3 d) const;  // rotation only
  Vec3 InverseTransformDirection(Vec3 d) const;
  Vec3 TransformVector(Vec3 v) const;  // rotation and scale
  Vec3 InverseTransformVector(Vec3 v) const;

  // Turns by Euler angles about the local axes (local rotation * increment).
  void Rotate(Vec3 degrees);
  void Translate(Vec3 delta) { setPosition(position() + delta); }

  Transform* parent() const { return parent_; }
  // Null parent: the scene root. worldPositionStays keeps the world pose, else the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const StoredVector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(i); }
  int GetSiblingIndex() const;
  // First direct child with that name, or a path "a/b/c".
  Transform* Find(std::string_view nameOrPath) const;
  bool IsChildOf(const Transform* ancestor) const;
  Transform* root();

  // Recompute counter, for tests of the cache.
  static long long recomputeCount();

  // Moves of watched transforms: the count goes up whenever a watched transform's world
  // pose may have changed (it or one above it moved). Physics watches the transforms of
  // its colliders, so that it knows when its ray-cast tree is out of date.
  void Watch(bool on) { *watchers_ += on ? 1 : -1; }
  static unsigned long long watchedMoves();

  // Told when the objects under a transform change: a child added, removed, destroyed or
  // switched on or off there (the UI marks the canvas above for layout). One observer;
  // null for none.
  using HierarchyObserver = void (*)(Transform& changed);
  static void SetHierarchyObserver(HierarchyObserver observer);
  static void HierarchyChanged(Transform* changed);

 private:
  friend class Scene;
  friend class GameObject;
  void MarkDirty();
  void DetachFromParent();

  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  Transform* parent_ = nullptr;
  StoredVector<Transform*> children_;
  mutable Mat4 world_{1};
  mutable bool dirty_ = true;
  NotCopied<int> watchers_;  // a copy is watched by its own colliders
};

}  // namespace engine
