#pragma once

#include <optional>
#include <string_view>

#include "platform/framework/keywords.h"
#include "platform/framework/units.h"
#include "travexor/interfaces/enums.h"

// The names under which enumeration values appear in XML and JSON. KeywordOf writes them.

namespace kovu {

inline constexpr Keyword<Units> kUnitsEnumNames[] = {
    {L"kovuUnknownUnits", Units::kUnknown},
    {L"kovuInches", Units::kInches},
    {L"kovuPoints", Units::kPoints},
    {L"kovuFeet", Units::kFeet},
    {L"kovuYards", Units::kYards},
    {L"kovuMiles", Units::kMiles},
    {L"kovuNauticalMiles", Units::kNauticalMiles},
    {L"kovuMillimeters", Units::kMillimeters},
    {L"kovuCentimeters", Units::kCentimeters},
    {L"kovuMeters", Units::kMeters},
    {L"kovuKilometers", Units::kKilometers},
    {L"kovuDecimalDegrees", Units::kDecimalDegrees},
    {L"kovuDecimeters", Units::kDecimeters},
    {L"kovuIntInches", Units::kIntInches},
    {L"kovuIntFeet", Units::kIntFeet},
    {L"kovuIntYards", Units::kIntYards},
    {L"kovuIntMiles", Units::kIntMiles},
    {L"kovuIntNauticalMiles", Units::kIntNauticalMiles},
};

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

inline constexpr Keyword<OutputLineType> kOutputLineEnumNames[] = {
    {L"kovuRZOutputLineNone", OutputLineType::kNone},
    {L"kovuRZOutputLineStraight", OutputLineType::kStraight},
    {L"kovuRZOutputLineTrueShape", OutputLineType::kTrueShape},
    {L"kovuRZOutputLineTrueShapeWithMeasure", OutputLineType::kTrueShapeWithMeasure},
};

inline constexpr Keyword<TravelDirection> kTravelDirectionEnumNames[] = {
    {L"kovuRZTravelDirectionFromFacility", TravelDirection::kFromFacility},
    {L"kovuRZTravelDirectionToFacility", TravelDirection::kToFacility},
};

inline constexpr Keyword<DirectionsOutputType> kDirectionsOutputTypeEnumNames[] = {
    {L"kovuDOTStandard", DirectionsOutputType::kStandard},
    {L"kovuDOTComplete", DirectionsOutputType::kComplete},
    {L"kovuDOTCompleteNoEvents", DirectionsOutputType::kCompleteNoEvents},
    {L"kovuDOTInstructionsOnly", DirectionsOutputType::kInstructionsOnly},
    {L"kovuDOTSummaryOnly", DirectionsOutputType::kSummaryOnly},
};

// These match without regard to case.

inline std::optional<Units> UnitsFromEnumName(std::wstring_view name) {
  return FindKeywordValue(kUnitsEnumNames, name);
}

inline std::optional<Units> RZUnitsFromEnumName(std::wstring_view name) {
  return FindKeywordValue(kRZUnitsEnumNames, name);
}

inline std::optional<OutputLineType> OutputLineFromEnumName(std::wstring_view name) {
  return FindKeywordValue(kOutputLineEnumNames, name);
}

inline std::optional<TravelDirection> TravelDirectionFromEnumName(std::wstring_view name) {
  return FindKeywordValue(kTravelDirectionEnumNames, name);
}

inline std::optional<DirectionsOutputType> DirectionsOutputTypeFromEnumName(std::wstring_view name) {
  return FindKeywordValue(kDirectionsOutputTypeEnumNames, name);
}

}  // namespace kovu
