/*
 * Covers the object base class and two text helpers beside it. A method body run through Guard may
 * throw: the exception becomes the returned HRESULT, and its text, with the class's source and
 * help file, is left in the error info that the test reads afterwards.
 */
#include "travexor/base/unknown.h"

#include "tests/support/basics/failures.h"
#include "travexor/base/diagnostics_record.h"
#include "travexor/base/resource_string.h"

namespace kovu {
namespace {

class Nameless : public Unknown {};

class Named final : public Unknown {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("Named"), L"Named", ErrorSource::kNameAndHelp};
  HRESULT Fail() {
    return Guard([] { throw HrException(E_ABORT, L"Stopped."); });
  }
};

TEST(Unknown, SignsItsFailures) {
  EXPECT_EQ(Make<Named>()->Fail(), E_ABORT);
  const ErrorInfo info = GetErrorInfo().value();
  EXPECT_EQ(info.description, L"Stopped.");
  EXPECT_EQ(info.source, L"\"kovuTravexor.Named\"");
  EXPECT_EQ(info.help_file, L"\"Travexor.hlp\"");
}

TEST(Unknown, WithoutAClassHasNoProgIdAndNoErrorSource) {
  const auto object = Make<Nameless>();
  EXPECT_FAILS(E_FAIL, Get(As<IClassID>(object), &IClassID::get_ProgID));
  EXPECT_FALSE(Is<ISupportErrorInfo>(object));
}

TEST(ResourceString, FillsItsPlaceholders) {
  // "%10" is read as %1 followed by a 0, giving "a0". Next to numbered placeholders "%s" stays as
  // written, and so does a lone percent sign.
  EXPECT_EQ((ResourceString{1, L"50%% of %2, %10 %s%"}(L"a", -7)), L"50% of -7, a0 %s%");
  EXPECT_EQ((ResourceString{1, L"%s items"}(5)), L"5 items");
  EXPECT_THROW((ResourceString{1, L"%3"}(1, 2)), std::out_of_range);
}

TEST(DiagnosticsRecord, PrintsItsEntriesInOrder) {
  DiagnosticsRecord record;
  record.AddDouble(L"Time", 0.5);
  // With false, a name that is already there keeps its value, so 0.5 is printed and not 9.
  record.AddDouble(L"Time", 9, false);
  record.AddIntList(L"Sizes", std::vector{1, -2});
  record.AddRecord(L"Inner", {});
  record.AddLines(std::vector<std::wstring>{L"a", L"b"});
  EXPECT_EQ(record.ToStringWithHeader(),
            LR"({"Time": 0.500000, "Sizes": [1, -2], "Inner": {}, "Diagnostics": [a, b]})");
}

}  // namespace
}  // namespace kovu
