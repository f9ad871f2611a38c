#include "engine/math/decimal_text.h"

#include <gtest/gtest.h>

#include <limits>

using engine::FixedDecimals;

namespace {

TEST(DecimalTextTest, RoundsTheShortestDecimalFormWithHalvesAwayFromZero) {
  const struct {
    float value;
    int decimals;
    const char* text;
  } cases[] = {
      {0.25f, 1, "0.3"},        // a tie that is exact in binary
      {0.35f, 1, "0.4"},        // stored as 0.3499999..., read as 0.35
      {0.349f, 1, "0.3"},
      {2, 1, "2.0"},
      {0, 1, "0.0"},
      {9.95f, 1, "10.0"},       // the carry runs into a new integer digit
      {99.96f, 1, "100.0"},
      {16.666666f, 1, "16.7"},
      {1e-5f, 1, "0.0"},
      {59.5f, 0, "60"},
      {60.4f, 0, "60"},
      {0.5f, 0, "1"},
      {-0.25f, 1, "-0.3"},
      {-0.04f, 1, "0.0"},       // rounds to zero: no minus sign
      {1.5f, 3, "1.500"},
      {123456789.f, 1, "123456792.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FixedDecimals(c.value, c.decimals), c.text);
  }
}

TEST(DecimalTextTest, DoublesUseTheirOwnShortestFormAndOddValuesStayReadable) {
  EXPECT_EQ(FixedDecimals(0.35, 1), "0.4");
  EXPECT_EQ(FixedDecimals(1e300, 0).size(), 301u);
  EXPECT_EQ(FixedDecimals(std::numeric_limits<float>::infinity(), 1), "inf");
  EXPECT_EQ(FixedDecimals(-std::numeric_limits<double>::infinity(), 1), "-inf");
  EXPECT_EQ(FixedDecimals(std::numeric_limits<float>::quiet_NaN(), 1), "nan");
}

}  // namespace
