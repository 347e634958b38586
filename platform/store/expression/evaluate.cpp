/*
 * Computes the value of a parsed tree by walking it from the root, with one evaluator built per
 * call. Operands are evaluated as the walk needs them, so a conditional runs one branch, and AND
 * and OR stop at the term that decides. Truth, order, equality and arithmetic come from the
 * dialect's semantics, while the walk itself handles nulls, affinities, variables and early
 * return. Slots index straight into the fields and variables, so the field values must come in the
 * order in which the tree lists its fields.
 */
#include "platform/store/expression/evaluate.h"

#include <algorithm>
#include <vector>

namespace kovu::expr {
namespace {

using enum Op;

// Numeric on either side wins over text, so a numeric and a text operand are both compared as
// numeric. The result is kNone when neither side has an affinity.
Affinity SharedAffinity(Affinity a, Affinity b) {
  if (a == Affinity::kNumeric || b == Affinity::kNumeric) return Affinity::kNumeric;
  return a == Affinity::kText || b == Affinity::kText ? Affinity::kText : Affinity::kNone;
}

// An unordered result satisfies kNotEqual alone. The default branch stands for kGreaterOrEqual, so
// `op` must be a comparison.
bool Holds(std::partial_ordering order, Op op) {
  switch (op) {
    case kEqual:
      return order == 0;
    case kNotEqual:
      return order != 0;
    case kLess:
      return order < 0;
    case kLessOrEqual:
      return order <= 0;
    case kGreater:
      return order > 0;
    default:
      return order >= 0;
  }
}

class Evaluator {
 public:
  Evaluator(std::span<const Value> fields, size_t variable_count, const Semantics& semantics)
      : fields_(fields), variables_(variable_count), rules_(semantics) {}

  Value Of(const Node& node) {
    const std::vector<Node>& operands = node.operands;
    switch (node.op) {
      case kLiteral:
        return node.value;
      case kField:
        return fields_[node.slot];
      case kVariable:
        return variables_[node.slot];
      case kAssign:
        return variables_[node.slot] = Of(operands[0]);
      case kSequence:
        return Sequence(operands);
      case kReturn:
        return Return(operands[0]);
      case kCall:
        return Call(node);
      case kList:
        throw ExpressionError(L"A list can only follow \"in\" or be given to a function.");
      case kConditional:
        // The branch that is not chosen is never evaluated, so a fault in it does not surface.
        return Of(operands[rules_.is_true(Of(operands[0])) ? 1 : 2]);
      case kOr:
      case kAnd:
        return Chain(operands, node.op == kOr);
      case kNot:
        return Not(Of(operands[0]));
      case kIsNull:
        return rules_.truth(IsNull(Of(operands[0])));
      case kIn:
        return operands.size() == 1 ? InMembers(node.members, Of(operands[0])) : InContainer(node);
      case kBetween:
        return Between(node);
      case kLike:
        return Like(node);
      default:
        if (IsComparison(node.op)) return Comparison(node);
        return rules_.arithmetic(node.op, Of(operands[0]), Of(operands[1]));
    }
  }

 private:
  bool ThreeValued() const { return rules_.logic == Logic::kThreeValued; }

  Value Sequence(const std::vector<Node>& statements) {
    Value last;
    // The flag is tested before each statement, so a return deep inside ends the enclosing
    // sequences too. In `if (x) { return 1; } 2` with x true, the block sets the flag, the
    // conditional yields 1, and the outer loop stops with 1 in `last`.
    for (size_t i = 0; i < statements.size() && !returned_; ++i) last = Of(statements[i]);
    return last;
  }

  Value Return(const Node& value) {
    Value result = Of(value);
    returned_ = true;
    return result;
  }

  Value Call(const Node& call) {
    std::vector<Value> arguments;
    arguments.reserve(call.operands.size());
    for (const Node& operand : call.operands) arguments.push_back(Of(operand));
    return call.function->apply(arguments);
  }

  /// AND when `decisive` is false and OR when it is true.
  Value Chain(const std::vector<Node>& terms, bool decisive) {
    bool unknown = false;
    Value value;
    for (const Node& term : terms) {
      value = Of(term);
      if (ThreeValued() && IsNull(value)) {
        // A null does not end the loop, because a later term may still decide: null AND false is
        // false, while null AND true stays null.
        unknown = true;
      } else if (rules_.is_true(value) == decisive) {
        return rules_.logic == Logic::kOperands ? value : rules_.truth(decisive);
      }
    }
    if (rules_.logic == Logic::kOperands) return value;
    return unknown ? Value() : rules_.truth(!decisive);
  }

  Value Not(const Value& value) const {
    if (ThreeValued() && IsNull(value)) return {};
    return rules_.truth(!rules_.is_true(value));
  }

  /// The order of a node's first operand, whose value is `first`, and another of its operands; none when the logic is
  /// three-valued and one is null.
  std::optional<std::partial_ordering> Order(const Node& node, const Value& first, size_t other) {
    // Evaluated before the null test, so an error in this operand is raised even when `first` is
    // null.
    Value second = Of(node.operands[other]);
    if (ThreeValued() && (IsNull(first) || IsNull(second))) return std::nullopt;
    const Affinity affinity = SharedAffinity(node.operands[0].affinity, node.operands[other].affinity);
    if (affinity == Affinity::kNone) return rules_.order(first, second);
    return rules_.order(WithAffinity(first, affinity), WithAffinity(std::move(second), affinity));
  }

  Value Comparison(const Node& node) {
    const Value first = Of(node.operands[0]);
    // A dialect with its own equality skips the null test and the affinities of Order, so its
    // function must itself cope with nulls and mixed types.
    if ((node.op == kEqual || node.op == kNotEqual) && rules_.equal != nullptr) {
      return rules_.truth(rules_.equal(first, Of(node.operands[1])) == (node.op == kEqual));
    }
    const std::optional<std::partial_ordering> order = Order(node, first, 1);
    return order ? rules_.truth(Holds(*order, node.op)) : Value();
  }

  Value Between(const Node& node) {
    const Value subject = Of(node.operands[0]);
    const auto low = Order(node, subject, 1);
    const auto high = Order(node, subject, 2);
    // A bound without an order counts as met here, so the other bound can still refuse: 5 BETWEEN
    // null AND 3 is false, but 2 BETWEEN null AND 3 is null.
    if (low.value_or(std::partial_ordering::equivalent) < 0 || high.value_or(std::partial_ordering::equivalent) > 0) {
      return rules_.truth(false);
    }
    return low && high ? rules_.truth(true) : Value();
  }

  /// The members are sorted by Compare.
  Value InMembers(const std::vector<Value>& members, const Value& subject) const {
    // Tested before the null subject, so that even null IN () is false.
    if (members.empty()) return rules_.truth(false);
    if (IsNull(subject)) return {};
    const auto less = [](const Value& a, const Value& b) { return Compare(a, b) < 0; };
    if (std::ranges::binary_search(members, subject, less)) return rules_.truth(true);
    // Relies on null sorting first. 3 IN (null, 1, 2) is null, as the unknown member might be 3.
    return IsNull(members.front()) ? Value() : rules_.truth(false);
  }

  bool Equal(const Value& a, const Value& b) const {
    return rules_.equal != nullptr ? rules_.equal(a, b) : rules_.order(a, b) == 0;
  }

  /// In a list, or a text in a text.
  Value InContainer(const Node& node) {
    const Value subject = Of(node.operands[0]);
    const Node& container = node.operands[1];
    if (container.op == kList) {
      // Items are evaluated up to the first match; an empty list gives false.
      return rules_.truth(
          std::ranges::any_of(container.operands, [&](const Node& item) { return Equal(Of(item), subject); }));
    }
    const Value text = Of(container);
    if (!IsText(subject) || !IsText(text)) throw ExpressionError(L"\"in\" needs a list, or a text on both sides.");
    return rules_.truth(std::get<std::wstring>(text).find(std::get<std::wstring>(subject)) != std::wstring::npos);
  }

  Value Like(const Node& node) {
    const Value text = Of(node.operands[0]);
    const Value pattern = Of(node.operands[1]);
    if (IsNull(text) || IsNull(pattern)) return {};
    // The escape character was stored as a number: ESCAPE '!' arrives as 33.
    return rules_.truth(IsLike(ToText(text), ToText(pattern), static_cast<wchar_t>(ToInteger(node.value))));
  }

  std::span<const Value> fields_;
  // Starts out null, so a variable whose assignment was in a branch not taken reads as null.
  std::vector<Value> variables_;
  const Semantics& rules_;
  bool returned_ = false;
};

}  // namespace

Value Evaluate(const Tree& tree, std::span<const Value> fields, const Semantics& semantics) {
  return Evaluator(fields, tree.variable_count, semantics).Of(tree.root);
}

Value Evaluate(const Node& root, std::span<const Value> fields, const Semantics& semantics) {
  // With no variables, a kVariable or kAssign node would index an empty vector.
  return Evaluator(fields, 0, semantics).Of(root);
}

}  // namespace kovu::expr
