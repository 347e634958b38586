#include "travexor/server/enumeration_names.h"

namespace kovu {
namespace {

constexpr EnumerationName kUTurnPolicies[] = {
    {L"kovuNFSBNoBacktrack", 0},
    {L"kovuNFSBAllowBacktrack", 1},
    {L"kovuNFSBAtDeadEndsOnly", 2},
    {L"kovuNFSBAtDeadEndsAndIntersections", 3},
};

// There is no number 2.
constexpr EnumerationName kUnits[] = {
    {L"kovuRZUUnknown", 0},     {L"kovuRZUInches", 1},          {L"kovuRZUFeet", 3},
    {L"kovuRZUYards", 4},       {L"kovuRZUMiles", 5},           {L"kovuRZUNauticalMiles", 6},
    {L"kovuRZUMillimeters", 7}, {L"kovuRZUCentimeters", 8},     {L"kovuRZUMeters", 9},
    {L"kovuRZUKilometers", 10}, {L"kovuRZUDecimalDegrees", 11}, {L"kovuRZUDecimeters", 12},
    {L"kovuRZUSeconds", 20},    {L"kovuRZUMinutes", 21},        {L"kovuRZUHours", 22},
    {L"kovuRZUDays", 23},       {L"kovuRZUMilesPerHour", 30},   {L"kovuRZUKilometersPerHour", 31},
};

constexpr EnumerationName kOutputLines[] = {
    {L"kovuRZOutputLineNone", 0},
    {L"kovuRZOutputLineStraight", 1},
    {L"kovuRZOutputLineTrueShape", 2},
    {L"kovuRZOutputLineTrueShapeWithMeasure", 3},
};

constexpr EnumerationName kTravelDirections[] = {
    {L"kovuRZTravelDirectionFromFacility", 0},
    {L"kovuRZTravelDirectionToFacility", 1},
};

constexpr EnumerationName kDirectionsOutputTypes[] = {
    {L"kovuDOTStandard", 0},         {L"kovuDOTComplete", 1},    {L"kovuDOTCompleteNoEvents", 2},
    {L"kovuDOTInstructionsOnly", 3}, {L"kovuDOTSummaryOnly", 4},
};

constexpr EnumerationName kTimeOfDayUsages[] = {
    {L"kovuRZTimeOfDayNotUsed", 0},
    {L"kovuRZTimeOfDayUseAsStartTime", 1},
    {L"kovuRZTimeOfDayUseAsEndTime", 2},
};

constexpr EnumerationName kTrafficSupports[] = {
    {L"kovuNTSNone", 0},
    {L"kovuNTSHistorical", 1},
    {L"kovuNTSLive", 2},
    {L"kovuNTSHistoricalAndLive", 3},
};

}  // namespace

const EnumerationNames kServerUTurnPolicyNames = kUTurnPolicies;
const EnumerationNames kServerUnitsNames = kUnits;
const EnumerationNames kServerOutputLineNames = kOutputLines;
const EnumerationNames kServerTravelDirectionNames = kTravelDirections;
const EnumerationNames kServerDirectionsOutputTypeNames = kDirectionsOutputTypes;
const EnumerationNames kServerTimeOfDayUsageNames = kTimeOfDayUsages;
const EnumerationNames kServerTrafficSupportNames = kTrafficSupports;

int32_t ValueOfName(EnumerationNames names, std::wstring_view name) {
  if (name.empty()) return kUnlistedName;
  return FindKeywordValue(names, name).value_or(kUnlistedName);
}

std::wstring_view NameOfValue(EnumerationNames names, int32_t value) { return KeywordOf(names, value); }

}  // namespace kovu
