#pragma once

#include <cstddef>
#include <vector>

#include "platform/network/expression/expression.h"

namespace kovu::expression {

enum class Op {
  kLiteral,
  kField,
  kList,
  kConditional,  // value, condition, alternative
  kOr,
  kAnd,
  kNot,
  kEqual,
  kNotEqual,
  kLess,
  kLessOrEqual,
  kGreater,
  kGreaterOrEqual,
  kIn,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kFloorDivide,
  kModulo,
  kPower,
  kMin,
  kMax,
  kAbs,
  kRound,
};

/// One operation of a parsed expression.
struct Node {
  Op op = Op::kLiteral;
  std::vector<Node> operands{};
  Value literal{};
  size_t field = 0;  ///< Into FieldExpression::fields().
  size_t size = 1;   ///< The number of nodes from here down.
  int height = 1;
};

}  // namespace kovu::expression
