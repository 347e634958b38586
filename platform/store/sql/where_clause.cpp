/*
 * Supplies the rules of the where clause to the shared parser and evaluator in expr: words,
 * operators with their levels, typed dates, truth values and arithmetic. WhereClause gathers them
 * into one dialect; Parse passes all of it, and Matches only its semantics. A clause is parsed
 * first, and Matches then takes the tree with one value for each of its fields, in their order.
 * Arithmetic gives null for a null operand or a zero divisor rather than throwing.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/framework/text.h"
#include "platform/store/errors.h"
#include "platform/store/expression/evaluate.h"
#include "platform/store/expression/parse.h"
#include "platform/store/iso_date.h"
#include "platform/store/sql/expression.h"

namespace kovu::sql {
namespace {

using enum expr::Op;
using expr::ToDouble;
using expr::ToInteger;
using expr::ToText;
using expr::Value;

constexpr std::wstring_view kReservedWords[] = {
    L"ADD", L"ALTER", L"AND",    L"BETWEEN", L"BY",     L"COLUMN", L"CREATE", L"DELETE", L"DROP",  L"EXISTS",
    L"FOR", L"FROM",  L"GROUP",  L"IN",      L"INSERT", L"INTO",   L"IS",     L"LIKE",   L"NOT",   L"NULL",
    L"OR",  L"ORDER", L"SELECT", L"SET",     L"TABLE",  L"UNION",  L"UPDATE", L"VALUES", L"WHERE",
};

// Predicates (IS NULL, IN, LIKE, BETWEEN) stand at the level of equality.
constexpr int kEquality = 4;
// Above all binary operators, so a sign takes its operand first: -a || b is (-a) || b.
constexpr int kUnary = 9;

// The numbers are the operator's own level and the least level its right operand may have. That is
// one higher, so equal operators group from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
constexpr expr::BinaryRule kBinaries[] = {
    {L"OR", {}, kOr, 1, 2},
    {L"AND", {}, kAnd, 2, 3},
    {L"=", {}, kEqual, kEquality, 5},
    {L"==", {}, kEqual, kEquality, 5},
    {L"<>", {}, kNotEqual, kEquality, 5},
    {L"!=", {}, kNotEqual, kEquality, 5},
    {L"<", {}, kLess, 5, 6},
    {L"<=", {}, kLessOrEqual, 5, 6},
    {L">", {}, kGreater, 5, 6},
    {L">=", {}, kGreaterOrEqual, 5, 6},
    {L"+", {}, kAdd, 6, 7},
    {L"-", {}, kSubtract, 6, 7},
    {L"*", {}, kMultiply, 7, 8},
    {L"/", {}, kDivide, 7, 8},
    {L"%", {}, kRemainder, 7, 8},
    {L"||", {}, kConcatenate, 8, 9},
};

// NOT stands between AND at 2 and equality at 4: NOT a = b AND c reads as (NOT (a = b)) AND c.
constexpr expr::PrefixRule kPrefixes[] = {{L"NOT", kNot, 3}, {L"-", kSubtract, kUnary}, {L"+", kLiteral, kUnary}};

constexpr expr::ConstantWord kConstants[] = {
    {L"NULL", expr::Constant::kNull}, {L"TRUE", expr::Constant::kTrue}, {L"FALSE", expr::Constant::kFalse}};

// An empty result says that the word starts no date literal, while a text that does not parse
// throws. The three words are read alike; none of them restricts the form of the text.
std::optional<Value> DateLiteral(std::wstring_view word, std::wstring_view text) {
  if (!EqualsNoCase(word, L"DATE") && !EqualsNoCase(word, L"TIME") && !EqualsNoCase(word, L"TIMESTAMP")) return {};
  const std::optional<IsoDate> date = IsoDate::Parse(ToUtf8(text));
  if (!date) ThrowInvalid(L"\"" + std::wstring(text) + L"\" is not a date.");
  return date->Instant();
}

Value Truth(bool value) { return int64_t{value}; }
bool IsTrue(const Value& value) { return ToDouble(value) != 0; }
std::partial_ordering Order(const Value& a, const Value& b) { return expr::Compare(a, b) <=> 0; }

/// None when the result is no integer: on overflow and on division by zero.
std::optional<int64_t> IntegerArithmetic(expr::Op op, int64_t a, int64_t b) {
  int64_t result = 0;
  bool failed = false;
  switch (op) {
    case kAdd:
      failed = __builtin_add_overflow(a, b, &result);
      break;
    case kSubtract:
      failed = __builtin_sub_overflow(a, b, &result);
      break;
    case kMultiply:
      failed = __builtin_mul_overflow(a, b, &result);
      break;
    default:
      // The smallest integer divided by -1 is one above the largest, which is undefined in C++, so
      // it counts as overflow. Other quotients drop the fraction: -7 / 2 is -3.
      failed = b == 0 || (b == -1 && a == std::numeric_limits<int64_t>::min());
      if (!failed) result = a / b;
  }
  return failed ? std::nullopt : std::optional(result);
}

/// The remainder of the whole parts, as SQLite takes it: a text by the digits it starts with, so '1e3' % 7 is 1.
/// A fraction in either operand makes the result a fraction.
Value Remainder(const Value& a, const Value& b) {
  const bool integers =
      std::holds_alternative<int64_t>(expr::ToNumber(a)) && std::holds_alternative<int64_t>(expr::ToNumber(b));
  const int64_t divisor = WholePart(b);
  // Tested after the fraction is dropped, so 5 % 0.5 has the divisor 0 and gives null.
  if (divisor == 0) return {};
  // The smallest integer % -1 is undefined in C++, though its remainder is plainly 0.
  const int64_t remainder = divisor == -1 ? 0 : WholePart(a) % divisor;
  return integers ? Value(remainder) : Value(static_cast<double>(remainder));
}

Value NumberArithmetic(expr::Op op, const Value& a, const Value& b) {
  const bool integers = std::holds_alternative<int64_t>(a) && std::holds_alternative<int64_t>(b);
  if (integers) {
    // Without an integer result the operands go on as doubles: 9223372036854775807 + 1 becomes
    // about 9.22e18, and 5 / 0 reaches the zero test below and becomes null.
    if (const auto result = IntegerArithmetic(op, std::get<int64_t>(a), std::get<int64_t>(b))) return *result;
  }
  const double x = ToDouble(a);
  const double y = ToDouble(b);
  if (op == kDivide && y == 0) return {};
  const double result = op == kAdd ? x + y : op == kSubtract ? x - y : op == kMultiply ? x * y : x / y;
  return std::isnan(result) ? Value() : Value(result);
}

Value Arithmetic(expr::Op op, const Value& a, const Value& b) {
  if (expr::IsNull(a) || expr::IsNull(b)) return {};
  // Stands before the conversion to numbers, so 1 || 2 joins the texts to '12'.
  if (op == kConcatenate) return ToText(a) + ToText(b);
  if (op == kRemainder) return Remainder(a, b);
  return NumberArithmetic(op, expr::ToNumber(a), expr::ToNumber(b));
}

std::wstring Describe(std::wstring_view, size_t, std::wstring_view problem) {
  return L"The where clause is not valid. " + expr::Sentence(problem);
}

}  // namespace

// The static is built on the first call and lives until the program ends, so callers may keep the
// reference.
const expr::Dialect& WhereClause() {
  static const expr::Dialect kWhereClause{
      .lexicon = {.text_quotes = L"'", .name_quotes = L"\"\"[]", .refuses_comments = true},
      .grammar = {.binaries = kBinaries,
                  .prefixes = kPrefixes,
                  .constants = kConstants,
                  .functions = Functions(),
                  .bare_names = expr::BareName::kField,
                  .limits = {.depth = 200, .height = 40, .nodes = std::numeric_limits<size_t>::max()},
                  .real_numbers = false,
                  .predicate_precedence = kEquality,
                  .is_reserved = IsReservedWord,
                  .typed_literal = DateLiteral},
      .semantics = {.logic = expr::Logic::kThreeValued,
                    .truth = Truth,
                    .is_true = IsTrue,
                    .order = Order,
                    .equal = nullptr,
                    .arithmetic = Arithmetic},
      .error_code = store_error::kInvalidSql,
      .describe_error = Describe,
  };
  return kWhereClause;
}

expr::Tree Parse(std::wstring_view clause) { return expr::Parse(clause, WhereClause()); }

bool Matches(const expr::Node& root, std::span<const Value> columns) {
  return IsTrue(expr::Evaluate(root, columns, WhereClause().semantics));
}

int64_t WholePart(const Value& value) {
  if (!expr::IsText(value)) return ToInteger(value);
  const std::string text = ToUtf8(Trim(std::get<std::wstring>(value)));
  // One sign at most: '+-2' is no number.
  const char* const begin = text.data() + (text.starts_with('+') && !text.starts_with("+-"));
  // Stays 0 if the text does not start with digits, since from_chars leaves it alone then: 'abc'
  // gives 0 and '12abc' gives 12. from_chars takes no plus sign, which is why `begin` skips one.
  int64_t number = 0;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
  // from_chars stores nothing on overflow either, so the nearest limit is returned instead.
  if (error == std::errc::result_out_of_range) {
    return *begin == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return number;
}

bool IsReservedWord(std::wstring_view word) {
  return std::ranges::any_of(kReservedWords, [&](std::wstring_view reserved) { return EqualsNoCase(word, reserved); });
}

void ThrowInvalid(std::wstring_view reason) {
  throw HrException(store_error::kInvalidSql, L"The where clause is not valid. " + std::wstring(reason));
}

}  // namespace kovu::sql
