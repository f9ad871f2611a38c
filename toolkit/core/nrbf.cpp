/*
 * Writes and reads a binary stream of records, each opened by a type byte. On the writing side the
 * constructor emits the header and library record, the caller then adds class, string, reference
 * and array records to one growing buffer, and Finish closes it. On the reading side
 * Document::Parse runs a one-use Parser, which walks the bytes front to back with a single
 * position and stores each object it meets by id. Nested records are handled by ReadObject,
 * ReadMembers and ReadValue calling one another. References stay plain ids while parsing and are
 * looked up only afterwards, through Document::Find. Structural errors leave as a
 * SerializationError that names a record and an offset.
 */
#include "toolkit/core/nrbf.h"

#include <limits>
#include <utility>

#include "engine/compat/std_compat.h"

namespace Trevalin::nrbf {
namespace {

// Bounds the recursion from ReadObject through ReadValue back to ReadObject, so deep nesting in
// the input ends in an error and not in an exhausted stack. Top-level objects have depth 0, so
// depth 64 is still accepted and 65 fails.
constexpr std::size_t kMaxDepth = 64;

// Code 4 has no type, and Null (17) and String (18) are refused because Parser::Primitive has no
// way to read them as bare values.
bool IsValidPrimitive(std::uint8_t t) { return t >= 1 && t <= 16 && t != 4; }

// Bytes of a fixed-size primitive; 0 for Char and Decimal, whose size varies.
std::size_t FixedSize(std::uint8_t t) {
  // The 0 for Char and Decimal also covers unknown codes, so a caller that gets 0 must still tell
  // these cases apart, as Parser::Primitive does.
  switch (static_cast<PrimitiveType>(t)) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Double:
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    default: return 0;
  }
}

}  // namespace

std::string RecordName(std::uint8_t type) {
  switch (type) {
    case 0: return "SerializedStreamHeader";
    case 1: return "ClassWithId";
    case 2: return "SystemClassWithMembers";
    case 3: return "ClassWithMembers";
    case 4: return "SystemClassWithMembersAndTypes";
    case 5: return "ClassWithMembersAndTypes";
    case 6: return "BinaryObjectString";
    case 7: return "BinaryArray";
    case 8: return "MemberPrimitiveTyped";
    case 9: return "MemberReference";
    case 10: return "ObjectNull";
    case 11: return "MessageEnd";
    case 12: return "BinaryLibrary";
    case 13: return "ObjectNullMultiple256";
    case 14: return "ObjectNullMultiple";
    case 15: return "ArraySinglePrimitive";
    case 16: return "ArraySingleObject";
    case 17: return "ArraySingleString";
    case 21: return "MethodCall";
    case 22: return "MethodReturn";
    // Parser::Unexpected recognises an unknown code by the prefix "type " of this text, so the two
    // must change together, and no known record may get a name that starts that way.
    default: return "type " + std::to_string(type);
  }
}

std::string PrimitiveName(std::uint8_t type) {
  // The position in the table is the type code, so the "4" entry has to stay: without it each
  // later name would move down by one.
  static const char* const names[] = {"None",   "Boolean", "Byte",     "Char",     "4",      "Decimal", "Double",
                                      "Int16",  "Int32",   "Int64",    "SByte",    "Single", "TimeSpan", "DateTime",
                                      "UInt16", "UInt32",  "UInt64",   "Null",     "String"};
  if (type < std::size(names)) return names[type];
  return "primitive type " + std::to_string(type);
}

std::string BinaryTypeName(std::uint8_t type) {
  static const char* const names[] = {"Primitive", "String",      "Object",      "SystemClass",
                                      "Class",     "ObjectArray", "StringArray", "PrimitiveArray"};
  // The bound check lets callers pass a raw byte from the input: 7 gives "PrimitiveArray", 8 gives
  // "binary type 8".
  if (type < std::size(names)) return names[type];
  return "binary type " + std::to_string(type);
}

std::string RecordError(std::uint8_t type, std::size_t offset, std::string_view what) {
  return "record " + RecordName(type) + " at offset " + std::to_string(offset) + ": " + std::string(what);
}

// ---- Writer ----

Writer::Writer() {
  // The order is fixed: Parser::ReadHeader expects the type byte and four 32-bit numbers right at
  // the start.
  U8(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
  // Names the object that a reader starts from, so the outermost class record must be written with
  // this same id.
  I32(kRootId);
  I32(-1);  // header id
  I32(1);   // major version
  I32(0);   // minor version
  // The library record has to come before the first class record, because BeginClass refers to it
  // by id and the parser rejects a library id it has not met yet.
  U8(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
  I32(kLibraryId);
  Text(kLibraryName);
}

void Writer::U32(std::uint32_t v) {
  // Shifting puts the lowest byte first whatever the byte order of the machine: 0x01020304 becomes
  // 04 03 02 01.
  for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::Text(std::string_view text) {
  // The length must fit a signed 32-bit number. Checking before the cast below keeps a longer text
  // from being silently cut to a wrong length.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw SerializationError("a string of " + std::to_string(text.size()) + " bytes is too long for data.bin");
  auto n = static_cast<std::uint32_t>(text.size());
  // The length goes out seven bits at a time, lowest first, and the high bit says that another
  // byte follows. For 300 the loop writes 0xac (44 with the high bit set) and leaves 2, which is
  // written as 0x02. A length below 128, zero included, takes one byte.
  while (n >= 0x80) {
    U8(static_cast<std::uint8_t>(n | 0x80));
    n >>= 7;
  }
  U8(static_cast<std::uint8_t>(n));
  out_.append(text);
}

// Writes only the description of the class. The caller must follow it at once with one value per
// member, in the order of `members`, since the values carry no names and a reader matches them by
// position.
void Writer::BeginClass(std::int32_t id, std::string_view className, const std::vector<MemberInfo>& members) {
  U8(static_cast<std::uint8_t>(RecordType::ClassWithMembersAndTypes));
  I32(id);
  Text(className);
  I32(static_cast<std::int32_t>(members.size()));
  // Names, type bytes and extra type details are three separate runs, not one group per member,
  // hence the three loops over the same list.
  for (const auto& m : members) Text(m.name);
  for (const auto& m : members) U8(static_cast<std::uint8_t>(m.type));
  for (const auto& m : members) {
    // Only these types have extra details. Nothing is written for the others, not even a
    // placeholder, so a reader must know from the type byte whether to expect any.
    if (m.type == BinaryType::Primitive || m.type == BinaryType::PrimitiveArray) {
      U8(static_cast<std::uint8_t>(m.primitive));
    } else if (m.type == BinaryType::Class) {
      Text(m.className);
      I32(kLibraryId);
    }
  }
  // This last id is the library of the class itself. The one written in the loop belongs to a
  // member's class.
  I32(kLibraryId);
}

// The Primitive overloads write bare values without a type byte. The type was declared by
// BeginClass or ArrayHeader, so the overload chosen must match that declaration or a reader will
// lose its place.
void Writer::Primitive(bool value) { U8(value ? 1 : 0); }
void Writer::Primitive(std::int32_t value) { I32(value); }
void Writer::Primitive(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
// The bits are copied, not converted, so NaN and negative zero keep their form: 1.0f is 0x3f800000
// and goes out as 00 00 80 3f.
void Writer::Primitive(float value) { U32(engine::compat::BitCast<std::uint32_t>(value)); }
void Writer::Primitive(double value) { U64(engine::compat::BitCast<std::uint64_t>(value)); }

void Writer::String(std::int32_t id, std::string_view value) {
  U8(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
  I32(id);
  Text(value);
}

// The object with this id may be written later in the stream; nothing here checks that it ever is.
void Writer::Reference(std::int32_t id) {
  U8(static_cast<std::uint8_t>(RecordType::MemberReference));
  I32(id);
}

// Only announces the elements. The caller must write exactly `length` values of `type` straight
// after it, as PrimitiveArray does.
void Writer::ArrayHeader(std::int32_t id, std::size_t length, PrimitiveType type) {
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw SerializationError("an array of " + std::to_string(length) + " elements is too long for data.bin");
  U8(static_cast<std::uint8_t>(RecordType::ArraySinglePrimitive));
  I32(id);
  I32(static_cast<std::int32_t>(length));
  U8(static_cast<std::uint8_t>(type));
}

void Writer::StringArray(std::int32_t id, const std::vector<std::string>& values) {
  if (values.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw SerializationError("an array of " + std::to_string(values.size()) + " strings is too long for data.bin");
  U8(static_cast<std::uint8_t>(RecordType::ArraySingleString));
  I32(id);
  I32(static_cast<std::int32_t>(values.size()));
  // Each element is a full string record with an id of its own, even when two texts are equal,
  // because the parser refuses an id that is defined twice. An empty string is written as a string
  // of length 0, not as a null.
  for (const auto& v : values) String(NewId(), v);
}

std::string Writer::Finish() {
  U8(static_cast<std::uint8_t>(RecordType::MessageEnd));
  // The buffer is moved out, so this must be the last call on the writer.
  return std::move(out_);
}

// ---- Parser ----

class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> bytes) : data_(bytes) {}

  Document Run() {
    doc_.fileSize_ = data_.size();
    ReadHeader();
    while (true) {
      // With no byte left there is no record type to report, so the message names the MessageEnd
      // that should have closed the stream.
      if (pos_ >= data_.size())
        Fail(static_cast<std::uint8_t>(RecordType::MessageEnd), pos_, "truncated: the file ends before this record");
      // Kept from before the type byte is consumed, so that messages point at the start of the
      // record.
      const std::size_t at = pos_;
      const std::uint8_t type = data_[pos_++];
      switch (static_cast<RecordType>(type)) {
        // The explicit move is needed because doc_ is a member, which a plain return would copy.
        // It also leaves the parser unfit for a second Run.
        case RecordType::MessageEnd: return std::move(doc_);
        case RecordType::BinaryLibrary: ReadLibrary(at); break;
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::BinaryObjectString:
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString: ReadObject(type, at, 0); break;
        // References, nulls and typed primitives end up here: they are only meaningful as a member
        // value or an array element.
        default: Unexpected(type, at, "at the top level");
      }
    }
  }

 private:
  [[noreturn]] static void Fail(std::uint8_t record, std::size_t offset, std::string_view what) {
    throw SerializationError(RecordError(record, offset, what));
  }

  // Sorts a record that cannot be used into three messages: known but not supported anywhere,
  // unknown code, or supported but misplaced. `where` is used only for the last.
  [[noreturn]] void Unexpected(std::uint8_t type, std::size_t at, std::string_view where) {
    switch (static_cast<RecordType>(type)) {
      case RecordType::SerializedStreamHeader:
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
      case RecordType::BinaryArray:
      case RecordType::MethodCall:
      case RecordType::MethodReturn:
        Fail(type, at, "this record type is not supported");
      default:
        if (RecordName(type).starts_with("type "))
          throw SerializationError("unknown record type " + std::to_string(type) + " at offset " + std::to_string(at));
        Fail(type, at, "not allowed " + std::string(where));
    }
  }

  void Need(std::size_t n, std::uint8_t record, std::size_t at) {
    // Comparing with the bytes left, and not pos_ + n with the size, cannot overflow. The
    // subtraction cannot wrap either, since pos_ never passes the end. Nothing is consumed here.
    if (data_.size() - pos_ < n)
      Fail(record, at, "truncated: needs " + std::to_string(n) + " bytes at offset " + std::to_string(pos_) + ", " +
                           std::to_string(data_.size() - pos_) + " left");
  }

  std::size_t Left() const { return data_.size() - pos_; }

  std::uint8_t U8(std::uint8_t record, std::size_t at) {
    Need(1, record, at);
    return data_[pos_++];
  }

  std::uint64_t Bits(std::size_t n, std::uint8_t record, std::size_t at) {
    Need(n, record, at);
    std::uint64_t v = 0;
    // The first byte is the lowest: 2c 01 gives 0x2c + 0x0100 = 300. When n is below 8 the upper
    // bits stay zero, so a negative number is not sign-extended; I32 gets the sign back through
    // its casts.
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(data_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
  }

  std::int32_t I32(std::uint8_t record, std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bits(4, record, at)));
  }

  // A length, count or size that must be >= 0 and fit in the bytes left at `unit` bytes each.
  std::uint32_t Count(std::uint8_t record, std::size_t at, std::string_view what, std::size_t unit) {
    const std::int32_t n = I32(record, at);
    if (n < 0) Fail(record, at, std::string(what) + " " + std::to_string(n) + " is negative");
    // Rejects an impossible count before anything is allocated for it. With 10 bytes left and a
    // unit of 2, 5 passes and 6 fails. A unit of 0 turns the check off, for counts that have no
    // bytes behind them, such as null runs.
    if (unit > 0 && std::size_t(n) > Left() / unit)
      Fail(record, at, std::string(what) + " " + std::to_string(n) + " goes beyond the end of the file (" +
                           std::to_string(Left()) + " bytes left)");
    return static_cast<std::uint32_t>(n);
  }

  std::string Text(std::uint8_t record, std::size_t at) {
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = U8(record, at);
      // Four bytes have supplied 28 bits by now, so the fifth may add only three to stay within
      // 31. As a set high bit also exceeds 0x07, this check ends the loop after five bytes at the
      // latest.
      if (shift == 28 && b > 0x07) Fail(record, at, "bad string length at offset " + std::to_string(pos_ - 1));
      length |= std::uint32_t(b & 0x7f) << shift;
      if ((b & 0x80) == 0) break;
    }
    if (length > Left())
      Fail(record, at, "string length " + std::to_string(length) + " goes beyond the end of the file (" +
                           std::to_string(Left()) + " bytes left)");
    // Copies the bytes as they are, without checking their encoding, so the result does not depend
    // on the input buffer staying alive.
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), length);
    pos_ += length;
    return s;
  }

  // One primitive value of the given type; its bits when it has a fixed size.
  std::uint64_t Primitive(std::uint8_t type, std::uint8_t record, std::size_t at) {
    if (const std::size_t size = FixedSize(type)) return Bits(size, record, at);
    // A Decimal is stored as length-prefixed text. It is read only to move past it, and the 0
    // returned is not its value.
    if (type == static_cast<std::uint8_t>(PrimitiveType::Decimal)) {
      Text(record, at);
      return 0;
    }
    if (type == static_cast<std::uint8_t>(PrimitiveType::Char)) {
      const std::uint8_t lead = U8(record, at);
      // The lead byte of a UTF-8 character tells how many bytes follow: none for 0x41, two for
      // 0xe2. The value 4 is no real count but marks a byte that cannot start a character, such as
      // 0x80 or 0xff.
      const std::size_t more = lead < 0x80 ? 0 : lead >= 0xc0 && lead < 0xe0 ? 1 : lead >= 0xe0 && lead < 0xf0 ? 2
                               : lead >= 0xf0 && lead < 0xf8                  ? 3
                                                                             : 4;
      if (more == 4) Fail(record, at, "bad Char at offset " + std::to_string(pos_ - 1));
      Need(more, record, at);
      pos_ += more;
      return lead;
    }
    Fail(record, at, "bad primitive type " + std::to_string(type));
  }

  void ReadHeader() {
    constexpr std::uint8_t kHeader = 0;
    if (data_.empty()) Fail(kHeader, 0, "truncated: the file is empty");
    // Reports the type that was found in place of the header, so the message shows what the file
    // begins with.
    if (data_[0] != kHeader) Fail(data_[0], 0, "the file does not start with a SerializedStreamHeader");
    pos_ = 1;
    doc_.rootId_ = I32(kHeader, 0);
    I32(kHeader, 0);  // header id
    const std::int32_t major = I32(kHeader, 0);
    const std::int32_t minor = I32(kHeader, 0);
    if (major != 1 || minor != 0)
      Fail(kHeader, 0, "version " + std::to_string(major) + "." + std::to_string(minor) + " is not 1.0");
  }

  void ReadLibrary(std::size_t at) {
    constexpr auto type = static_cast<std::uint8_t>(RecordType::BinaryLibrary);
    // Only the id is kept, for the check in ReadObject; the name is read to move past it.
    // Repeating an id is harmless here, unlike for objects.
    const std::int32_t id = I32(type, at);
    Text(type, at);
    libraries_[id] = true;
  }

  void Define(std::int32_t id, Object object) {
    // Both are copied first because `object` is moved from in the next statement, while the error
    // message still needs them.
    const auto type = object.record;
    const auto at = object.offset;
    if (!doc_.objects_.emplace(id, std::move(object)).second)
      Fail(type, at, "object id " + std::to_string(id) + " is defined twice");
  }

  // A record that defines an object; its type byte is already read.
  std::int32_t ReadObject(std::uint8_t type, std::size_t at, std::size_t depth) {
    if (depth > kMaxDepth) Fail(type, at, "objects are nested deeper than " + std::to_string(kMaxDepth));
    Object o;
    o.record = type;
    o.offset = at;
    switch (static_cast<RecordType>(type)) {
      case RecordType::BinaryObjectString: {
        const std::int32_t id = I32(type, at);
        o.kind = Object::Kind::String;
        o.bytes = Text(type, at);
        Define(id, std::move(o));
        return id;
      }
      case RecordType::ClassWithId: {
        const std::int32_t id = I32(type, at);
        const std::int32_t metadataId = I32(type, at);
        // The metadata id is that of an earlier class record whose layout this object shares. The
        // layout must already be known, since without it the length of the members that follow
        // cannot be told.
        auto it = metas_.find(metadataId);
        if (it == metas_.end()) Fail(type, at, "metadata id " + std::to_string(metadataId) + " is not defined before");
        o.meta = it->second;
        ReadMembers(o, depth);
        Define(id, std::move(o));
        return id;
      }
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes: {
        const std::int32_t id = I32(type, at);
        auto meta = std::make_shared<ClassMeta>();
        meta->name = Text(type, at);
        // Each member takes at least a name length byte and a type byte.
        const std::uint32_t count = Count(type, at, "member count", 2);
        meta->memberNames.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) meta->memberNames.push_back(Text(type, at));
        // The lists are given equal length so that index i means the same member in each. Entries
        // that do not apply to a member's type keep 0 or an empty name.
        meta->binaryTypes.resize(count);
        meta->primitiveTypes.resize(count);
        meta->classNames.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
          // Unknown types are refused here, because the next loop could not tell whether such a
          // type has details to read and would misread what follows.
          meta->binaryTypes[i] = U8(type, at);
          if (meta->binaryTypes[i] > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
            Fail(type, at, "member '" + meta->memberNames[i] + "' has unknown binary type " +
                               std::to_string(meta->binaryTypes[i]));
        }
        for (std::uint32_t i = 0; i < count; ++i) {
          switch (static_cast<BinaryType>(meta->binaryTypes[i])) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: {
              const std::uint8_t p = U8(type, at);
              if (!IsValidPrimitive(p))
                Fail(type, at, "member '" + meta->memberNames[i] + "' has bad primitive type " + std::to_string(p));
              meta->primitiveTypes[i] = p;
              break;
            }
            case BinaryType::SystemClass: meta->classNames[i] = Text(type, at); break;
            case BinaryType::Class:
              meta->classNames[i] = Text(type, at);
              I32(type, at);  // library of the member's class; its record may come later
              break;
            default: break;
          }
        }
        // A system class record has no library field. Reading one would swallow the first four
        // bytes of its members, so libraryId keeps its 0.
        if (type == static_cast<std::uint8_t>(RecordType::ClassWithMembersAndTypes)) {
          meta->libraryId = I32(type, at);
          if (!libraries_.contains(meta->libraryId))
            Fail(type, at, "library id " + std::to_string(meta->libraryId) + " is not defined before");
        }
        o.meta = meta;
        // Registered before the members are read, so that an object nested in this one can already
        // reuse the layout, as when a class holds another of its own kind. The line above must
        // come first, as the move empties `meta`.
        metas_[id] = std::move(meta);
        ReadMembers(o, depth);
        Define(id, std::move(o));
        return id;
      }
      case RecordType::ArraySinglePrimitive: {
        const std::int32_t id = I32(type, at);
        const std::int32_t length = I32(type, at);
        const std::uint8_t p = U8(type, at);
        if (!IsValidPrimitive(p)) Fail(type, at, "bad primitive type " + std::to_string(p));
        if (length < 0) Fail(type, at, "length " + std::to_string(length) + " is negative");
        const std::size_t size = FixedSize(p);
        // Dividing the bytes left avoids the overflow that multiplying the length could cause.
        // With 10 bytes left, two 4-byte elements pass and three fail. Elements of varying size
        // count as one byte, the least they can take.
        if (std::size_t(length) > Left() / (size ? size : 1))
          Fail(type, at, "length " + std::to_string(length) + " goes beyond the end of the file (" +
                             std::to_string(Left()) + " bytes left)");
        o.kind = Object::Kind::PrimitiveArray;
        o.primitive = p;
        o.length = static_cast<std::uint32_t>(length);
        if (size) {
          o.bytes.assign(reinterpret_cast<const char*>(data_.data() + pos_), std::size_t(length) * size);
          pos_ += std::size_t(length) * size;
        } else {
          // Elements of varying size are only stepped over: `bytes` stays empty while `length`
          // still holds their number.
          for (std::int32_t i = 0; i < length; ++i) Primitive(p, type, at);
        }
        Define(id, std::move(o));
        return id;
      }
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString: {
        const std::int32_t id = I32(type, at);
        const std::int32_t length = I32(type, at);
        if (length < 0) Fail(type, at, "length " + std::to_string(length) + " is negative");
        o.kind = type == static_cast<std::uint8_t>(RecordType::ArraySingleString) ? Object::Kind::StringArray
                                                                                  : Object::Kind::ObjectArray;
        o.length = static_cast<std::uint32_t>(length);
        // Elements are read one record at a time, so memory follows the bytes read, not the length.
        for (std::uint32_t i = 0; i < o.length;) {
          Value v = ReadValue(type, at, depth, true);
          if (v.kind == Value::Kind::NullRun) {
            // Since i is below the length, the subtraction cannot wrap. In an array of 5 holding a
            // string, a run of 3 nulls and a string, i goes 0, 1, 4, 5.
            if (v.count > o.length - i)
              Fail(v.record, v.offset, std::to_string(v.count) + " nulls go beyond the array's length " +
                                           std::to_string(o.length));
            i += v.count;
          } else {
            ++i;
          }
          // A run stays a single entry, so `values` can be shorter than `length`; the array in the
          // example above has 3 entries. Code that walks the elements must expand runs itself.
          o.values.push_back(v);
        }
        Define(id, std::move(o));
        return id;
      }
      default: Unexpected(type, at, "here");
    }
  }

  void ReadMembers(Object& o, std::size_t depth) {
    const ClassMeta& meta = *o.meta;
    o.kind = Object::Kind::Class;
    o.values.reserve(meta.memberNames.size());
    // Adds exactly one value per member, so values[i] belongs to memberNames[i], which Binder
    // relies on. Null runs would break this pairing, which is why ReadValue refuses them outside
    // arrays.
    for (std::size_t i = 0; i < meta.memberNames.size(); ++i) {
      if (meta.binaryTypes[i] == static_cast<std::uint8_t>(BinaryType::Primitive)) {
        Value v;
        v.kind = Value::Kind::Primitive;
        v.primitive = meta.primitiveTypes[i];
        // A declared primitive has no record of its own, so messages about it point to the object
        // that holds it.
        v.record = o.record;
        v.offset = o.offset;
        v.bits = Primitive(v.primitive, o.record, o.offset);
        o.values.push_back(v);
      } else {
        o.values.push_back(ReadValue(o.record, o.offset, depth, false));
      }
    }
  }

  // A member value or array element that is a record of its own, inside the record
  // `outer` at `outerAt`.
  Value ReadValue(std::uint8_t outer, std::size_t outerAt, std::size_t depth, bool inArray) {
    while (true) {
      const std::size_t at = pos_;
      if (pos_ >= data_.size())
        Fail(outer, outerAt, "truncated: the file ends at offset " + std::to_string(pos_) + " where " +
                                 (inArray ? "an element" : "a member value") + " record is expected");
      const std::uint8_t type = data_[pos_++];
      Value v;
      v.record = type;
      v.offset = at;
      switch (static_cast<RecordType>(type)) {
        // A library record may stand in front of a value. It is noted and the loop goes on to the
        // next record, without counting as an element or member.
        case RecordType::BinaryLibrary: ReadLibrary(at); continue;
        case RecordType::ObjectNull: v.kind = Value::Kind::Null; return v;
        case RecordType::MemberReference:
          v.kind = Value::Kind::Reference;
          v.id = I32(type, at);
          return v;
        case RecordType::MemberPrimitiveTyped: {
          v.kind = Value::Kind::Primitive;
          v.primitive = U8(type, at);
          if (!IsValidPrimitive(v.primitive)) Fail(type, at, "bad primitive type " + std::to_string(v.primitive));
          v.bits = Primitive(v.primitive, type, at);
          return v;
        }
        case RecordType::ObjectNullMultiple256:
        case RecordType::ObjectNullMultiple: {
          if (!inArray) Unexpected(type, at, "outside an array");
          v.kind = Value::Kind::NullRun;
          // The two forms differ only in the width of the count: one byte, or a signed 32-bit
          // number that Count checks for being negative. ReadObject compares the run with the room
          // left in the array.
          v.count = type == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256) ? U8(type, at)
                                                                                         : Count(type, at, "null count", 0);
          return v;
        }
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::BinaryObjectString:
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString: {
          // An object written in place: keep it by id and refer to it.
          v.kind = Value::Kind::Reference;
          // The only place where the depth grows, which is what makes the limit in ReadObject
          // count nesting and not the number of objects.
          v.id = ReadObject(type, at, depth + 1);
          return v;
        }
        default: Unexpected(type, at, inArray ? "as an array element" : "as a member value");
      }
    }
  }

  std::span<const std::uint8_t> data_;
  // Next byte to read. It never exceeds data_.size(), because bytes are checked for before it
  // advances; Need and Left depend on that.
  std::size_t pos_ = 0;
  Document doc_;
  // Serves as a set: only the presence of an id is tested, never the value.
  std::map<std::int32_t, bool> libraries_;
  // Class layouts by the id of the object whose record introduced them. They are shared with the
  // objects, so they outlive the parser.
  std::map<std::int32_t, std::shared_ptr<const ClassMeta>> metas_;
};

// The document holds its own copies of texts and array bytes, so `bytes` need not outlive this
// call.
Document Document::Parse(std::span<const std::uint8_t> bytes) { return Parser(bytes).Run(); }

}  // namespace Trevalin::nrbf
