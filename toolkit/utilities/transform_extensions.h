#pragma once
// Show, hide and pose setters on a scene object or on any of its components (which then
// act on the component's scene object). Only the Safe forms test that the receiver
// exists; the others expect a live one. The forms with optional components read the
// current value once, replace the given components and write the whole vector back.
#include <optional>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace Trevalin {

struct TransformExtensions {
  using Opt = std::optional<float>;

  static void Show(engine::Component* c);
  static void Show(engine::GameObject* go);
  static void Hide(engine::Component* c);
  static void Hide(engine::GameObject* go);
  // Nothing when the receiver (or a component's scene object) is empty or destroyed.
  static void SafeShow(const engine::Ref<engine::Component>& c);
  static void SafeShow(const engine::Ref<engine::GameObject>& go);
  static void SafeHide(const engine::Ref<engine::Component>& c);
  static void SafeHide(const engine::Ref<engine::GameObject>& go);

  static void SetLocalPosition(engine::Component* c, engine::Vec3 newLocalPosition);
  static void SetLocalPosition(engine::GameObject* go, engine::Vec3 newLocalPosition);
  static void SetLocalPosition(engine::Component* c, Opt x = {}, Opt y = {}, Opt z = {});
  static void SetLocalPosition(engine::GameObject* go, Opt x = {}, Opt y = {}, Opt z = {});

  static void SetPosition(engine::Component* c, engine::Vec3 newPosition);
  static void SetPosition(engine::GameObject* go, engine::Vec3 newPosition);
  static void SetPosition(engine::Component* c, Opt x = {}, Opt y = {}, Opt z = {});
  static void SetPosition(engine::GameObject* go, Opt x = {}, Opt y = {}, Opt z = {});

  static void SetLocalRotation(engine::Component* c, engine::Quat newLocalRotation);
  static void SetLocalRotation(engine::GameObject* go, engine::Quat newLocalRotation);
  // Euler angles in degrees.
  static void SetLocalRotation(engine::Component* c, engine::Vec3 newLocalRotation);
  static void SetLocalRotation(engine::GameObject* go, engine::Vec3 newLocalRotation);

  static void SetRotation(engine::Component* c, engine::Quat newLocalRotation);
  static void SetRotation(engine::GameObject* go, engine::Quat newLocalRotation);
  // Euler angles in degrees.
  static void SetRotation(engine::Component* c, engine::Vec3 newLocalRotation);
  static void SetRotation(engine::GameObject* go, engine::Vec3 newLocalRotation);

  static void SetEulerAngles(engine::Component* c, engine::Vec3 eulerAngles);
  static void SetEulerAngles(engine::GameObject* go, engine::Vec3 eulerAngles);
  static void SetEulerAngles(engine::Component* c, Opt x = {}, Opt y = {}, Opt z = {});
  static void SetEulerAngles(engine::GameObject* go, Opt x = {}, Opt y = {}, Opt z = {});

  static void SetLocalEulerAngles(engine::Component* c, engine::Vec3 eulerAngles);
  static void SetLocalEulerAngles(engine::GameObject* go, engine::Vec3 eulerAngles);
  static void SetLocalEulerAngles(engine::Component* c, Opt x = {}, Opt y = {}, Opt z = {});
  static void SetLocalEulerAngles(engine::GameObject* go, Opt x = {}, Opt y = {}, Opt z = {});

  // Local scale.
  static void SetScale(engine::Component* c, engine::Vec3 scale);
  static void SetScale(engine::GameObject* go, engine::Vec3 scale);
  static void SetScale(engine::Component* c, Opt x = {}, Opt y = {}, Opt z = {});
  static void SetScale(engine::GameObject* go, Opt x = {}, Opt y = {}, Opt z = {});
};

}  // namespace Trevalin
