#pragma once

#include "platform/framework/keywords.h"
#include "platform/framework/units.h"

namespace kovu {

/// The names under which units of length appear in XML and JSON.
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

}  // namespace kovu
