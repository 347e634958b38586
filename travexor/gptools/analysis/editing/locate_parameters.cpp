/*
 * Builds the search parameters of the locating tools and carries their settings between the
 * parameters, the layer value and the layer itself. During validation, an empty parameter is
 * filled from the settings of the class, and a given one that passes its check is staged in the
 * layer value. A copy of the staged locator can then be taken for a load, or bound to the layer's
 * network and stored in its context.
 */
#include "travexor/gptools/analysis/editing/locate_parameters.h"

#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/framework/search_parameters.h"
#include "travexor/gptools/helpers/object_copies.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

/// Gives the parameter's error the tool's own number, and keeps what it says.
bool Refuse(gp::Parameter& table, int32_t refusal) {
  // Saved before SetError replaces the message, then added after the new text: refusal A and
  // reason B read "A B".
  const std::wstring reason = table.message.text;
  table.SetError(refusal);
  table.message.text += L" " + reason;
  return false;
}

}  // namespace

gp::Parameter Advanced(gp::Parameter parameter) {
  parameter.category = Message::AdvancedCategory;
  return parameter;
}

gp::Parameter MakeSearchToleranceParameter() {
  gp::Parameter parameter =
      Advanced({L"search_tolerance", Message::SearchToleranceParameter, gp::LinearUnitType(), gp::kOptional});
  parameter.note = Message::SearchToleranceNote;
  return parameter;
}

gp::Parameter MakeMatchTypeParameter() {
  gp::Parameter parameter{L"match_type",       Message::MatchTypeParameter,
                          gp::BooleanType(),   gp::kOptional,
                          L"MATCH_TO_CLOSEST", gp::MakeBooleanDomain(L"MATCH_TO_CLOSEST", L"PRIORITY")};
  // Disabled, yet it still holds a value, which WarnOfRetiredSwitches reads to see whether
  // PRIORITY was asked for.
  parameter.enabled = false;
  return parameter;
}

gp::Parameter MakeExcludeRestrictedParameter() {
  gp::Parameter parameter{L"exclude_restricted_elements",
                          Message::ExcludeRestrictedParameter,
                          gp::BooleanType(),
                          gp::kOptional,
                          L"EXCLUDE",
                          gp::MakeBooleanDomain(L"EXCLUDE", L"INCLUDE")};
  parameter.enabled = false;
  return parameter;
}

void WarnOfRetiredSwitches(const gp::Parameter& match_type, const gp::Parameter& exclude_restricted,
                           Messages& messages) {
  // An empty switch does not count as off; only a value that reads as false, such as INCLUDE or
  // PRIORITY, brings a warning.
  const auto is_off = [](const gp::Parameter& parameter) { return !parameter.IsEmpty() && !parameter.Bool(); };
  if (is_off(exclude_restricted)) messages.Add(gp::Warning(msg::kIncludeRestrictedIgnored));
  if (is_off(match_type)) messages.Add(gp::Warning(msg::kPriorityIgnored));
}

// The members are references, so a const method can still change the parameters behind them.
void SearchParameters::Clear() const {
  for (gp::Parameter* parameter : {&tolerance, &criteria, &query}) parameter->Clear();
}

bool SearchParameters::ValidateTolerance() const {
  // An empty tolerance cannot be used but is no error either, so false does not prove that an
  // error was set.
  if (tolerance.IsEmpty()) return false;
  // Zero passes, while -1 is refused in any unit.
  if (tolerance.Distance()->distance < 0) tolerance.SetError(msg::kNegativeSearchTolerance);
  return !tolerance.HasError();
}

bool SearchParameters::ValidateCriteria(const LocatorAgents& agents, int32_t refusal) const {
  // Refuse runs only when the check fails, and its false becomes the result.
  return ValidateSearchCriteria(criteria, agents, BadRows::kReport) || Refuse(criteria, refusal);
}

bool SearchParameters::ValidateQuery(const LocatorAgents& agents, const NetworkDataset& network,
                                     int32_t refusal) const {
  return ValidateSearchQuery(query, agents, &network, BadRows::kReport) || Refuse(query, refusal);
}

void SearchParameters::Stage(GPRZLayer& layer, std::wstring_view class_name, const NetworkDataset& network,
                             bool update_values, int32_t refusal) const {
  const LocatorAgents agents = layer.GetLocatorAgentsForClass(class_name);
  // The three settings follow one scheme: show the class's own if the parameter is empty and
  // values may be updated, or else check and stage what an enabled parameter holds. Refused
  // criteria do not end the method, so the query and the tolerance are still handled.
  if (criteria.IsEmpty() && update_values) {
    FillSearchCriteria(layer, class_name, criteria);
  } else if (criteria.enabled && ValidateCriteria(agents, refusal)) {
    ApplySearchCriteria(layer, class_name, criteria);
  }
  if (query.IsEmpty() && update_values) {
    FillSearchQuery(layer, class_name, query);
  } else if (query.enabled && ValidateQuery(agents, network, refusal)) {
    ApplySearchQuery(layer, class_name, query);
  }
  // An empty tolerance takes that of the class; 50 is staged; -1 gets an error, and the class
  // keeps what it had.
  if (tolerance.IsEmpty() && update_values) {
    tolerance.SetDistance(layer.GetSearchToleranceForClass(class_name));
  } else if (tolerance.enabled && ValidateTolerance()) {
    layer.PutSearchToleranceForClass(class_name, *tolerance.Distance());
  }
}

Ref<IRZLocator> CopyStagedLocator(const GPRZLayer& layer, std::wstring_view class_name) {
  // A clone, so that binding it to a network leaves the staged locator as it is.
  if (Ref<IRZLocator> locator = CloneOf(layer.GetLocatorForClass(class_name))) return locator;
  throw gp::ToolError(msg::kLayerHasNoLocator);
}

void KeepStagedLocator(const GPRZLayer& staged, std::wstring_view class_name, AnalysisMapLayer& layer) {
  Ref<IRZLocator> current;
  bool is_default = false;
  Check(layer.Context().GetClassLocator(class_name, &current, &is_default));
  const Ref<IRZLocator> locator = CopyStagedLocator(staged, class_name);
  // Bound before the comparison, so that what is compared and stored is a locator on the layer's
  // own network.
  Check(locator->putref_NetworkDataset(layer.GetNetworkDataset(), nullptr));
  // An equal locator is not set again, which spares the context an edit that changes nothing.
  if (ObjectsDiffer(locator, current))
    Check(Require<IRZContextEdit>(&layer.Context())->SetClassLocator(class_name, locator));
}

}  // namespace kovu
