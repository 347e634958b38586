/*
 * Derives from a network schema the rules by which fields of the edge source are compared and
 * merged when edges are joined. Build runs five steps in a fixed order, and each adds comparators
 * to one list while claiming the field names they cover. The first step to claim a field decides
 * its treatment, and later steps pass over it, so the order of the steps is part of the result.
 * Fields are either duplicated, meaning their values must stay, or summed, which is kept for
 * costs. Evaluators that fit no rule end the build with an exception, while doubtful ones only
 * leave a warning.
 */
#include "travexor/netdata/dissolve/rule_set.h"

#include <algorithm>
#include <limits>

#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "travexor/netdata/dissolve/messages.h"
#include "travexor/netdata/dissolve/summation_comparators.h"

namespace kovu {
namespace {

/// The kinds of evaluator as the rules tell them apart.
enum class EvaluatorKind {
  // No evaluator is set for the direction.
  kNone,
  kField,
  kConstant,
  /// Worked out at solve time, or not here at all: needs no rule, but must apply in both directions.
  kSolveTime,
  // Kept apart from the solve-time kinds because AddAttributeRules refuses it outright.
  kPublicTransit,
};

// Whatever is not a field, constant or public transit evaluator falls through to the solve-time
// kind, including unsupported evaluators of other kinds.
EvaluatorKind KindOf(const Evaluator* evaluator) {
  if (evaluator == nullptr) return EvaluatorKind::kNone;
  if (std::holds_alternative<FieldEvaluator>(*evaluator)) return EvaluatorKind::kField;
  if (std::holds_alternative<ConstantEvaluator>(*evaluator)) return EvaluatorKind::kConstant;
  if (const auto* unsupported = std::get_if<UnsupportedEvaluator>(evaluator)) {
    if (unsupported->kind == UnsupportedEvaluator::Kind::kPublicTransit) return EvaluatorKind::kPublicTransit;
  }
  return EvaluatorKind::kSolveTime;
}

// Throws, so code after a call can rely on the refused condition not holding, and no half-built
// rule set reaches the caller of Build.
[[noreturn]] void Refuse(HRESULT code, std::wstring text = {}) { throw HrException(code, text); }

bool ContainsNoCase(std::vector<std::wstring> const& names, std::wstring_view name) {
  return std::ranges::any_of(names, [&](const std::wstring& entry) { return EqualsNoCase(entry, name); });
}

// Order and case do not count, so {A, B} equals {b, a}. Testing one way is enough because the
// sizes are equal, provided that no name is repeated.
bool SameFieldsNoCase(const std::vector<std::wstring>& along, const std::vector<std::wstring>& against) {
  return along.size() == against.size() &&
         std::ranges::all_of(along, [&](const std::wstring& name) { return ContainsNoCase(against, name); });
}

/// Whether the text holds the code in quotes somewhere after its first character, as a test of a one-way field does.
bool TestsQuotedCode(std::wstring_view logic, std::wstring_view code) {
  // Both texts are lowered, so !Oneway! == "Ft" is found when looking for FT.
  const std::wstring text = ToLower(logic);
  const std::wstring folded = ToLower(code);
  for (const wchar_t quote : {L'"', L'\''}) {
    const std::wstring quoted = quote + folded + quote;
    const size_t at = text.find(quoted);
    if (at != std::wstring::npos && at > 0) return true;
  }
  return false;
}

// One of the two codes is enough. The quotes matter: a field named FT_Minutes in the expression
// does not make it one-way logic.
bool IsOnewayLogic(std::wstring_view logic) {
  if (logic.empty()) return false;
  return TestsQuotedCode(logic, L"TF") || TestsQuotedCode(logic, L"FT");
}

}  // namespace

bool DissolveRuleSet::IsFieldNameUsed(std::wstring_view name) const { return ContainsNoCase(used_, name); }

std::vector<std::wstring> DissolveRuleSet::FieldsRead(const FieldEvaluator& evaluator) const {
  return evaluator.FieldNames();
}

// Works on its own copy and keeps the order of the names that remain.
std::vector<std::wstring> DissolveRuleSet::Unused(std::vector<std::wstring> names) const {
  std::erase_if(names, [&](const std::wstring& name) { return IsFieldNameUsed(name); });
  return names;
}

DissolveRuleSet DissolveRuleSet::Build(const NetworkSchema& schema) {
  // Only the first edge source gets rules.
  const auto edge_source = std::ranges::find(schema.sources, NetworkSourceType::kEdgeFeature, &NetworkSource::type);
  if (edge_source == schema.sources.end()) Refuse(E_UNEXPECTED, L"The network has no edge source.");
  DissolveRuleSet rules(schema, *edge_source);
  // The order settles conflicts. A street name field that a cost also reads is claimed here first
  // and so is duplicated, never summed.
  rules.AddSourceFieldRules();
  rules.AddElevationRule();
  rules.AddGeneratedFieldRules();
  rules.AddAttributeRules();
  rules.AddLastRules();
  return rules;
}

// An empty name means that the setting is not filled in. Claiming the name along with adding the
// rule is what keeps a field from getting a second rule.
void DissolveRuleSet::AddDuplicationIfFree(const std::wstring& field) {
  if (field.empty() || IsFieldNameUsed(field)) return;
  Use(field);
  comparators.push_back(std::make_unique<UndirectedDuplicationComparator>(field));
}

void DissolveRuleSet::AddSourceFieldRules() {
  // A source without directions settings has no fields that directions read.
  if (!edge_source_->directions) return;
  const SourceDirections& directions = *edge_source_->directions;
  AddDuplicationIfFree(directions.administrative_area_field);
  // Several sets of names may share a field, such as the language; the first set claims it and the
  // others pass over it.
  for (const StreetNameFields& names : directions.street_names) {
    for (const std::wstring* field :
         {&names.prefix_direction, &names.prefix_type, &names.base, &names.suffix_type, &names.suffix_direction,
          &names.full_name, &names.highway_direction, &names.language, &names.name_class}) {
      AddDuplicationIfFree(*field);
    }
  }
  const ShieldSettings& shields = directions.shields;
  for (const std::wstring* field : {&shields.type_field, &shields.number_field, &shields.combined_field}) {
    AddDuplicationIfFree(*field);
  }
}

void DissolveRuleSet::AddElevationRule() {
  const std::wstring& from_end = edge_source_->from_elevation_field;
  const std::wstring& to_end = edge_source_->to_elevation_field;
  // The two ends are handled as a pair or not at all, since an edge digitized the other way has
  // its ends swapped. If one name is empty or taken, the other stays free for later steps.
  if (from_end.empty() || to_end.empty() || IsFieldNameUsed(from_end) || IsFieldNameUsed(to_end)) return;
  Use(from_end);
  Use(to_end);
  comparators.push_back(std::make_unique<DirectedEndpointDuplicationComparator>(from_end, to_end));
}

void DissolveRuleSet::AddGeneratedFieldRules() {
  for (const NetworkAttribute& cost : schema_->attributes) {
    if (cost.usage != AttributeUsage::kCost) continue;
    // Looks for attributes numbered from 1 without gaps. For a cost named Minutes the first is
    // Kovu_Minutes_1_B, with the fields Kovu_Minutes_1_BF and Kovu_Minutes_1_BT. The first number
    // without an attribute ends the search, so a later one after a gap is not found.
    for (int n = 1;; ++n) {
      const std::wstring generated = L"Kovu_" + cost.name + L"_" + std::to_wstring(n) + L"_B";
      if (std::ranges::find(schema_->attributes, generated, &NetworkAttribute::name) == schema_->attributes.end()) {
        break;
      }
      const std::wstring from_to = generated + L"F";
      const std::wstring to_from = generated + L"T";
      // A pair with a taken name is skipped, but the search goes on with the next number.
      if (!IsFieldNameUsed(from_to) && !IsFieldNameUsed(to_from)) {
        Use(from_to);
        Use(to_from);
        comparators.push_back(std::make_unique<DirectedDuplicationComparator>(from_to, to_from));
      }
    }
  }
}

void DissolveRuleSet::AddAttributeRules() {
  const auto evaluators = [&](const NetworkAttribute& attribute) {
    return std::pair{attribute.EvaluatorFor(*edge_source_, EdgeDirection::kAlong),
                     attribute.EvaluatorFor(*edge_source_, EdgeDirection::kAgainst)};
  };
  // One-way restrictions first, so that their field is never duplicated as a plain value.
  for (const NetworkAttribute& attribute : schema_->attributes) {
    const auto [along, against] = evaluators(attribute);
    // This pass looks at all attributes, so the next one need not deal with public transit
    // evaluators.
    if (KindOf(along) == EvaluatorKind::kPublicTransit || KindOf(against) == EvaluatorKind::kPublicTransit) {
      Refuse(E_UNEXPECTED, L"The network attribute " + attribute.name + L" uses a public transit evaluator.");
    }
    if (KindOf(along) != EvaluatorKind::kField || KindOf(against) != EvaluatorKind::kField) continue;
    if (attribute.usage != AttributeUsage::kRestriction || attribute.units != Units::kUnknown ||
        attribute.data_type != AttributeDataType::kBoolean) {
      continue;
    }
    const auto& along_field = std::get<FieldEvaluator>(*along);
    const auto& against_field = std::get<FieldEvaluator>(*against);
    // Exactly one field in each direction is also what lets AddOnewayRestrictionRule take the
    // first name of each list.
    if (along_field.FieldNames().size() != 1 || against_field.FieldNames().size() != 1) continue;
    // The along expression alone decides whether the logic counts as one-way.
    if (IsOnewayLogic(along_field.expression)) AddOnewayRestrictionRule(attribute, along_field, against_field);
  }
  // Then the descriptors, restrictions and hierarchies, whose values must stay; then the costs, which may be summed.
  for (const bool costs : {false, true}) {
    for (const NetworkAttribute& attribute : schema_->attributes) {
      if ((attribute.usage == AttributeUsage::kCost) != costs) continue;
      const auto [along, against] = evaluators(attribute);
      const EvaluatorKind along_kind = KindOf(along);
      const EvaluatorKind against_kind = KindOf(against);
      const auto mismatch = [&] {
        Refuse(E_INVALIDARG,
               L"The network attribute " + attribute.name + L" uses evaluators of different kinds in each direction.");
      };
      if (along_kind == EvaluatorKind::kField) {
        if (against_kind != EvaluatorKind::kField) mismatch();
        // Reading the against evaluator as a field evaluator is valid here because mismatch throws
        // and does not return.
        AddFieldEvaluatorRules(attribute, std::get<FieldEvaluator>(*along), std::get<FieldEvaluator>(*against));
      } else if (along_kind == EvaluatorKind::kSolveTime) {
        if (against_kind != EvaluatorKind::kSolveTime) mismatch();
      } else if (along_kind == EvaluatorKind::kConstant || against_kind == EvaluatorKind::kField ||
                 against_kind == EvaluatorKind::kSolveTime) {
        // Reached with a constant along, or with nothing along but a field or solve-time evaluator
        // against. Two constants pass without a rule, since they read no field.
        if (against_kind != EvaluatorKind::kConstant) mismatch();
      }
    }
  }
}

void DissolveRuleSet::AddOnewayRestrictionRule(const NetworkAttribute& attribute, const FieldEvaluator& along,
                                               const FieldEvaluator& against) {
  const std::vector<std::wstring> along_fields = FieldsRead(along);
  const std::vector<std::wstring> against_fields = FieldsRead(against);
  if (along_fields.size() != against_fields.size() && along_fields.size() != 1) Refuse(E_INVALIDARG);
  if (!EqualsNoCase(along_fields.front(), against_fields.front())) {
    Refuse(E_INVALIDARG, L"The one-way restriction " + attribute.name + L" reads different fields in each direction.");
  }
  const std::wstring& field = along_fields.front();
  // Several restrictions may read the same one-way field, and one rule serves them all.
  if (IsFieldNameUsed(field)) return;
  Use(field);
  // The two lists keep the codes of the two directions apart, each with its long spelling before
  // the short one.
  comparators.push_back(std::make_unique<DirectedParsedValueComparator>(field, std::vector<std::wstring>{L"FT", L"F"},
                                                                        std::vector<std::wstring>{L"TF", L"T"}));
  warnings.push_back({Message::DissolveOnewayAssumed.id, Message::DissolveOnewayAssumed(attribute.name, field)});
}

// Sorts a pair of field evaluators by how many unclaimed fields each direction reads: none needs
// nothing, one each makes a single rule, and the rest goes to the rules for several fields or is
// refused.
void DissolveRuleSet::AddFieldEvaluatorRules(const NetworkAttribute& attribute, const FieldEvaluator& along,
                                             const FieldEvaluator& against) {
  std::vector<std::wstring> along_fields = FieldsRead(along);
  std::vector<std::wstring> against_fields = FieldsRead(against);
  if (attribute.usage != AttributeUsage::kCost) {
    if (SameFieldsNoCase(along_fields, against_fields) && along.expression != against.expression) {
      // Fields claimed earlier are left out, so a one-way restriction, whose two expressions
      // normally differ, is not warned about a second time.
      const std::vector<std::wstring> unused = Unused(along_fields);
      if (!unused.empty()) {
        const std::wstring joined = Join(unused, L", ");
        warnings.push_back(
            {Message::DissolveDifferingLogic.id, Message::DissolveDifferingLogic(attribute.name, joined)});
      }
    }
  } else if (AddConditionalCostRules(attribute, along, along_fields, against_fields)) {
    return;
  }
  // The conditional form had to be tested on the full lists first, since it needs both names even
  // when one is already claimed. From here on only unclaimed fields count.
  along_fields = Unused(std::move(along_fields));
  against_fields = Unused(std::move(against_fields));
  if (along_fields.empty() && against_fields.empty()) return;
  if (along_fields.size() == 1 && against_fields.size() == 1) {
    AddSingleFieldRule(attribute, along_fields.front(), against_fields.front());
  } else if (along_fields.size() == 1) {
    // The against direction has none or several unclaimed fields here, so they cannot be paired
    // with the one along.
    Refuse(E_FAIL, Message::DissolveFieldCountsDiffer(attribute.name));
  } else {
    AddMultiFieldRules(attribute, std::move(along_fields), std::move(against_fields));
  }
}

void DissolveRuleSet::AddSingleFieldRule(const NetworkAttribute& attribute, const std::wstring& along,
                                         const std::wstring& against) {
  if (along.empty() || against.empty()) Refuse(E_UNEXPECTED);
  const bool sums = attribute.usage == AttributeUsage::kCost;
  // One field read in both directions holds a single value for the edge, whichever way it was
  // digitized, so an undirected rule fits.
  if (EqualsNoCase(along, against)) {
    if (IsFieldNameUsed(along)) return;
    Use(along);
    if (sums) {
      auto comparator = std::make_unique<UndirectedSummationComparator>(along);
      // The set-up has to come before the move, which leaves the local pointer empty.
      SetUpSummation(*comparator, attribute.units);
      comparators.push_back(std::move(comparator));
    } else {
      comparators.push_back(std::make_unique<UndirectedDuplicationComparator>(along));
    }
    return;
  }
  const bool along_used = IsFieldNameUsed(along);
  const bool against_used = IsFieldNameUsed(against);
  if (along_used && against_used) return;
  // With just one of the names claimed, the pair would be split between two rules, though its
  // fields belong together.
  if (along_used || against_used) {
    Refuse(E_INVALIDARG, L"The fields " + along + L" and " + against + L" of the network attribute " + attribute.name +
                             L" are not dissolved by one rule.");
  }
  // Different fields hold one value per digitized direction, such as 2 minutes along and 3
  // against. A piece that runs the other way swaps their roles, so one directed rule must cover
  // both.
  Use(along);
  Use(against);
  if (sums) {
    auto comparator = std::make_unique<DirectedSummationComparator>(along, against);
    SetUpSummation(*comparator, attribute.units);
    comparators.push_back(std::move(comparator));
  } else {
    comparators.push_back(std::make_unique<DirectedDuplicationComparator>(along, against));
  }
}

void DissolveRuleSet::AddMultiFieldRules(const NetworkAttribute& attribute, std::vector<std::wstring> along,
                                         std::vector<std::wstring> against) {
  // A cost cannot fall back on duplication here: its fields would have to be summed, and which of
  // several fields to sum is not known.
  if (attribute.usage == AttributeUsage::kCost) Refuse(E_FAIL, Message::DissolveTooManyFields(attribute.name));
  along = Unused(std::move(along));
  against = Unused(std::move(against));
  if (along.empty()) {
    if (against.empty()) return;
    Refuse(E_FAIL, Message::DissolveFieldCountsDiffer(attribute.name));
  }
  if (along.size() != against.size()) Refuse(E_FAIL, Message::DissolveFieldCountsDiffer(attribute.name));
  if (!SameFieldsNoCase(along, against)) Refuse(E_FAIL, Message::DissolveFieldsDiffer(attribute.name));
  // Going through the along names covers the against names too, since the lists were just found to
  // hold the same fields.
  for (const std::wstring& field : along) {
    if (IsFieldNameUsed(field)) return;
    Use(field);
    comparators.push_back(std::make_unique<UndirectedDuplicationComparator>(field));
  }
}

// A cost that chooses its formula by one field and measures with another, such as
// "!Meters! * 1.5 if !RoadClass! == 4 else !Meters!": the measure is summed and the selector must stay.
bool DissolveRuleSet::AddConditionalCostRules(const NetworkAttribute& attribute, const FieldEvaluator& along,
                                              const std::vector<std::wstring>& along_fields,
                                              const std::vector<std::wstring>& against_fields) {
  // The lists must match in order and case as well, which is stricter than the comparison for
  // other attributes.
  if (along_fields.size() != 2 || along_fields != against_fields) return false;
  const size_t condition = along.expression.find(L" if ");
  if (condition == std::wstring::npos) return false;
  // Only the part from the condition on is searched, because the measure often stands before it as
  // well.
  const std::wstring_view tail = std::wstring_view(along.expression).substr(condition);
  const auto where = [&](const std::wstring& field) {
    const size_t at = tail.find(L"!" + field + L"!");
    // A field that does not occur after the condition gets the largest position and so cannot be
    // taken for the selector if the other one occurs.
    return at == std::wstring_view::npos ? std::numeric_limits<size_t>::max() : at;
  };
  const size_t first = where(along_fields[0]);
  const size_t second = where(along_fields[1]);
  if (first == std::numeric_limits<size_t>::max() && second == std::numeric_limits<size_t>::max()) return false;
  // The field named first after the condition is the selector. In the example above, RoadClass
  // stands at position 4 of the tail and Meters at 26, so RoadClass is duplicated and Meters
  // summed.
  const std::wstring& selector = first <= second ? along_fields[0] : along_fields[1];
  const std::wstring& measure = first <= second ? along_fields[1] : along_fields[0];
  // Several costs may share a measure or a selector, so each is claimed separately and only if
  // still free.
  if (!IsFieldNameUsed(measure)) {
    Use(measure);
    auto comparator = std::make_unique<UndirectedSummationComparator>(measure);
    SetUpSummation(*comparator, attribute.units);
    comparators.push_back(std::move(comparator));
  }
  AddDuplicationIfFree(selector);
  // The form was recognized, so the caller stops here even if both fields already had rules.
  return true;
}

// Mapped fields come last so that a field an attribute also reads keeps the rule of that
// attribute, such as a sum for a cost.
void DissolveRuleSet::AddLastRules() {
  if (!edge_source_->directions) return;
  for (const DirectionsFieldMapping& mapping : edge_source_->directions->field_mappings) {
    // A free single field settles the mapping. If it is empty or taken, the pair of directed
    // fields is tried instead.
    if (!mapping.field.empty() && !IsFieldNameUsed(mapping.field)) {
      AddDuplicationIfFree(mapping.field);
      continue;
    }
    const std::wstring& from_to = mapping.from_field;
    const std::wstring& to_from = mapping.to_field;
    if (from_to.empty() || to_from.empty() || IsFieldNameUsed(from_to) || IsFieldNameUsed(to_from)) continue;
    // A mapping may name one field for both directions, which then needs no directed rule.
    if (EqualsNoCase(from_to, to_from)) {
      AddDuplicationIfFree(from_to);
    } else {
      Use(from_to);
      Use(to_from);
      comparators.push_back(std::make_unique<DirectedDuplicationComparator>(from_to, to_from));
    }
  }
}

}  // namespace kovu
