#pragma once
// Object pooling: reusable copies of a template scene object, switched on when handed
// out and off when given back, instead of being created and destroyed each time.
//
// - A pool makes minSize members up front from its own switched-off copy of the
//   template, grows one member at a time up to maxSize, and with every member in use
//   hands out the front of the in-use list again (swapped to the back), without a
//   release event.
// - Update() (called by the pool's owner) shrinks an idle pool: a minute after the last
//   hand-out, one surplus available member every half second, down to minSize.
// - PoolingManager keys pools by the decimal instance id of the caller's template and
//   works off timed releases, at most one per frame, strictly after their time.
// - Only a member in use can be given back; giving one back again (a hand release before
//   its queued one) changes nothing, logs a warning and returns false.
// Misuse is logged (see the texts in pooling.cpp) and returns nothing or false.
// Main thread only.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "toolkit/core/mono_singleton.h"
#include "toolkit/utilities/pointer_events.h"

namespace Trevalin {

// The pool's handle on one copy.
class PoolableObject {
 public:
  explicit PoolableObject(engine::GameObject* gameObject);

  // Binds the member to its pool, once.
  void Init(const std::string& newPoolId);
  void OnUse() { OnUseEvent->Invoke(); }
  void OnReleased() { OnReleasedEvent->Invoke(); }

  const std::string& PoolId() const { return poolId; }
  engine::GameObject* gameObject() const { return gameObject_.get(); }
  engine::Transform* transform() const;

  std::unique_ptr<EmptyEvent> OnReleasedEvent;
  std::unique_ptr<EmptyEvent> OnUseEvent;

 private:
  bool isInitialized = false;
  std::string poolId;
  engine::Ref<engine::GameObject> gameObject_;
};

using PoolableRef = std::shared_ptr<PoolableObject>;

class ObjectPool {
 public:
  static constexpr float kNever = std::numeric_limits<float>::infinity();

  ObjectPool(std::string id, engine::GameObject* templateObject, std::int32_t minSize, std::int32_t maxSize,
             bool autoShrink, float autoReleaseDelay, engine::Transform* parent);

  const std::string& Id() const { return id; }
  // A member switched on, or nothing when the pool is unusable.
  PoolableRef GetObject();
  bool TryPoolObject(const PoolableRef& obj);
  // One shrink step; see the header's rules.
  void Update();

  bool Initialized() const { return initialized; }
  std::int32_t CurrentSize() const { return currentSize; }
  std::int32_t MinSize() const { return minSize; }
  std::int32_t MaxSize() const { return maxSize; }
  const std::vector<PoolableRef>& AvailableObjects() const { return availableObjects; }
  const std::vector<PoolableRef>& InUseObjects() const { return inUseObjects; }
  engine::GameObject* Template() const { return template_.get(); }
  engine::Transform* Parent() const { return parent.get(); }

 private:
  static PoolableRef CreateNewObject(engine::GameObject* templateObject, engine::Transform* parent,
                                     const std::string& poolId);

  engine::Ref<engine::GameObject> template_;
  engine::Ref<engine::Transform> parent;
  std::string id;
  std::vector<PoolableRef> availableObjects;
  std::vector<PoolableRef> inUseObjects;
  std::int32_t minSize = 0;
  std::int32_t maxSize = 0;
  std::int32_t currentSize = 0;
  bool initialized = false;
  float lastObjectGetTime = 0;
  bool autoShrink = false;
  float nextShrinkTime = 0;
  float autoReleaseDelay = kNever;
};

class PoolingManager : public MonoSingleton<PoolingManager> {
 public:
  static constexpr std::int32_t kDefaultMinSize = 10;
  static constexpr std::int32_t kDefaultMaxSize = 30;

  PoolingManager();
  PoolingManager(const PoolingManager& other);

  // The existing pool of this template, else a new one under this manager.
  ObjectPool* CreatePool(engine::GameObject* templateObject, std::int32_t minSize, std::int32_t maxSize,
                         bool autoShrink, float autoReleaseDelay = ObjectPool::kNever);

  // By template: makes a default pool when there is none. The pose is set in world space;
  // with a parent the object then moves under it keeping that pose (null: the scene root).
  PoolableRef GetObject(engine::GameObject* templateObject, engine::Vec3 position, engine::Quat rotation,
                        engine::Transform* parent);
  PoolableRef GetObject(engine::GameObject* templateObject, engine::Vec3 position, engine::Quat rotation);
  // By pool id: nothing when there is no such pool.
  PoolableRef GetObject(const std::string& poolId, engine::Vec3 position, engine::Quat rotation,
                        engine::Transform* parent);
  PoolableRef GetObject(const std::string& poolId, engine::Vec3 position, engine::Quat rotation);
  PoolableRef GetObject(const std::string& poolId);

  bool ReleaseObject(const PoolableRef& obj);
  // Releases obj `delay` seconds of game time from now. The entry stays even if the
  // object is released (its release then does nothing) or handed out again meanwhile. An infinite delay queues an entry
  // that is never due (-inf: due at once); a NaN delay, or +inf when an entry already
  // waits there, is logged and not queued.
  void QueueObjectRelease(const PoolableRef& obj, float delay);

  ObjectPool* FindPool(const std::string& poolId) const;
  const std::map<float, PoolableRef>& QueuedReleases() const { return objectsToRelease; }

  void OnFrame() override;

 private:
  static std::string IdOf(const engine::GameObject* templateObject);

  std::unordered_map<std::string, std::unique_ptr<ObjectPool>> pools;
  std::map<float, PoolableRef> objectsToRelease;
};

}  // namespace Trevalin
