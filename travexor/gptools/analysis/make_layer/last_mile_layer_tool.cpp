/*
 * Declares the parameters of a last-mile delivery layer, adjusts them while they are edited, and
 * writes them to the solver. UpdateOwnParameters narrows the distance units to what the network
 * source supports and normalizes the start date and time; CheckOwnParameters then judges the
 * network naming, the date and the numbers. LayerConfigurationHook takes the day and the time of
 * day apart again itself, so it does not depend on an earlier pass having rewritten the values.
 * Optional values that are empty are not written to the solver.
 */
#include "travexor/gptools/analysis/make_layer/last_mile_layer_tool.h"

#include <algorithm>
#include <cmath>

#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/network_checks.h"
#include "travexor/gptools/helpers/result_messages.h"

namespace kovu {
namespace {

// Time and distance units share one table, which lets LayerConfigurationHook read both parameters
// in a single loop.
constexpr Keyword<Units> kUnitKeywords[] = {
    {L"Inches", Units::kInches},
    {L"Feet", Units::kFeet},
    {L"Yards", Units::kYards},
    {L"Miles", Units::kMiles},
    {L"NauticalMiles", Units::kNauticalMiles},
    {L"Millimeters", Units::kMillimeters},
    {L"Centimeters", Units::kCentimeters},
    {L"Meters", Units::kMeters},
    {L"Kilometers", Units::kKilometers},
    {L"Decimeters", Units::kDecimeters},
    {L"Seconds", Units::kSeconds},
    {L"Minutes", Units::kMinutes},
    {L"Hours", Units::kHours},
    {L"Days", Units::kDays},
};

}  // namespace

gp::Parameters GPRZMakeLastMileDeliveryAnalysisLayer::ParameterInfo() const {
  return {
      MakeNetworkDataSourceParameter(),
      MakeLayerNameParameter(),
      MakeTravelModeParameter(),
      MakeTimeUnitsParameter(gp::kOptional),
      MakeDistanceUnitsParameter(gp::kOptional, DistanceUnitChoice::kAll),
      {kStartDate, Message::EarliestRouteStartDateParameter, gp::DateType(), gp::kOptional},
      {kStartTime, Message::EarliestRouteStartTimeParameter, gp::DateType(), gp::kOptional, L"08:00:00"},
      {kMaxTotalTime, Message::MaxRouteTotalTimeParameter, gp::DoubleType(), gp::kOptional, L"480"},
      MakeTimeZoneForTimeFieldsParameter(Message::TimeOfDayCategory),
      {kSequenceGap, Message::SequenceGapParameter, gp::LongType(), gp::kOptional, L"1"},
      MakeIgnoreInvalidLocationsParameter(InvalidLocations::kSkip),
      MakeLineShapeParameter(LineShapes::kAlongNetwork),
      MakeGenerateDirectionsParameter(DirectionsOnSolve::kWritten),
      MakeOutNetworkAnalysisLayerParameter(),
  };
}

void GPRZMakeLastMileDeliveryAnalysisLayer::LayerConfigurationHook(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZLastMileDeliverySolver>();
  // The flag beside each name selects the setter: true for the time units, false for the distance
  // units.
  for (const auto& [index, time] : {std::pair(kTimeUnits, true), {kDistanceUnits, false}}) {
    gp::Parameter& units = parameters[index];
    if (units.IsEmpty()) continue;
    const Units chosen = RequireChoice(units, kUnitKeywords);
    CheckSetting(units, time ? solver->put_TimeUnits(chosen) : solver->put_DistanceUnits(chosen));
  }
  // A date keeps its day and a time its time of day, whatever else the value holds.
  if (const std::optional<OleDate> date = parameters[kStartDate].Date()) {
    // The whole part of an OleDate is the day and the fraction is the time, so 45000.75 is passed
    // on as 45000.
    CheckSetting(parameters[kStartDate], solver->put_EarliestRouteStartDate(Variant(OleDate{std::floor(date->days)})));
  }
  if (const std::optional<OleDate> time = parameters[kStartTime].Date()) {
    // The counterpart of the date above: 45000.75 leaves 0.75, which is 18:00. The default of
    // 08:00:00 is a third of a day.
    const double fraction = time->days - std::floor(time->days);
    CheckSetting(parameters[kStartTime], solver->put_EarliestRouteStartTime(Variant(OleDate{fraction})));
  }
  if (const std::optional<double> total = parameters[kMaxTotalTime].Double()) {
    CheckSetting(parameters[kMaxTotalTime], solver->put_MaxRouteTotalTime(*total));
  }
  if (gp::Parameter& zone = parameters[kTimeFieldsZone]; !zone.IsEmpty()) {
    // UTC is matched without regard to case, and any other value that is not empty sets the flag
    // to false.
    const bool is_utc = EqualsNoCase(zone.Text(), L"UTC");
    CheckSetting(zone, SolverAs<IRZTimeAwareSolverSettings>()->put_InputDateTimeFieldsAreUTC(is_utc));
  }
  if (const std::optional<int32_t> gap = parameters[kSequenceGap].Long()) {
    CheckSetting(parameters[kSequenceGap], solver->put_SequenceGap(*gap));
  }
  ApplyLineShape(parameters[kLineShape], *solver);
  ApplyGenerateDirections(parameters[kGenerateDirections]);
}

TravelModeChoices GPRZMakeLastMileDeliveryAnalysisLayer::ListTravelModeChoices(const NetworkSchema& network) const {
  TravelModeChoices choices = ListTravelModeNames(network, {.time_based_only = true});
  // The default string comparison goes by character code, so capitals come before small letters:
  // Truck precedes bike.
  std::ranges::sort(choices.names);
  return choices;
}

void GPRZMakeLastMileDeliveryAnalysisLayer::UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription*) {
  // A routing service measures in the larger units only.
  const DistanceUnitChoice offered =
      IsUrlValue(parameters[kNetwork]) ? DistanceUnitChoice::kWithoutSmallUnits : DistanceUnitChoice::kAll;
  // A fresh parameter is made only for its domain, so the user's value stays as it is. This comes
  // before the test of UpdatesValues, because the offered units must follow the network even in a
  // pass that leaves values alone.
  parameters[kDistanceUnits].domain = MakeDistanceUnitsParameter(gp::kOptional, offered).domain;
  // The values show what the solver keeps of them: a day, and a time of day.
  if (!UpdatesValues()) return;
  // The flag is true here, where values may be rewritten, and false in CheckOwnParameters, where
  // only the result of the check is reported.
  if (gp::Parameter& date = parameters[kStartDate]; !date.IsEmpty()) CheckDateParameter(date, true);
  if (gp::Parameter& time = parameters[kStartTime]; !time.IsEmpty()) KeepTimeOfDay(time, true);
}

void GPRZMakeLastMileDeliveryAnalysisLayer::CheckOwnParameters(gp::Parameters& parameters) {
  // The network must have a travel mode that schedules can follow, and names that its routes can store.
  if (const NetworkDescription* network = Network())
    ReportRZResult(parameters[kNetwork], CheckLastMileNetworkNaming(network));
  // A date that already has an error is passed over, so the earlier message stays in place.
  if (gp::Parameter& date = parameters[kStartDate]; !date.IsEmpty() && !date.HasError())
    ReportRZResult(date, CheckDateParameter(date, false));
  // Zero is refused here too, while an empty value passes and adds nothing to the solver's
  // settings.
  CheckPositive(parameters[kMaxTotalTime], gp::msg::kNotGreaterThanZero);
  CheckPositive(parameters[kSequenceGap], gp::msg::kNotGreaterThanZero);
}

}  // namespace kovu
