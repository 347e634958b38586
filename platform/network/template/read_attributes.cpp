/*
 * Builds the schema's attributes from their section of a template, one element at a time in
 * document order. Each element fills a working attribute in a fixed order, settings, parameters
 * and then evaluators, because the evaluators are checked against the type, units and parameters
 * read before them. What an evaluator reads from another attribute is only noted at first and
 * checked after the last element, so that it may name an attribute listed later. The sources and
 * traffic sections must be in the schema beforehand, as the evaluators are checked against them at
 * once.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/framework/number_text.h"
#include "platform/network/expression/expression.h"
#include "platform/network/network_keywords.h"
#include "platform/network/template/element_reader.h"
#include "platform/network/template/vocabulary.h"

namespace kovu::network_template {
namespace {

/// Evaluation recurses along the attributes that evaluators read.
constexpr int kLongestChain = 32;

/// An evaluator of one attribute that reads another, which may be listed later.
struct Reference {
  // Kept for the error message, as the checks run when the element is no longer at hand.
  int line;
  std::wstring reader;
  std::wstring target;
  // Set for the attribute that <Traffic> names as timeNeutral, and not for the one a <Function>
  // reads.
  bool needs_time_cost;
};

// Depends on the units, so for the attribute being read it holds only after ReadUsageSettings.
bool IsTimeCost(const NetworkAttribute& attribute) {
  return attribute.usage == AttributeUsage::kCost && IsTimeUnit(attribute.units);
}

class AttributeReader {
 public:
  AttributeReader(NetworkSchema& schema, const NameChecker& names) : schema_(schema), names_(names) {}

  void Read(Element& e) {
    attribute_ = {};
    // Always finds a value, as ReadAttributes visits only the elements that this keyword table
    // names.
    attribute_.usage = *FindKeywordValue(kAttributeElements, e.name());
    attribute_.name = e.Text(L"name");
    if (schema_.FindAttribute(attribute_.name))
      e.Fail(Format(L"The attribute \"{}\" is listed twice.", attribute_.name));
    attribute_.use_by_default = e.Word(L"useByDefault", kBooleans, false);
    ReadUsageSettings(e);
    // Parameters are read before the evaluators wherever they stand in the element, since
    // ReadFunction looks them up in the working attribute.
    e.ForEach({L"Parameter"}, [&](Element& child) { ReadParameter(child); });
    e.ForEach({L"Constant", L"Field", L"Function", L"TurnDelay", L"Traffic", L"Script", L"Custom", L"PublicTransit"},
              [&](Element& child) { ReadAssignment(child); });
    // Ids count from 1 in the order of the list: with two attributes in the schema, the next gets
    // 3. The attribute joins the list only when complete, so the lookups above see just the
    // earlier ones.
    attribute_.id = static_cast<int32_t>(schema_.attributes.size()) + 1;
    schema_.attributes.push_back(std::move(attribute_));
  }

  void CheckReferences() const {
    for (const Reference& reference : references_) {
      const NetworkAttribute* target = schema_.FindAttribute(reference.target);
      if (!target)
        throw TemplateError(reference.line, Format(L"The network has no attribute \"{}\".", reference.target));
      if (reference.needs_time_cost && !IsTimeCost(*target)) {
        throw TemplateError(reference.line, Format(L"\"{}\" is no cost attribute in units of time.", target->name));
      }
    }
  }

  // Gives each attribute the length of the longest chain of references below it, by raising depths
  // until a pass changes nothing. If A reads B and B reads C, C has 0, B 1 and A 2. A cycle would
  // raise its members on every pass, so it is caught when a depth would pass kLongestChain; an
  // attribute that reads itself fails on pass 33. A longer chain without a cycle is refused as
  // well.
  void CheckForCycles() const {
    NoCaseMap<int> depth;
    // The exchange clears the flag for the coming pass, which sets it again if it raises a depth.
    // References may come in any order, so one pass need not be enough.
    for (bool grew = true; std::exchange(grew, false);) {
      for (const Reference& reference : references_) {
        const int needed = depth[reference.target] + 1;
        if (needed > kLongestChain) {
          throw TemplateError(reference.line, Format(L"The attribute \"{}\" depends on itself.", reference.reader));
        }
        if (needed <= depth[reference.reader]) continue;
        depth[reference.reader] = needed;
        grew = true;
      }
    }
  }

 private:
  void ReadUsageSettings(Element& e) {
    if (attribute_.usage == AttributeUsage::kRestriction) {
      // The usage may be a number or a keyword. The keyword is looked up only where the text is no
      // number, and a missing usage ends as kProhibited.
      const std::optional<double> number = ParseDouble(e.Text(L"usage", {}));
      attribute_.data_type = AttributeDataType::kBoolean;
      // A routing service may give the parameter a name of its own, by which its travel modes set it.
      attribute_.parameters.push_back({e.Text(L"usageParameter", kRestrictionUsageParameter), VT_R8,
                                       number ? *number : e.Word(L"usage", kRestrictionUsageKeywords, kProhibited),
                                       ParameterUsage::kRestrictionUsage});
    } else if (attribute_.usage == AttributeUsage::kHierarchy) {
      // The hierarchy being read is not in the schema yet, so one found here is an earlier one.
      if (schema_.HierarchyAttribute()) e.Fail(L"A network has at most one hierarchy.");
      attribute_.data_type = AttributeDataType::kInteger;
      schema_.hierarchy_level_maxima = e.PositiveIntegers(L"levelMaxima", {1, 2, 3});
      if (!std::ranges::is_sorted(schema_.hierarchy_level_maxima)) e.Fail(L"The levelMaxima must ascend.");
    } else {
      // Only this branch asks for "type" and "units", so either of them on a restriction or a
      // hierarchy is reported as unknown.
      attribute_.data_type = e.Word(L"type", kDataTypes, AttributeDataType::kDouble);
      attribute_.units = e.Word(L"units", kUnitWords, Units::kUnknown);
    }
  }

  void ReadParameter(Element& e) {
    AttributeParameter parameter;
    parameter.name = e.Text(L"name");
    if (attribute_.FindParameter(parameter.name))
      e.Fail(Format(L"The attribute already has the parameter \"{}\".", parameter.name));
    parameter.type = e.Word(L"type", kParameterTypes, VT_R8);
    // The type must be set by now, as the text is converted by the parameter itself. Without a
    // default the value is null.
    parameter.default_value = ReadParameterValue(e, parameter, e.Find(L"default"));
    attribute_.parameters.push_back(std::move(parameter));
  }

  void ReadAssignment(Element& e) {
    EvaluatorAssignment assignment;
    // Equal answers mean that both were given or neither was.
    if (e.Find(L"source").has_value() == e.Find(L"default").has_value())
      e.Fail(L"Expected either \"source\" or \"default\".");
    ElementType type = assignment.default_for = e.Word(L"default", kElementKinds, assignment.default_for);
    if (e.Find(L"source")) {
      const NetworkSource& source = ReadSourceName(e, L"source", schema_);
      assignment.source = source.name;
      type = source.element_type();
      // Asked only for edge sources, so a direction on a junction or turn source, or beside
      // "default", is reported as unknown.
      if (type == ElementType::kEdge) assignment.direction = e.Word(L"direction", kDirections, EdgeDirection::kNone);
    }
    // An edge source may have one evaluator for each direction, as the direction is part of the
    // comparison. The source names compare exactly because both are in the schema's spelling.
    for (const EvaluatorAssignment& other : attribute_.evaluators) {
      if (other.source == assignment.source && other.direction == assignment.direction &&
          other.default_for == assignment.default_for) {
        e.Fail(L"These elements already have an evaluator.");
      }
    }
    assignment.evaluator = ReadEvaluator(e, assignment.source, type);
    attribute_.evaluators.push_back(std::move(assignment));
  }

  Evaluator ReadEvaluator(Element& e, const std::wstring& source, ElementType type) {
    if (e.name() == L"Constant") return ReadConstant(e);
    if (e.name() == L"Field") return ReadField(e, source);
    if (e.name() == L"Function") return ReadFunction(e);
    if (e.name() == L"TurnDelay") return ReadTurnDelay(e, type);
    if (e.name() == L"Traffic") return ReadTraffic(e, type);
    if (IsPythonFieldExpression(e, source)) return ReadField(e, source);
    // Reached by <Custom>, <PublicTransit> and the scripts that are no field expression; their
    // text and settings are kept in the schema. An element name added to the list in Read needs a
    // branch above or an entry in kUnsupportedElements.
    return UnsupportedEvaluator{*FindKeywordValue(kUnsupportedElements, e.name()), e.Text(L"language", {}),
                                e.Text(L"classId", {}), e.Content()};
  }

  static ConstantEvaluator ReadConstant(Element& e) {
    if (const std::optional<bool> truth = FindKeywordValue(kBooleans, e.Content())) return {*truth ? 1.0 : 0.0};
    const std::optional<double> number = ParseDouble(e.Content());
    if (!number || !std::isfinite(*number)) e.Fail(Format(L"\"{}\": expected a number, true or false.", e.Content()));
    return {*number};
  }

  /// A Python script that is only an expression over the source's fields, such as "!Kovu_Hier!", is what <Field>
  /// holds, and is built as one.
  bool IsPythonFieldExpression(Element& e, const std::wstring& source) const {
    if (e.name() != L"Script" || !EqualsNoCase(e.Text(L"language", {}), L"Python")) return false;
    if (source.empty() || source == schema_.SystemJunctionSource()->name) return false;
    try {
      // Called only to see whether the text parses. The fields are looked up later in ReadField,
      // so a script that names an unknown field is an error and does not fall back to an
      // unsupported evaluator.
      FieldEvaluator{e.Content()}.FieldNames();
      return true;
    } catch (const expression::ExpressionError&) {
      return false;
    }
  }

  FieldEvaluator ReadField(Element& e, const std::wstring& source) const {
    if (source.empty() || source == schema_.SystemJunctionSource()->name)
      e.Fail(L"<Field> needs a source with fields of its own.");
    const FieldEvaluator evaluator{e.Content()};
    try {
      for (const std::wstring& field : evaluator.FieldNames()) {
        // The shape length is accepted without being looked up in the catalog.
        if (!EqualsNoCase(field, kShapeLengthField)) names_.Field(e, source, field);
      }
    } catch (const expression::ExpressionError& error) {
      e.Fail(error.reason);
    }
    return evaluator;
  }

  FunctionEvaluator ReadFunction(Element& e) {
    FunctionEvaluator function{e.Text(L"attribute"), e.Word(L"operator", kOperators), e.Text(L"parameter", {}),
                               e.Number(L"value", 0)};
    // Tests whether "value" is present, not what it holds, so an explicit value="0" is valid while
    // leaving out both attributes is not.
    if (function.parameter.empty() != e.Find(L"value").has_value())
      e.Fail(L"Expected either \"parameter\" or \"value\".");
    if (!function.parameter.empty() && !attribute_.FindParameter(function.parameter)) {
      e.Fail(Format(L"The attribute \"{}\" has no parameter \"{}\".", attribute_.name, function.parameter));
    }
    // Relies on the order of the enumeration: kLess and all that follow it are taken as
    // comparisons, so a new arithmetic operator has to come before kLess.
    if ((function.op >= FunctionOperator::kLess) != (attribute_.data_type == AttributeDataType::kBoolean)) {
      e.Fail(L"Expected a comparison for a boolean attribute, and one of + - * / for any other.");
    }
    references_.push_back({e.line(), attribute_.name, function.attribute, false});
    return function;
  }

  TurnDelayEvaluator ReadTurnDelay(Element& e, ElementType type) const {
    if (type != ElementType::kTurn || !IsTimeCost(attribute_))
      e.Fail(L"<TurnDelay> is for turns, in a cost with units of time.");
    TurnDelayEvaluator delays;
    delays.straight_angle = e.Number(L"straightAngle", delays.straight_angle);
    delays.reverse_angle = e.Number(L"reverseAngle", delays.reverse_angle);
    e.ForEach({L"Delay"}, [&](Element& child) {
      TurnDelayRule& rule = delays.rules.emplace_back();
      rule.turn = child.Word(L"turn", kTurnCategories);
      // PositiveInteger without a fallback fails on a missing attribute, so the optional
      // conditions are read only where present and otherwise stay as the rule was created.
      if (child.Find(L"fromLevel")) rule.from_level = child.PositiveInteger(L"fromLevel");
      if (child.Find(L"toLevel")) rule.to_level = child.PositiveInteger(L"toLevel");
      if (child.Find(L"intersection")) rule.at_intersection = child.Word(L"intersection", kBooleans);
      rule.seconds = child.Number(L"seconds");
    });
    return delays;
  }

  TrafficEvaluator ReadTraffic(Element& e, ElementType type) {
    if (type != ElementType::kEdge || !IsTimeCost(attribute_))
      e.Fail(L"<Traffic> is for edges, in a cost with units of time.");
    if (!schema_.traffic && !schema_.live_traffic && schema_.live_feed_settings.empty())
      e.Fail(L"<Traffic> needs the section <HistoricalTraffic>, <LiveTraffic> or <LiveTrafficFeeds>.");
    // Noted for CheckReferences, which requires the named attribute to be a cost in units of time
    // as well.
    references_.push_back({e.line(), attribute_.name, e.Text(L"timeNeutral"), true});
    return {references_.back().target};
  }

  NetworkSchema& schema_;
  const NameChecker& names_;
  // The attribute being read; Read resets it at the start and moves it into the schema at the end.
  NetworkAttribute attribute_;
  // Gathered over all attributes of the section, for the two checks at the end.
  std::vector<Reference> references_;
};

}  // namespace

void ReadAttributes(Element& section, NetworkSchema& schema, const NameChecker& names) {
  AttributeReader reader(schema, names);
  section.ForEach(Element::WordsOf(kAttributeElements), [&](Element& e) { reader.Read(e); });
  reader.CheckReferences();
  reader.CheckForCycles();
}

}  // namespace kovu::network_template
