#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/com/error.h"

namespace kovu::expression {

/// None, a number or a text. True and False are the numbers 1 and 0.
using Value = std::variant<std::monostate, double, std::wstring>;

bool IsTrue(const Value& value);

/// An expression that cannot be parsed, or that fails on the values given.
class ExpressionError : public HrException {
 public:
  explicit ExpressionError(const std::wstring& text) : HrException(E_INVALIDARG, text), reason(text) {}

  std::wstring reason;
};

struct Node;

/// The expression of a field evaluator: a small part of Python in which `!Name!` reads a field. It can compute and
/// nothing else.
class FieldExpression {
 public:
  explicit FieldExpression(std::wstring_view text);

  /// The fields that it reads, each once, in the order of first use.
  const std::vector<std::wstring>& fields() const { return fields_; }

  /// Takes one value for each of fields().
  Value Evaluate(std::span<const Value> field_values) const;

 private:
  std::vector<std::wstring> fields_;
  std::shared_ptr<const Node> root_;
};

}  // namespace kovu::expression
