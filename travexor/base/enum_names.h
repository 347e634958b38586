/*
 * Pairs enumeration values with their external names, one table for each enumeration, so that
 * writing and reading share a single spelling. KeywordOf goes from value to name, and the
 * FromEnumName functions at the end go from name to value through FindKeywordValue. The arrays
 * take their size from their rows, and nothing here checks them against the enumerations, so a new
 * enumeration value needs a row of its own. Changing a name changes what is written and also which
 * existing documents can be read.
 */
#pragma once

#include <optional>
#include <string_view>

#include "platform/framework/keywords.h"
#include "platform/framework/unit_names.h"
#include "platform/framework/units.h"
#include "travexor/interfaces/enums.h"

// The names under which enumeration values appear in XML and JSON. KeywordOf writes them.

namespace kovu {

/// The units of network attributes.
inline constexpr Keyword<Units> kRZUnitsEnumNames[] = {
    {L"kovuRZUUnknown", Units::kUnknown},
    {L"kovuRZUInches", Units::kInches},
    {L"kovuRZUFeet", Units::kFeet},
    {L"kovuRZUYards", Units::kYards},
    {L"kovuRZUMiles", Units::kMiles},
    {L"kovuRZUNauticalMiles", Units::kNauticalMiles},
    {L"kovuRZUMillimeters", Units::kMillimeters},
    {L"kovuRZUCentimeters", Units::kCentimeters},
    {L"kovuRZUMeters", Units::kMeters},
    {L"kovuRZUKilometers", Units::kKilometers},
    {L"kovuRZUDecimalDegrees", Units::kDecimalDegrees},
    {L"kovuRZUDecimeters", Units::kDecimeters},
    {L"kovuRZUSeconds", Units::kSeconds},
    {L"kovuRZUMinutes", Units::kMinutes},
    {L"kovuRZUHours", Units::kHours},
    {L"kovuRZUDays", Units::kDays},
    {L"kovuRZUMilesPerHour", Units::kMilesPerHour},
    {L"kovuRZUKilometersPerHour", Units::kKilometersPerHour},
};

// kNone has a name like the others, so "kovuRZOutputLineNone" is a real answer and not the same as
// a name that is not found.
inline constexpr Keyword<OutputLineType> kOutputLineEnumNames[] = {
    {L"kovuRZOutputLineNone", OutputLineType::kNone},
    {L"kovuRZOutputLineStraight", OutputLineType::kStraight},
    {L"kovuRZOutputLineTrueShape", OutputLineType::kTrueShape},
    {L"kovuRZOutputLineTrueShapeWithMeasure", OutputLineType::kTrueShapeWithMeasure},
};

// There is no row for an unset direction, so a caller has to express that in some other way.
inline constexpr Keyword<TravelDirection> kTravelDirectionEnumNames[] = {
    {L"kovuRZTravelDirectionFromFacility", TravelDirection::kFromFacility},
    {L"kovuRZTravelDirectionToFacility", TravelDirection::kToFacility},
};

// These names start with "kovuDOT", without the "RZ" of the other tables here, so a prefix cannot
// be assumed when a name is put together.
inline constexpr Keyword<DirectionsOutputType> kDirectionsOutputTypeEnumNames[] = {
    {L"kovuDOTStandard", DirectionsOutputType::kStandard},
    {L"kovuDOTComplete", DirectionsOutputType::kComplete},
    {L"kovuDOTCompleteNoEvents", DirectionsOutputType::kCompleteNoEvents},
    {L"kovuDOTInstructionsOnly", DirectionsOutputType::kInstructionsOnly},
    {L"kovuDOTSummaryOnly", DirectionsOutputType::kSummaryOnly},
};

// The names say "UseAsStartTime" where the enumerator is just kStartTime, so a name cannot be
// derived from its enumerator and has to come from the table. From this table on, there is no
// FromEnumName function below; code that reads these names can pass the table to FindKeywordValue
// itself.
inline constexpr Keyword<TimeOfDayUsage> kTimeOfDayUsageEnumNames[] = {
    {L"kovuRZTimeOfDayNotUsed", TimeOfDayUsage::kNotUsed},
    {L"kovuRZTimeOfDayUseAsStartTime", TimeOfDayUsage::kStartTime},
    {L"kovuRZTimeOfDayUseAsEndTime", TimeOfDayUsage::kEndTime},
};

inline constexpr Keyword<DateTimeSynchronizeUsage> kDateTimeSynchronizeEnumNames[] = {
    {L"kovuRZDateTimeSynchronizeToNone", DateTimeSynchronizeUsage::kNone},
    {L"kovuRZDateTimeSynchronizeToCustomDateAndTimeOfDay", DateTimeSynchronizeUsage::kCustomDateAndTimeOfDay},
    {L"kovuRZDateTimeSynchronizeToToday", DateTimeSynchronizeUsage::kToday},
    {L"kovuRZDateTimeSynchronizeToNow", DateTimeSynchronizeUsage::kNow},
    {L"kovuRZDateTimeSynchronizeToMapDateAndTimeOfDay", DateTimeSynchronizeUsage::kMapDateAndTimeOfDay},
    {L"kovuRZDateTimeSynchronizeToDayOfWeek", DateTimeSynchronizeUsage::kDayOfWeek},
};

inline constexpr Keyword<ODCostMatrixType> kODCostMatrixTypeEnumNames[] = {
    {L"kovuRZODCostMatrixNone", ODCostMatrixType::kNone},
    {L"kovuRZODCostMatrixFull", ODCostMatrixType::kFull},
    {L"kovuRZODCostMatrixUpdate", ODCostMatrixType::kUpdate},
};

inline constexpr Keyword<OutputPolygonType> kOutputPolygonEnumNames[] = {
    {L"kovuRZOutputPolygonNone", OutputPolygonType::kNone},
    {L"kovuRZOutputPolygonSimplified", OutputPolygonType::kSimplified},
    {L"kovuRZOutputPolygonDetailed", OutputPolygonType::kDetailed},
};

inline constexpr Keyword<ImpedanceTransformation> kImpedanceTransformationEnumNames[] = {
    {L"kovuRZITTLinear", ImpedanceTransformation::kLinear},
    {L"kovuRZITTPower", ImpedanceTransformation::kPower},
    {L"kovuRZITTExponential", ImpedanceTransformation::kExponential},
};

// The name for kMaximizeCoverage is also the beginning of the one for
// kMaximizeCoverageMinimizeFacilities, so names must be compared whole and not by prefix.
inline constexpr Keyword<LocationAllocationProblemType> kLocationAllocationProblemTypeEnumNames[] = {
    {L"kovuRZLAPTMinimizeWeightedImpedance", LocationAllocationProblemType::kMinimizeWeightedImpedance},
    {L"kovuRZLAPTMaximizeCoverage", LocationAllocationProblemType::kMaximizeCoverage},
    {L"kovuRZLAPTMaximizeCoverageMinimizeFacilities",
     LocationAllocationProblemType::kMaximizeCoverageMinimizeFacilities},
    {L"kovuRZLAPTMaximizeAttendance", LocationAllocationProblemType::kMaximizeAttendance},
    {L"kovuRZLAPTMaximizeMarketShare", LocationAllocationProblemType::kMaximizeMarketShare},
    {L"kovuRZLAPTTargetMarketShare", LocationAllocationProblemType::kTargetMarketShare},
    {L"kovuRZLAPTMaximizeCapacitatedCoverage", LocationAllocationProblemType::kMaximizeCapacitatedCoverage},
};

// These match without regard to case.

inline std::optional<Units> UnitsFromEnumName(std::wstring_view name) {
  // Takes the general unit names, a different table from the "kovuRZU" names that
  // RZUnitsFromEnumName reads.
  return FindKeywordValue(kUnitsEnumNames, name);
}

inline std::optional<Units> RZUnitsFromEnumName(std::wstring_view name) {
  // The optional keeps a name that is not found apart from "kovuRZUUnknown", which is a proper row
  // and gives Units::kUnknown.
  return FindKeywordValue(kRZUnitsEnumNames, name);
}

inline std::optional<OutputLineType> OutputLineFromEnumName(std::wstring_view name) {
  // For example, "kovuRZOutputLineStraight" gives OutputLineType::kStraight.
  return FindKeywordValue(kOutputLineEnumNames, name);
}

inline std::optional<TravelDirection> TravelDirectionFromEnumName(std::wstring_view name) {
  return FindKeywordValue(kTravelDirectionEnumNames, name);
}

inline std::optional<DirectionsOutputType> DirectionsOutputTypeFromEnumName(std::wstring_view name) {
  // "kovuDOTComplete" and "kovuDOTCompleteNoEvents" are separate rows, so the ending decides which
  // value comes back.
  return FindKeywordValue(kDirectionsOutputTypeEnumNames, name);
}

}  // namespace kovu
