/*
 * Gives each object a new id and a life record, made on the heap or in the object storage, that
 * handles share to learn when the object is gone.
 */
#include "engine/core/object.h"

namespace engine {
namespace {
int g_nextId = 1;

std::shared_ptr<ObjectLife> NewStoredLife() {
  return std::allocate_shared<ObjectLife>(ObjectStorageAllocator<ObjectLife>());
}
}  // namespace

Object::Object() : id_(g_nextId++), life_(std::make_shared<ObjectLife>()) { life_->object = this; }

Object::Object(const Object& other) : name(other.name), id_(g_nextId++), life_(std::make_shared<ObjectLife>()) {
  life_->object = this;
}

Object::Object(InObjectStorage) : id_(g_nextId++), life_(NewStoredLife()) { life_->object = this; }

Object::Object(const Object& other, InObjectStorage) : name(other.name), id_(g_nextId++), life_(NewStoredLife()) {
  life_->object = this;
}

Object::~Object() {
  // Handles may still hold the record, so it is emptied rather than left pointing at freed memory.
  life_->alive = false;
  life_->object = nullptr;
}

}  // namespace engine
