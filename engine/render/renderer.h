#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/not_copied.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

// How a renderer takes part in a CellOccluder's lattice (see visibility.h): not at all;
// may be hidden when it rests in a cell whose six neighbours are filled; or that, and its
// own box fills its cell and hides what lies behind its faces.
enum class CellOcclusion : uint8_t { Off, Hideable, Solid };

// Base of the components that draw a mesh with materials. The component's enabled switch
// says whether it is drawn. Material lists and blend shape weights mark a visible change
// when they change; `mesh` and the shadow switches are set when the object is built.
//
// Materials: the shared list holds assets that other renderers (and copies of this one)
// may hold too. materials()/material() hand out this renderer's own instances: the
// first read copies every shared material the renderer does not own yet, so a change
// made through them touches this renderer only. Materials given through setMaterials or
// setMaterial count as the renderer's own as they are. A copied renderer (a template's
// copy) holds the same materials as the original but owns none of them.
class Renderer : public SearchableBase<Renderer> {
 public:
  std::shared_ptr<Mesh> mesh;
  bool castShadows = true;
  bool receiveShadows = true;
  CellOcclusion cellOcclusion = CellOcclusion::Off;
  // Drawn instead of `mesh` while the renderer spans fewer than lowDetailBelowPixels screen
  // pixels; it should cover the same box.
  std::shared_ptr<Mesh> lowDetailMesh;
  float lowDetailBelowPixels = 0;

  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void setSharedMaterials(std::vector<std::shared_ptr<Material>> list);
  // The first material, or null.
  std::shared_ptr<Material> sharedMaterial() const;
  // Replaces the first material (adds one to an empty list).
  void setSharedMaterial(std::shared_ptr<Material> m);

  const std::vector<std::shared_ptr<Material>>& materials();
  void setMaterials(std::vector<std::shared_ptr<Material>> list);
  // The first own material instance, or null when the renderer has no material.
  std::shared_ptr<Material> material();
  void setMaterial(std::shared_ptr<Material> m);

  // World-space box around the mesh's bounds (empty at the position when there is no mesh).
  Bounds bounds() const;

 protected:
  Renderer() = default;
  Renderer(const Renderer& other) = default;

 private:
  bool Owns(const Material* m) const;

  std::vector<std::shared_ptr<Material>> materials_;
  NotCopied<std::vector<const Material*>> own_;  // those of materials_ that this renderer owns
};

class MeshRenderer final : public ComponentOf<MeshRenderer, Renderer> {
 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer&) = default;
};

// A renderer whose mesh is bent by bones and blend shapes. Blend shapes are named by the
// mesh; this renderer keeps one weight per shape (0 by default, no clamping).
class SkinnedMeshRenderer final : public ComponentOf<SkinnedMeshRenderer, Renderer> {
 public:
  SkinnedMeshRenderer() = default;
  SkinnedMeshRenderer(const SkinnedMeshRenderer&) = default;

  Ref<Transform> rootBone;
  std::vector<Ref<Transform>> bones;

  int blendShapeCount() const { return mesh ? mesh->blendShapeCount() : 0; }
  // The lowest index of a shape with that name; -1 when none (or no mesh).
  int GetBlendShapeIndex(std::string_view shapeName) const {
    return mesh ? mesh->GetBlendShapeIndex(shapeName) : -1;
  }
  // Out-of-range indices log an error; the getter then gives 0.
  float GetBlendShapeWeight(int index) const;
  void SetBlendShapeWeight(int index, float weight);

  // The mesh as the blend shapes bend it now, in the renderer's local space: each shape
  // adds its deltas times weight / 100. Normals are bent the same way and renormalised.
  // Both lists come back empty without a mesh. Bones do not move vertices.
  void BakeMesh(std::vector<Vec3>& vertices, std::vector<Vec3>& normals) const;

  void Remap(const CloneMap& m) override;

 private:
  bool CheckIndex(int index, const char* what) const;
  std::vector<float> weights_;
};

}  // namespace engine
