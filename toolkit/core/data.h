#pragma once
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/math/math.h"

namespace Trevalin {

// A persistent data object. Init gives a freshly created object its starting values.
class IData {
 public:
  virtual ~IData() = default;
  virtual void Init() = 0;
};

// One serialisable field: its name in the save files and the member it is stored in.
template <class C, class M>
struct FieldInfo {
  std::string_view name;
  M C::*member;
};

template <class C, class M>
constexpr FieldInfo<C, M> Field(std::string_view name, M C::*member) {
  return {name, member};
}

// A serialisable class lists its fields once; both savers use that list:
//
//   struct Progress : Trevalin::IData {
//     int32_t level = 0;
//     std::vector<std::string> names;
//     void Init() override { level = 1; }
//     static constexpr auto Fields() {
//       return std::tuple{Trevalin::Field("level", &Progress::level), Trevalin::Field("names", &Progress::names)};
//     }
//     static constexpr std::string_view SerialName = "Progress";  // optional: its name in "data.bin"
//   };
//
// Field types: bool, 32- and 64-bit signed integers, float, double, std::string, std::vector of
// any of these, the engine's 2- and 3-vectors, and nested serialisable classes (which need no Init).
//
// Types that cannot carry a Fields() member (the engine's vectors) list theirs in a
// specialisation of SerialFields, with the same Fields() and optional SerialName.
template <class T>
struct SerialFields;

template <>
struct SerialFields<engine::Vec2> {
  static constexpr std::string_view SerialName = "Vector2";
  static constexpr auto Fields() { return std::tuple{Field("x", &engine::Vec2::x), Field("y", &engine::Vec2::y)}; }
};

template <>
struct SerialFields<engine::Vec3> {
  static constexpr std::string_view SerialName = "Vector3";
  static constexpr auto Fields() {
    return std::tuple{Field("x", &engine::Vec3::x), Field("y", &engine::Vec3::y), Field("z", &engine::Vec3::z)};
  }
};

// Where a serialisable type's field list lives: the type itself, else its SerialFields.
template <class T>
struct FieldSource {
  using type = T;
};
template <class T>
  requires requires { SerialFields<T>::Fields(); }
struct FieldSource<T> {
  using type = SerialFields<T>;
};

template <class T>
concept Serializable = std::is_default_constructible_v<T> && std::is_copy_constructible_v<T> && requires {
  FieldSource<T>::type::Fields();
};

template <class T>
concept DataObject = Serializable<T> && std::derived_from<T, IData>;

// Raised by both formats when data cannot be written or read; what() says where and why.
class SerializationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class M>
inline constexpr bool kIsPrimitiveField =
    std::is_same_v<M, bool> || (std::is_integral_v<M> && std::is_signed_v<M> && (sizeof(M) == 4 || sizeof(M) == 8)) ||
    std::is_same_v<M, float> || std::is_same_v<M, double>;

template <class M>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

// Calls f(name, member reference) for every field of `object`, in declaration order.
template <class T, class F>
void ForEachField(T& object, F&& f) {
  std::apply([&](const auto&... field) { (f(field.name, object.*(field.member)), ...); },
             FieldSource<std::remove_const_t<T>>::type::Fields());
}

std::string DemangledName(const char* mangled);

// The class name written into "data.bin": T::SerialName if given, else the C++ name with
// "::" written as ".".
template <class T>
std::string ClassName() {
  using Source = typename FieldSource<T>::type;
  if constexpr (requires { std::string_view(Source::SerialName); }) {
    return std::string(std::string_view(Source::SerialName));
  } else {
    return DemangledName(typeid(T).name());
  }
}

}  // namespace Trevalin
