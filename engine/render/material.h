#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/render/texture.h"

namespace engine {

// Surface settings as named properties (colours, numbers, textures). A shared asset:
// renderers hold materials by shared_ptr; a copy (copy constructor) is an independent
// material with the same properties and a new instance id.
class Material : public Object {
 public:
  static constexpr std::string_view kColor = "_Color";
  static constexpr std::string_view kBaseColor = "_BaseColor";
  static constexpr std::string_view kMainTexture = "_MainTex";

  // A material with the properties "_Color" (white) and "_MainTex" (none).
  explicit Material(std::string materialName = "Material");
  // A material with exactly these colour properties, each white, and no texture property.
  Material(std::string materialName, std::initializer_list<std::string_view> colorProperties);
  Material(const Material& other) = default;

  // The process-wide number of a property name; the same name always gives the same number.
  static int PropertyToID(std::string_view propertyName);
  // The name behind a number from PropertyToID; empty for unknown numbers.
  static std::string PropertyName(int id);

  bool HasProperty(std::string_view propertyName) const { return HasProperty(PropertyToID(propertyName)); }
  bool HasProperty(int id) const { return Find(id) != nullptr; }

  // Setters add the property when the material lacks it. Getters of a missing property
  // give transparent black, 0 or null.
  Color GetColor(std::string_view propertyName) const { return GetColor(PropertyToID(propertyName)); }
  Color GetColor(int id) const;
  void SetColor(std::string_view propertyName, Color c) { SetColor(PropertyToID(propertyName), c); }
  void SetColor(int id, Color c);

  float GetFloat(std::string_view propertyName) const { return GetFloat(PropertyToID(propertyName)); }
  float GetFloat(int id) const;
  void SetFloat(std::string_view propertyName, float v) { SetFloat(PropertyToID(propertyName), v); }
  void SetFloat(int id, float v);

  std::shared_ptr<Texture> GetTexture(std::string_view propertyName) const {
    return GetTexture(PropertyToID(propertyName));
  }
  std::shared_ptr<Texture> GetTexture(int id) const;
  void SetTexture(std::string_view propertyName, std::shared_ptr<Texture> t) {
    SetTexture(PropertyToID(propertyName), std::move(t));
  }
  void SetTexture(int id, std::shared_ptr<Texture> t);

  // "_Color".
  Color color() const { return GetColor(kColor); }
  void setColor(Color c) { SetColor(kColor, c); }
  // "_MainTex".
  std::shared_ptr<Texture> mainTexture() const { return GetTexture(kMainTexture); }
  void setMainTexture(std::shared_ptr<Texture> t) { SetTexture(kMainTexture, std::move(t)); }

  // Property names in the order they were added (for back ends and tools).
  std::vector<std::string> PropertyNames() const;

 private:
  struct Property {
    int id = 0;
    Color color{0, 0, 0, 0};
    float value = 0;
    std::shared_ptr<Texture> texture;
  };
  const Property* Find(int id) const;
  Property& FindOrAdd(int id);

  std::vector<Property> properties_;
};

}  // namespace engine
