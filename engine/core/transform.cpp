/*
 * Keeps a tree of local poses and derives world matrices from it on demand. A local setter stores
 * its value, marks this transform and everything below it dirty and counts a visible change; the
 * next matrix read recomputes the dirty part of the chain, up to the nearest clean ancestor.
 * World-space setters convert into the parent's space and then go through the local setters. The
 * parent pointer and the parent's child list describe one link, so code that changes one has to
 * change the other.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/visible_change.h"

namespace engine {
namespace {
long long g_recomputes = 0;
}

long long Transform::recomputeCount() { return g_recomputes; }

namespace {
unsigned long long g_watchedMoves = 0;
}
unsigned long long Transform::watchedMoves() { return g_watchedMoves; }

namespace {
Transform::HierarchyObserver g_hierarchyObserver = nullptr;
}
void Transform::SetHierarchyObserver(HierarchyObserver observer) { g_hierarchyObserver = observer; }
void Transform::HierarchyChanged(Transform* changed) {
  VisibleChange::Mark();
  if (changed && g_hierarchyObserver) g_hierarchyObserver(*changed);
}

Transform::Transform(const Transform& other)
    : ComponentOf<Transform>(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

Transform::~Transform() {
  // Children are destroyed by the scene before their parent; just unlink.
  for (Transform* c : children_) c->parent_ = nullptr;
  if (parent_) std::erase(parent_->children_, this);
}

void Transform::MarkDirty() {
  if (dirty_) return;  // a dirty transform's whole subtree is dirty already
  dirty_ = true;
  // Counts only the step from clean to dirty: two setter moves with no matrix read between them
  // add one.
  if (*watchers_) ++g_watchedMoves;
  for (Transform* c : children_) c->MarkDirty();
}

// Writing the pose it already has is no visible change (a rig that sets its camera every
// frame must not keep the screen busy).
void Transform::setLocalPosition(Vec3 p) {
  if (p == localPosition_) return;
  localPosition_ = p;
  MarkDirty();
  VisibleChange::Mark();
}
void Transform::setLocalRotation(Quat q) {
  q = glm::normalize(q);
  if (q == localRotation_) return;
  localRotation_ = q;
  MarkDirty();
  VisibleChange::Mark();
}
void Transform::setLocalScale(Vec3 s) {
  if (s == localScale_) return;
  localScale_ = s;
  MarkDirty();
  VisibleChange::Mark();
}

const Mat4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    ++g_recomputes;
    // translate * rotate * scale, composed directly: the rotation's columns scaled.
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    const Mat4 local(Vec4(r[0] * localScale_.x, 0), Vec4(r[1] * localScale_.y, 0), Vec4(r[2] * localScale_.z, 0),
                     Vec4(localPosition_, 1));
    // The recursion cleans the ancestors too, so a clean transform has clean ancestors, which is
    // what lets MarkDirty stop early. With no parent, no rotation, scale (2,1,1) and position
    // (5,0,0), local point (1,0,0) lands at (7,0,0).
    world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }

// Multiplies the local rotations up the chain, outermost on the left, instead of reading the
// matrix, whose columns also carry scale.
Quat Transform::rotation() const {
  Quat q = localRotation_;
  for (Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

// Component-wise product of the local scales, with the rotations between levels ignored: 3 under a
// parent of 2 gives 6.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::setPosition(Vec3 p) {
  setLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::setRotation(Quat q) {
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vec3 Transform::TransformPoint(Vec3 p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1)); }
Vec3 Transform::InverseTransformPoint(Vec3 p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1)); }
Vec3 Transform::TransformDirection(Vec3 d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
Vec3 Transform::TransformVector(Vec3 v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0)); }
Vec3 Transform::InverseTransformVector(Vec3 v) const { return Vec3(worldToLocalMatrix() * Vec4(v, 0)); }

void Transform::Rotate(Vec3 degrees) { setLocalRotation(localRotation_ * QuatFromEuler(degrees)); }

void Transform::DetachFromParent() {
  if (parent_) std::erase(parent_->children_, this);
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && (parent == this || parent->IsChildOf(this))) return;  // no cycles
  HierarchyChanged(parent_);
  Vec3 wp{}, ws{};
  Quat wr{};
  // The world pose depends on the old parent chain, so it is read before the link is cut.
  if (worldPositionStays) {
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  DetachFromParent();
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  // MarkDirty returns at once on a dirty transform; clearing the flag makes it run, so a watched
  // transform counts the new parent even if it was dirty before.
  dirty_ = false;
  MarkDirty();
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent ? parent->lossyScale() : Vec3(1);
    // A world scale of 6 under a parent of 2 is stored as 3; a parent scale of 0 gives 0 instead
    // of a division by zero.
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    setLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
  }
  if (GameObject* go = gameObject()) go->scene()->ApplyActive(go, parent ? parent->gameObject()->activeInHierarchy() : true);
  HierarchyChanged(this);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

// Takes the first child that matches each part and does not go back: with two children named a,
// the path a/b looks only under the first. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject() && c->gameObject()->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

}  // namespace engine
