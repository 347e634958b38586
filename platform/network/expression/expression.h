#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/expression/dialect.h"

namespace kovu::expression {

/// None, a number or a text. True and False are the numbers 1 and 0.
using Value = expr::Value;

/// An expression that cannot be parsed, or that fails on the values given.
using ExpressionError = expr::ExpressionError;

bool IsTrue(const Value& value);

/// The expression of a field evaluator: a small part of Python in which `!Name!` reads a field. It can compute and
/// nothing else.
class FieldExpression {
 public:
  explicit FieldExpression(std::wstring_view text);

  /// The fields that it reads, each once, in the order of first use.
  const std::vector<std::wstring>& fields() const { return tree_->fields; }

  /// Takes one value for each of fields().
  Value Evaluate(std::span<const Value> field_values) const;

 private:
  std::shared_ptr<const expr::Tree> tree_;
};

}  // namespace kovu::expression
