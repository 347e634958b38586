#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"

#include <algorithm>

#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/make_layer/new_layer.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/helpers/routing_services.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/solvers/framework/definition/value_lists.h"

namespace kovu {
namespace {

constexpr std::wstring_view kAccumulateAttributes = L"accumulate_attributes";
constexpr std::wstring_view kIgnoreInvalidLocations = L"ignore_invalid_locations";

/// Of the mode's impedance; empty when that has no units that a user can choose.
std::wstring_view GetTravelModeUnitsText(const TravelModeSettings& mode, const NetworkSchema& network) {
  const NetworkAttribute* impedance = network.FindAttribute(mode.impedance_attribute);
  for (const UnitChoice& choice : BuildUnitsValueList()) {
    if (impedance && choice.units == impedance->units) return choice.name;
  }
  return {};
}

/// A mode that is given as JSON is none of the choices, and need only suit the network.
void ReportTravelModeError(const TravelModeSettings& mode, const NetworkSchema& network, gp::Parameter& parameter) {
  if (parameter.message.code == gp::msg::kNotInDomain) parameter.ClearMessage();
  if (const auto problem = mode.ProblemOn(network)) parameter.SetError(gp::msg::kTravelModeInvalid, *problem);
}

/// Says in which units a cutoff is read, whether or not one is given yet.
void NoteCutoffUnits(gp::Parameters& parameters, std::wstring_view units) {
  for (const std::wstring_view name : {L"cutoff", L"cutoffs"}) {
    gp::Parameter* cutoff = parameters.Find(name);
    if (cutoff && !units.empty()) cutoff->SetWarning(gp::msg::kImpedanceUnits, units);
  }
}

/// A portal that cannot be asked solves nothing.
bool OffersHelperService(std::wstring_view portal, SolverKind solver, bool task_answers) {
  try {
    return task_answers ? HasServiceTaskFor(portal, solver) : HasHelperServiceFor(portal, solver);
  } catch (const HrException&) {
    return false;
  }
}

/// The address with a "/" at the end of its path, where the paths of a portal's requests are added; a query stays
/// after it as given.
std::wstring WithPathSlash(std::wstring_view address) {
  std::wstring text(address);
  const size_t path_end = std::min(text.find_first_of(L"?#"), text.size());
  if (path_end == 0 || text[path_end - 1] != L'/') text.insert(path_end, 1, L'/');
  return text;
}

}  // namespace

gp::Parameter TravelModeLayerTool::MakeGenerateDirectionsParameter(DirectionsOnSolve initial) {
  return {kGenerateDirections,
          Message::GenerateDirectionsParameter,
          gp::BooleanType(),
          gp::kOptional,
          initial == DirectionsOnSolve::kWritten ? L"true" : L"false",
          gp::MakeBooleanDomain(L"DIRECTIONS", L"NO_DIRECTIONS"),
          Message::DirectionsCategory};
}

void TravelModeLayerTool::ApplyGenerateDirections(gp::Parameter& parameter) const {
  // The default gives way on a network without directions, where each solve would fail to write them.
  const bool generate = parameter.Bool() && (parameter.enabled || parameter.altered);
  CheckSetting(parameter, SolverAs<IRZSolverDirectionsDefinition>()->put_DirectionsEnabled(generate));
}

void TravelModeLayerTool::ProposeNetwork(gp::Parameter& source, SolverKind solver) {
  if (const std::optional<std::wstring> portal = source.IsEmpty() ? GetSignedInPortalUrl() : std::nullopt;
      portal && OffersHelperService(*portal, solver, ProposesOnlyAnsweringTasks())) {
    source.SetText(*portal);
    source.altered = true;
  }
  if (IsUrlValue(source)) source.SetText(WithPathSlash(source.Text()));
}

void TravelModeLayerTool::FollowNetwork(gp::Parameters& parameters, const NetworkDescription* network, bool changed) {
  gp::Parameter& mode = parameters[kTravelMode];
  if (!network) {
    mode.domain = {};
    mode.Clear();
  }
  // A routing service takes only the settings that its task has.
  const auto* service = dynamic_cast<const ServiceNetworkDescription*>(network);
  const auto offered = [&](std::wstring_view name) { return !service || service->HasToolParameter(name); };
  if (gp::Parameter* accumulate = parameters.Find(kAccumulateAttributes)) {
    accumulate->enabled = offered(L"Accumulate_Attributes");
  }
  if (gp::Parameter* ignore = parameters.Find(kIgnoreInvalidLocations)) {
    ignore->enabled =
        offered(IsFleetKind(Service().kind) ? L"Ignore_Invalid_Order_Locations" : L"Ignore_Invalid_Locations");
  }
  if (!changed) return;

  TravelModeChoices modes = ListTravelModeChoices(*network);
  mode.domain.keywords = std::move(modes.names);
  if (!mode.altered) mode.SetText(modes.default_name);
  if (gp::Parameter* accumulate = parameters.Find(kAccumulateAttributes)) {
    accumulate->domain.keywords = ListNetworkAttributeNames(*network, AttributeUsage::kCost);
    if (!accumulate->altered && UpdatesValues()) accumulate->Clear();
  }
  if (gp::Parameter* directions = parameters.Find(kGenerateDirections)) {
    directions->enabled = network->directions.has_value();
  }
}

TravelModeChoices TravelModeLayerTool::ListTravelModeChoices(const NetworkSchema& network) const {
  const bool time_based = OfferedTravelModes() == ModeKinds::kTimeBasedOnly;
  return ListTravelModeNames(network, {.add_custom = true, .time_based_only = time_based});
}

SolverParameters TravelModeLayerTool::CommonSettings(gp::Parameters& parameters) const {
  SolverParameters settings{.travel_mode = &parameters[kTravelMode],
                            .accumulate = parameters.Find(kAccumulateAttributes),
                            .time_zone = parameters.Find(L"time_zone"),
                            .ignore_invalid_locations = parameters.Find(kIgnoreInvalidLocations)};
  if (const std::optional<TimeOfDayUsage> usage = UsageOfTimeOfDay(parameters)) {
    settings.time_of_day = parameters.Find(L"time_of_day");
    if (!settings.time_of_day->IsEmpty()) settings.time_of_day_usage = *usage;
  }
  return settings;
}

void TravelModeLayerTool::CheckCommonParameters(gp::Parameters& parameters, const NetworkDescription* network) {
  gp::Parameter& source = parameters[kNetwork];
  if (Is<gp::ScalarValue>(source.value) && !source.IsEmpty()) source.message = CheckServiceAddress(source, Service());
  if (!network) return;
  if (GetAnalysisLayerValue(*source.value)) source.ClearMessage();

  if (const Ref<TravelMode> mode = FindTravelModeByName(*parameters[kTravelMode].value, network, ModeKinds::kAny)) {
    ReportTravelModeError(*mode, *network, parameters[kTravelMode]);
    NoteCutoffUnits(parameters, GetTravelModeUnitsText(*mode, *network));
  }
  // A mode that is not offered is named among those that are; one given as JSON is told why.
  if (OfferedTravelModes() == ModeKinds::kTimeBasedOnly && !parameters[kTravelMode].HasError()) {
    Ref<TravelMode> mode;
    ReportRZResult(parameters[kTravelMode],
                   ResolveTravelModeParameter(parameters[kTravelMode], network, mode, ModeKinds::kTimeBasedOnly));
  }
  ExplainTravelModeRefusal(parameters[kTravelMode]);
}

}  // namespace kovu
