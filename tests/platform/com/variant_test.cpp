/*
 * Checks conversions between variant types, the calendar arithmetic of OleDate and the UTF-8 and
 * UTF-16 conversions. The conversions run as tables, of pairs that must convert and of values that
 * must be refused with a given code.
 */
#include "platform/com/variant.h"

#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

TEST(Variant, ConvertsUnderLocale1033) {
  // Halves round to the even number: 2.5 gives 2 and 3.5 gives 4. 9007199254740993 is 2^53 + 1,
  // which a double cannot hold, so the text must not pass through one. In a date before day 0 the
  // fraction still counts forward from midnight: 6 AM on day -1 is -1.25.
  const std::pair<Variant, Variant> cases[] = {
      {Variant(), 0},
      {Variant(), false},
      {Variant(), L""},
      {true, -1},
      {2.5, 2},
      {3.5, 4},
      {-0.5, int16_t{0}},
      {L"1,234.56", 1234.56},
      {L"-1,234,567", int64_t{-1234567}},
      {L"1,000.5", 1000.5},
      {L"999,999", 999999},
      {L" +12 ", 12},
      {L"false", false},
      {L"TRUE", true},
      {L"0.1", true},
      {L"9007199254740993", int64_t{9007199254740993}},
      {0.1, L"0.1"},
      {0.1f, L"0.1"},
      {100000.0, L"100000"},
      {1e20, L"1E+20"},
      {L"3/14/2026 6:00 PM", OleDate{46095.75}},
      {L"2026-03-14T06:00:00", OleDate{46095.25}},
      {L"12/29/1899 6 AM", OleDate{-1.25}},
      {OleDate{46095.5}, L"3/14/2026 12:00:00 PM"},
      {OleDate{46095}, L"3/14/2026"},
      {OleDate{0.25}, L"6:00:00 AM"},
  };
  // The type of the expected value picks the conversion, so a literal's type matters as much as
  // its number.
  for (const auto& [from, expected] : cases) {
    EXPECT_TRUE(from.ChangeType(expected.Type()) == expected) << ToUtf8(from.ToString());
  }
}

TEST(Variant, RefusesWhatDoesNotConvertAndKeepsItsValue) {
  // The overflow cases lie beyond their types: 32767 is the largest VT_I2, and 1e39 exceeds the
  // largest float, about 3.4e38.
  const std::tuple<Variant, VarType, HRESULT> cases[] = {
      {Variant::Null(), VT_I4, DISP_E_TYPEMISMATCH},
      {Variant::Null(), VT_BSTR, DISP_E_TYPEMISMATCH},
      {L"", VT_R8, DISP_E_TYPEMISMATCH},
      {L"12 km", VT_R8, DISP_E_TYPEMISMATCH},
      // A decimal comma is not taken for a group separator, which would make 3,5 minutes 35.
      {L"3,5", VT_R8, DISP_E_TYPEMISMATCH},
      {L"1,5000", VT_I4, DISP_E_TYPEMISMATCH},
      // Nor is one after more than three digits, or after a lone 0: a thousands group has one to three digits, and
      // no leading zero.
      {L"1234,567", VT_R8, DISP_E_TYPEMISMATCH},
      {L"0,500", VT_R8, DISP_E_TYPEMISMATCH},
      {L"-0,250", VT_R8, DISP_E_TYPEMISMATCH},
      {L"1,000,00", VT_R8, DISP_E_TYPEMISMATCH},
      {L"1e3,000", VT_R8, DISP_E_TYPEMISMATCH},
      {L"-,5", VT_R8, DISP_E_TYPEMISMATCH},
      {L",5", VT_R8, DISP_E_TYPEMISMATCH},
      {L"nan", VT_R8, DISP_E_TYPEMISMATCH},
      {L"2/30/2026", VT_DATE, DISP_E_TYPEMISMATCH},
      {32768, VT_I2, DISP_E_OVERFLOW},
      {1e19, VT_I8, DISP_E_OVERFLOW},
      {1e39, VT_R4, DISP_E_OVERFLOW},
      {Bytes{1}, VT_BSTR, DISP_E_TYPEMISMATCH},
  };
  for (const auto& [from, type, code] : cases) {
    // The conversion works in place, so a copy is tried and must still equal the original after
    // the refusal.
    Variant value = from;
    EXPECT_EQ(value.TryChangeType(type), code);
    EXPECT_TRUE(value == from);
  }
}

TEST(Variant, TellsANullTextFromAnEmptyOne) {
  EXPECT_FALSE(Variant::FromBStr(std::nullopt).ToBStr());
  EXPECT_EQ(Variant(L"").ToBStr(), L"");
}

TEST(OleDate, KnowsTheCalendar) {
  const CivilTime leap_day{2024, 2, 29, 23, 59, 59, 999};
  EXPECT_EQ(OleDate::FromCivil(leap_day)->ToCivil(), leap_day);
  EXPECT_EQ(OleDate::FromCivil({1990, 1, 1})->DayOfWeek(), 1);
  // Six hours before 1970, which is day 25569, is a quarter of a day less.
  EXPECT_EQ(OleDate::FromUnixMilliseconds(-6 * 3'600'000).days, 25568.75);
}

TEST(Utf8, KeepsEveryPlaneAndReplacesWhatIsInvalid) {
  // The characters take one, two, three and four bytes in UTF-8, and the last needs a surrogate
  // pair in UTF-16.
  const std::wstring text = L"a\u00e9\u20ac\U0001F697";
  EXPECT_EQ(ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97");
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf16(text), u"a\u00e9\u20ac\U0001F697");
  EXPECT_EQ(FromUtf16(ToUtf16(text)), text);
  // An overlong sequence and one cut short each become a single replacement character, and the x
  // between them survives.
  EXPECT_EQ(FromUtf8("\xE0\x80\x80x\xE2\x82"), L"\uFFFDx\uFFFD");
}

}  // namespace
}  // namespace kovu
