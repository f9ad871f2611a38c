/*
 * Keeps a material's settings as a list searched from front to back by property number. Names
 * become numbers through one table that all materials share behind a mutex, and the name overloads
 * go through it before calling the number versions. Getters only search the list, while setters
 * add a missing entry, compare it with the new value and report a visible change when the two
 * differ.
 */
#include "engine/render/material.h"

#include "engine/core/visible_change.h"

#include <map>
#include <mutex>

namespace engine {
namespace {

struct PropertyIds {
  std::mutex mutex;
  std::map<std::string, int, std::less<>> ids;
  std::vector<std::string> names;  // index = id - 1
};
PropertyIds& Ids() {
  static PropertyIds p;
  return p;
}

}  // namespace

// An unseen name is numbered on the spot, even when the caller only asks HasProperty or a getter.
// The first name gets 1, so 0, the default id of a Property, is never handed out.
int Material::PropertyToID(std::string_view propertyName) {
  auto& p = Ids();
  std::lock_guard lock(p.mutex);
  if (auto it = p.ids.find(propertyName); it != p.ids.end()) return it->second;
  p.names.emplace_back(propertyName);
  int id = static_cast<int>(p.names.size());
  p.ids.emplace(std::string(propertyName), id);
  return id;
}

std::string Material::PropertyName(int id) {
  auto& p = Ids();
  std::lock_guard lock(p.mutex);
  if (id < 1 || id > static_cast<int>(p.names.size())) return {};
  return p.names[id - 1];
}

Material::Material(std::string materialName) {
  name = std::move(materialName);
  FindOrAdd(PropertyToID(kColor)).color = Color{1, 1, 1, 1};
  FindOrAdd(PropertyToID(kMainTexture));
}

Material::Material(std::string materialName, std::initializer_list<std::string_view> colorProperties) {
  name = std::move(materialName);
  for (std::string_view p : colorProperties) FindOrAdd(PropertyToID(p)).color = Color{1, 1, 1, 1};
}

const Material::Property* Material::Find(int id) const {
  for (const Property& p : properties_)
    if (p.id == id) return &p;
  return nullptr;
}

// The reference lasts only until the next property is added, since growing the vector can move its
// elements.
Material::Property& Material::FindOrAdd(int id) {
  for (Property& p : properties_)
    if (p.id == id) return p;
  Property& p = properties_.emplace_back();
  p.id = id;
  return p;
}

Color Material::GetColor(int id) const {
  const Property* p = Find(id);
  return p ? p->color : Color{0, 0, 0, 0};
}
// A material is drawn wherever it is used: a new value is a visible change.
void Material::SetColor(int id, Color c) {
  Property& p = FindOrAdd(id);
  // A property just added starts as transparent black, so setting that value adds it without
  // marking a change.
  if (p.color == c) return;
  p.color = c;
  VisibleChange::Mark();
}

float Material::GetFloat(int id) const {
  const Property* p = Find(id);
  return p ? p->value : 0.0f;
}
void Material::SetFloat(int id, float v) {
  Property& p = FindOrAdd(id);
  if (p.value == v) return;
  p.value = v;
  VisibleChange::Mark();
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
  const Property* p = Find(id);
  return p ? p->texture : nullptr;
}
void Material::SetTexture(int id, std::shared_ptr<Texture> t) {
  Property& p = FindOrAdd(id);
  if (p.texture == t) return;
  p.texture = std::move(t);
  VisibleChange::Mark();
}

std::vector<std::string> Material::PropertyNames() const {
  std::vector<std::string> out;
  for (const Property& p : properties_) out.push_back(PropertyName(p.id));
  return out;
}

}  // namespace engine
