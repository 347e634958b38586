/*
 * Covers the base conversions: separators in number text, changing a variant's type, and the edge
 * answers of the OID, time-unit and usage-parameter helpers. The variant test passes one value
 * through several calls, so the order of its lines matters: the last check relies on what the
 * second conversion stored.
 */
#include "travexor/base/conversions.h"

#include "tests/support/basics/failures.h"
#include "travexor/base/usage_parameter.h"

namespace kovu {
namespace {

TEST(Conversions, NormalizesSeparators) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"1.234,56", L"1,234.56"}, {L"1 234,56", L"1,234.56"},   {L"1,5", L"1.5"}, {L"1.234.567", L"1,234,567"},
      {L"1,234.56", L"1,234.56"}, {L"1,234,567", L"1,234,567"}, {L"12,", L"12,"}, {L"1.5", L"1.5"},
      {L"1.2.3,", L"1,2,3,"},     {L"1,2.3.4", L"1,2.3.4"},     {L"", L""}};
  for (auto [text, expected] : cases) {
    NormalizeNumberSeparators(text);
    EXPECT_EQ(text, expected);
  }
}

TEST(Conversions, NormalizesOnlyForRealNumbers) {
  Variant value;
  EXPECT_OK(ChangeVariantTypeInvariant(value, L" 1.234,56 ", VT_R8));
  EXPECT_EQ(value, Variant(1234.56));
  // For an integer the comma groups digits, giving 1234. By the rule that turns "1,5" into "1.5"
  // it would have read as 1.234.
  EXPECT_OK(ChangeVariantTypeInvariant(value, L"1,234", VT_I4));
  EXPECT_EQ(ChangeVariantTypeInvariant(value, L"many", VT_R8), DISP_E_TYPEMISMATCH);
  // The failed conversion has left the earlier result in place.
  EXPECT_EQ(value, Variant(1234));
}

TEST(Conversions, KnowTheirLimits) {
  EXPECT_EQ(GetOIDAsLong(2147483647), 2147483647);
  EXPECT_FAILS(kOIDOutOfRange, (void)GetOIDAsLong(2147483648));
  // One minute is 1/1440 of a day.
  EXPECT_EQ(TimeUnitsToDaysFactor(Units::kMinutes), 0.0006944444444444445);
  EXPECT_EQ(TimeUnitsToDaysFactor(Units::kMiles), -1);
}

TEST(UsageParameter, IsTheFirstOfItsKindAndProhibitsUnlessItIsANumber) {
  NetworkAttribute attribute{
      .parameters = {{L"Height", VT_R8, 4.0}, {L"Usage", VT_BSTR, L"2", ParameterUsage::kRestrictionUsage}}};
  EXPECT_EQ(GetFirstMatchingItemNameAndValue(attribute).value, 2);
  attribute.parameters[1].default_value = {};
  EXPECT_EQ(GetFirstMatchingItemNameAndValue(attribute).value, -1);
  EXPECT_EQ(GetFirstMatchingItemNameAndValue(attribute).name, L"Usage");
}

}  // namespace
}  // namespace kovu
