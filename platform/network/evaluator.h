#pragma once

// Evaluators say where the values of a network attribute come from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/network/network_types.h"

namespace kovu {

struct ConstantEvaluator {
  double value = 0;  ///< Booleans are 0 and 1.

  bool operator==(const ConstantEvaluator&) const = default;
};

/// In an expression this field, like the shape column's own name, is the feature's length in the attribute's units.
inline constexpr std::wstring_view kShapeLengthField = L"Shape";

/// An expression over the feature's fields, worked out at build time.
struct FieldEvaluator {
  std::wstring expression;

  /// The fields that the expression reads, each once, in the order of first use.
  std::vector<std::wstring> FieldNames() const;

  bool operator==(const FieldEvaluator&) const = default;
};

enum class FunctionOperator {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kLess,
  kLessOrEqual,
  kEqual,
  kNotEqual,
  kGreaterOrEqual,
  kGreater,
};

/// Another attribute combined with a parameter or a number at solve time. When either has no value, a comparison is
/// false and arithmetic leaves the other attribute's value as it is.
struct FunctionEvaluator {
  std::wstring attribute;
  FunctionOperator op = FunctionOperator::kMultiply;
  std::wstring parameter;  ///< Empty when `value` is the second operand.
  double value = 0;

  bool operator==(const FunctionEvaluator&) const = default;
};

enum class TurnCategory { kStraight, kRight, kReverse, kLeft };

/// The delay of the turns that meet every condition given.
struct TurnDelayRule {
  TurnCategory turn = TurnCategory::kStraight;
  std::optional<int32_t> from_level;  ///< Hierarchy level, from 1.
  std::optional<int32_t> to_level;
  std::optional<bool> at_intersection;  ///< Whether three or more edges meet at the junction.
  double seconds = 0;

  bool operator==(const TurnDelayRule&) const = default;
};

/// Delays for all turns, implicit ones included, by angle and hierarchy. The first rule that fits gives the delay.
struct TurnDelayEvaluator {
  double straight_angle = 60;  ///< The width in degrees of the sector that counts as straight on.
  double reverse_angle = 60;
  std::vector<TurnDelayRule> rules;

  bool operator==(const TurnDelayEvaluator&) const = default;
};

/// Travel times from the network's historical traffic.
struct TrafficEvaluator {
  /// The cost attribute that is used without a time of day, and for edges without traffic data.
  std::wstring time_neutral_attribute;

  bool operator==(const TrafficEvaluator&) const = default;
};

/// An evaluator that is kept in the description but cannot run here; no solve may use its attribute.
struct UnsupportedEvaluator {
  enum class Kind { kScript, kCustom, kPublicTransit };

  Kind kind = Kind::kScript;
  std::wstring language;  ///< Of a script.
  std::wstring class_id;  ///< Of a custom evaluator, in braces.
  std::wstring text;

  bool operator==(const UnsupportedEvaluator&) const = default;
};

using Evaluator = std::variant<ConstantEvaluator, FieldEvaluator, FunctionEvaluator, TurnDelayEvaluator,
                               TrafficEvaluator, UnsupportedEvaluator>;

/// An evaluator and the elements it applies to: those of one source, or by default those of one kind.
struct EvaluatorAssignment {
  std::wstring source;                             ///< Empty for a default.
  EdgeDirection direction = EdgeDirection::kNone;  ///< kNone for both directions.
  ElementType default_for = ElementType::kEdge;    ///< Read only for a default.
  Evaluator evaluator;

  bool operator==(const EvaluatorAssignment&) const = default;
};

}  // namespace kovu
