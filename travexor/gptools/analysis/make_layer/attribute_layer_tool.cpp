/*
 * Builds the parameters that tools with one-by-one solver settings have in common, and keeps them
 * in step with the chosen network. CommonSettings gathers pointers into one SolverParameters, so
 * what FollowNetwork changes through it lands in the tool's own parameters. Without a network the
 * choices are withdrawn; when the network has changed, TakeNetworkChoices refills the lists and
 * the defaults. Both steps leave the value of a parameter alone once its altered flag is set.
 */
#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"

#include "platform/com/class_registry.h"
#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {
namespace {

gp::Parameter InCategory(gp::Parameter parameter, std::wstring_view category) {
  parameter.category = category;
  return parameter;
}

// Entries may be null here, except use_hierarchy, which a tool on this base has to declare.
void ForgetNetworkChoices(const SolverParameters& settings) {
  for (gp::Parameter* names : {settings.impedance, settings.accumulate, settings.restrictions}) {
    if (!names) continue;
    names->domain = {};
    // A name that was given is kept, to be checked against the next network, rather than called missing.
    if (!names->altered) names->Clear();
  }
  settings.use_hierarchy->enabled = false;
  if (settings.hierarchy_settings) settings.hierarchy_settings->enabled = false;
}

}  // namespace

gp::Parameter AttributeLayerTool::Accumulators() {
  return InCategory(MakeAccumulateAttributeNameParameter(), Message::AccumulatorsCategory);
}

gp::Parameter AttributeLayerTool::UTurns() {
  return InCategory(MakeUTurnPolicyParameter(), Message::RestrictionsCategory);
}

gp::Parameter AttributeLayerTool::Restrictions() {
  return InCategory(MakeRestrictionAttributeNameParameter(), Message::RestrictionsCategory);
}

gp::Parameter AttributeLayerTool::Hierarchy() {
  return InCategory(MakeHierarchyParameter(), Message::HierarchyCategory);
}

gp::Parameter AttributeLayerTool::HierarchyRanks() {
  // The ranks are tied to the network parameter by its name, so a tool that uses them must call
  // that parameter in_network_dataset.
  gp::Parameter ranks = InCategory(MakeHierarchySettingsParameter(), Message::HierarchyCategory);
  ranks.dependencies = {L"in_network_dataset"};
  return ranks;
}

// The default has to be among the offered keywords: along the network there are four, with
// TRUE_LINES_WITH_MEASURES chosen; otherwise two, with STRAIGHT_LINES chosen.
gp::Parameter AttributeLayerTool::PathShape(LineShapes offered) {
  const bool along_network = offered == LineShapes::kAlongNetwork;
  std::vector<std::wstring> keywords = {L"NO_LINES", L"STRAIGHT_LINES"};
  if (along_network) keywords.insert(keywords.end(), {L"TRUE_LINES_WITH_MEASURES", L"TRUE_LINES_WITHOUT_MEASURES"});
  return {L"output_path_shape",
          Message::OutputPathShapeParameter,
          gp::StringType(),
          gp::kOptional,
          along_network ? L"TRUE_LINES_WITH_MEASURES" : L"STRAIGHT_LINES",
          gp::Keywords(std::move(keywords)),
          Message::OutputOptionsCategory};
}

gp::Parameter AttributeLayerTool::OutputLayer() {
  return {L"output_layer", Message::TravexorLayerParameter, Create<gp::DataType>(CLSID_GPRZLayerType), gp::kDerived};
}

OutputLineType AttributeLayerTool::RequirePathShape(gp::Parameter& parameter) {
  // The parameter's own domain is tested first because the keyword table is shared by tools that
  // offer less. If only straight lines are offered, TRUE_LINES_WITH_MEASURES is missing from the
  // domain, and E_FAIL makes CheckSetting throw before the table is read.
  if (!parameter.domain.Find(parameter.Text())) CheckSetting(parameter, E_FAIL);
  return RequireChoice(parameter, kOutputLineKeywords);
}

SolverParameters AttributeLayerTool::CommonSettings(gp::Parameters& parameters) const {
  return {.impedance = parameters.Find(L"impedance_attribute"),
          .u_turn_policy = parameters.Find(L"UTurn_policy"),
          .restrictions = parameters.Find(L"restriction_attribute_name"),
          .accumulate = parameters.Find(L"accumulate_attribute_name"),
          .use_hierarchy = parameters.Find(L"hierarchy"),
          .hierarchy_settings = parameters.Find(L"hierarchy_settings")};
}

void AttributeLayerTool::FollowNetwork(gp::Parameters& parameters, const NetworkDescription* network, bool changed) {
  const SolverParameters settings = CommonSettings(parameters);
  if (!network) return ForgetNetworkChoices(settings);
  if (changed) TakeNetworkChoices(settings, *network);
  // The hierarchy goes back to the network's default only if the network is new, the user has not
  // set it and the tool allows it. A tool built with hierarchy_by_default false therefore passes
  // no reset, even for a new network.
  const bool reset = changed && !settings.use_hierarchy->altered && hierarchy_by_default_;
  EnableDependentParameters(*network, *settings.use_hierarchy, settings.hierarchy_settings, reset);
}

// The lists are replaced even where a value was given, so that the value can be checked against
// the new names. The values themselves change only for unaltered parameters, and only in a pass
// that may update values.
void AttributeLayerTool::TakeNetworkChoices(const SolverParameters& settings, const NetworkDescription& network) const {
  for (gp::Parameter* costs : {settings.impedance, settings.accumulate}) {
    if (costs) costs->domain.keywords = ListNetworkAttributeNames(network, AttributeUsage::kCost);
  }
  settings.restrictions->domain.keywords = ListNetworkAttributeNames(network, AttributeUsage::kRestriction);

  const auto takes_default = [&](const gp::Parameter* parameter) {
    return parameter && !parameter->altered && UpdatesValues();
  };
  if (takes_default(settings.impedance)) settings.impedance->SetText(PickDefaultCostAttribute(network));
  if (takes_default(settings.accumulate)) settings.accumulate->Clear();
  if (takes_default(settings.restrictions)) settings.restrictions->List() = GetDefaultRestrictionNames(network);
  if (takes_default(settings.u_turn_policy)) {
    const TravelModeSettings* mode = FindDefaultTravelMode(network);
    // A network without a default travel mode gets the keyword for kAlways.
    settings.u_turn_policy->SetText(KeywordOf(kUTurnKeywords, mode ? mode->u_turns : UTurnPolicy::kAlways));
  }
}

}  // namespace kovu
