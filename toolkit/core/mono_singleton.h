#pragma once
#include "engine/core/scene.h"

namespace Trevalin {

// Base of every manager reached from anywhere through T::Instance(). Lazy and
// self-healing: the slot is filled on read, and again once its object was destroyed.
template <class T>
class MonoSingleton : public engine::ComponentOf<T, engine::Component> {
 public:
  MonoSingleton() = default;

  static T* Instance() {
    if (instance_) return instance_.get();
    instance_ = engine::Ref<T>(engine::FindFirst<T>());
    if (!instance_) {
      engine::GameObject* go = engine::CreateObject("T");
      instance_ = engine::Ref<T>(go->AddComponent<T>());
    }
    return instance_.get();
  }

 private:
  static inline engine::Ref<T> instance_;
};

}  // namespace Trevalin
