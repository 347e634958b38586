/*
 * Checks, for each cost with a constant or field evaluator in both directions, whether the joined
 * edge's value equals the sum of its pieces' values. The constructor resolves the field names of
 * each expression to positions in a record once, so that Evaluate only has to fill an argument
 * list. Disagreeing runs Evaluate on both pieces and the joined edge, forward and backward, and
 * stops at the first mismatch. Evaluate reuses one mutable buffer, so two threads must not share
 * an object.
 */
#include "travexor/netdata/dissolve/joined_costs.h"

#include <cmath>
#include <variant>

#include "platform/framework/text.h"
#include "platform/framework/units.h"

namespace kovu {

JoinedCosts::JoinedCosts(const NetworkSchema& schema, const NetworkSource& edge_source,
                         const std::vector<Field>& working_fields) {
  const auto formula_of = [&](const Evaluator* evaluator) -> std::optional<Formula> {
    // An edge takes a constant as it is, whatever its length.
    if (const auto* constant = std::get_if<ConstantEvaluator>(evaluator)) return Formula{constant->value, {}, {}};
    const auto* field = std::get_if<FieldEvaluator>(evaluator);
    // Without a formula for both directions, a cost is left out of the comparison.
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
    if (attribute.usage != AttributeUsage::kCost) continue;
    std::optional<Formula> along = formula_of(attribute.EvaluatorFor(edge_source, EdgeDirection::kAlong));
    std::optional<Formula> against = formula_of(attribute.EvaluatorFor(edge_source, EdgeDirection::kAgainst));
    // The address of the attribute is kept, so the schema must outlive this object.
    if (along && against) costs_.push_back({&attribute, std::move(*along), std::move(*against)});
  }
}

std::optional<double> JoinedCosts::Evaluate(const Cost& cost, const CostedPiece& piece, bool backward) const {
  // A piece digitized against the chain is travelled forward by its against evaluator.
  const Formula& formula = backward == piece.forward ? cost.against : cost.along;
  // A constant ignores the length, so 5 on both pieces gives 10 against 5 on the joined edge and
  // disagrees, while 0 agrees.
  if (!formula.expression) return formula.constant >= 0 ? std::optional(formula.constant) : std::nullopt;
  const Units units = cost.attribute->units;
  arguments_.clear();
  for (const int field : formula.fields) {
    if (field == kLength) {
      arguments_.emplace_back(IsLengthUnit(units) ? ConvertUnits(piece.meters, Units::kMeters, units) : piece.meters);
    } else if (field < 0) {
      // An empty value holds the place of the missing field, because arguments are matched to
      // fields by position.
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
  try {
    const expression::Value result = formula.expression->Evaluate(arguments_);
    if (cost.attribute->data_type == AttributeDataType::kBoolean) return expression::IsTrue(result) ? 1.0 : 0.0;
    const double* number = std::get_if<double>(&result);
    if (!number || !std::isfinite(*number) || *number < 0) return std::nullopt;
    // Rounding comes before the comparison: pieces of 1.4 and 1.4 count as 1 + 1 = 2, but a joined
    // 2.8 counts as 3, which disagrees.
    return cost.attribute->data_type == AttributeDataType::kInteger ? std::nearbyint(*number) : *number;
  } catch (const expression::ExpressionError&) {
    return std::nullopt;
  }
}

const NetworkAttribute* JoinedCosts::Disagreeing(const CostedPiece& first, const CostedPiece& second,
                                                 const CostedPiece& joined) const {
  for (const Cost& cost : costs_) {
    for (const bool backward : {false, true}) {
      const std::optional<double> one = Evaluate(cost, first, backward);
      const std::optional<double> two = Evaluate(cost, second, backward);
      const std::optional<double> both = Evaluate(cost, joined, backward);
      if (!one && !two && !both) continue;
      // The tolerance grows with the sum, and the added 1 keeps it above zero when both pieces
      // cost nothing. For 20 and 30 it is 1e-9 * 51.
      if (!one || !two || !both || std::abs(*both - (*one + *two)) > 1e-9 * (1 + *one + *two)) return cost.attribute;
    }
  }
  return nullptr;
}

}  // namespace kovu
