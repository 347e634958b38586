/*
 * Runs the expression parser and evaluator on a small made-up dialect, so that what is tested is
 * the core and not the rules of a real language. The tables and callbacks at the top make up kToy;
 * Evaluate parses a text with it and computes the value, and ErrorOf returns the reason when
 * either step refuses. Tests that need another lexicon or grammar change a copy of kToy. The last
 * test, built only where allocations can be made to fail, checks that values survive a failed
 * copy.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/framework/text.h"
#include "platform/store/expression/evaluate.h"
#include "platform/store/expression/parse.h"
#include "tests/support/basics/failing_allocations.h"
#include "tests/support/basics/failures.h"

namespace kovu::expr {
namespace {

using enum Op;

constexpr HRESULT kToyError = E_FAIL;

// Comparisons yield plain numbers, which is why the cases below expect 1.0 and 0.0.
Value Truth(bool value) { return value ? 1.0 : 0.0; }
bool IsTrue(const Value& value) { return ToDouble(value) != 0; }
std::partial_ordering Order(const Value& a, const Value& b) { return Compare(a, b) <=> 0; }

Value Arithmetic(Op op, const Value& a, const Value& b) {
  const double x = ToDouble(a);
  const double y = ToDouble(b);
  switch (op) {
    case kAdd:
      return x + y;
    case kSubtract:
      return x - y;
    case kMultiply:
      return x * y;
    default:
      return std::pow(x, y);
  }
}

// Puts only the place before the problem, so that the expected messages can pin both.
std::wstring Describe(std::wstring_view, size_t character, std::wstring_view problem) {
  return Format(L"{}: {}", character, problem);
}

// The function table admits exactly one argument, so the first is there to read.
Value Twice(std::span<const Value> arguments) { return 2 * ToDouble(arguments[0]); }

// Unlike most languages, a sign binds tighter than a power here, and comparisons chain.
constexpr BinaryRule kBinaries[] = {
    {L"or", {}, kOr, 1, 2}, {L"=", {}, kEqual, 2, 3},    {L"is", L"not", kEqual, 2, 3, true}, {L"<", {}, kLess, 2, 3},
    {L"+", {}, kAdd, 3, 4}, {L"-", {}, kSubtract, 3, 4}, {L"*", {}, kMultiply, 4, 5},         {L"**", {}, kPower, 5, 5},
};
// The 6 exceeds the 5 of the power, so -2 ** 2 is (-2) ** 2 = 4.
constexpr PrefixRule kPrefixes[] = {{L"-", kSubtract, 6}};
constexpr Function kFunctions[] = {{L"twice", 1, 1, Twice}};

const Dialect kToy{
    .lexicon = {.text_quotes = L"'", .field_delimiter = L'!'},
    .grammar = {.binaries = kBinaries,
                .prefixes = kPrefixes,
                .functions = kFunctions,
                .bare_names = BareName::kVariable,
                .limits = {.depth = 100, .height = 50, .nodes = 1000},
                .chained_comparisons = true},
    .semantics = {.logic = Logic::kOperands,
                  .truth = Truth,
                  .is_true = IsTrue,
                  .order = Order,
                  .equal = nullptr,
                  .arithmetic = Arithmetic},
    .error_code = kToyError,
    .describe_error = Describe,
};

// Each field holds 4, so twice(!a! + !A!) is 2 * (4 + 4) = 16.
Value Evaluate(std::wstring_view text, const Dialect& dialect = kToy) {
  const Tree tree = Parse(text, dialect);
  const std::vector<Value> fields(tree.fields.size(), 4.0);
  return Evaluate(tree, fields, dialect.semantics);
}

// Gives "no error" where the text evaluates, which then fails the caller's comparison; exceptions
// of other types pass through.
std::wstring ErrorOf(std::wstring_view text, const Dialect& dialect = kToy) {
  try {
    Evaluate(text, dialect);
  } catch (const ExpressionError& error) {
    EXPECT_EQ(error.Code(), kToyError);
    return error.reason;
  }
  return L"no error";
}

// Equal binding numbers group to the right: 2 ** 3 ** 2 is 2 ** 9 = 512, while 10 - 4 - 3 is 6 -
// 3. Chaining shows in 3 < 2 < 5, which is 0; taken pairwise from the left it would be 0 < 5, or
// 1.
TEST(ExpressionCore, ReadsPrecedenceGroupingAndOperatorsFromTheDialect) {
  const std::pair<const wchar_t*, Value> cases[] = {
      {L"1 + 2 * 3", 7.0},  {L"10 - 4 - 3", 3.0},  {L"2 ** 3 ** 2", 512.0},
      {L"-2 ** 2", 4.0},    {L"3 < 2 < 5", 0.0},   {L"1 < 2 < 3", 1.0},
      {L"1 is not 2", 1.0}, {L"0 or 3 or 2", 3.0}, {L"twice(!a! + !A!)", 16.0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Evaluate(text), expected) << ToUtf8(text);
  // A field is listed once, in order of first use and as first spelled, whatever the case of later
  // uses.
  EXPECT_EQ(Parse(L"!b! + !a! * !B!", kToy).fields, (std::vector<std::wstring>{L"b", L"a"}));
}

TEST(ExpressionCore, RefusesWhatItCannotBoundWithTheDialectsCodeAndPlace) {
  std::wstring terms = L"1";
  for (int i = 0; i < 600; ++i) terms += L" or 1";
  EXPECT_EQ(Evaluate(terms), Value(1.0)) << "a flat chain stays shallow";
  // The brackets and the signs nest 1000 deep against a depth of 100. The doubled chain has 1201
  // operands, more than the 1000 nodes allowed; its two halves meet in the number 11.
  const std::wstring too_much[] = {std::wstring(1000, L'(') + L"1" + std::wstring(1000, L')'),
                                   std::wstring(1000, L'-') + L"1", terms + terms, [] {
                                     // Each sum is the left operand of the next, so 60 additions
                                     // stack higher than 50 although their nodes are few.
                                     std::wstring sum = L"1";
                                     for (int i = 0; i < 60; ++i) sum += L" + 1";
                                     return sum;
                                   }()};
  for (const std::wstring& text : too_much)
    EXPECT_TRUE(ErrorOf(text).ends_with(L": it is too long or nested too deeply"));
  EXPECT_EQ(ErrorOf(L"1 + )"), L"5: expected a value at \")\"");
  EXPECT_EQ(ErrorOf(L"1 2"), L"3: \"2\" is not expected");
  // Places count from 1, so 12 is just past the eleven characters of the call.
  EXPECT_EQ(ErrorOf(L"twice(1, 2)"), L"12: the function \"twice\" does not take 2 arguments");
  EXPECT_EQ(ErrorOf(L"x"), L"1: there is no variable \"x\"");
  EXPECT_EQ(ErrorOf(L"1 # 2"), L"3: \"#\" is not allowed");
}

TEST(ExpressionCore, ReadsTextsAsTheLexiconWritesThem) {
  Dialect dialect = kToy;
  const std::tuple<Escapes, const wchar_t*, const wchar_t*> cases[] = {
      {Escapes::kDoubledQuote, L"'it''s \\n'", L"it's \\n"},
      {Escapes::kBackslashCodes, L"'it\\'s \\n \\q'", L"it's \n \\q"},
      {Escapes::kBackslash, L"'it\\'s \\n'", L"it's n"},
  };
  // The three ways differ on a backslash: kept as it is, read as a code with unknown codes such as
  // \q left whole, or dropped before the character it precedes.
  for (const auto& [escapes, text, expected] : cases) {
    dialect.lexicon.escapes = escapes;
    EXPECT_EQ(Evaluate(text, dialect), Value(expected)) << ToUtf8(text);
  }
  // The explicit length keeps the null character and what follows it; the quotes after it do not
  // close the text.
  EXPECT_EQ(ErrorOf(std::wstring(L"'a\0' + 1'", 9)), L"1: the text has no closing quote");
  EXPECT_EQ(Evaluate(L"1 --1"), Value(2.0));
  dialect.lexicon.refuses_comments = true;
  EXPECT_EQ(ErrorOf(L"1 --1", dialect), L"3: comments are not allowed");
}

// Without a return the last expression gives the value. A variable exists only once its first
// value is computed, so var x = x finds none, while a second var x = x + 1 reads the old x.
TEST(ExpressionCore, StatementsKeepVariablesAndStopAtReturn) {
  Dialect dialect = kToy;
  dialect.grammar.statements = true;
  EXPECT_EQ(Evaluate(L"var x = 2; if (x < 3) { return x * 10 } return 0", dialect), Value(20.0));
  EXPECT_EQ(Evaluate(L"var x = 5; if (x < 3) { return x * 10 } else x + 1", dialect), Value(6.0));
  EXPECT_EQ(Evaluate(L"var x = 1; var x = x + 1; x", dialect), Value(2.0));
  EXPECT_EQ(ErrorOf(L"var x = x", dialect), L"9: there is no variable \"x\"");
  EXPECT_EQ(ErrorOf(L"{ 1", dialect), L"4: \"}\" is expected");
}

#ifdef KOVU_FAILS_ALLOCATIONS
TEST(ExpressionCore, ACopyThatRunsOutOfMemoryThrowsAndLeavesBothValuesWhole) {
  // Each text has its own size, so that only the copy of the long one fails.
  const std::wstring text(1000, L'a');
  // One more character for the terminating null.
  const size_t text_bytes = (text.size() + 1) * sizeof(wchar_t);
  const Value value(text);
  const auto copy_fails = [&](auto copy) {
    test::fail_allocation_of = text_bytes;
    EXPECT_THROW(copy(), std::bad_alloc);
    // Zero shows that the armed allocation was reached; the next line disarms it in any case, so
    // that a failed check does not spoil later ones.
    EXPECT_EQ(test::fail_allocation_of, 0u) << "the text was copied";
    test::fail_allocation_of = 0;
  };
  for (int round = 0; round < 3; ++round) copy_fails([&] { const Value copy(value); });

  const std::vector<Value> row = {int64_t{7}, value, 2.5};
  // The 7 is copied before the text fails, so the vector must also undo a half-made copy.
  copy_fails([&] { const std::vector<Value> copy(row); });
  Value number(int64_t{5});
  Value other_text(std::wstring(L"short"));
  // Assigned over a number and over a text; both targets must keep their old values.
  copy_fails([&] { number = value; });
  copy_fails([&] { other_text = value; });
  EXPECT_EQ(number, Value(int64_t{5}));
  EXPECT_EQ(other_text, Value(L"short"));

  const Tree tree = Parse(L"!name!", kToy);
  // The expression is a single field, so its result is a copy of the long text; the same tree must
  // still evaluate afterwards.
  copy_fails([&] { Evaluate(tree, std::span(&value, 1), kToy.semantics); });
  EXPECT_EQ(Evaluate(tree, std::span(&value, 1), kToy.semantics), value);
  EXPECT_EQ(row, (std::vector<Value>{int64_t{7}, text, 2.5}));
  EXPECT_EQ(Value(value), Value(text));
}
#endif

}  // namespace
}  // namespace kovu::expr
