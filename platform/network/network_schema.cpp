/*
 * Answers look-ups on a network schema and keeps its IDs and names consistent. The look-ups return
 * pointers into the schema's own vectors, so a result holds only until that vector changes. The
 * Find methods give null for a miss, while Source and Attribute wrap them and throw E_INVALIDARG.
 * Complete assigns the IDs that the look-ups by number use as a shortcut, and Rename rewrites
 * evaluator assignments because these refer to sources by name.
 */
#include "platform/network/network_schema.h"

#include <algorithm>

#include "platform/framework/text.h"
#include "platform/network/expression/expression.h"
#include "platform/network/network_keywords.h"

namespace kovu {
namespace {

template <typename T, typename Predicate>
const T* FindIf(const std::vector<T>& items, Predicate predicate) {
  const auto found = std::ranges::find_if(items, predicate);
  return found == items.end() ? nullptr : &*found;
}

template <typename T>
const T* FindNamed(const std::vector<T>& items, std::wstring_view name) {
  return FindIf(items, [&](const T& item) { return EqualsNoCase(item.name, name); });
}

template <typename T>
const T* FindNumbered(const std::vector<T>& items, int32_t id) {
  // After Complete, ID 3 lies at index 2 and is found without a scan. The range test keeps an ID
  // of 0 or below from indexing, and the comparison of the stored ID sends a list numbered
  // otherwise to the scan.
  if (id >= 1 && static_cast<size_t>(id) <= items.size() && items[id - 1].id == id) return &items[id - 1];
  return FindIf(items, [&](const T& item) { return item.id == id; });
}

template <typename Kind, typename Predicate>
bool HasEvaluator(const NetworkAttribute& attribute, Predicate predicate) {
  return std::ranges::any_of(attribute.evaluators, [&](const EvaluatorAssignment& assignment) {
    const Kind* evaluator = std::get_if<Kind>(&assignment.evaluator);
    return evaluator && predicate(*evaluator);
  });
}

}  // namespace

std::vector<std::wstring> FieldEvaluator::FieldNames() const {
  return expression::FieldExpression(expression).fields();
}

std::optional<Variant> AttributeParameter::Convert(Variant value) const {
  if (!value.HasValue()) return Variant::Null();
  if (usage == ParameterUsage::kRestrictionUsage) {
    // Keywords come before the type change because text such as "AVOID_LOW" is no number; here it
    // gives 1.3. Text that matches no keyword goes on to the conversion.
    if (const std::optional<double> factor = FindKeywordValue(kRestrictionUsageKeywords, value.Text())) return *factor;
  }
  if (Failed(value.TryChangeType(type))) return std::nullopt;
  return value;
}

const AttributeParameter* NetworkAttribute::FindParameter(std::wstring_view parameter_name) const {
  return FindNamed(parameters, parameter_name);
}

const AttributeParameter* NetworkAttribute::RestrictionUsageParameter() const {
  const auto found = std::ranges::find(parameters, ParameterUsage::kRestrictionUsage, &AttributeParameter::usage);
  return found == parameters.end() ? nullptr : &*found;
}

const Evaluator* NetworkAttribute::EvaluatorFor(const NetworkSource& source, EdgeDirection direction) const {
  // An assignment for the wanted direction wins over one for kNone, whatever their order in the
  // list. If the source has neither, the default for its element type applies, even where the
  // source has an evaluator for the other direction.
  for (const EdgeDirection wanted : {direction, EdgeDirection::kNone}) {
    const EvaluatorAssignment* own = FindIf(evaluators, [&](const EvaluatorAssignment& assignment) {
      return assignment.direction == wanted && EqualsNoCase(assignment.source, source.name);
    });
    if (own) return &own->evaluator;
  }
  return DefaultEvaluator(source.element_type());
}

const Evaluator* NetworkAttribute::DefaultEvaluator(ElementType type) const {
  // An empty source name marks an assignment as a default, and default_for then tells which
  // element type it serves.
  const EvaluatorAssignment* found = FindIf(evaluators, [&](const EvaluatorAssignment& assignment) {
    return assignment.source.empty() && assignment.default_for == type;
  });
  return found ? &found->evaluator : nullptr;
}

bool NetworkAttribute::HasUnsupportedEvaluator(std::optional<UnsupportedEvaluator::Kind> kind) const {
  return HasEvaluator<UnsupportedEvaluator>(*this,
                                            [&](const auto& evaluator) { return !kind || evaluator.kind == kind; });
}

bool NetworkAttribute::UsesScriptLanguage(std::wstring_view language) const {
  return HasEvaluator<UnsupportedEvaluator>(*this, [&](const auto& evaluator) {
    return evaluator.kind == UnsupportedEvaluator::Kind::kScript && EqualsNoCase(evaluator.language, language);
  });
}

const NetworkSource* NetworkSchema::FindSource(std::wstring_view source_name) const {
  return FindNamed(sources, source_name);
}

const NetworkSource* NetworkSchema::FindSource(int32_t id) const { return FindNumbered(sources, id); }

const NetworkSource* NetworkSchema::SystemJunctionSource() const {
  return FindIf(sources, [](const NetworkSource& source) { return source.type == NetworkSourceType::kSystemJunction; });
}

const NetworkAttribute* NetworkSchema::FindAttribute(std::wstring_view attribute_name) const {
  return FindNamed(attributes, attribute_name);
}

const NetworkAttribute* NetworkSchema::FindAttribute(int32_t id) const { return FindNumbered(attributes, id); }

const NetworkAttribute* NetworkSchema::HierarchyAttribute() const {
  return FindIf(attributes,
                [](const NetworkAttribute& attribute) { return attribute.usage == AttributeUsage::kHierarchy; });
}

const TravelModeSettings* NetworkSchema::FindTravelMode(std::wstring_view mode_name) const {
  return FindNamed(travel_modes, mode_name);
}

const NetworkSource& NetworkSchema::Source(int32_t id) const {
  if (const NetworkSource* source = FindSource(id)) return *source;
  throw HrException(E_INVALIDARG, Format(L"The network \"{}\" has no source with the ID {}.", name, id));
}

const NetworkAttribute& NetworkSchema::Attribute(int32_t id) const {
  if (const NetworkAttribute* attribute = FindAttribute(id)) return *attribute;
  throw HrException(E_INVALIDARG, Format(L"The network \"{}\" has no attribute with the ID {}.", name, id));
}

const NetworkAttribute& NetworkSchema::Attribute(std::wstring_view attribute_name) const {
  if (const NetworkAttribute* attribute = FindAttribute(attribute_name)) return *attribute;
  throw HrException(E_INVALIDARG, Format(L"The network \"{}\" has no attribute \"{}\".", name, attribute_name));
}

// Each maximum belongs to its own level, and the first one not exceeded decides, so they need to
// ascend. With maxima 1, 3 and 5, the value 3 passes level 1 and stops at 2, while 9 ends on 3.
// The negated comparison also sends NaN to the last level. Without maxima the result is 1.
int32_t NetworkSchema::HierarchyLevelOf(double value) const {
  int32_t level = 1;
  while (level < HierarchyLevelCount() && !(value <= hierarchy_level_maxima[level - 1])) ++level;
  return level;
}

void NetworkSchema::Complete() {
  // Added before the move and the numbering, so that the new source takes part in both.
  if (!SystemJunctionSource()) {
    NetworkSource& junctions = sources.emplace_back();
    junctions.name = SystemJunctionName();
    junctions.type = NetworkSourceType::kSystemJunction;
  }
  // The partition is stable, so sources otherwise keep their order, and it precedes the numbering
  // so that IDs match places. A turn source T and an edge source E, with the junctions J appended,
  // become E, J, T with the IDs 1, 2, 3.
  std::ranges::stable_partition(
      sources, [](const NetworkSource& source) { return source.element_type() != ElementType::kTurn; });
  for (int32_t id = 0; NetworkSource & source : sources) source.id = ++id;
  for (int32_t id = 0; NetworkAttribute & attribute : attributes) {
    attribute.id = ++id;
    if (attribute.usage != AttributeUsage::kRestriction) continue;
    attribute.data_type = AttributeDataType::kBoolean;
    // Looked up by usage, so a parameter under another name counts too, and a second call to
    // Complete adds nothing.
    if (attribute.RestrictionUsageParameter()) continue;
    attribute.parameters.insert(attribute.parameters.begin(), {std::wstring(kRestrictionUsageParameter), VT_R8,
                                                               kProhibited, ParameterUsage::kRestrictionUsage});
  }
}

void NetworkSchema::Rename(std::wstring_view new_name) {
  name = new_name;
  const auto junctions = std::ranges::find(sources, NetworkSourceType::kSystemJunction, &NetworkSource::type);
  if (junctions == sources.end()) return;
  // SystemJunctionName builds on the name set above, so that assignment has to come first. The old
  // name is kept to find the evaluators that refer to it; left unchanged, they would no longer
  // match the source and EvaluatorFor would fall back to the default.
  const std::wstring old_name = std::exchange(junctions->name, SystemJunctionName());
  for (NetworkAttribute& attribute : attributes) {
    for (EvaluatorAssignment& assignment : attribute.evaluators) {
      if (EqualsNoCase(assignment.source, old_name)) assignment.source = junctions->name;
    }
  }
}

}  // namespace kovu
