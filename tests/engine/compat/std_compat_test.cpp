/*
 * Checks the portable number formatting and parsing against std::to_chars and std::from_chars,
 * which serve as the reference. Formatting is compared as text, for picked edge values and for
 * random bit patterns. Parsing is compared by error code, by how far the text was consumed and by
 * value, and then by reading back the shortest text of random doubles. The random generators have
 * fixed seeds, so a failure repeats on the next run.
 */
#include "engine/compat/std_compat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

using engine::compat::FromCharsPortable;
using engine::compat::ToCharsFixedPortable;

namespace {

// The web build's own number paths must write and read exactly what the std calls do here.

template <class T>
std::string StdFixed(T value) {
  // Fixed notation can be long: the largest double has 309 digits, and the smallest, 5e-324, takes
  // 326 characters. 400 is enough for both.
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  EXPECT_EQ(ec, std::errc());
  return std::string(buf, end);
}

template <class T>
std::string PortableFixed(T value) {
  char buf[400];
  const auto [end, ec] = ToCharsFixedPortable(buf, buf + sizeof buf, value);
  EXPECT_EQ(ec, std::errc());
  return std::string(buf, end);
}

TEST(StdCompatTest, FixedTextMatchesTheStdCallForChosenValues) {
  // Comparing text also covers what == would miss, such as the sign of -0.0 and the spelling of
  // NaN. 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal is already
  // rounded.
  const double doubles[] = {0.0, -0.0, 1.0, -1.5, 0.1, 0.35, 1e-5, 123.456, 1e15, 1e16, 1e22, 1e23, 1e300,
                            2.5e-300, 9007199254740993.0, 0.30000000000000004,
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double d : doubles) {
    SCOPED_TRACE(d);
    EXPECT_EQ(PortableFixed(d), StdFixed(d));
  }
  const float floats[] = {0.0f, -0.0f, 0.25f, 0.35f, 9.95f, 16.666666f, 1e-5f, 123456789.f, 1e10f, 3e38f,
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::infinity()};
  for (float f : floats) {
    SCOPED_TRACE(f);
    EXPECT_EQ(PortableFixed(f), StdFixed(f));
  }
}

TEST(StdCompatTest, FixedTextMatchesTheStdCallForRandomBitPatterns) {
  std::mt19937_64 random(20);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    float f;
    // The low half of the same 64 bits serves as a float pattern, so each round tests both types.
    const auto low = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &low, sizeof f);
    // ASSERT stops at the first mismatch, and the printed bits are enough to rebuild the value.
    if (std::isfinite(d)) ASSERT_EQ(PortableFixed(d), StdFixed(d)) << "bits " << bits;
    if (std::isfinite(f)) ASSERT_EQ(PortableFixed(f), StdFixed(f)) << "bits " << low;
  }
}

TEST(StdCompatTest, FixedTextThatDoesNotFitIsRefused) {
  // The text "12345" needs five characters and the buffer has four. As with std::to_chars, the
  // returned pointer must then be the end of the buffer.
  char buf[4];
  const auto [end, ec] = ToCharsFixedPortable(buf, buf + sizeof buf, 12345.0);
  EXPECT_EQ(ec, std::errc::value_too_large);
  EXPECT_EQ(end, buf + sizeof buf);
}

TEST(StdCompatTest, ReadingMatchesTheStdCall) {
  // Many of these are valid only in part: "1e+" is read as 1 and stops after one character, and
  // "0x1p3" stops after the 0. A leading plus or space is an error for std::from_chars.
  const char* texts[] = {"0", "-0", "1", "1.5", "-2.25", ".5", "5.", ".", "-", "", "+1", " 1", "1e5", "1e", "1e+",
                         "1E-3x", "2.5e+10", "0x1p3", "1e-400", "1.2.3", "inf", "-Infinity", "infinit", "nan", "NaN(abc)",
                         "nan(", "nan(a b)", "1e400", "-1e400", "12abc", "0.30000000000000004", "e5", "00012.50"};
  for (const char* text : texts) {
    const std::string_view s(text);
    SCOPED_TRACE(std::string("'") + text + "'");
    // Both start from -7, which none of the texts spells, so a reader that reports success without
    // storing a value is noticed.
    double want = -7, got = -7;
    const auto w = std::from_chars(s.data(), s.data() + s.size(), want);
    const auto g = FromCharsPortable(s.data(), s.data() + s.size(), got);
    EXPECT_EQ(g.ec, w.ec);
    EXPECT_EQ(g.ptr - s.data(), w.ptr - s.data());
    if (w.ec == std::errc()) {
      // NaN never equals itself, so it is tested apart. The sign bit is compared in both branches
      // because -0 == 0 would hide a lost minus.
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got));
        EXPECT_EQ(std::signbit(got), std::signbit(want));
      } else {
        EXPECT_EQ(got, want);
        EXPECT_EQ(std::signbit(got), std::signbit(want));
      }
    }
  }
}

TEST(StdCompatTest, ReadingRoundTripsRandomDoubles) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Infinities and NaN are left to the chosen texts above, since the equality check below cannot
    // hold for NaN.
    if (!std::isfinite(d)) continue;
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    ASSERT_EQ(ec, std::errc());
    double back = 0;
    const auto r = FromCharsPortable(buf, end, back);
    ASSERT_EQ(r.ec, std::errc()) << std::string(buf, end);
    ASSERT_EQ(r.ptr, end);
    // The shortest text identifies exactly one double, so the value read back must be equal and
    // not merely close.
    ASSERT_EQ(back, d) << std::string(buf, end);
  }
}

}  // namespace
