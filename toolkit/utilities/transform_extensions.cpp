/*
 * Switches scene objects on and off and sets their position, rotation and scale, taking either a
 * component or a scene object as receiver. Both kinds of receiver are first reduced to one scene
 * object or its transform, so the two overloads of a setter share one body. Two macros generate
 * the setter pairs: one for a single whole value, one for optional x, y and z. No state is held
 * here; each call acts on the transform at once.
 */
#include "toolkit/utilities/transform_extensions.h"

#include "engine/core/transform.h"

namespace Trevalin {

using engine::Component;
using engine::GameObject;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

namespace {

// Dereferences the receiver without a test, so the setters built on it need a live one.
Transform* Of(Component* c) { return c->gameObject()->transform(); }
Transform* Of(GameObject* go) { return go->transform(); }

// An absent component keeps its old value: (1, 2, 3) with only y = 5 gives (1, 5, 3). A given 0
// counts as given.
Vec3 Replace(Vec3 v, TransformExtensions::Opt x, TransformExtensions::Opt y, TransformExtensions::Opt z) {
  return Vec3(x.value_or(v.x), y.value_or(v.y), z.value_or(v.z));
}

// The rotation that those Euler angles (degrees) stand for.
Quat FromEuler(Vec3 degrees) { return engine::QuatFromEuler(degrees); }

}  // namespace

void TransformExtensions::Show(Component* c) { c->gameObject()->SetActive(true); }
void TransformExtensions::Show(GameObject* go) { go->SetActive(true); }
void TransformExtensions::Hide(Component* c) { c->gameObject()->SetActive(false); }
void TransformExtensions::Hide(GameObject* go) { go->SetActive(false); }

void TransformExtensions::SafeShow(const engine::Ref<Component>& c) {
  // The component is tested before its scene object is asked for, as the second test dereferences
  // it.
  if (c && engine::Exists(c->gameObject())) Show(c.get());
}
void TransformExtensions::SafeShow(const engine::Ref<GameObject>& go) {
  if (go) Show(go.get());
}
void TransformExtensions::SafeHide(const engine::Ref<Component>& c) {
  if (c && engine::Exists(c->gameObject())) Hide(c.get());
}
void TransformExtensions::SafeHide(const engine::Ref<GameObject>& go) {
  if (go) Hide(go.get());
}

// Param is a whole parameter declaration, and Body must use the name declared there; t is the
// receiver's transform in both overloads.
#define TAPHEAP_BOTH_RECEIVERS(Name, Param, Body)                   \
  void TransformExtensions::Name(Component* c, Param) {             \
    Transform* t = Of(c);                                           \
    Body;                                                           \
  }                                                                 \
  void TransformExtensions::Name(GameObject* go, Param) {           \
    Transform* t = Of(go);                                          \
    Body;                                                           \
  }
// Separate from the macro above because the commas in a list of three parameters would split it
// into several macro arguments.
#define TAPHEAP_BOTH_RECEIVERS_XYZ(Name, Body)                      \
  void TransformExtensions::Name(Component* c, Opt x, Opt y, Opt z) { \
    Transform* t = Of(c);                                           \
    Body;                                                           \
  }                                                                 \
  void TransformExtensions::Name(GameObject* go, Opt x, Opt y, Opt z) { \
    Transform* t = Of(go);                                          \
    Body;                                                           \
  }

// Whole-value forms write without reading first. The x, y, z forms must read and write the same
// property, local with local and world with world, or the kept components would come from the
// wrong space. Called with no components, they write the current value back.
TAPHEAP_BOTH_RECEIVERS(SetLocalPosition, Vec3 v, t->setLocalPosition(v))
TAPHEAP_BOTH_RECEIVERS_XYZ(SetLocalPosition, t->setLocalPosition(Replace(t->localPosition(), x, y, z)))
TAPHEAP_BOTH_RECEIVERS(SetPosition, Vec3 v, t->setPosition(v))
TAPHEAP_BOTH_RECEIVERS_XYZ(SetPosition, t->setPosition(Replace(t->position(), x, y, z)))
TAPHEAP_BOTH_RECEIVERS(SetLocalRotation, Quat q, t->setLocalRotation(q))
TAPHEAP_BOTH_RECEIVERS(SetLocalRotation, Vec3 euler, t->setLocalRotation(FromEuler(euler)))
TAPHEAP_BOTH_RECEIVERS(SetRotation, Quat q, t->setRotation(q))
TAPHEAP_BOTH_RECEIVERS(SetRotation, Vec3 euler, t->setRotation(FromEuler(euler)))
TAPHEAP_BOTH_RECEIVERS(SetEulerAngles, Vec3 euler, t->setEulerAngles(euler))
TAPHEAP_BOTH_RECEIVERS_XYZ(SetEulerAngles, t->setEulerAngles(Replace(t->eulerAngles(), x, y, z)))
TAPHEAP_BOTH_RECEIVERS(SetLocalEulerAngles, Vec3 euler, t->setLocalEulerAngles(euler))
TAPHEAP_BOTH_RECEIVERS_XYZ(SetLocalEulerAngles, t->setLocalEulerAngles(Replace(t->localEulerAngles(), x, y, z)))
TAPHEAP_BOTH_RECEIVERS(SetScale, Vec3 v, t->setLocalScale(v))
TAPHEAP_BOTH_RECEIVERS_XYZ(SetScale, t->setLocalScale(Replace(t->localScale(), x, y, z)))

#undef TAPHEAP_BOTH_RECEIVERS
#undef TAPHEAP_BOTH_RECEIVERS_XYZ

}  // namespace Trevalin
