#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "platform/network/expression/expression.h"
#include "platform/store/expression/evaluate.h"
#include "platform/store/expression/parse.h"

namespace kovu::expression {
namespace {

using enum expr::Op;
using Arguments = std::span<const Value>;

Value Truth(bool value) { return value ? 1.0 : 0.0; }

double NumberOf(const Value& value) {
  if (const double* number = std::get_if<double>(&value)) return *number;
  throw ExpressionError(expr::IsNull(value) ? L"A number is needed, but the value is None."
                                            : L"A number is needed, but the value is a text.");
}

bool BothTexts(const Value& a, const Value& b) { return expr::IsText(a) && expr::IsText(b); }

std::partial_ordering Order(const Value& a, const Value& b) {
  if (BothTexts(a, b)) return std::get<std::wstring>(a) <=> std::get<std::wstring>(b);
  return NumberOf(a) <=> NumberOf(b);
}

/// None equals only None, and a number never equals a text.
bool Equal(const Value& a, const Value& b) { return a == b; }

/// Python's floor division and remainder of two numbers: exact, and with the sign of the divisor.
std::pair<double, double> FloorDivision(double a, double b) {
  double remainder = std::fmod(a, b);
  double quotient = (a - remainder) / b;
  if (remainder == 0) {
    remainder = std::copysign(0.0, b);
  } else if ((b < 0) != (remainder < 0)) {
    remainder += b;
    quotient -= 1;
  }
  if (quotient == 0) return {std::copysign(0.0, a / b), remainder};
  const double floor = std::floor(quotient);
  return {quotient - floor > 0.5 ? floor + 1 : floor, remainder};
}

double NumberArithmetic(expr::Op op, double a, double b) {
  if (b == 0 && (op == kDivide || op == kFloorDivide || op == kRemainder)) throw ExpressionError(L"Division by zero.");
  switch (op) {
    case kAdd:
      return a + b;
    case kSubtract:
      return a - b;
    case kMultiply:
      return a * b;
    case kDivide:
      return a / b;
    case kFloorDivide:
      return FloorDivision(a, b).first;
    case kRemainder:
      return FloorDivision(a, b).second;
    default:
      return std::pow(a, b);
  }
}

Value Arithmetic(expr::Op op, const Value& a, const Value& b) {
  if (op == kAdd && BothTexts(a, b)) return std::get<std::wstring>(a) + std::get<std::wstring>(b);
  const double result = NumberArithmetic(op, NumberOf(a), NumberOf(b));
  if (!std::isfinite(result)) throw ExpressionError(L"The result is not a finite number.");
  return result;
}

template <bool kLeast>
Value Extreme(Arguments arguments) {
  Value best = arguments[0];
  for (const Value& value : arguments.subspan(1)) {
    if (kLeast ? Order(value, best) < 0 : Order(value, best) > 0) best = value;
  }
  return best;
}

Value Absolute(Arguments arguments) { return std::abs(NumberOf(arguments[0])); }

/// A positive number to the nearest multiple of 10 to the power `tens`, halves of its exact value to the even
/// multiple. The digits are rounded as written, since neither the power nor the multiple is exact as a number.
double RoundedToTens(double number, int tens) {
  // The whole part prints exactly, and what lies below it only tells a half from more than a half.
  char whole[400];
  std::snprintf(whole, sizeof whole, "%.0f", std::trunc(number));
  std::string kept = whole;
  const auto size = static_cast<int>(kept.size());
  if (size < tens) return 0;
  const std::string dropped = kept.substr(size - tens);
  kept.resize(size - tens);
  const std::string half = "5" + std::string(tens - 1, '0');
  const bool odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
  if (dropped > half || (dropped == half && (number != std::trunc(number) || odd))) {
    size_t carry = kept.size();
    while (carry > 0 && kept[carry - 1] == '9') kept[--carry] = '0';
    if (carry == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[carry - 1];
    }
  }
  return std::strtod((kept.empty() ? "0" : kept + "e" + std::to_string(tens)).c_str(), nullptr);
}

/// As in Python: to the nearest number of so many decimals, halves of the exact value to the even neighbour.
Value Rounded(Arguments arguments) {
  const double number = NumberOf(arguments[0]);
  const double digits = arguments.size() > 1 ? NumberOf(arguments[1]) : 0;
  if (digits != std::trunc(digits)) throw ExpressionError(L"round needs a whole number of digits.");
  // Beyond these every number keeps all its digits, or loses them all.
  if (digits > 323 || !std::isfinite(number)) return number;
  if (digits < -308) return std::copysign(0.0, number);
  if (digits >= 0) {
    // Printing is exact and rounds halves to even, and reading back gives the nearest number.
    char text[700];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(digits), number);
    return std::strtod(text, nullptr);
  }
  const double rounded = std::copysign(RoundedToTens(std::abs(number), static_cast<int>(-digits)), number);
  if (!std::isfinite(rounded)) throw ExpressionError(L"The result is not a finite number.");
  return rounded;
}

constexpr size_t kMaxNodes = 100'000;

constexpr expr::Function kFunctions[] = {
    {L"min", 1, kMaxNodes, Extreme<true>, true},
    {L"max", 1, kMaxNodes, Extreme<false>, true},
    {L"abs", 1, 1, Absolute},
    {L"round", 1, 2, Rounded},
};

// Python's levels, from `or` to `**`. A spelling comes before those that begin it.
constexpr int kComparison = 5;
constexpr int kUnary = 8;
constexpr expr::BinaryRule kBinaries[] = {
    {L"or", {}, kOr, 2, 3},
    {L"and", {}, kAnd, 3, 4},
    {L"==", {}, kEqual, kComparison, 6},
    {L"!=", {}, kNotEqual, kComparison, 6},
    {L"<=", {}, kLessOrEqual, kComparison, 6},
    {L">=", {}, kGreaterOrEqual, kComparison, 6},
    {L"<", {}, kLess, kComparison, 6},
    {L">", {}, kGreater, kComparison, 6},
    {L"in", {}, kIn, kComparison, 6},
    {L"not", L"in", kIn, kComparison, 6, true},
    {L"is", L"not", kNotEqual, kComparison, 6},
    {L"is", {}, kEqual, kComparison, 6},
    {L"+", {}, kAdd, 6, 7},
    {L"-", {}, kSubtract, 6, 7},
    {L"*", {}, kMultiply, 7, 8},
    {L"//", {}, kFloorDivide, 7, 8},
    {L"/", {}, kDivide, 7, 8},
    {L"%", {}, kRemainder, 7, 8},
    // Groups to the right, and takes a signed exponent: 2 ** -1.
    {L"**", {}, kPower, 9, kUnary},
};

constexpr expr::PrefixRule kPrefixes[] = {{L"not", kNot, 4}, {L"-", kSubtract, kUnary}, {L"+", kAdd, kUnary}};

constexpr expr::ConstantWord kConstants[] = {
    {L"None", expr::Constant::kNull}, {L"True", expr::Constant::kTrue}, {L"False", expr::Constant::kFalse}};

std::wstring Describe(std::wstring_view, size_t, std::wstring_view problem) { return expr::Sentence(problem); }

const expr::Dialect& Python() {
  static const expr::Dialect kPython{
      .lexicon = {.text_quotes = L"'\"", .field_delimiter = L'!', .escapes = expr::Escapes::kBackslashCodes},
      .grammar = {.binaries = kBinaries,
                  .prefixes = kPrefixes,
                  .constants = kConstants,
                  .functions = kFunctions,
                  .bare_names = expr::BareName::kRefused,
                  .limits = {.depth = 200, .height = 200, .nodes = kMaxNodes},
                  .case_sensitive = true,
                  .if_else = true,
                  .chained_comparisons = true,
                  .lists = true},
      .semantics = {.logic = expr::Logic::kOperands,
                    .truth = Truth,
                    .is_true = IsTrue,
                    .order = Order,
                    .equal = Equal,
                    .arithmetic = Arithmetic},
      .error_code = E_INVALIDARG,
      .describe_error = Describe,
  };
  return kPython;
}

}  // namespace

bool IsTrue(const Value& value) {
  if (const double* number = std::get_if<double>(&value)) return *number != 0;
  const std::wstring* text = std::get_if<std::wstring>(&value);
  return text != nullptr && !text->empty();
}

FieldExpression::FieldExpression(std::wstring_view text)
    : tree_(std::make_shared<expr::Tree>(expr::Parse(text, Python()))) {}

Value FieldExpression::Evaluate(std::span<const Value> field_values) const {
  return expr::Evaluate(*tree_, field_values, Python().semantics);
}

}  // namespace kovu::expression
