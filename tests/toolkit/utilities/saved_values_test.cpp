// Ranges, particle data and inspector attributes as fields of a saved data object.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/toolkit/core_test_data.h"
#include "toolkit/core/savers.h"
#include "toolkit/utilities/editor_attributes.h"
#include "toolkit/utilities/particle_data.h"
#include "toolkit/utilities/ranges.h"

namespace {

using namespace Trevalin;
using engine::Vec2;
using engine::Vec3;

// Holds one member of each saved type. A new member needs an entry in Fields, a distinctive value
// in Sample and a check in ExpectSame before the round trip covers it.
struct Tuning : IData {
  FloatRange speed;
  IntRange count;
  Vector2Range offset;
  Vector3Range spawn;
  ParticleData burst;
  ClampAttribute clamp;
  CustomHeaderAttribute header;
  GroupAttribute group;
  MultilineCustom notes;
  ReadOnlyAttribute readOnly;
  TagAttribute tag;
  Vec3 origin{0};

  void Init() override {}
  static constexpr std::string_view SerialName = "Tuning";
  static constexpr auto Fields() {
    return std::tuple{Field("speed", &Tuning::speed),       Field("count", &Tuning::count),
                      Field("offset", &Tuning::offset),     Field("spawn", &Tuning::spawn),
                      Field("burst", &Tuning::burst),       Field("clamp", &Tuning::clamp),
                      Field("header", &Tuning::header),     Field("group", &Tuning::group),
                      Field("notes", &Tuning::notes),       Field("readOnly", &Tuning::readOnly),
                      Field("tag", &Tuning::tag),           Field("origin", &Tuning::origin)};
  }
};

// Picks values that a careless writer would damage: the lowest int, negative zero, a tiny and a
// nearly maximal float, decimals with no exact binary form, and text with non-ASCII bytes.
// burst.effect stays unset.
Tuning Sample() {
  Tuning t;
  t.speed = FloatRange(-0.1f, 3.5f);
  t.count = IntRange(INT32_MIN, 7);
  t.offset = Vector2Range(Vec2(-0.0f, 1e-30f), Vec2(2, 3.4e38f));
  t.spawn = Vector3Range(Vec3(1, 2, 3), Vec3(4, 5, 6));
  t.burst.lifeTime = 1.25f;
  t.clamp = ClampAttribute(-5, 5);
  t.header = CustomHeaderAttribute("Movement \xE2\x98\x85", true);
  t.group = GroupAttribute("Advanced");
  t.notes = MultilineCustom(7);
  t.origin = Vec3(0.1f, -0.2f, 0.3f);
  return t;
}

// Floats are compared exactly, so a text format has to write enough digits to restore the same
// bits.
void ExpectSame(const Tuning& a, const Tuning& b) {
  EXPECT_EQ(a.speed.min, b.speed.min);
  EXPECT_EQ(a.speed.max, b.speed.max);
  EXPECT_EQ(a.count.min, b.count.min);
  EXPECT_EQ(a.count.max, b.count.max);
  EXPECT_EQ(a.offset.min, b.offset.min);
  // -0.0 equals 0.0, so the comparison above cannot notice a lost sign; signbit can.
  EXPECT_TRUE(std::signbit(b.offset.min.x)) << "negative zero kept";
  EXPECT_EQ(a.offset.max, b.offset.max);
  EXPECT_EQ(a.spawn.min, b.spawn.min);
  EXPECT_EQ(a.spawn.max, b.spawn.max);
  EXPECT_EQ(a.burst.lifeTime, b.burst.lifeTime);
  EXPECT_EQ(a.clamp.ClampLimits, b.clamp.ClampLimits);
  EXPECT_EQ(a.header.Name, b.header.Name);
  EXPECT_EQ(a.header.IsTitle, b.header.IsTitle);
  EXPECT_EQ(a.group.PrefixText, b.group.PrefixText);
  EXPECT_EQ(a.group.OnlyShowPrefixIfNotExpanded, b.group.OnlyShowPrefixIfNotExpanded);
  EXPECT_EQ(a.notes.Lines, b.notes.Lines);
  EXPECT_EQ(a.origin, b.origin);
}

template <class Saver>
class SavedValues : public ::testing::Test {};
using Savers = ::testing::Types<BinarySaver<Tuning>, JsonSaver<Tuning>>;
// Runs the typed test once per saver, so the binary and the JSON format must both restore the same
// sample.
TYPED_TEST_SUITE(SavedValues, Savers);

TYPED_TEST(SavedValues, RangesParticleDataAndAttributesComeBackFromTheFile) {
  // Declared before the saver, so it is destroyed after it.
  core_test::DataDirScope dir;
  TypeParam saver;
  const Tuning sample = Sample();
  saver.Save(sample);
  ExpectSame(sample, saver.Load());
}

TEST(SavedValues, JsonNamesEveryFieldAndVectorComponent) {
  const std::string text = json::Write(Sample());
  // The match is on exact text: no spaces, fields in the order of Fields, and whole floats written
  // with a trailing .0.
  EXPECT_NE(text.find(R"("spawn":{"min":{"x":1.0,"y":2.0,"z":3.0},"max":{"x":4.0,"y":5.0,"z":6.0}})"),
            std::string::npos)
      << text;
  // The closing brace right after 1.25 shows that no effect entry is written. readOnly, below,
  // still appears as an empty object.
  EXPECT_NE(text.find(R"("burst":{"lifeTime":1.25})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("readOnly":{})"), std::string::npos) << text;
}

TEST(SavedValues, AMistypedVectorComponentIsReportedWithItsPath) {
  try {
    json::Read<Tuning>(R"({"spawn":{"min":{"x":1,"y":"two","z":3}}})");
    // Reached just when Read accepts the bad input. An exception of another type would pass the
    // handler and fail the test too.
    FAIL();
  } catch (const SerializationError& e) {
    // The path runs from the outermost field inward, so the message points at the single bad
    // component and not at spawn as a whole.
    EXPECT_STREQ(e.what(), "field 'spawn.min.y': expected a number, found the string \"two\"");
  }
}

}  // namespace
