/*
 * Recolours materials, swaps one of a renderer's materials, and reads or writes blend-shape
 * weights. The by-name weight calls turn the name into an index with IndexByName, then apply the
 * same InRange test as the by-index calls, so an unknown name and a bad index end the same way. No
 * state is kept between calls.
 */
#include "toolkit/utilities/renderer_extensions.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/services/log.h"

namespace Trevalin {

namespace {

// Compares names exactly, case included, and stops at the first match: with shapes Smile, Blink,
// Smile, the name Smile gives 0. A renderer without a mesh gives -1, which InRange then rejects.
int IndexByName(const engine::SkinnedMeshRenderer& r, std::string_view name) {
  if (!r.mesh) return -1;
  const auto& shapes = r.mesh->blendShapes();
  for (std::size_t i = 0; i < shapes.size(); ++i)
    if (shapes[i].name == name) return static_cast<int>(i);
  return -1;
}

// Valid indices run from 0 to the count minus one; with 3 shapes, 2 passes while 3 and -1 fail.
bool InRange(const engine::SkinnedMeshRenderer& r, int index) { return index >= 0 && index < r.blendShapeCount(); }

}  // namespace

void RendererExtensions::SetColor(engine::Material& material, engine::Color color) {
  material.SetColor(material.HasProperty(BaseColorProperty) ? BaseColorProperty : ColorProperty, color);
}

void RendererExtensions::SetColor(engine::Material& material, std::string_view shaderProp, engine::Color color) {
  if (material.HasProperty(shaderProp)) material.SetColor(shaderProp, color);
}

void RendererExtensions::SetColor(engine::Material& material, int shaderProp, engine::Color color) {
  if (material.HasProperty(shaderProp)) material.SetColor(shaderProp, color);
}

void RendererExtensions::ChangeMaterial(engine::Renderer& renderer, std::shared_ptr<engine::Material> material,
                                        int materialIndex) {
  std::vector<std::shared_ptr<engine::Material>> list = renderer.materials();
  // The sign is tested before the cast, since a negative int would turn into a huge unsigned
  // value.
  if (materialIndex >= 0 && static_cast<std::size_t>(materialIndex) < list.size()) {
    list[static_cast<std::size_t>(materialIndex)] = std::move(material);
  } else {
    engine::Log::Error("Renderer doesn't have a material at " + std::to_string(materialIndex));
  }
  renderer.setMaterials(std::move(list));
}

void RendererExtensions::GetBlendShapeIndex(const engine::SkinnedMeshRenderer& skinnedMeshRenderer,
                                            std::string_view blendShapeName, int& blendShapeIndex) {
  blendShapeIndex = IndexByName(skinnedMeshRenderer, blendShapeName);
}

void RendererExtensions::SetBlendShapeWeight(const engine::Ref<engine::SkinnedMeshRenderer>& r, int index,
                                             float weight) {
  // The empty or destroyed test has to come first, because InRange dereferences the renderer.
  if (!r || !InRange(*r, index)) return;
  r->SetBlendShapeWeight(index, std::clamp(weight, 0.0f, 100.0f));
}

void RendererExtensions::SetBlendShapeWeight(const engine::Ref<engine::SkinnedMeshRenderer>& r, std::string_view name,
                                             float weight) {
  if (!r) return;
  const int index = IndexByName(*r, name);
  // No clamp here: 130 is passed on as 130, where the by-index form would pass 100.
  if (InRange(*r, index)) r->SetBlendShapeWeight(index, weight);
}

float RendererExtensions::GetBlendShapeWeight(const engine::Ref<engine::SkinnedMeshRenderer>& r, int index) {
  if (!r || !InRange(*r, index)) return 0;
  return r->GetBlendShapeWeight(index);
}

float RendererExtensions::GetBlendShapeWeight(const engine::Ref<engine::SkinnedMeshRenderer>& r,
                                              std::string_view name) {
  if (!r) return 0;
  const int index = IndexByName(*r, name);
  return InRange(*r, index) ? r->GetBlendShapeWeight(index) : 0;
}

}  // namespace Trevalin
