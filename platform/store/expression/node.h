#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/store/expression/value.h"

namespace kovu::expr {

struct Function;

enum class Op {
  kLiteral,
  kField,     ///< Reads `slot` of the values given.
  kVariable,  ///< Reads the variable `slot`.
  kAssign,    ///< Sets the variable `slot`.
  kSequence,  ///< Statements; the value of the last one, or of a return.
  kReturn,
  kCall,
  kList,
  kConditional,  ///< condition, value if true, value if false
  kOr,
  kAnd,
  kNot,
  kIsNull,
  kIn,  ///< The subject and a container, or the subject alone with `members`.
  kBetween,
  kLike,
  kEqual,
  kNotEqual,
  kLess,
  kLessOrEqual,
  kGreater,
  kGreaterOrEqual,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kFloorDivide,
  kRemainder,
  kPower,
  kConcatenate,
};

inline bool IsComparison(Op op) { return op >= Op::kEqual && op <= Op::kGreaterOrEqual; }

/// One operation of a parsed expression. AND and OR take any number of operands, so a long chain makes a shallow tree.
struct Node {
  Op op = Op::kLiteral;
  std::vector<Node> operands = {};
  /// A literal's value, or the escape character of LIKE as a number.
  Value value = {};
  /// The constants of an IN list; sorted once a where clause is bound.
  std::vector<Value> members = {};
  size_t slot = 0;
  Affinity affinity = Affinity::kNone;
  const Function* function = nullptr;
  int height = 1;
  size_t size = 1;  ///< The number of nodes from here down.
};

/// A parsed expression and the names it reads.
struct Tree {
  Node root;
  /// The fields that it reads, each once, in the order of first use.
  std::vector<std::wstring> fields;
  size_t variable_count = 0;
};

}  // namespace kovu::expr
