#pragma once
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace Trevalin {

struct ComponentExtensions {
  // The object's first component of type T, else a new one added to it.
  template <class T>
  static T* AddIfNotExists(engine::GameObject* go) {
    if (T* existing = go->GetComponent<T>()) return existing;
    return go->AddComponent<T>();
  }
  // The same on the component's scene object.
  template <class T>
  static T* AddIfNotExists(engine::Component* c) {
    return AddIfNotExists<T>(c->gameObject());
  }
};

}  // namespace Trevalin
