/*
 * Fixes the exact JSON text written for a data object and what the reader accepts, tolerates or
 * refuses. Objects go through Write and Read in memory, with no saver or file involved. The
 * exact-text test guards the layout, the round trips guard the values, and the table of bad inputs
 * guards the error messages, including the path to the field at fault.
 */
#include "toolkit/core/json_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/toolkit/core_test_data.h"

namespace {

using core_test::Profile;
using core_test::Reward;
using Trevalin::SerializationError;

TEST(ToolkitJsonFormat, CompactObjectInDeclarationOrder) {
  Profile p;
  p.volume = 0.1f;
  p.scores = {1, -2};
  p.flags = {true};
  p.tags = {"a"};
  p.daily = {3, "x"};
  // A float is written with the shortest digits that identify it as a float: 0.1f gives 0.1, not
  // the 0.10000000149011612 of its value as a double. A whole number in a floating field keeps its
  // ".0".
  EXPECT_EQ(Trevalin::json::Write(p),
            R"({"sounds":false,"level":0,"money":0,"volume":0.1,"playTime":0.0,"name":"","scores":[1,-2],)"
            R"("flags":[true],"stamps":[],"speeds":[],"ratios":[],"tags":["a"],"daily":{"coins":3,"label":"x"},)"
            R"("weekly":{"coins":0,"label":""}})");
}

TEST(ToolkitJsonFormat, RoundTripKeepsEveryField) {
  const Profile sample = core_test::SampleProfile();
  const Profile back = Trevalin::json::Read<Profile>(Trevalin::json::Write(sample));
  EXPECT_TRUE(sample.SameFields(back));
  // Reading fills in fields without calling Init(), which would have raised this count.
  EXPECT_EQ(back.initCalls, 0);

  // JSON has no literal for NaN or infinity, so they travel as strings. They are kept out of the
  // shared sample because NaN is unequal to itself and SameFields would fail; hence the isnan
  // check below.
  Profile odd;
  odd.volume = std::numeric_limits<float>::quiet_NaN();
  odd.playTime = -std::numeric_limits<double>::infinity();
  odd.speeds = {std::numeric_limits<float>::infinity()};
  const std::string text = Trevalin::json::Write(odd);
  EXPECT_NE(text.find(R"("volume":"NaN")"), std::string::npos) << text;
  const Profile oddBack = Trevalin::json::Read<Profile>(text);
  EXPECT_TRUE(std::isnan(oddBack.volume));
  EXPECT_EQ(oddBack.playTime, odd.playTime);
  EXPECT_EQ(oddBack.speeds, odd.speeds);
}

TEST(ToolkitJsonFormat, InvalidUtf8CannotBeWritten) {
  // The byte FF cannot occur anywhere in UTF-8, so the writer has to throw rather than emit broken
  // text.
  Reward r{1, "bad \xff byte"};
  try {
    Trevalin::json::Write(r);
    FAIL();
  } catch (const SerializationError& e) {
    EXPECT_NE(std::string(e.what()).find("invalid UTF-8"), std::string::npos) << e.what();
  }
}

TEST(ToolkitJsonFormat, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
  const Profile p = Trevalin::json::Read<Profile>(R"({"level":4,"future":[1,{"x":2}],"daily":{"label":"d"}})");
  EXPECT_EQ(p.level, 4);
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(p.daily, (Reward{0, "d"}));
}

TEST(ToolkitJsonFormat, RejectsTextThatDoesNotFit) {
  // Each message is a fragment to be found in the error. The first text has 9 characters, so its
  // error is at column 10, just past the end. The range cases sit one step outside: 2147483648 is
  // one above the 32-bit maximum, and 18446744073709551615 fits only an unsigned 64-bit integer.
  // 1e39 is a valid double but exceeds the float maximum of about 3.4e38.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{\"level\":", "[json.exception.parse_error.101] parse error at line 1, column 10"},
      {"not json", "[json.exception.parse_error.101]"},
      {"[1,2]", "field '(top)': expected an object, found array"},
      {R"({"level":"4"})", "field 'level': expected an integer, found string"},
      {R"({"level":1.5})", "field 'level': expected an integer, found number"},
      {R"({"level":2147483648})", "field 'level': 2147483648 is out of range"},
      {R"({"level":-2147483649})", "field 'level': -2147483649 is out of range"},
      {R"({"money":18446744073709551615})", "field 'money': 18446744073709551615 is out of range"},
      {R"({"sounds":1})", "field 'sounds': expected true or false, found number"},
      {R"({"volume":1e39})", "field 'volume': 1e+39 is out of range for a float"},
      {R"({"volume":"fast"})", "field 'volume': expected a number, found the string \"fast\""},
      {R"({"scores":[1,"2"]})", "field 'scores[1]': expected an integer, found string"},
      {R"({"tags":"a"})", "field 'tags': expected an array, found string"},
      {R"({"daily":{"coins":null}})", "field 'daily.coins': expected an integer, found null"},
      {R"({"weekly":[]})", "field 'weekly': expected an object, found array"},
  };
  for (const auto& c : cases) {
    try {
      Trevalin::json::Read<Profile>(c.text);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const SerializationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text << ": " << e.what();
    }
  }
}

}  // namespace
