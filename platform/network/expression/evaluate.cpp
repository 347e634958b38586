/*
 * Works out a parsed expression by walking its node tree with a span of field values.
 * Interpreter::Of picks the case by operator and calls itself for the operands it needs; Binary
 * does comparison and arithmetic once both sides are known. A value is a number, a text or None,
 * comparisons give the number 1 or 0, and a wrong type or an impossible result ends the evaluation
 * with an ExpressionError.
 */
#include <algorithm>
#include <cmath>
#include <compare>

#include "platform/network/expression/node.h"

namespace kovu::expression {
namespace {

Value Truth(bool value) { return value ? 1.0 : 0.0; }

double NumberOf(const Value& value) {
  if (const double* number = std::get_if<double>(&value)) return *number;
  throw ExpressionError(std::holds_alternative<std::monostate>(value)
                            ? L"A number is needed, but the value is None."
                            : L"A number is needed, but the value is a text.");
}

bool BothTexts(const Value& a, const Value& b) {
  return std::holds_alternative<std::wstring>(a) && std::holds_alternative<std::wstring>(b);
}

// Two texts compare by character code; a text beside a number or None throws in NumberOf. Partial,
// because a NaN has no order.
std::partial_ordering Order(const Value& a, const Value& b) {
  if (BothTexts(a, b)) return std::get<std::wstring>(a) <=> std::get<std::wstring>(b);
  return NumberOf(a) <=> NumberOf(b);
}

double Arithmetic(Op op, double a, double b) {
  if (b == 0 && (op == Op::kDivide || op == Op::kFloorDivide || op == Op::kModulo)) {
    throw ExpressionError(L"Division by zero.");
  }
  switch (op) {
    case Op::kAdd:
      return a + b;
    case Op::kSubtract:
      return a - b;
    case Op::kMultiply:
      return a * b;
    case Op::kDivide:
      return a / b;
    case Op::kFloorDivide:
      return std::floor(a / b);
    case Op::kModulo:
      // The result takes the sign of the divisor: -7 modulo 3 is -7 - 3 * -3 = 2.
      return a - b * std::floor(a / b);
    default:
      return std::pow(a, b);
  }
}

Value Binary(Op op, const Value& a, const Value& b) {
  switch (op) {
    case Op::kEqual:
      // Values of different types are unequal rather than an error, unlike in the ordered
      // comparisons.
      return Truth(a == b);
    case Op::kNotEqual:
      return Truth(a != b);
    case Op::kLess:
      return Truth(Order(a, b) < 0);
    case Op::kLessOrEqual:
      return Truth(Order(a, b) <= 0);
    case Op::kGreater:
      return Truth(Order(a, b) > 0);
    case Op::kGreaterOrEqual:
      return Truth(Order(a, b) >= 0);
    default:
      break;
  }
  if (op == Op::kAdd && BothTexts(a, b)) return std::get<std::wstring>(a) + std::get<std::wstring>(b);
  const double result = Arithmetic(op, NumberOf(a), NumberOf(b));
  // Catches overflow, and powers without a real result such as -8 to the power 0.5.
  if (!std::isfinite(result)) throw ExpressionError(L"The result is not a finite number.");
  return result;
}

class Interpreter {
 public:
  explicit Interpreter(std::span<const Value> fields) : fields_(fields) {}

  Value Of(const Node& node) const {
    const std::vector<Node>& operands = node.operands;
    switch (node.op) {
      case Op::kLiteral:
        return node.literal;
      case Op::kField:
        return fields_[node.field];
      case Op::kList:
        throw ExpressionError(L"A list can only follow \"in\" or be given to min or max.");
      case Op::kConditional:
        // Operand 1 is the condition, 0 the value if it holds and 2 the other. Only the chosen one
        // is evaluated, so an error in the other does not arise.
        return Of(operands[IsTrue(Of(operands[1])) ? 0 : 2]);
      case Op::kOr:
      case Op::kAnd:
        return ShortCircuit(node);
      case Op::kNot:
        return Truth(!IsTrue(Of(operands[0])));
      case Op::kIn:
        return Truth(IsIn(Of(operands[0]), operands[1]));
      case Op::kMin:
      case Op::kMax:
        return Extreme(node);
      case Op::kAbs:
        return std::abs(NumberOf(Of(operands[0])));
      case Op::kRound:
        return Rounded(operands);
      default:
        return Binary(node.op, Of(operands[0]), Of(operands[1]));
    }
  }

 private:
  Value ShortCircuit(const Node& node) const {
    Value first = Of(node.operands[0]);
    // Gives back the operand itself, not 1 or 0: "0 or 5" is 5, and "0 and 5" is 0 without looking
    // at the 5.
    if (IsTrue(first) == (node.op == Op::kOr)) return first;
    return Of(node.operands[1]);
  }

  bool IsIn(const Value& value, const Node& container) const {
    if (container.op == Op::kList) {
      return std::ranges::any_of(container.operands, [&](const Node& item) { return Of(item) == value; });
    }
    const Value text = Of(container);
    if (!BothTexts(value, text)) throw ExpressionError(L"\"in\" needs a list, or a text on both sides.");
    // An empty text is found in every text.
    return std::get<std::wstring>(text).find(std::get<std::wstring>(value)) != std::wstring::npos;
  }

  Value Extreme(const Node& node) const {
    Value best = Of(node.operands[0]);
    for (const Node& operand : std::span(node.operands).subspan(1)) {
      Value value = Of(operand);
      // Strict, so the first of equal values stays.
      if (node.op == Op::kMin ? Order(value, best) < 0 : Order(value, best) > 0) best = std::move(value);
    }
    return best;
  }

  /// Halves go to the even neighbour, as in Python.
  double Rounded(const std::vector<Node>& operands) const {
    // Two digits scale by 100; -2 digits scale by 0.01, so 1234 becomes 12.34, then 12, then 1200.
    const double scale = operands.size() > 1 ? std::pow(10, NumberOf(Of(operands[1]))) : 1;
    return std::nearbyint(NumberOf(Of(operands[0])) * scale) / scale;
  }

  std::span<const Value> fields_;
};

}  // namespace

bool IsTrue(const Value& value) {
  if (const double* number = std::get_if<double>(&value)) return *number != 0;
  const std::wstring* text = std::get_if<std::wstring>(&value);
  return text != nullptr && !text->empty();
}

Value FieldExpression::Evaluate(std::span<const Value> field_values) const {
  return Interpreter(field_values).Of(*root_);
}

}  // namespace kovu::expression
