/*
 * Checks the bytes Trevalin::nrbf::Write produces and the streams Read accepts or refuses. Bytes
 * appends records through chained calls, so most streams are put together by hand and don't depend
 * on the writer under test. Small structs with a SerialName and Fields give Read a class to match
 * against the file. A parameterised test feeds broken streams to Read<Numbers> and looks for an
 * expected piece of the error text, often with a record name and byte offset. Those offsets are
 * counted from the sizes of the header and library records, so changing either helper shifts the
 * expected messages.
 */
#include "toolkit/core/nrbf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "tests/toolkit/core_test_data.h"

namespace {

using core_test::Profile;
using core_test::Reward;
using Trevalin::Field;
using Trevalin::SerializationError;

// Builds record streams byte by byte.
struct Bytes {
  // The stream so far. Every helper appends to it and returns *this, so the order of chained calls
  // is the byte order of the file.
  std::string b;
  // Takes an int so that values such as 0xff can be passed without a narrowing cast at each call;
  // only the low eight bits are kept.
  Bytes& u8(int v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  // Little-endian, low byte first: 1000 becomes e8 03 00 00. The parameter is 64 bits wide and
  // shifted as unsigned, so -1 gives four ff bytes and 0x7fffffff passes unchanged.
  Bytes& i32(std::int64_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<int>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff));
    return *this;
  }
  // Writes the length as a single byte before the characters. The format stores lengths in groups
  // of seven bits with a continuation flag, so one byte is enough only below 128.
  Bytes& text(std::string_view s) {
    u8(static_cast<int>(s.size()));  // short strings only
    b.append(s);
    return *this;
  }
  // 17 bytes: the record type, the root object id, a header id of -1, then major version 1 and
  // minor version 0. The root id decides which later object Read returns.
  Bytes& header(int root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
  // With the default name this takes 1 + 4 + 1 + 8 = 14 bytes. After the 17-byte header, the next
  // record therefore starts at offset 31, the number seen in many expected messages.
  Bytes& library(int id, std::string_view name = "Trevalin") { return u8(12).i32(id).text(name); }
  // A class record with one member of the given binary type and additional info bytes.
  Bytes& classWith(int id, std::string_view name, std::string_view member, int type, std::string_view info, int lib = 2) {
    // The order is fixed: object id, class name, member count, member name, type byte, type
    // details, library id. The member's value isn't written here; the caller appends it next.
    u8(5).i32(id).text(name).i32(1).text(member).u8(type);
    b.append(info);
    return i32(lib);
  }
  Bytes& end() { return u8(11); }
  // Views b without copying, so the Bytes object must outlive the span and must not grow while it
  // is in use.
  std::span<const std::uint8_t> span() const {
    return {reinterpret_cast<const std::uint8_t*>(b.data()), b.size()};
  }
};

// Borrows the string's storage. Passing a temporary is fine only when the span is used up within
// the same full expression, as in the Read(SpanOf(...)) calls below.
std::span<const std::uint8_t> SpanOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The target of the broken-stream cases. Its one member is an array of Int32, declared in a stream
// as type 7 with element type 8.
struct Numbers {
  std::vector<std::int32_t> values;
  static constexpr std::string_view SerialName = "Numbers";
  static constexpr auto Fields() { return std::tuple{Field("values", &Numbers::values)}; }
};

struct Names {
  std::vector<std::string> values;
  static constexpr std::string_view SerialName = "Names";
  static constexpr auto Fields() { return std::tuple{Field("values", &Names::values)}; }
};

struct Level {
  std::int32_t level = 0;
  static constexpr std::string_view SerialName = "Level";
  static constexpr auto Fields() { return std::tuple{Field("level", &Level::level)}; }
};

// Shares the serial name and member name of Level and differs only in width. A file written from
// it passes the class name check in Read<Level> and fails on the member type instead.
struct LevelAsLong {
  std::int64_t level = 0;
  static constexpr std::string_view SerialName = "Level";
  static constexpr auto Fields() { return std::tuple{Field("level", &LevelAsLong::level)}; }
};

struct Label {
  std::string text;
  static constexpr std::string_view SerialName = "Label";
  static constexpr auto Fields() { return std::tuple{Field("text", &Label::text)}; }
};

// Object ids come from one sequence: 1 for the root, 2 for the library, 3 for the string. Only the
// Int32 member has an extra type byte, and its value 5 is stored raw, while the string is a record
// of its own.
TEST(ToolkitBinaryFormat, WritesTheRecordLayout) {
  const std::string expected = Bytes{}
                                   .header()
                                   .library(2, "Trevalin")
                                   .u8(5).i32(1).text("Reward").i32(2).text("coins").text("label")
                                   .u8(0).u8(1)  // Primitive, String
                                   .u8(8)        // Int32
                                   .i32(2)       // library
                                   .i32(5)
                                   .u8(6).i32(3).text("five")
                                   .end()
                                   .b;
  EXPECT_EQ(Trevalin::nrbf::Write(Reward{5, "five"}), expected);
}

TEST(ToolkitBinaryFormat, RoundTripKeepsEveryFieldExactly) {
  const Profile sample = core_test::SampleProfile();
  const std::string bytes = Trevalin::nrbf::Write(sample);
  // The second file has extra bytes after the message end, which Read must ignore.
  for (const std::string& file : {bytes, bytes + "left from a longer file"}) {
    const Profile back = Trevalin::nrbf::Read<Profile>(SpanOf(file));
    EXPECT_TRUE(sample.SameFields(back));
    // -0.0 == 0.0 is true, so an ordinary comparison can't show a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(back.speeds[0])) << "negative zero kept";
    EXPECT_EQ(back.initCalls, 0);
  }

  Profile odd;
  odd.volume = std::numeric_limits<float>::quiet_NaN();
  odd.playTime = -std::numeric_limits<double>::infinity();
  const Profile back = Trevalin::nrbf::Read<Profile>(SpanOf(Trevalin::nrbf::Write(odd)));
  // NaN is unequal to itself, so it needs isnan, while infinity can be compared directly.
  EXPECT_TRUE(std::isnan(back.volume));
  EXPECT_EQ(back.playTime, odd.playTime);
}

TEST(ToolkitBinaryFormat, EveryTruncationIsAnError) {
  const std::string bytes = Trevalin::nrbf::Write(core_test::SampleProfile());
  // Covers each cut from the empty file up to the one that lacks only the final message end byte.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    try {
      Trevalin::nrbf::Read<Profile>(SpanOf(bytes.substr(0, n)));
      // ADD_FAILURE lets the loop go on, so one run lists all the accepted lengths.
      ADD_FAILURE() << "prefix of " << n << " bytes was accepted";
    } catch (const SerializationError& e) {
      const std::string what = e.what();
      // Two wordings are valid: the bytes may run out in the middle of a value, or a declared
      // length or count may already exceed what is left.
      EXPECT_TRUE(what.find("truncated") != std::string::npos ||
                  what.find("goes beyond the end of the file") != std::string::npos)
          << n << ": " << what;
    }
  }
}

// A stream whose root "Numbers" refers to a primitive array (id 3) written after it.
Bytes NumbersStream(std::int64_t length, int written, int elementType = 8) {
  Bytes s;
  s.header().library(2).classWith(1, "Numbers", "values", 7, std::string(1, '\x08')).u8(9).i32(3);
  // length is what the record claims and written is how many Int32 values follow. Keeping them
  // apart lets a case lie about the size, such as a length of 3 with two values.
  s.u8(15).i32(3).i32(length).u8(elementType);
  for (int i = 0; i < written; ++i) s.i32(i);
  return s.end();
}

// One refused input. The message is only a fragment, so a case can pin the offset or leave it out.
struct BadStream {
  const char* what;
  std::string bytes;
  std::string message;  // expected within what()
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadStream& c, std::ostream* os) { *os << c.what; }

class ToolkitBinaryFormatErrors : public ::testing::TestWithParam<BadStream> {};

TEST_P(ToolkitBinaryFormatErrors, RejectsWithRecordAndOffset) {
  const BadStream& c = GetParam();
  try {
    Trevalin::nrbf::Read<Numbers>(SpanOf(c.bytes));
    FAIL() << c.what << " was accepted";
  } catch (const SerializationError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
  }
}

// Takes the string by value, so the caller's stream, usually kGood, stays intact for the other
// cases. The position must lie inside the string.
std::string WithByte(std::string s, std::size_t at, int v) {
  s[at] = static_cast<char>(v);
  return s;
}

// Inline classes nested `depth` deep through members of type Object.
std::string Nested(int depth) {
  Bytes s;
  s.header().library(2);
  // Each class record is the value of the previous one's "next" member, and the closing null is
  // the value of the innermost. Ids count up from 10 so that no two objects collide.
  for (int i = 0; i < depth; ++i) s.classWith(10 + i, "Deep", "next", 2, "");
  s.u8(10);
  return s.end().b;
}

// A valid 85-byte stream: 17 header, 14 library, 30 class, 5 reference, 18 array with its two
// values, 1 message end. Cases break it one byte at a time.
const std::string kGood = NumbersStream(2, 2).b;
// Counted back from the end: 1 byte of message end, 8 of values and 10 of array header, so 85 - 19
// = 66. It reads kGood and must stay below it, since these constants are initialised in order of
// declaration.
const std::size_t kArrayAt = kGood.size() - 1 - 8 - 10;  // the ArraySinglePrimitive record

// Offsets follow from the record sizes: the class record starts at 31 and takes 30 bytes, so its
// member value is at 61, and a record after a one-byte null is at 62. Byte 9 is the low byte of
// the major version, hence "2.0". In the case with another element type, four Int32 values fill
// the 16 bytes that two 8-byte elements need, so the size is right and only the type is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolkitBinaryFormatErrors,
    ::testing::Values(
        BadStream{"empty file", "", "record SerializedStreamHeader at offset 0: truncated"},
        BadStream{"no header", Bytes{}.library(2).end().b,
                  "record BinaryLibrary at offset 0: the file does not start with a SerializedStreamHeader"},
        BadStream{"other version", WithByte(kGood, 9, 2), "version 2.0 is not 1.0"},
        BadStream{"unknown record type", WithByte(kGood, kGood.size() - 1, 99),
                  "unknown record type 99 at offset " + std::to_string(kGood.size() - 1)},
        BadStream{"unsupported record", WithByte(kGood, kArrayAt, 7),
                  "record BinaryArray at offset " + std::to_string(kArrayAt) + ": this record type is not supported"},
        BadStream{"array length beyond the file", NumbersStream(0x7fffffff, 2).b,
                  "record ArraySinglePrimitive at offset " + std::to_string(kArrayAt) +
                      ": length 2147483647 goes beyond the end of the file"},
        BadStream{"negative array length", NumbersStream(-1, 0).b, "length -1 is negative"},
        BadStream{"array shorter than its length", NumbersStream(3, 2).b, "goes beyond the end of the file"},
        BadStream{"bad element type", NumbersStream(2, 2, 4).b, "bad primitive type 4"},
        BadStream{"member count beyond the file",
                  Bytes{}.header().library(2).u8(5).i32(1).text("Numbers").i32(1000).text("values").end().b,
                  "record ClassWithMembersAndTypes at offset 31: member count 1000 goes beyond the end of the file"},
        BadStream{"string length beyond the file",
                  Bytes{}.header().library(2).u8(5).i32(1).u8(100).text("Numbers").end().b,
                  "record ClassWithMembersAndTypes at offset 31: string length 100 goes beyond the end of the file"},
        BadStream{"overlong string length",
                  Bytes{}.header().library(2).u8(5).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x7f).end().b,
                  "bad string length"},
        BadStream{"member declared with another type",
                  Bytes{}.header().library(2).classWith(1, "Numbers", "values", 6, "").u8(10).end().b,
                  "record ClassWithMembersAndTypes at offset 31: member 'values' is StringArray, expected PrimitiveArray "
                  "of Int32"},
        BadStream{"array of another element type", NumbersStream(2, 4, 9).b,
                  "member 'values' refers to a ArraySinglePrimitive that is not an array of Int32"},
        BadStream{"reference to a missing object",
                  Bytes{}.header().library(2).classWith(1, "Numbers", "values", 7, "\x08").u8(9).i32(44).end().b,
                  "record MemberReference at offset 61: object id 44 is not in the file"},
        BadStream{"object id defined twice",
                  Bytes{}.header().library(2).classWith(1, "Numbers", "values", 7, "\x08").u8(10).u8(6).i32(1).text("x").end().b,
                  "record BinaryObjectString at offset 62: object id 1 is defined twice"},
        BadStream{"class from an undefined library",
                  Bytes{}.header().classWith(1, "Numbers", "values", 7, "\x08", 5).u8(10).end().b,
                  "library id 5 is not defined before"},
        BadStream{"root of another class", Trevalin::nrbf::Write(Reward{1, "x"}),
                  "record ClassWithMembersAndTypes at offset 31: class 'Reward', expected 'Numbers'"},
        BadStream{"root missing", Bytes{}.header(7).library(2).end().b, "root object 7 is not in the file"},
        BadStream{"no message end", kGood.substr(0, kGood.size() - 1),
                  "record MessageEnd at offset " + std::to_string(kGood.size() - 1) + ": truncated"},
        BadStream{"nesting too deep", Nested(100), "objects are nested deeper than 64"},
        BadStream{"null run outside an array",
                  Bytes{}.header().library(2).classWith(1, "Numbers", "values", 7, "\x08").u8(13).u8(1).end().b,
                  "record ObjectNullMultiple256 at offset 61: not allowed outside an array"}));

TEST(ToolkitBinaryFormat, ReferencesCannotExpandBeyondTheFile) {
  // Two billion null strings in a few bytes: refused, not allocated.
  const Bytes nulls = Bytes{}
                          .header()
                          .library(2)
                          .classWith(1, "Names", "values", 6, "")
                          .u8(9).i32(3)
                          .u8(17).i32(3).i32(0x7fffffff).u8(14).i32(0x7fffffff)
                          .end();
  // The inner catch checks the wording and rethrows, so that EXPECT_THROW can still check the
  // exception type.
  EXPECT_THROW(
      {
        try {
          Trevalin::nrbf::Read<Names>(nulls.span());
        } catch (const SerializationError& e) {
          EXPECT_NE(std::string(e.what()).find("expands far beyond the file's size"), std::string::npos) << e.what();
          throw;
        }
      },
      SerializationError);

  // A few null strings and one string repeated by reference are fine.
  const Bytes fine = Bytes{}
                         .header()
                         .library(2)
                         .classWith(1, "Names", "values", 6, "")
                         .u8(9).i32(3)
                         .u8(17).i32(3).i32(5).u8(6).i32(4).text("ab").u8(13).u8(3).u8(9).i32(4)
                         .end();
  // Five elements from three records: "ab" with id 4, a run of three nulls, then a reference back
  // to id 4. The counts 1 + 3 + 1 must add up to the declared length.
  EXPECT_EQ(Trevalin::nrbf::Read<Names>(fine.span()).values, (std::vector<std::string>{"ab", "", "", "", "ab"}));
}

TEST(ToolkitBinaryFormat, TypeMismatchOfAPrimitiveMember) {
  const std::string bytes = Trevalin::nrbf::Write(LevelAsLong{5});
  try {
    Trevalin::nrbf::Read<Level>(SpanOf(bytes));
    FAIL();
  } catch (const SerializationError& e) {
    // Compares the whole text, so the record, offset, member and both type names are all fixed
    // here.
    EXPECT_STREQ(e.what(), "record ClassWithMembersAndTypes at offset 31: member 'level' is Int64, expected Int32");
  }
}

struct Pair {
  Reward first;
  Reward second;
  // A default unlike the empty string, so the test can tell a null read from the file from a
  // member that was never assigned.
  std::string title = "unset";
  std::vector<std::string> names;
  std::int32_t kept = 9;
  static constexpr std::string_view SerialName = "Pair";
  static constexpr auto Fields() {
    return std::tuple{Field("first", &Pair::first), Field("second", &Pair::second), Field("title", &Pair::title),
                      Field("names", &Pair::names), Field("kept", &Pair::kept)};
  }
};

TEST(ToolkitBinaryFormat, ReadsWhatOtherWritersProduce) {
  // Inline class records, a class record reusing another's metadata, a string shared by
  // reference, a null string, a run of nulls, a library declared late and a member we do not know.
  const Bytes s = Bytes{}
                      .header()
                      .library(2, "Other, Version=1.0.0.0")
                      .u8(5).i32(1).text("Pair").i32(5)
                      .text("first").text("second").text("title").text("names").text("extra")
                      .u8(4).u8(4).u8(1).u8(6).u8(2)
                      .text("Reward").i32(9).text("Reward").i32(9)
                      .i32(2)
                      // first: a library, then the class in place
                      .library(9, "Rewards")
                      .u8(5).i32(3).text("Reward").i32(2).text("coins").text("label").u8(0).u8(1).u8(8).i32(9)
                      .i32(11).u8(6).i32(4).text("lbl")
                      // second: same class by metadata id, label shared with the first
                      .u8(1).i32(5).i32(3).i32(12).u8(9).i32(4)
                      // title: null; names: a reference; extra: a typed primitive
                      .u8(10)
                      .u8(9).i32(6)
                      .u8(8).u8(8).i32(42)
                      .u8(17).i32(6).i32(4).u8(6).i32(7).text("a").u8(13).u8(2).u8(9).i32(7)
                      .end();
  const Pair p = Trevalin::nrbf::Read<Pair>(s.span());
  EXPECT_EQ(p.first, (Reward{11, "lbl"}));
  EXPECT_EQ(p.second, (Reward{12, "lbl"}));
  EXPECT_EQ(p.title, "") << "a null string reads as empty";
  // The array declares 4 elements: "a", a run of two nulls, and a reference to "a" again.
  EXPECT_EQ(p.names, (std::vector<std::string>{"a", "", "", "a"}));
  EXPECT_EQ(p.kept, 9) << "missing from the file: default kept";
}

}  // namespace
