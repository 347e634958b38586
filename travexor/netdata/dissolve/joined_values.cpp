/*
 * Compares the value of each cost, restriction and hierarchy on two pieces with its value on the
 * edge joined from them. The constructor turns evaluators into constants or expressions with
 * resolved field positions, and Disagreeing evaluates these for the three edges in both
 * directions. Costs have to add up, while other values have to be equal on all three. Failures are
 * encoded in the returned number, so Evaluate and Disagreeing must agree on what a negative number
 * and NaN stand for. The argument buffer is shared between calls, which rules out concurrent use
 * of one object.
 */
#include "travexor/netdata/dissolve/joined_values.h"

#include <cmath>
#include <limits>
#include <variant>

#include "platform/framework/text.h"
#include "platform/framework/units.h"

namespace kovu {
namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// NaN never equals itself, so two missing values need a test of their own to count as the same.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

JoinedValues::JoinedValues(const NetworkSchema& schema, const NetworkSource& edge_source,
                           const std::vector<Field>& working_fields) {
  const auto formula_of = [&](const Evaluator* evaluator) -> std::optional<Formula> {
    // An edge takes a constant as it is, whatever its length.
    if (const auto* constant = std::get_if<ConstantEvaluator>(evaluator)) return Formula{constant->value, {}, {}};
    const auto* field = std::get_if<FieldEvaluator>(evaluator);
    if (!field) return std::nullopt;
    Formula formula{0, expression::FieldExpression(field->expression), {}};
    for (const std::wstring& name : formula.expression->fields()) {
      int index = kMissing;
      for (size_t i = 0; i < working_fields.size(); ++i) {
        if (EqualsNoCase(working_fields[i].name, name)) index = static_cast<int>(i);
      }
      // The shape field stands for the length, as it does in the build.
      const bool is_length = EqualsNoCase(name, kShapeLengthField) ||
                             (index >= 0 && working_fields[static_cast<size_t>(index)].type == FieldType::kGeometry);
      formula.fields.push_back(is_length ? kLength : index);
    }
    return formula;
  };
  for (const NetworkAttribute& attribute : schema.attributes) {
    // A descriptor describes the edge as it is, and a joined edge is another.
    if (attribute.usage == AttributeUsage::kDescriptor) continue;
    std::optional<Formula> along = formula_of(attribute.EvaluatorFor(edge_source, EdgeDirection::kAlong));
    std::optional<Formula> against = formula_of(attribute.EvaluatorFor(edge_source, EdgeDirection::kAgainst));
    // Only the attribute's address is stored, so the schema has to stay alive and in place as long
    // as this object.
    if (along && against) attributes_.push_back({&attribute, std::move(*along), std::move(*against)});
  }
}

double JoinedValues::Evaluate(const Evaluated& evaluated, const JoinedPiece& piece, bool backward) const {
  const NetworkAttribute& attribute = *evaluated.attribute;
  const bool is_cost = attribute.usage == AttributeUsage::kCost;
  // A piece digitized against the chain is travelled forward by its against evaluator.
  const Formula& formula = backward == piece.forward ? evaluated.against : evaluated.along;
  // A negative constant is returned unchanged, and for a cost Disagreeing then reads it as not
  // travellable.
  if (!formula.expression) return formula.constant;
  arguments_.clear();
  for (const int field : formula.fields) {
    if (field == kLength) {
      // Only attributes in length units get a converted length; for others, such as a restriction
      // without units, the expression sees meters.
      const Units units = attribute.units;
      arguments_.emplace_back(IsLengthUnit(units) ? ConvertUnits(piece.meters, Units::kMeters, units) : piece.meters);
    } else if (field < 0) {
      arguments_.emplace_back();
    } else {
      const Variant& value = piece.record->values[static_cast<size_t>(field)];
      if (value.IsText()) {
        arguments_.emplace_back(std::wstring(value.Text()));
      } else if (const std::optional<double> number = value.TryDouble()) {
        arguments_.emplace_back(*number);
      } else {
        arguments_.emplace_back();
      }
    }
  }
  // What a failed evaluation yields depends on the usage: a cost becomes not travellable, a
  // restriction applies, and a hierarchy has no value.
  const double failed = is_cost ? -1 : attribute.usage == AttributeUsage::kRestriction ? 1 : kNoValue;
  try {
    const expression::Value result = formula.expression->Evaluate(arguments_);
    if (attribute.data_type == AttributeDataType::kBoolean) return expression::IsTrue(result) ? 1 : 0;
    const double* number = std::get_if<double>(&result);
    // Text fails for each usage, but a null result fails only for a cost. Elsewhere it becomes
    // NaN, which matches another NaN in Same.
    if (std::holds_alternative<std::wstring>(result) || (!number && is_cost)) return failed;
    if (!number) return kNoValue;
    if (!std::isfinite(*number)) return failed;
    return attribute.data_type == AttributeDataType::kInteger ? std::nearbyint(*number) : *number;
  } catch (const expression::ExpressionError&) {
    return failed;
  }
}

const NetworkAttribute* JoinedValues::Disagreeing(const JoinedPiece& first, const JoinedPiece& second,
                                                  const JoinedPiece& joined) const {
  for (const Evaluated& evaluated : attributes_) {
    const bool is_cost = evaluated.attribute->usage == AttributeUsage::kCost;
    for (const bool backward : {false, true}) {
      const double one = Evaluate(evaluated, first, backward);
      const double two = Evaluate(evaluated, second, backward);
      const double both = Evaluate(evaluated, joined, backward);
      // For a restriction "!Shape! < 50" on pieces of 30 and 40, both give 1 but the joined 70
      // gives 0, so they disagree. For a cost, the signs are tested before the sum, since adding
      // -1 markers would mean nothing: either all three are negative or none may be.
      const bool agree = !is_cost                         ? Same(one, two) && Same(one, both)
                         : one < 0 || two < 0 || both < 0 ? one < 0 && two < 0 && both < 0
                                                          : std::abs(both - (one + two)) <= 1e-9 * (1 + one + two);
      if (!agree) return evaluated.attribute;
    }
  }
  return nullptr;
}

}  // namespace kovu
