#include "travexor/gptools/analysis/make_layer/vrp_layer_tool.h"

#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/solvers/framework/definition/time_settings.h"

namespace kovu {
namespace {

constexpr Keyword<Units> kTimeUnitKeywords[] = {
    {L"Minutes", Units::kMinutes}, {L"Seconds", Units::kSeconds}, {L"Hours", Units::kHours}, {L"Days", Units::kDays}};
constexpr Keyword<Units> kDistanceUnitKeywords[] = {
    {L"Miles", Units::kMiles},
    {L"Kilometers", Units::kKilometers},
    {L"Feet", Units::kFeet},
    {L"Yards", Units::kYards},
    {L"Meters", Units::kMeters},
    {L"Inches", Units::kInches},
    {L"Centimeters", Units::kCentimeters},
    {L"Millimeters", Units::kMillimeters},
    {L"Decimeters", Units::kDecimeters},
    {L"NauticalMiles", Units::kNauticalMiles},
};

gp::Parameter Advanced(gp::Parameter parameter) {
  parameter.category = Message::AdvancedCategory;
  return parameter;
}

/// Applies a keyword parameter when it is given; an unknown keyword is refused.
template <class Value, size_t N, class Put>
void ApplyKeyword(gp::Parameter& parameter, const Keyword<Value> (&keywords)[N], Put put) {
  if (parameter.IsEmpty()) return;
  CheckSetting(parameter, put(RequireChoice(parameter, keywords)));
}

}  // namespace

gp::Parameters GPRZMakeVehicleRoutingProblemAnalysisLayer::ParameterInfo() const {
  return {
      MakeNetworkDataSourceParameter(),
      MakeLayerNameParameter(),
      MakeTravelModeParameter(),
      MakeTimeUnitsParameter(gp::kOptional),
      MakeDistanceUnitsParameter(gp::kOptional, false),
      {L"default_date",
       Message::DefaultDateParameter,
       gp::DateType(),
       gp::kOptional,
       {},
       {},
       Message::DateAndTimeCategory},
      MakeTimeZoneForTimeFieldsParameter(Message::DateAndTimeCategory),
      {L"line_shape", Message::OutputRouteShapeParameter, gp::StringType(), gp::kOptional, L"ALONG_NETWORK",
       gp::KeywordsOf(kLineShapeKeywords), Message::OutputGeometryCategory},
      Advanced(MakeTimeWindowFactorParameter()),
      Advanced(MakeExcessTransitFactorParameter()),
      MakeGenerateDirectionsParameter(true),
      {L"spatial_clustering", Message::SpatialClusteringParameter, gp::BooleanType(), gp::kOptional, L"true",
       gp::MakeBooleanDomain(L"CLUSTER", L"NO_CLUSTER"), Message::AdvancedCategory},
      MakeOutNetworkAnalysisLayerParameter(),
      MakeIgnoreInvalidLocationsParameter(false),
  };
}

void GPRZMakeVehicleRoutingProblemAnalysisLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZVRPSolver>();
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
  ApplyLineShape(parameters[kLineShape], *solver);
  gp::Parameter& zone = parameters[kTimeZoneForTimeFields];
  if (!zone.IsEmpty()) {
    CheckSetting(
        zone, SolverAs<IRZTimeAwareSolverSettings>()->put_InputDateTimeFieldsAreUTC(EqualsNoCase(zone.Text(), L"UTC")));
  }
  ApplyGenerateDirections(parameters[kGenerateDirections]);
  gp::Parameter& clustering = parameters[kSpatialClustering];
  CheckSetting(clustering, solver->put_SpatiallyClusterOrders(clustering.Bool()));
}

void GPRZMakeVehicleRoutingProblemAnalysisLayer::CheckOwnParameters(gp::Parameters& parameters) {
  gp::Parameter& date = parameters[kDefaultDate];
  if (const std::optional<OleDate> day = date.Date(); day && !date.IsEmpty()) {
    if (ClassifyTimeValue(std::floor(day->days)) != TimeRange::kUsable) date.SetError(gp::msg::kDateOutOfRange);
  }
}

}  // namespace kovu
