/*
 * Manages a renderer's material list, computes its world box and applies blend shapes. The
 * material setters replace the list and bring own_, a set of raw pointers into it, up to date;
 * materials() and material() consult own_ to decide what still has to be copied. Blend shape
 * weights sit in a list that grows when written, and BakeMesh combines them with the mesh on
 * request without changing either.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/visible_change.h"
#include "engine/services/log.h"

namespace engine {

// A copy holds the same materials but owns none of them.
bool Renderer::Owns(const Material* m) const { return std::find(own_->begin(), own_->end(), m) != own_->end(); }

void Renderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> list) {
  if (list != materials_) VisibleChange::Mark();
  materials_ = std::move(list);
  // Pointers that left the list must go: once such a material is freed, a new one at the same
  // address would pass as owned.
  std::erase_if(*own_, [&](const Material* m) {
    return std::none_of(materials_.begin(), materials_.end(), [m](auto& x) { return x.get() == m; });
  });
}

std::shared_ptr<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
  // Works on a copy, since setSharedMaterials finds a change by comparing the new list with the
  // current one.
  auto list = materials_;
  if (list.empty())
    list.push_back(std::move(m));
  else
    list[0] = std::move(m);
  setSharedMaterials(std::move(list));
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  for (auto& m : materials_) {
    if (!m || Owns(m.get())) continue;
    // The copy has the same properties, so no visible change is marked. A material listed twice
    // ends up as two separate copies.
    m = std::make_shared<Material>(*m);
    own_->push_back(m.get());
  }
  return materials_;
}

void Renderer::setMaterials(std::vector<std::shared_ptr<Material>> list) {
  if (list != materials_) VisibleChange::Mark();
  materials_ = std::move(list);
  own_->clear();
  for (auto& m : materials_)
    if (m) own_->push_back(m.get());
}

std::shared_ptr<Material> Renderer::material() {
  if (materials_.empty()) return nullptr;
  auto& first = materials_[0];
  if (first && !Owns(first.get())) {
    first = std::make_shared<Material>(*first);
    own_->push_back(first.get());
  }
  return first;
}

void Renderer::setMaterial(std::shared_ptr<Material> m) {
  setSharedMaterial(m);
  if (m && !Owns(m.get())) own_->push_back(m.get());
}

Bounds Renderer::bounds() const {
  Transform* t = transform();
  if (!t) return mesh ? mesh->bounds() : Bounds{};
  if (!mesh) return Bounds{t->position(), Vec3(0)};
  const Bounds& local = mesh->bounds();
  const Mat4& w = t->localToWorldMatrix();
  // Growing from the box's own centre keeps the world origin out of the result.
  Bounds out{Vec3(w * Vec4(local.center, 1)), Vec3(0)};
  // The corners of the local box, each taken to the world.
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i pick the side on x, y and z: 5 gives 1, -1, 1.
    Vec3 sign((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
    out.Encapsulate(Vec3(w * Vec4(local.center + local.extents * sign, 1)));
  }
  return out;
}

bool SkinnedMeshRenderer::CheckIndex(int index, const char* what) const {
  if (index >= 0 && index < blendShapeCount()) return true;
  std::string owner = gameObject() ? gameObject()->name : name;
  Log::Error(std::string("SkinnedMeshRenderer on '") + owner + "': " + what + " blend shape index " +
             std::to_string(index) + " is out of range (" + std::to_string(blendShapeCount()) + " shapes)");
  return false;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (!CheckIndex(index, "get")) return 0;
  // The list grows only when a weight is set, so a shape past its end still has weight 0.
  return index < static_cast<int>(weights_.size()) ? weights_[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (!CheckIndex(index, "set")) return;
  if (index >= static_cast<int>(weights_.size())) weights_.resize(index + 1, 0.0f);
  if (weights_[index] == weight) return;
  weights_[index] = weight;
  VisibleChange::Mark();
}

void SkinnedMeshRenderer::BakeMesh(std::vector<Vec3>& vertices, std::vector<Vec3>& normals) const {
  vertices.clear();
  normals.clear();
  if (!mesh) return;
  vertices = mesh->vertices;
  normals = mesh->normals;
  // Missing normals become straight up and surplus ones are cut, so one index serves both lists
  // below.
  normals.resize(vertices.size(), Vec3(0, 1, 0));
  bool bentNormals = false;
  const auto& shapes = mesh->blendShapes();
  for (size_t s = 0; s < shapes.size() && s < weights_.size(); ++s) {
    // Weight 50 adds half the deltas and 150 one and a half times, as nothing clamps it.
    const float w = weights_[s] / 100.0f;
    if (w == 0) continue;
    // A shape whose lists do not match the mesh is skipped rather than read past its end.
    if (shapes[s].deltaVertices.size() == vertices.size())
      for (size_t i = 0; i < vertices.size(); ++i) vertices[i] += shapes[s].deltaVertices[i] * w;
    if (shapes[s].deltaNormals.size() == vertices.size()) {
      for (size_t i = 0; i < vertices.size(); ++i) normals[i] += shapes[s].deltaNormals[i] * w;
      bentNormals = true;
    }
  }
  // A normal that its deltas cancel out has no direction, and normalising it would divide by zero,
  // so it becomes straight up.
  if (bentNormals)
    for (Vec3& n : normals) n = glm::length(n) > 1e-12f ? glm::normalize(n) : Vec3(0, 1, 0);
}

void SkinnedMeshRenderer::Remap(const CloneMap& m) {
  Renderer::Remap(m);
  // The base class cannot reach these references, so each one is given the map here.
  rootBone.Remap(m);
  for (auto& b : bones) b.Remap(m);
}

}  // namespace engine
