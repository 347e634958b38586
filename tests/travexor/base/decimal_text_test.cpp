/*
 * Checks the cutting and fixed-decimal writing of doubles, including the point at which text no
 * longer fits its buffer and comes back empty.
 */
#include "travexor/base/decimal_text.h"

#include <gtest/gtest.h>

namespace kovu {
namespace {

TEST(DecimalText, TruncatesTowardsMinusInfinity) {
  EXPECT_DOUBLE_EQ(TruncateToDecimals(2.71828, 3), 2.718);
  // The cut is a floor, not a drop of digits: -2718.28 goes down to -2719.
  EXPECT_DOUBLE_EQ(TruncateToDecimals(-2.71828, 3), -2.719);
  EXPECT_DOUBLE_EQ(TruncateToDecimals(1.0, 0), 1.0);
  EXPECT_DOUBLE_EQ(TruncateToDecimals(0.99999, 2), 0.99);
}

TEST(DecimalText, WritesFixedDecimalsThatFitSixtyFourCharacters) {
  EXPECT_EQ(FormatFixedDecimals(1.5, 3), "1.500");
  EXPECT_EQ(FormatFixedDecimals(-0.125, 2), "-0.12");  // exactly half, to even
  EXPECT_EQ(FormatFixedDecimals(2.675, 2), "2.67");    // 2.675 is a little less in binary
  // 63 characters fit; 64 do not.
  EXPECT_EQ(FormatFixedDecimals(1e62, 0), "100000000000000003502199685943161173046080317798311825604870144");
  // 1e63 has 64 digits, one more than the 63 that fit.
  EXPECT_EQ(FormatFixedDecimals(1e63, 0), "");
  EXPECT_EQ(FormatFixedDecimals(1e70, 0), "");
  EXPECT_EQ(JoinLabelAndValue("Points", "12"), "Points: 12");
  EXPECT_EQ(JoinLabelAndValue("", "x"), ": x");
}

}  // namespace
}  // namespace kovu
