/*
 * Checks field expressions, which follow Python's rules, by evaluating short texts against one
 * fixed row. A helper builds the expression, looks up the fields it names in that row and passes
 * their values back in the same order. One table pairs texts with the value they must give, with
 * truth values as 1 and 0. Another holds texts that must throw, be it while they are read or while
 * they are evaluated.
 */
#include "platform/network/expression/expression.h"

#include <gtest/gtest.h>

#include "platform/com/utf8.h"

namespace kovu::expression {
namespace {

Value Evaluate(std::wstring_view text) {
  const std::map<std::wstring, Value> row = {{L"Speed", 50.0}, {L"Road Type", L"ramp"}, {L"Height", {}}};
  const FieldExpression expression(text);
  std::vector<Value> values;
  // The values carry no names, so they must follow the order of fields().
  for (const std::wstring& field : expression.fields()) values.push_back(row.at(field));
  return expression.Evaluate(values);
}

TEST(FieldExpression, MeansWhatItMeansInPython) {
  // A power binds tighter than a minus before it and groups from the right: -4 + 0.5 + 2 ** 9 is
  // 508.5. Division and remainder go by the floor, so -7 // 2 is -4 and -7 % 3 is 2.
  const std::pair<const wchar_t*, Value> cases[] = {
      {L"1 + 2 * 3 - 4 / 8", 6.5},
      {L"-2 ** 2 + 2 ** -1 + 2 ** 3 ** 2", 508.5},
      {L"-7 // 2 * 10 + -7 % 3", -38.0},
      {L"1.5e2 + .5", 150.5},
      {L"!Speed!!=50", 0.0},
      {L"10 < !Speed! <= 50 < 40", 0.0},
      {L"3 > 2 > 1", 1.0},
      {L"1 < 2 in (2, 3) and 'a' in 'abc' not in 'xyz'", 1.0},
      {L"not !Speed! in (30, 50)", 0.0},
      {L"!Road Type! not in ['ramp',]", 0.0},
      {L"'am' in !Road Type!", 1.0},
      {L"!Height! or 0 or 'x'", L"x"},
      {L"!Height! and 1 / 0", {}},
      {L"99 if !Height! is None else !Height! * 2", 99.0},
      {L"1 if False else 2 if !Height! is not None else 3", 3.0},
      {L"!Height! == 0", 0.0},
      {L"\"a\\\"\" + 'b'", L"a\"b"},
      {L"min(3, 2) + max([1, 7]) + abs(-1)", 10.0},
      {L"round(2.5) + round(1.26, 1) * 10", 15.0},
      {L"1.0 // 0.1 + 1e20 % 1.5 * 10", 19.0},
      {L"-1.5 // 0.1", -15.0},
      {L"round(2.675, 2) * 100 + round(-25, -1)", 247.0},
      {L"round(1e300, 15) / 1e299 + round(2.5, 400) + round(7, -400)", 12.5},
      {L"round(1, -309) + round(1.7e308, -307) / 1e308", 1.7},
      {L"round(1.9332516017514378e17, -1) - 1.9332516017514378e17 + round(1.7e308, -300) / 1.7e308", 1.0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Evaluate(text), expected) << ToUtf8(text);
}

TEST(FieldExpression, RefusesAllElse) {
  // The two long texts nest 50,000 deep, and must end in an error, not in an exhausted stack.
  const std::wstring cases[] = {L"",
                                L"1 +",
                                L"(1",
                                L"1 2",
                                L"'open",
                                L"!Speed",
                                L"1 if 2",
                                L"__import__('os')",
                                L"open('f')",
                                L"!Road Type!.upper()",
                                L"abs(1, 2)",
                                L"round(1, 2.5)",
                                L"round(1.7e308, -308)",
                                L"minimum",
                                L"!Height! + 1",
                                L"!Height! < 4",
                                L"'a' * 2",
                                L"1 % 0",
                                L"9 ** 999",
                                L"(1, 2)",
                                std::wstring(50'000, L'('),
                                std::wstring(50'000, L'-') + L"1"};
  for (const std::wstring& text : cases) EXPECT_THROW(Evaluate(text), ExpressionError) << ToUtf8(text.substr(0, 30));
}

TEST(FieldExpression, ListsEachFieldOnce) {
  // Names that differ only in case are one field under its first spelling, and a name inside
  // quotes is text.
  EXPECT_EQ(FieldExpression(L"!B! + !a! + !b! + '!c!'").fields(), (std::vector<std::wstring>{L"B", L"a"}));
}

}  // namespace
}  // namespace kovu::expression
