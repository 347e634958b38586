#pragma once

#include "platform/geoprocessing/parameter.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/interfaces/solver_kinds.h"

// How the tools that make a layer hand their own parameters to its solver. A parameter that is refused gets an error,
// and the function throws.
namespace kovu {

/// The units of the time and distance fields of a fleet's classes.
inline constexpr Keyword<Units> kTimeUnitKeywords[] = {
    {L"Minutes", Units::kMinutes}, {L"Seconds", Units::kSeconds}, {L"Hours", Units::kHours}, {L"Days", Units::kDays}};
inline constexpr Keyword<Units> kDistanceUnitKeywords[] = {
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

inline constexpr Keyword<OutputLineType> kLineShapeKeywords[] = {
    {L"NO_LINES", OutputLineType::kNone},
    {L"STRAIGHT_LINES", OutputLineType::kStraight},
    {L"ALONG_NETWORK", OutputLineType::kTrueShapeWithMeasure},
};

/// Takes the answer of the setter to which the parameter's value was given.
void CheckSetting(gp::Parameter& parameter, HRESULT code);

/// What the parameter's keyword stands for. An empty or unknown one is refused.
template <class KeywordTable>
auto RequireChoice(gp::Parameter& parameter, const KeywordTable& keywords) {
  const auto choice = parameter.Choice(keywords);
  if (!choice) CheckSetting(parameter, E_FAIL);
  return *choice;
}

/// An empty "line_shape" leaves the solver as it is.
template <class Solver>
void ApplyLineShape(gp::Parameter& parameter, Solver& solver) {
  if (const auto lines = parameter.Choice(kLineShapeKeywords)) CheckSetting(parameter, solver.put_OutputLines(*lines));
}

/// Sets an error on a number that is zero or less: by default the one of a search limit, which may be left out.
void CheckPositive(gp::Parameter& parameter, int32_t refusal = gp::msg::kSearchLimitNotPositive);

void ApplyStopOrdering(gp::Parameter& parameter, std::pair<bool, bool> keep_first_and_last, IRZRouteSolver& solver);
/// An empty date turns the start time off.
void ApplyStartTime(gp::Parameter& date, IRZRouteSolver& solver);
/// With an empty date the time of day is not used.
void ApplyTimeOfDay(gp::Parameter& date, TimeOfDayUsage usage, IRZTimeAwareSolverSettings& solver);
/// An empty cutoff is none. An empty count is one facility, but all destinations.
void ApplySearchLimits(gp::Parameter& cutoff, gp::Parameter& count, IRZClosestFacilitySolver& solver);
void ApplySearchLimits(gp::Parameter& cutoff, gp::Parameter& count, IRZODCostMatrixSolver& solver);

}  // namespace kovu
