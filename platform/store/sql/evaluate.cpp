/*
 * Computes the value of an expression tree for one row by walking it recursively, with null
 * standing for "unknown". Evaluate answers leaves, calls and AND/OR chains itself or through a
 * helper that evaluates the operands. For the other operators it computes the first operand once
 * and hands that value to the helper for the operator, which fetches further operands from the
 * node or gets them as values. Nothing is kept between calls, so a result depends on the tree and
 * the column values.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/store/sql/expression.h"

namespace kovu::sql {
namespace {

using enum Operator;
using Columns = std::span<const Value>;

Value Truth(bool value) { return int64_t{value}; }

/// AND when `decisive` is false and OR when it is true, with null as "unknown".
Value EvaluateChain(const Expression& chain, bool decisive, Columns columns) {
  // A null does not end the loop, because a later term can still settle the chain: NULL AND 0 is
  // 0, while NULL AND 1 stays null.
  bool unknown = false;
  for (const Expression& term : chain.operands) {
    const Value value = Evaluate(term, columns);
    unknown |= IsNull(value);
    // The first decisive term ends the chain, and the terms after it are not evaluated.
    if (!IsNull(value) && IsTrue(value) == decisive) return Truth(decisive);
  }
  return unknown ? Value() : Truth(!decisive);
}

// Numeric wins over text, and text over none. The choice matters for the order: as numbers 9 is
// below 10, but as texts '9' comes after '10'.
Affinity SharedAffinity(Affinity a, Affinity b) {
  if (a == Affinity::kNumeric || b == Affinity::kNumeric) return Affinity::kNumeric;
  return a == Affinity::kText || b == Affinity::kText ? Affinity::kText : Affinity::kNone;
}

/// The order of a node's first operand, whose value is `first`, and another of its operands. None when one is null.
std::optional<int> Order(const Expression& node, const Value& first, size_t other, Columns columns) {
  Value second = Evaluate(node.operands[other], columns);
  if (IsNull(first) || IsNull(second)) return std::nullopt;
  // The affinity comes from the operand nodes, not from their values, so a comparison is made the
  // same way for each row.
  const Affinity affinity = SharedAffinity(node.operands[0].affinity, node.operands[other].affinity);
  return Compare(WithAffinity(first, affinity), WithAffinity(std::move(second), affinity));
}

Value EvaluateComparison(const Expression& node, const Value& first, Columns columns) {
  const std::optional<int> order = Order(node, first, 1, columns);
  // A null on either side makes the whole comparison null, for <> as well as for =.
  if (!order) return {};
  switch (node.op) {
    case kEqual:
      return Truth(*order == 0);
    case kNotEqual:
      return Truth(*order != 0);
    case kLess:
      return Truth(*order < 0);
    case kLessOrEqual:
      return Truth(*order <= 0);
    case kGreater:
      return Truth(*order > 0);
    default:
      return Truth(*order >= 0);
  }
}

Value EvaluateBetween(const Expression& node, const Value& subject, Columns columns) {
  const std::optional<int> low = Order(node, subject, 1, columns);
  const std::optional<int> high = Order(node, subject, 2, columns);
  // One failed bound is enough for false even if the other is null. 5 BETWEEN NULL AND 3 is false
  // because 5 > 3, but 5 BETWEEN NULL AND 9 is null, since the missing bound could still decide
  // it.
  if (low.value_or(0) < 0 || high.value_or(0) > 0) return Truth(false);
  return low && high ? Truth(true) : Value();
}

// The members must be sorted in the order of Compare, which the binary search relies on and which
// puts nulls first. The empty list is tested before the null subject, so NULL IN () is false and
// not null.
Value EvaluateIn(const std::vector<Value>& members, const Value& subject) {
  if (members.empty()) return Truth(false);
  if (IsNull(subject)) return {};
  const auto less = [](const Value& a, const Value& b) { return Compare(a, b) < 0; };
  if (std::ranges::binary_search(members, subject, less)) return Truth(true);
  // With nulls sorted to the front, one look tells whether the list holds one. 3 IN (NULL, 1) is
  // null, because the unknown member might be 3.
  return IsNull(members.front()) ? Value() : Truth(false);
}

/// None when the result is no integer: on overflow and on division by zero.
std::optional<int64_t> IntegerArithmetic(Operator op, int64_t a, int64_t b) {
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
      // The smallest integer divided by -1 would be 2^63, which int64_t cannot hold, and C++
      // leaves that division undefined just as it does division by zero.
      failed = b == 0 || (b == -1 && a == std::numeric_limits<int64_t>::min());
      if (!failed) result = a / b;
  }
  return failed ? std::nullopt : std::optional(result);
}

// Both values must be numbers already, since a text would not count as an integer here.
// EvaluateBinary sees to that, so '7' / 2 is the integer division 3.
Value Arithmetic(Operator op, const Value& a, const Value& b) {
  const bool integers = std::holds_alternative<int64_t>(a) && std::holds_alternative<int64_t>(b);
  if (op == kRemainder) {
    const int64_t divisor = ToInteger(b);
    if (divisor == 0) return {};
    // The smallest integer % -1 is undefined in C++, and the remainder by -1 is 0 anyway.
    // Fractions are cut off first: 7.5 % 2 is 7 % 2, given back as the real 1.0.
    const int64_t remainder = divisor == -1 ? 0 : ToInteger(a) % divisor;
    return integers ? Value(remainder) : Value(static_cast<double>(remainder));
  }
  if (integers) {
    // Without an integer result the work goes on in doubles: an overflowing sum becomes an
    // approximate real, and a division by zero meets the test for y below.
    if (const auto result = IntegerArithmetic(op, std::get<int64_t>(a), std::get<int64_t>(b))) return *result;
  }
  const double x = ToDouble(a);
  const double y = ToDouble(b);
  if (op == kDivide && y == 0) return {};
  const double result = op == kAdd ? x + y : op == kSubtract ? x - y : op == kMultiply ? x * y : x / y;
  // Infinity minus infinity, for one, has no value and becomes null. An infinite result itself is
  // kept.
  return std::isnan(result) ? Value() : Value(result);
}

Value EvaluateBinary(const Expression& node, const Value& a, const Value& b) {
  if (IsNull(a) || IsNull(b)) return {};
  // With no ESCAPE the node's value is null, which ToInteger turns into 0, and IsLike takes 0 as
  // "no escape character".
  if (node.op == kLike) return Truth(IsLike(ToText(a), ToText(b), static_cast<wchar_t>(ToInteger(node.value))));
  if (node.op == kConcatenate) return ToText(a) + ToText(b);
  return Arithmetic(node.op, ToNumber(a), ToNumber(b));
}

Value EvaluateCall(const Expression& call, Columns columns) {
  std::vector<Value> arguments;
  for (const Expression& operand : call.operands) arguments.push_back(Evaluate(operand, columns));
  return call.function->apply(arguments);
}

}  // namespace

// A text counts by the number it starts with: '2 apples' is true and 'abc' is false. Null gives
// false too, so code that must tell unknown from false has to test for null first.
bool IsTrue(const Value& value) { return ToDouble(value) != 0; }

Value Evaluate(const Expression& expression, Columns columns) {
  switch (expression.op) {
    case kLiteral:
      return expression.value;
    case kColumn:
      // The index is not checked, so the caller has to pass a value for each column index in the
      // tree.
      return columns[expression.column];
    case kCall:
      return EvaluateCall(expression, columns);
    case kOr:
      return EvaluateChain(expression, true, columns);
    case kAnd:
      return EvaluateChain(expression, false, columns);
    default:
      break;
  }
  // The cases above return before this point: literals and columns need no operand, and chains and
  // calls would otherwise evaluate their first operand twice.
  const Value first = Evaluate(expression.operands[0], columns);
  switch (expression.op) {
    case kNot:
      return IsNull(first) ? Value() : Truth(!IsTrue(first));
    case kIsNull:
      return Truth(IsNull(first));
    case kIn:
      return EvaluateIn(expression.members, first);
    case kBetween:
      return EvaluateBetween(expression, first, columns);
    case kEqual:
    case kNotEqual:
    case kLess:
    case kLessOrEqual:
    case kGreater:
    case kGreaterOrEqual:
      return EvaluateComparison(expression, first, columns);
    default:
      return EvaluateBinary(expression, first, Evaluate(expression.operands[1], columns));
  }
}

}  // namespace kovu::sql
