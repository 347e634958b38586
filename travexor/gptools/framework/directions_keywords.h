#pragma once

#include "platform/framework/keywords.h"
#include "platform/framework/units.h"
#include "platform/geoprocessing/domain.h"
#include "travexor/interfaces/enums.h"

// The words that tools have for the settings of directions. gp::KeywordsOf makes a domain of a table, and
// gp::Parameter::Choice reads a parameter by it.
namespace kovu {

inline constexpr Keyword<Units> kLengthUnitKeywords[] = {
    {L"Feet", Units::kFeet},     {L"Yards", Units::kYards},           {L"Miles", Units::kMiles},
    {L"Meters", Units::kMeters}, {L"Kilometers", Units::kKilometers}, {L"NauticalMiles", Units::kNauticalMiles},
};

inline constexpr Keyword<DirectionsOutputType> kDirectionsOutputTypeKeywords[] = {
    {L"STANDARD", DirectionsOutputType::kStandard},
    {L"COMPLETE", DirectionsOutputType::kComplete},
    {L"COMPLETENOEVENTS", DirectionsOutputType::kCompleteNoEvents},
    {L"INSTRUCTIONSONLY", DirectionsOutputType::kInstructionsOnly},
    {L"SUMMARYONLY", DirectionsOutputType::kSummaryOnly},
};

/// These two give an empty text for a value that has no keyword.
inline std::wstring_view LengthUnitsToKeyword(Units units) { return KeywordOf(kLengthUnitKeywords, units); }
inline std::wstring_view DirectionsOutputTypeToKeyword(DirectionsOutputType type) {
  return KeywordOf(kDirectionsOutputTypeKeywords, type);
}

/// Throws E_INVALIDARG for an empty text and E_FAIL for any other that is no keyword.
inline Units LengthUnitsFromKeyword(std::wstring_view keyword) {
  if (const std::optional<Units> units = FindKeywordValue(kLengthUnitKeywords, keyword)) return *units;
  throw HrException(keyword.empty() ? E_INVALIDARG : E_FAIL, Format(L"\"{}\" is not a unit of length.", keyword));
}

inline std::vector<std::wstring> MakeLengthUnitsList() { return gp::KeywordsOf(kLengthUnitKeywords).keywords; }

}  // namespace kovu
