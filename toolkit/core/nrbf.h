#pragma once
// The binary object format of "data.bin": a stream of records, from the serialisation header
// to the message end, as the standard binary object formatter writes and reads it. We write one object
// graph: the data object as a class record with typed members, strings inline, arrays and
// nested classes as references to records that follow it.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/compat/std_compat.h"
#include "toolkit/core/data.h"

namespace Trevalin::nrbf {

enum class RecordType : std::uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
  MethodCall = 21,
  MethodReturn = 22,
};

enum class BinaryType : std::uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
  None = 0,
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

// Names as the format calls them; "record type N" for unknown ones.
std::string RecordName(std::uint8_t type);
std::string PrimitiveName(std::uint8_t type);
std::string BinaryTypeName(std::uint8_t type);
// "record <name> at offset <offset>: <what>"
std::string RecordError(std::uint8_t type, std::size_t offset, std::string_view what);

template <class M>
constexpr PrimitiveType PrimitiveOf() {
  if constexpr (std::is_same_v<M, bool>) return PrimitiveType::Boolean;
  else if constexpr (std::is_same_v<M, float>) return PrimitiveType::Single;
  else if constexpr (std::is_same_v<M, double>) return PrimitiveType::Double;
  else if constexpr (sizeof(M) == 4) return PrimitiveType::Int32;
  else return PrimitiveType::Int64;
}

// ---- Writing ----

struct MemberInfo {
  std::string_view name;
  BinaryType type;
  PrimitiveType primitive = PrimitiveType::None;  // of a primitive or a primitive array
  std::string className;                          // of a nested class
};

class Writer {
 public:
  static constexpr std::int32_t kRootId = 1;
  static constexpr std::int32_t kLibraryId = 2;
  static constexpr std::string_view kLibraryName = "Trevalin";

  Writer();  // the header and the library record

  std::int32_t NewId() { return nextId_++; }
  void BeginClass(std::int32_t id, std::string_view className, const std::vector<MemberInfo>& members);
  void Primitive(bool value);
  void Primitive(std::int32_t value);
  void Primitive(std::int64_t value);
  void Primitive(float value);
  void Primitive(double value);
  void String(std::int32_t id, std::string_view value);
  void Reference(std::int32_t id);
  void StringArray(std::int32_t id, const std::vector<std::string>& values);
  template <class E>
  void PrimitiveArray(std::int32_t id, const std::vector<E>& values) {
    ArrayHeader(id, values.size(), PrimitiveOf<E>());
    for (E v : values) Primitive(static_cast<Stored<E>>(v));
  }
  std::string Finish();  // the message end; the writer is spent

 private:
  template <class E>
  using Stored = std::conditional_t<std::is_integral_v<E> && !std::is_same_v<E, bool>,
                                    std::conditional_t<sizeof(E) == 4, std::int32_t, std::int64_t>, E>;
  void ArrayHeader(std::int32_t id, std::size_t length, PrimitiveType type);
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(std::uint32_t v);
  void U64(std::uint64_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void Text(std::string_view text);  // length-prefixed string
  std::string out_;
  std::int32_t nextId_ = kLibraryId + 1;
};

namespace detail {

template <class M>
MemberInfo MemberInfoOf(std::string_view name) {
  if constexpr (kIsPrimitiveField<M>) {
    return {name, BinaryType::Primitive, PrimitiveOf<M>(), {}};
  } else if constexpr (std::is_same_v<M, std::string>) {
    return {name, BinaryType::String, PrimitiveType::None, {}};
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    return {name, BinaryType::StringArray, PrimitiveType::None, {}};
  } else if constexpr (IsVector<M>::value) {
    static_assert(kIsPrimitiveField<typename M::value_type>, "unsupported element type of a serialisable vector");
    return {name, BinaryType::PrimitiveArray, PrimitiveOf<typename M::value_type>(), {}};
  } else {
    static_assert(Serializable<M>, "unsupported field type: use bool, int32/int64, float, double, std::string, "
                                   "std::vector of those, or a class with Fields()");
    return {name, BinaryType::Class, PrimitiveType::None, ClassName<M>()};
  }
}

using Pending = std::deque<std::function<void()>>;

template <class T>
void WriteClass(Writer& w, std::int32_t id, const T& object, Pending& pending);

template <class M>
void WriteMember(Writer& w, const M& value, Pending& pending) {
  if constexpr (kIsPrimitiveField<M>) {
    if constexpr (std::is_same_v<M, bool> || std::is_floating_point_v<M>) {
      w.Primitive(value);
    } else if constexpr (sizeof(M) == 4) {
      w.Primitive(static_cast<std::int32_t>(value));
    } else {
      w.Primitive(static_cast<std::int64_t>(value));
    }
  } else if constexpr (std::is_same_v<M, std::string>) {
    w.String(w.NewId(), value);
  } else {
    // Arrays and nested classes follow the object that refers to them, in order of reference.
    const std::int32_t id = w.NewId();
    w.Reference(id);
    if constexpr (std::is_same_v<M, std::vector<std::string>>) {
      pending.push_back([&w, &value, id] { w.StringArray(id, value); });
    } else if constexpr (IsVector<M>::value) {
      pending.push_back([&w, &value, id] { w.PrimitiveArray(id, value); });
    } else {
      pending.push_back([&w, &pending, &value, id] { WriteClass(w, id, value, pending); });
    }
  }
}

template <class T>
void WriteClass(Writer& w, std::int32_t id, const T& object, Pending& pending) {
  std::vector<MemberInfo> members;
  ForEachField(object, [&](std::string_view name, const auto& value) {
    members.push_back(MemberInfoOf<std::decay_t<decltype(value)>>(name));
  });
  w.BeginClass(id, ClassName<T>(), members);
  ForEachField(object, [&](std::string_view, const auto& value) { WriteMember(w, value, pending); });
}

}  // namespace detail

// The whole record stream of `data`. Throws SerializationError when a string or array is
// too long for the format.
template <Serializable T>
std::string Write(const T& data) {
  Writer w;
  detail::Pending pending;
  detail::WriteClass(w, Writer::kRootId, data, pending);
  while (!pending.empty()) {
    auto job = std::move(pending.front());
    pending.pop_front();
    job();
  }
  return w.Finish();
}

// ---- Reading ----

struct ClassMeta {
  std::string name;
  std::int32_t libraryId = 0;
  std::vector<std::string> memberNames;
  std::vector<std::uint8_t> binaryTypes;
  std::vector<std::uint8_t> primitiveTypes;  // of primitive and primitive-array members
  std::vector<std::string> classNames;       // of class and system-class members
};

struct Value {
  enum class Kind : std::uint8_t { Primitive, Null, NullRun, Reference };
  Kind kind = Kind::Null;
  std::uint8_t primitive = 0;  // of a primitive
  std::uint64_t bits = 0;      // a primitive's little-endian bytes (up to 8)
  std::int32_t id = 0;         // of a reference
  std::uint32_t count = 1;     // of a null run
  std::uint8_t record = 0;     // the record this value came from, for messages
  std::size_t offset = 0;
};

struct Object {
  enum class Kind : std::uint8_t { Class, String, PrimitiveArray, StringArray, ObjectArray };
  Kind kind = Kind::Class;
  std::uint8_t record = 0;
  std::size_t offset = 0;
  std::shared_ptr<const ClassMeta> meta;  // of a class
  std::vector<Value> values;              // members of a class, elements of a string or object array
  std::string bytes;                      // a string's text, a fixed-size primitive array's raw elements
  std::uint8_t primitive = 0;             // element type of a primitive array
  std::uint32_t length = 0;               // of an array
};

// Every object of one record stream by id. Parse checks the records' structure: lengths and
// counts against the bytes left, known record and type codes, defined ids.
class Document {
 public:
  static Document Parse(std::span<const std::uint8_t> bytes);

  std::int32_t RootId() const { return rootId_; }
  const Object* Find(std::int32_t id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : &it->second;
  }
  std::size_t FileSize() const { return fileSize_; }

 private:
  friend class Parser;
  std::map<std::int32_t, Object> objects_;
  std::int32_t rootId_ = 0;
  std::size_t fileSize_ = 0;
};

// Fills a typed object from a parsed stream, checking every member's type.
class Binder {
 public:
  explicit Binder(const Document& doc) : doc_(doc), budget_(doc.FileSize() * 16 + 65536) {}

  template <class T>
  void Root(T& out) {
    const Object* root = doc_.Find(doc_.RootId());
    if (root == nullptr)
      throw SerializationError("record SerializedStreamHeader at offset 0: root object " + std::to_string(doc_.RootId()) +
                               " is not in the file");
    BindClass(*root, out);
  }

 private:
  [[noreturn]] static void Fail(std::uint8_t record, std::size_t offset, std::string_view what) {
    throw SerializationError(RecordError(record, offset, what));
  }

  // References may repeat one string or array many times; cap what they can expand to.
  void Spend(std::size_t bytes, const Value& at) {
    if (bytes > budget_) Fail(at.record, at.offset, "the data expands far beyond the file's size");
    budget_ -= bytes;
  }

  const Object& Deref(const Value& v, std::string_view member, std::string_view expected) {
    if (v.kind != Value::Kind::Reference)
      Fail(v.record, v.offset, "member '" + std::string(member) + "' does not hold " + std::string(expected));
    const Object* o = doc_.Find(v.id);
    if (o == nullptr) Fail(v.record, v.offset, "object id " + std::to_string(v.id) + " is not in the file");
    return *o;
  }

  static std::string DeclaredType(const ClassMeta& meta, std::size_t i) {
    const auto type = meta.binaryTypes[i];
    switch (static_cast<BinaryType>(type)) {
      case BinaryType::Primitive: return PrimitiveName(meta.primitiveTypes[i]);
      case BinaryType::PrimitiveArray: return "PrimitiveArray of " + PrimitiveName(meta.primitiveTypes[i]);
      case BinaryType::Class:
      case BinaryType::SystemClass: return BinaryTypeName(type) + " '" + meta.classNames[i] + "'";
      default: return BinaryTypeName(type);
    }
  }

  template <class M>
  static std::string ExpectedType() {
    if constexpr (kIsPrimitiveField<M>) return PrimitiveName(static_cast<std::uint8_t>(PrimitiveOf<M>()));
    else if constexpr (std::is_same_v<M, std::string>) return "String";
    else if constexpr (std::is_same_v<M, std::vector<std::string>>) return "StringArray";
    else if constexpr (IsVector<M>::value)
      return "PrimitiveArray of " + PrimitiveName(static_cast<std::uint8_t>(PrimitiveOf<typename M::value_type>()));
    else return "Class '" + ClassName<M>() + "'";
  }

  template <class M>
  static bool DeclaredMatches(const ClassMeta& meta, std::size_t i) {
    const auto type = static_cast<BinaryType>(meta.binaryTypes[i]);
    if constexpr (kIsPrimitiveField<M>) {
      return type == BinaryType::Primitive && meta.primitiveTypes[i] == static_cast<std::uint8_t>(PrimitiveOf<M>());
    } else if constexpr (std::is_same_v<M, std::string>) {
      return type == BinaryType::String;
    } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
      return type == BinaryType::StringArray;
    } else if constexpr (IsVector<M>::value) {
      return type == BinaryType::PrimitiveArray &&
             meta.primitiveTypes[i] == static_cast<std::uint8_t>(PrimitiveOf<typename M::value_type>());
    } else {
      return type == BinaryType::Class && meta.classNames[i] == ClassName<M>();
    }
  }

  template <class E>
  static E DecodePrimitive(std::uint64_t bits) {
    if constexpr (std::is_same_v<E, bool>) return (bits & 0xff) != 0;
    else if constexpr (std::is_same_v<E, float>) return engine::compat::BitCast<float>(static_cast<std::uint32_t>(bits));
    else if constexpr (std::is_same_v<E, double>) return engine::compat::BitCast<double>(bits);
    else if constexpr (sizeof(E) == 4) return static_cast<E>(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
    else return static_cast<E>(static_cast<std::int64_t>(bits));
  }

  std::string ReadString(const Value& v, std::string_view member) {
    if (v.kind == Value::Kind::Null) return {};
    const Object& o = Deref(v, member, "a string");
    if (o.kind != Object::Kind::String)
      Fail(v.record, v.offset, "member '" + std::string(member) + "' refers to a " + RecordName(o.record) +
                                   ", expected a BinaryObjectString");
    Spend(o.bytes.size() + sizeof(std::string), v);
    return o.bytes;
  }

  template <class M>
  void BindMember(const Object& owner, std::size_t i, M& out) {
    const ClassMeta& meta = *owner.meta;
    const std::string& name = meta.memberNames[i];
    if (!DeclaredMatches<M>(meta, i))
      Fail(owner.record, owner.offset, "member '" + name + "' is " + DeclaredType(meta, i) + ", expected " + ExpectedType<M>());
    const Value& v = owner.values[i];
    if constexpr (kIsPrimitiveField<M>) {
      out = DecodePrimitive<M>(v.bits);
    } else if constexpr (std::is_same_v<M, std::string>) {
      out = ReadString(v, name);
    } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
      out.clear();
      if (v.kind == Value::Kind::Null) return;
      const Object& a = Deref(v, name, "a string array");
      if (a.kind != Object::Kind::StringArray)
        Fail(v.record, v.offset, "member '" + name + "' refers to a " + RecordName(a.record) + ", expected an ArraySingleString");
      Spend(std::size_t(a.length) * sizeof(std::string), v);
      out.reserve(a.length);
      for (const Value& e : a.values) {
        if (e.kind == Value::Kind::NullRun) {
          out.insert(out.end(), e.count, std::string());  // null strings read as empty ones
        } else {
          out.push_back(ReadString(e, name));
        }
      }
    } else if constexpr (IsVector<M>::value) {
      using E = typename M::value_type;
      out.clear();
      if (v.kind == Value::Kind::Null) return;
      const Object& a = Deref(v, name, "an array");
      if (a.kind != Object::Kind::PrimitiveArray || a.primitive != static_cast<std::uint8_t>(PrimitiveOf<E>()))
        Fail(v.record, v.offset, "member '" + name + "' refers to a " + RecordName(a.record) + " that is not an array of " +
                                     ExpectedType<E>());
      constexpr std::size_t size = std::is_same_v<E, bool> ? 1 : sizeof(E);
      Spend(std::size_t(a.length) * sizeof(E), v);
      out.reserve(a.length);
      for (std::size_t k = 0; k < a.length; ++k) {
        std::uint64_t bits = 0;
        for (std::size_t b = 0; b < size; ++b)
          bits |= std::uint64_t(static_cast<std::uint8_t>(a.bytes[k * size + b])) << (8 * b);
        out.push_back(DecodePrimitive<E>(bits));
      }
    } else {
      if (v.kind == Value::Kind::Null) return;  // keeps the default object
      const Object& o = Deref(v, name, "an object");
      if (o.kind != Object::Kind::Class)
        Fail(v.record, v.offset, "member '" + name + "' refers to a " + RecordName(o.record) + ", expected a class record");
      BindClass(o, out);
    }
  }

  template <class T>
  void BindClass(const Object& o, T& out) {
    if (o.kind != Object::Kind::Class) Fail(o.record, o.offset, "expected a class record");
    const std::string expected = ClassName<T>();
    if (o.meta->name != expected) Fail(o.record, o.offset, "class '" + o.meta->name + "', expected '" + expected + "'");
    // Fields missing from the file keep their defaults; members we do not know are skipped.
    ForEachField(out, [&](std::string_view name, auto& member) {
      const auto& names = o.meta->memberNames;
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
          BindMember(o, i, member);
          return;
        }
      }
    });
  }

  const Document& doc_;
  std::size_t budget_;
};

// Reads a record stream written by Write or by another binary object formatter. Bytes after the
// message end are ignored. Throws SerializationError naming the record and its offset.
template <Serializable T>
T Read(std::span<const std::uint8_t> bytes) {
  const Document doc = Document::Parse(bytes);
  T out{};
  Binder(doc).Root(out);
  return out;
}

}  // namespace Trevalin::nrbf
