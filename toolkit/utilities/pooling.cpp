#include "toolkit/utilities/pooling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/scene.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/time/time.h"

namespace Trevalin {

namespace {

constexpr std::string_view kNullTemplate = "You want to create an object pool for an object that is null!!";
constexpr std::string_view kNotInitialized = "This pool can not be used, it's not initialized properly!";
constexpr std::string_view kNullObject = "The object you want to pool is null!!";
constexpr std::string_view kWrongPool = "You want to put an object back in this pool, but it doesn't belong here!!";
constexpr std::string_view kNotInUse =
    "The object you want to pool is not in use; it is already back in its pool.";
constexpr std::string_view kAlreadyInitialized =
    "You are attempting to initialize a poolable object, but it's already initialized!!";

constexpr float kIdleBeforeShrink = 60;
constexpr float kShrinkInterval = 0.5f;
constexpr float kMinCollisionPush = 0.05f;
constexpr float kMaxCollisionPush = 0.5f;
// Lists reserve room for maxSize members; a huge maxSize must not reserve gigabytes up front.
constexpr std::int32_t kMaxReserve = 1024;

}  // namespace

// ---- PoolableObject ----

PoolableObject::PoolableObject(engine::GameObject* gameObject)
    : OnReleasedEvent(std::make_unique<EmptyEvent>()),
      OnUseEvent(std::make_unique<EmptyEvent>()),
      gameObject_(gameObject) {}

void PoolableObject::Init(const std::string& newPoolId) {
  if (isInitialized) {
    engine::Log::Error(kAlreadyInitialized);
    return;
  }
  poolId = newPoolId;
  isInitialized = true;
}

engine::Transform* PoolableObject::transform() const {
  engine::GameObject* go = gameObject_.get();
  return go ? go->transform() : nullptr;
}

// ---- ObjectPool ----

ObjectPool::ObjectPool(std::string poolId, engine::GameObject* templateObject, std::int32_t minimum,
                       std::int32_t maximum, bool shrink, float releaseDelay, engine::Transform* poolParent) {
  if (!engine::Exists(templateObject)) {
    engine::Log::Error(kNullTemplate);
    return;
  }
  engine::GameObject* own = engine::Instantiate(*templateObject, poolParent);
  own->SetActive(false);
  template_ = own;
  parent = poolParent;
  id = std::move(poolId);
  minSize = std::max(minimum, 0);  // a negative count makes nothing
  maxSize = std::max(maximum, minSize);
  currentSize = minSize;
  availableObjects.reserve(static_cast<std::size_t>(std::min(maxSize, kMaxReserve)));
  inUseObjects.reserve(static_cast<std::size_t>(std::min(maxSize, kMaxReserve)));
  for (std::int32_t i = 0; i < currentSize; ++i) {
    PoolableRef member = CreateNewObject(template_.get(), parent.get(), id);
    member->gameObject()->SetActive(false);
    availableObjects.push_back(std::move(member));
  }
  autoReleaseDelay = releaseDelay;
  autoShrink = shrink;
  initialized = true;
}

PoolableRef ObjectPool::CreateNewObject(engine::GameObject* templateObject, engine::Transform* parent,
                                        const std::string& poolId) {
  if (!engine::Exists(templateObject)) return nullptr;
  auto member = std::make_shared<PoolableObject>(engine::Instantiate(*templateObject, parent));
  member->Init(poolId);
  return member;
}

PoolableRef ObjectPool::GetObject() {
  if (!initialized) {
    engine::Log::Error(kNotInitialized);
    return nullptr;
  }
  PoolableRef member;
  if (!availableObjects.empty()) {
    member = std::move(availableObjects.back());
    availableObjects.pop_back();
    inUseObjects.push_back(member);
  } else if (currentSize < maxSize) {
    member = CreateNewObject(template_.get(), parent.get(), id);
    if (!member) return nullptr;  // the pool's own template copy was destroyed
    ++currentSize;
    inUseObjects.push_back(member);
  } else {
    // At the limit with everything in use: the oldest use is taken over, without a release.
    if (inUseObjects.empty()) return nullptr;  // a pool whose limit is 0
    member = inUseObjects.front();
    std::swap(inUseObjects.front(), inUseObjects.back());
  }
  lastObjectGetTime = engine::Time::time();
  if (engine::GameObject* go = member->gameObject()) go->SetActive(true);
  member->OnUseEvent->Invoke();
  if (autoReleaseDelay != kNever) PoolingManager::Instance()->QueueObjectRelease(member, autoReleaseDelay);
  return member;
}

bool ObjectPool::TryPoolObject(const PoolableRef& obj) {
  if (!initialized) {
    engine::Log::Error(kNotInitialized);
    return false;
  }
  // A member whose object is gone (a shrink step, the scene) would count as available.
  if (!obj || !obj->gameObject()) {
    engine::Log::Error(kNullObject);
    return false;
  }
  if (obj->PoolId() != id) {
    engine::Log::Error(kWrongPool);
    return false;
  }
  // A member that is not in use is already available: listing it twice would hand it out
  // twice, and a shrink step could destroy it while it is still listed.
  auto it = std::find(inUseObjects.begin(), inUseObjects.end(), obj);
  if (it == inUseObjects.end()) {
    engine::Log::Warning(kNotInUse);
    return false;
  }
  inUseObjects.erase(it);
  availableObjects.push_back(obj);
  obj->OnReleasedEvent->Invoke();
  // A release listener may have destroyed the object.
  if (engine::GameObject* go = obj->gameObject()) {
    go->transform()->SetParent(parent.get(), true);
    go->SetActive(false);
  }
  return true;
}

void ObjectPool::Update() {
  const float now = engine::Time::time();
  if (!autoShrink || availableObjects.size() <= static_cast<std::size_t>(minSize)) return;
  if (!(now > lastObjectGetTime + kIdleBeforeShrink) || !(now > nextShrinkTime)) return;
  PoolableRef member = std::move(availableObjects.back());
  availableObjects.pop_back();
  if (engine::GameObject* go = member->gameObject()) engine::Destroy(go);
  nextShrinkTime = now + kShrinkInterval;
  --currentSize;
}

// ---- PoolingManager ----

PoolingManager::PoolingManager() { pools.reserve(50); }

// A copied manager starts with no pools: the members belong to the original.
PoolingManager::PoolingManager(const PoolingManager& other) : MonoSingleton<PoolingManager>(other) {
  pools.reserve(50);
}

std::string PoolingManager::IdOf(const engine::GameObject* templateObject) {
  return std::to_string(templateObject->GetInstanceID());
}

ObjectPool* PoolingManager::FindPool(const std::string& poolId) const {
  auto it = pools.find(poolId);
  return it == pools.end() ? nullptr : it->second.get();
}

ObjectPool* PoolingManager::CreatePool(engine::GameObject* templateObject, std::int32_t minSize,
                                       std::int32_t maxSize, bool autoShrink, float autoReleaseDelay) {
  // Without a template there is no id to file the pool under.
  if (templateObject == nullptr) {
    engine::Log::Error(kNullTemplate);
    return nullptr;
  }
  const std::string id = IdOf(templateObject);
  if (ObjectPool* existing = FindPool(id)) return existing;
  auto pool = std::make_unique<ObjectPool>(id, templateObject, minSize, maxSize, autoShrink, autoReleaseDelay,
                                           transform());
  ObjectPool* raw = pool.get();
  pools.emplace(id, std::move(pool));
  return raw;
}

namespace {

void Place(PoolableObject& member, engine::Vec3 position, engine::Quat rotation) {
  engine::Transform* t = member.transform();
  if (!t) return;
  t->setPosition(position);
  t->setRotation(rotation);
}

void PlaceUnder(PoolableObject& member, engine::Vec3 position, engine::Quat rotation, engine::Transform* parent) {
  Place(member, position, rotation);
  if (engine::Transform* t = member.transform()) t->SetParent(parent, true);
}

}  // namespace

PoolableRef PoolingManager::GetObject(engine::GameObject* templateObject, engine::Vec3 position,
                                      engine::Quat rotation, engine::Transform* parent) {
  PoolableRef member = GetObject(templateObject, position, rotation);
  if (member) PlaceUnder(*member, position, rotation, parent);
  return member;
}

PoolableRef PoolingManager::GetObject(engine::GameObject* templateObject, engine::Vec3 position,
                                      engine::Quat rotation) {
  if (!engine::Exists(templateObject)) return nullptr;
  ObjectPool* pool = FindPool(IdOf(templateObject));
  if (!pool) pool = CreatePool(templateObject, kDefaultMinSize, kDefaultMaxSize, true, ObjectPool::kNever);
  PoolableRef member = pool->GetObject();
  if (member) Place(*member, position, rotation);
  return member;
}

PoolableRef PoolingManager::GetObject(const std::string& poolId, engine::Vec3 position, engine::Quat rotation,
                                      engine::Transform* parent) {
  PoolableRef member = GetObject(poolId);
  if (member) PlaceUnder(*member, position, rotation, parent);
  return member;
}

PoolableRef PoolingManager::GetObject(const std::string& poolId, engine::Vec3 position, engine::Quat rotation) {
  PoolableRef member = GetObject(poolId);
  if (member) Place(*member, position, rotation);
  return member;
}

PoolableRef PoolingManager::GetObject(const std::string& poolId) {
  ObjectPool* pool = FindPool(poolId);
  return pool ? pool->GetObject() : nullptr;
}

bool PoolingManager::ReleaseObject(const PoolableRef& obj) {
  if (!obj) return false;
  ObjectPool* pool = FindPool(obj->PoolId());
  if (!pool) {
    engine::Log::Info("KeyNotFound: " + obj->PoolId());
    return false;
  }
  return pool->TryPoolObject(obj);
}

void PoolingManager::QueueObjectRelease(const PoolableRef& obj, float delay) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  float at = engine::Time::time() + delay;
  if (!std::isnan(at) && objectsToRelease.contains(at))
    at += engine::Random::Range(kMinCollisionPush, kMaxCollisionPush);
  // Keys must stay unique: a pushed time that is taken as well moves on to the next float
  // (from -inf, to the lowest finite one).
  while (!std::isnan(at) && at != kInfinity && objectsToRelease.contains(at)) at = std::nextafter(at, kInfinity);
  // A NaN key would break the map's order, and a second entry at +inf has no key of its
  // own; neither would ever be due.
  if (std::isnan(at) || (at == kInfinity && objectsToRelease.contains(at))) {
    engine::Log::Warning("A release after " + std::to_string(delay) + " s is never due; it is not queued.");
    return;
  }
  objectsToRelease.emplace(at, obj);
}

void PoolingManager::OnFrame() {
  if (objectsToRelease.empty()) return;
  auto earliest = objectsToRelease.begin();
  if (!(engine::Time::time() > earliest->first)) return;
  PoolableRef obj = std::move(earliest->second);
  objectsToRelease.erase(earliest);  // before the release, whose listeners may queue again
  ReleaseObject(obj);
}

}  // namespace Trevalin
