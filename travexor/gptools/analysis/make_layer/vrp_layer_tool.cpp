/*
 * Builds the layers for a fleet routing solver in two ways: one tool takes its cost settings from
 * a travel mode, while the older one takes a time attribute and an optional distance attribute by
 * name. Each tool declares its parameters, adjusts their choices to the current network, checks
 * the values and writes them into the solver. Parameters are looked up by name, so the same
 * keyword tables and helpers serve both tools. For most keyword settings an empty parameter means
 * that the solver keeps the value it already holds.
 */
#include "travexor/gptools/analysis/make_layer/vrp_layer_tool.h"

#include "platform/framework/arrays.h"

#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/network_checks.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/solvers/framework/definition/time_settings.h"

namespace kovu {
namespace {

// Works on its own copy of the parameter, so a shared factory can serve both tools: the travel
// mode tool puts its two penalty factors in this category, and the older tool lists the same
// factors without it.
gp::Parameter Advanced(gp::Parameter parameter) {
  parameter.category = Message::AdvancedCategory;
  return parameter;
}

/// Applies a keyword parameter when it is given; an unknown keyword is refused.
template <class Value, size_t N, class Put>
void ApplyKeyword(gp::Parameter& parameter, const Keyword<Value> (&keywords)[N], Put put) {
  // Returning before the lookup matters: an empty text would otherwise go to RequireChoice as if
  // it were a keyword, and a value already in the solver would be at risk.
  if (parameter.IsEmpty()) return;
  CheckSetting(parameter, put(RequireChoice(parameter, keywords)));
}

/// A default date is a weekday code or a date from 1970 to 9999.
void CheckDefaultDate(gp::Parameter& date) {
  // A date that is empty or yields no value passes without an error, because the parameter is
  // optional in both tools.
  if (const std::optional<OleDate> day = date.Date(); day && !date.IsEmpty()) {
    // Only the day is classified, so the time of day cannot affect the result: 45000.75, which is
    // six in the evening, is tested as 45000.
    if (ClassifyTimeValue(std::floor(day->days)) != TimeRange::kUsable)
      date.SetError(gp::msg::kDateOutOfRange, kTimesOfDayInRange);
  }
}

}  // namespace

gp::Parameters GPRZMakeVehicleRoutingProblemAnalysisLayer::ParameterInfo() const {
  return {
      MakeNetworkDataSourceParameter(),
      MakeLayerNameParameter(),
      MakeTravelModeParameter(),
      MakeTimeUnitsParameter(gp::kOptional),
      MakeDistanceUnitsParameter(gp::kOptional, DistanceUnitChoice::kAll),
      {kDefaultDate,
       Message::DefaultDateParameter,
       gp::DateType(),
       gp::kOptional,
       {},
       {},
       Message::DateAndTimeCategory},
      MakeTimeZoneForTimeFieldsParameter(Message::DateAndTimeCategory),
      {kLineShape, Message::OutputRouteShapeParameter, gp::StringType(), gp::kOptional, L"ALONG_NETWORK",
       gp::KeywordsOf(kLineShapeKeywords), Message::OutputGeometryCategory},
      Advanced(MakeTimeWindowFactorParameter()),
      Advanced(MakeExcessTransitFactorParameter()),
      MakeGenerateDirectionsParameter(DirectionsOnSolve::kWritten),
      {kSpatialClustering, Message::SpatialClusteringParameter, gp::BooleanType(), gp::kOptional, L"true",
       gp::MakeBooleanDomain(L"CLUSTER", L"NO_CLUSTER"), Message::AdvancedCategory},
      MakeOutNetworkAnalysisLayerParameter(),
      MakeIgnoreInvalidLocationsParameter(InvalidLocations::kHalt),
  };
}

// Runs once the base class has put the travel mode and the shared settings. The settings are
// written one at a time, so those ahead of a refused one are already in the solver.
void GPRZMakeVehicleRoutingProblemAnalysisLayer::LayerConfigurationHook(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZVRPSolver>();
  ApplyKeyword(parameters[kTimeUnits], kTimeUnitKeywords,
               [&](Units units) { return solver->put_TimeFieldUnits(units); });
  ApplyKeyword(parameters[kDistanceUnits], kDistanceUnitKeywords,
               [&](Units units) { return solver->put_DistanceFieldUnits(units); });
  gp::Parameter& date = parameters[kDefaultDate];
  // The value goes in with its fraction, although the check of the date looks only at the whole
  // day.
  if (const std::optional<OleDate> day = date.Date(); day && !date.IsEmpty())
    CheckSetting(date, solver->put_DefaultDate(day->days));
  // One keyword table serves both penalty factors and turns each keyword into a number, but a
  // refusal is reported on the parameter it came from.
  ApplyKeyword(parameters[kTimeWindowFactor], kPenaltyFactorKeywords,
               [&](double factor) { return solver->put_TimeWindowViolationPenaltyFactor(factor); });
  ApplyKeyword(parameters[kExcessTransitFactor], kPenaltyFactorKeywords,
               [&](double factor) { return solver->put_ExcessTransitTimePenaltyFactor(factor); });
  ApplyLineShape(parameters[kLineShape], *solver);
  gp::Parameter& zone = parameters[kTimeZoneForTimeFields];
  // An empty zone leaves the solver's setting alone. Otherwise "UTC" in any case, such as "utc",
  // gives true, and every other text gives false.
  if (!zone.IsEmpty()) {
    CheckSetting(
        zone, SolverAs<IRZTimeAwareSolverSettings>()->put_InputDateTimeFieldsAreUTC(EqualsNoCase(zone.Text(), L"UTC")));
  }
  // The parameter starts as "true", but if the network has disabled it and the user has not
  // altered it, false is written. If the user did alter it to true, true is written even while it
  // is disabled.
  ApplyGenerateDirections(parameters[kGenerateDirections]);
  gp::Parameter& clustering = parameters[kSpatialClustering];
  // Unlike the keywords, this is written without a test for an empty value, so it replaces
  // whatever the solver held.
  CheckSetting(clustering, solver->put_SpatiallyClusterOrders(clustering.Bool()));
}

void GPRZMakeVehicleRoutingProblemAnalysisLayer::UpdateOwnParameters(gp::Parameters& parameters,
                                                                     const NetworkDescription*) {
  // A routing service draws its routes along the network or not at all.
  gp::Domain& shapes = parameters[kLineShape].domain;
  // The full list is restored on every update before anything is removed. Without this, going from
  // a service to a local network would leave straight lines missing from the choices.
  shapes = gp::KeywordsOf(kLineShapeKeywords);
  if (IsUrlValue(parameters[kNetwork])) std::erase(shapes.keywords, L"STRAIGHT_LINES");
}

void GPRZMakeVehicleRoutingProblemAnalysisLayer::CheckOwnParameters(gp::Parameters& parameters) {
  // A fleet keeps its schedule by its impedance, so that must be a time.
  if (const NetworkDescription* network = Network(); network && !network->IsService()) {
    // A result of zero means no problem; any other value is itself the message code set on the
    // network parameter.
    if (const int32_t problem = CheckVRPTravelModes(*network)) parameters[kNetwork].SetError(problem);
    // The search accepts modes of any kind, so a distance-based mode is found and can be reported
    // as not time-based. If no mode is found, nothing is added here.
    const Ref<TravelMode> mode = FindTravelModeByName(*parameters[kTravelMode].value, network, ModeKinds::kAny);
    if (mode && (mode->settings().impedance_attribute.empty() || !IsTimeBased(mode->settings())))
      parameters[kTravelMode].SetError(gp::msg::kTravelModeNotTimeBased);
  }
  // Stands outside the network test, so the date is checked for services too, and before a network
  // is chosen.
  CheckDefaultDate(parameters[kDefaultDate]);
}

gp::Parameters GPRZCreateVehicleRoutingProblemLayer::ParameterInfo() const {
  // The keyword list starts empty because the attribute names are known only once there is a
  // network; UpdateOwnParameters fills it.
  const auto attribute = [](std::wstring_view name, std::wstring_view display_name, gp::Usage usage) {
    return gp::Parameter{name, display_name, gp::StringType(), usage, {}, gp::Keywords({})};
  };
  // The time attribute is required, but the network proposes one.
  gp::Parameter time_impedance = attribute(kTimeImpedance, Message::TimeImpedanceParameter, gp::kRequired);
  time_impedance.note = Message::TimeImpedanceNote;
  return {
      MakeInNetworkDatasetParameter(),
      MakeOutNetworkAnalysisLayerNameParameter(),
      std::move(time_impedance),
      attribute(kDistanceImpedance, Message::DistanceImpedanceParameter, gp::kOptional),
      MakeTimeUnitsParameter(gp::kOptional),
      MakeDistanceUnitsParameter(gp::kOptional, DistanceUnitChoice::kAll),
      {kDefaultDate, Message::DefaultDateParameter, gp::DateType(), gp::kOptional},
      {kCapacityCount, Message::CapacityCountParameter, gp::LongType(), gp::kOptional},
      MakeTimeWindowFactorParameter(),
      MakeExcessTransitFactorParameter(),
      UTurns(),
      Restrictions(),
      Hierarchy(),
      HierarchyRanks(),
      PathShape(LineShapes::kAlongNetwork),
      OutputLayer(),
  };
}

void GPRZCreateVehicleRoutingProblemLayer::UpdateOwnParameters(gp::Parameters& parameters,
                                                               const NetworkDescription* network) {
  gp::Parameter& time = parameters[kTimeImpedance];
  gp::Parameter& distance = parameters[kDistanceImpedance];
  // Without a network, the names chosen from an earlier one are cleared along with the choices.
  // The time is then empty, so the next network can propose its own default.
  if (!network) {
    for (gp::Parameter* names : {&time, &distance}) {
      names->domain = {};
      names->Clear();
    }
    return;
  }
  // The choices are rebuilt on each update, with time costs for one parameter and distance costs
  // for the other. A time already entered is kept, since the default fills only an empty one.
  time.domain.keywords = ListNetworkAttributeNames(*network, AttributeUsage::kCost, Measure::kTime);
  distance.domain.keywords = ListNetworkAttributeNames(*network, AttributeUsage::kCost, Measure::kDistance);
  // The time attribute is required, so the network proposes one; a distance is only ever given.
  if (time.IsEmpty()) time.SetText(PickDefaultCostAttribute(*network, Measure::kTime));
}

void GPRZCreateVehicleRoutingProblemLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZVRPSolver>();
  // The same solver is reached through two interfaces: this one takes the attribute names, the
  // other the settings particular to fleets.
  const auto definition = SolverAs<IRZSolverDefinition>();
  gp::Parameter& time = parameters[kTimeImpedance];
  if (!time.IsEmpty()) CheckSetting(time, definition->put_ImpedanceAttributeName(time.Text()));
  gp::Parameter& distance = parameters[kDistanceImpedance];
  // The distance is accumulated along the routes and does not replace the time as impedance.
  // "Miles" gives a list of that one name. An empty distance gives an empty list, which is still
  // written, so no accumulated names remain from before.
  const std::vector<std::wstring> accumulated =
      distance.IsEmpty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{distance.Text()};
  CheckSetting(distance, definition->put_AccumulateAttributeNames(Make<StringArray>(accumulated)));
  ApplyKeyword(parameters[kTimeUnits], kTimeUnitKeywords,
               [&](Units units) { return solver->put_TimeFieldUnits(units); });
  ApplyKeyword(parameters[kDistanceUnits], kDistanceUnitKeywords,
               [&](Units units) { return solver->put_DistanceFieldUnits(units); });
  gp::Parameter& date = parameters[kDefaultDate];
  if (const std::optional<OleDate> day = date.Date(); day && !date.IsEmpty())
    CheckSetting(date, solver->put_DefaultDate(day->days));
  ApplyKeyword(parameters[kTimeWindowFactor], kPenaltyFactorKeywords,
               [&](double factor) { return solver->put_TimeWindowViolationPenaltyFactor(factor); });
  ApplyKeyword(parameters[kExcessTransitFactor], kPenaltyFactorKeywords,
               [&](double factor) { return solver->put_ExcessTransitTimePenaltyFactor(factor); });
  // Like the other keywords, a shape left empty keeps the solver's own.
  if (gp::Parameter& shape = parameters[kPathShape]; !shape.IsEmpty())
    CheckSetting(shape, solver->put_OutputLines(RequirePathShape(shape)));
}

void GPRZCreateVehicleRoutingProblemLayer::CheckOwnParameters(gp::Parameters& parameters) {
  CheckDefaultDate(parameters[kDefaultDate]);
  // The capacity dimensions follow the fields that the rows fill; the count that was once given is not used.
  parameters[kCapacityCount].enabled = false;
}

}  // namespace kovu
