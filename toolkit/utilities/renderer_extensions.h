#pragma once
// Colour, material and blend-shape helpers. Blend-shape operations on an empty or
// destroyed renderer, or with an index or name the mesh does not have, do nothing and
// read 0.
#include <memory>
#include <string_view>

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace Trevalin {

struct RendererExtensions {
  // Property ids of "_Color" and "_BaseColor", looked up once.
  static inline const int ColorProperty = engine::Material::PropertyToID(engine::Material::kColor);
  static inline const int BaseColorProperty = engine::Material::PropertyToID(engine::Material::kBaseColor);

  // "_BaseColor" when the material has it, else "_Color" (set even when missing).
  static void SetColor(engine::Material& material, engine::Color color);
  // Only when the material has that property.
  static void SetColor(engine::Material& material, std::string_view shaderProp, engine::Color color);
  static void SetColor(engine::Material& material, int shaderProp, engine::Color color);

  // Puts `material` at that slot of the renderer's own materials; a slot the renderer
  // lacks logs "Renderer doesn't have a material at <index>". The list is assigned back
  // in either case.
  static void ChangeMaterial(engine::Renderer& renderer, std::shared_ptr<engine::Material> material,
                             int materialIndex = 0);

  // The first shape with exactly that name, -1 when none.
  static void GetBlendShapeIndex(const engine::SkinnedMeshRenderer& skinnedMeshRenderer, std::string_view blendShapeName,
                                 int& blendShapeIndex);
  // By index the weight is clamped to 0..100; by name it is set as given.
  static void SetBlendShapeWeight(const engine::Ref<engine::SkinnedMeshRenderer>& skinnedMeshRenderer,
                                  int blendShapeIndex, float blendShapeWeight);
  static void SetBlendShapeWeight(const engine::Ref<engine::SkinnedMeshRenderer>& skinnedMeshRenderer,
                                  std::string_view blendShapeName, float blendShapeWeight);
  static float GetBlendShapeWeight(const engine::Ref<engine::SkinnedMeshRenderer>& skinnedMeshRenderer,
                                   int blendShapeIndex);
  static float GetBlendShapeWeight(const engine::Ref<engine::SkinnedMeshRenderer>& skinnedMeshRenderer,
                                   std::string_view blendShapeName);
};

}  // namespace Trevalin
