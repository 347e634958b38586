/*
 * Answers property queries on an analysis layer's value. Describe looks in the stored generic
 * properties first, then among the fixed names, and last asks the base class. Lists are flattened
 * into property sets whose names end in a number from 0, and a companion count property tells a
 * caller how far to go.
 */
#include "platform/framework/arrays.h"
#include "travexor/base/value_text.h"
#include "travexor/gptools/framework/agent_tables.h"
#include "travexor/gptools/framework/layer_value.h"

namespace kovu {
namespace {

// Objects become their XML text, or stay as they are when that text is empty. Arrays become a
// VariantArray, and plain values pass through.
Variant ValueForScripts(const Variant& value) {
  if (const IUnknown* object = value.GetObject()) {
    const std::wstring xml = SerializeObjectToXmlText(object);
    return xml.empty() ? value : xml;
  }
  if (!value.GetArray()) return value;
  Ref<VariantArray> items;
  SafeArrayToVariantArray(value.GetArray(), &items);
  return items ? Variant(items) : Variant();
}

Ref<PropertySet> DescribeParameters(IRZAttributeParameterValueArray& values) {
  using Item = IRZAttributeParameterValue;
  const Ref<PropertySet> described = Make<PropertySet>();
  for (int32_t i = 0; i < Get(values, &IRZAttributeParameterValueArray::get_Count); ++i) {
    const Ref<Item> item = Get(values, &IRZAttributeParameterValueArray::get_Element, i);
    // The number in the names is the array index, so a null element leaves a gap. With element 1
    // of three null, the names end in 0 and 2, while ParameterCount still answers 3.
    if (!item) continue;
    described->SetProperty(Format(L"AttributeName{}", i), Get(item, &Item::get_AttributeName));
    described->SetProperty(Format(L"ParameterName{}", i), Get(item, &Item::get_ParameterName));
    described->SetProperty(Format(L"ParameterValue{}", i), ValueForScripts(Get(item, &Item::get_Value)));
  }
  return described;
}

Ref<PropertySet> DescribeLocators(const LocatorAgents& agents) {
  const Ref<PropertySet> described = Make<PropertySet>();
  // Numbers run without gaps, because `agents` already holds feature agents alone. LocatorCount
  // counts the same list, so with a count of 2 the sources are Source0 and Source1.
  for (size_t i = 0; i < agents.size(); ++i) {
    described->SetProperty(Format(L"Source{}", i), SourceNameOf(*agents[i]));
    described->SetProperty(Format(L"SnapType{}", i), SnapKeywordOf(*agents[i]));
    described->SetProperty(Format(L"SearchQuery{}", i), WhereClauseOf(*agents[i]));
  }
  return described;
}

Ref<ObjectArray> DescribeMembers(const std::vector<GPRZLayer::Member>& members) {
  const Ref<ObjectArray> described = Make<ObjectArray>();
  for (const GPRZLayer::Member& member : members) described->push_back(member.value);
  return described;
}

}  // namespace

Variant GPRZLayer::Describe(std::wstring_view property) const {
  if (!generic_properties_) return {};
  // Comes before the fixed names, so a generic property stored as, say, "Network" hides the answer
  // below.
  if (const Variant* generic = generic_properties_->Find(property)) return *generic;
  const auto is = [&](std::wstring_view name) { return EqualsNoCase(property, name); };
  // Without solver properties, or with an empty set, the query runs on to the base class.
  if (is(L"SolverProperties") && solver_properties_ && !solver_properties_->empty()) return solver_properties_;
  if (is(L"Network")) return network_;
  if (is(L"LocatorCount")) return static_cast<int32_t>(FeatureAgentsOf(definition_->locator).size());
  if (is(L"Locators") && definition_->locator) return DescribeLocators(FeatureAgentsOf(definition_->locator));
  // LocatorFlag answers true when there is no default locator, so the keyword is then
  // MATCH_TO_CLOSEST.
  if (is(L"FindClosest"))
    return LocatorFlag(&IRZLocatorDefinition::get_FindClosest) ? L"MATCH_TO_CLOSEST" : L"PRIORITY";
  if (is(L"SearchTolerance") && definition_->locator) return SearchToleranceValue()->GetAsText();
  if (is(L"Children")) return DescribeMembers(Members());
  if (is(L"ParameterCount")) return Get(parameter_values_, &IRZAttributeParameterValueArray::get_Count);
  if (is(L"Parameters")) return DescribeParameters(*parameter_values_);
  if (is(L"ExcludeRestrictedElements")) return L"EXCLUDE";
  return CompositeLayerValue::Describe(property);
}

}  // namespace kovu
