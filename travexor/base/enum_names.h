#pragma once

#include <optional>
#include <string_view>

#include "platform/framework/keywords.h"
#include "platform/framework/unit_names.h"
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
