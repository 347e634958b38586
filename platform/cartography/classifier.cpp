/*
 * Prepares a renderer for one table, then tells row by row which of its classes applies.
 * Construction fills the list of classes, the readers that fetch a row's values, and one lookup:
 * values for unique values, upper bounds for class breaks, neither for a simple renderer. Classify
 * only reads these, going by whichever lookup is filled before it falls back on the default class.
 */
#include "platform/cartography/classifier.h"

#include <algorithm>

#include "platform/cartography/feature_expression.h"

namespace kovu::carto {

Classifier::Classifier(const Renderer& renderer, const Fields& fields) {
  std::visit([&](const auto& kind) { Prepare(kind, fields); }, renderer);
}

void Classifier::Prepare(const SimpleRenderer& renderer, const Fields&) { AddDefaultClass(renderer.symbol, {}); }

void Classifier::Prepare(const UniqueValueRenderer& renderer, const Fields& fields) {
  ReadValuesFrom(renderer.value_expression, renderer.value_fields, fields);
  for (const UniqueValueGroup& group : renderer.groups) {
    for (const UniqueValueClass& value_class : group.classes) {
      // Must come before the push, since the size is then the index of the class about to be
      // added. A value listed twice keeps its first class.
      for (const UniqueValue& value : value_class.values) classes_by_value_.try_emplace(value, classes_.size());
      classes_.push_back({&value_class.symbol, value_class.label});
    }
  }
  if (renderer.use_default_symbol) AddDefaultClass(renderer.default_symbol, renderer.default_label);
}

void Classifier::Prepare(const ClassBreaksRenderer& renderer, const Fields& fields) {
  ReadValuesFrom(renderer.value_expression, {renderer.value_field}, fields);
  // Bounds and classes grow in step, so the index of a bound is also that of its class.
  for (const ClassBreak& class_break : renderer.breaks) {
    upper_bounds_.push_back(class_break.upper_bound);
    classes_.push_back({&class_break.symbol, class_break.label});
  }
  AddDefaultClass(renderer.default_symbol, renderer.default_label);
}

void Classifier::ReadValuesFrom(const std::optional<ExpressionInfo>& expression,
                                const std::vector<std::wstring>& field_names, const Fields& fields) {
  if (expression) {
    readers_.push_back(
        std::bind_front(&FeatureExpression::Evaluate, FeatureExpression(expression->expression, fields)));
    return;
  }
  for (const std::wstring& name : field_names) {
    readers_.push_back([field = fields.IndexOf(name)](const Row& row) { return row.Value(field); });
  }
}

void Classifier::AddDefaultClass(const Symbol& symbol, const std::wstring& label) {
  // Without a symbol `default_class_` stays empty, and rows that match nothing get no class.
  if (!symbol) return;
  default_class_ = classes_.size();
  classes_.push_back({&symbol, label});
}

std::optional<size_t> Classifier::Classify(const Row& row) const {
  if (!classes_by_value_.empty()) {
    UniqueValue key;
    // The parts of the key follow the order of the readers, and so of the value fields.
    for (const auto& read : readers_) {
      const Variant value = read(row);
      key.push_back(value.HasValue() ? LabelText(value) : std::wstring(kNullFieldValue));
    }
    if (const auto found = classes_by_value_.find(key); found != classes_by_value_.end()) return found->second;
  } else if (!upper_bounds_.empty()) {
    const std::optional<double> number = readers_.front()(row).TryDouble();
    // The first bound not below the number wins, so the bounds must ascend: with 10 and 20, 10
    // gives class 0, 10.5 class 1 and 25 the default, as does a value that is no number.
    const auto bound = std::ranges::find_if(upper_bounds_, [&](double upper) { return number && *number <= upper; });
    if (bound != upper_bounds_.end()) return bound - upper_bounds_.begin();
  }
  return default_class_;
}

}  // namespace kovu::carto
