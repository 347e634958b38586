/*
 * Translates enumerated settings between their numbers and the words written to documents. Each
 * table pairs words with numbers and is exported as a span; ValueOfName and NameOfValue work on
 * whichever span the caller passes. A word is only found in its own table, so passing the wrong
 * span gives kUnlistedName or an empty name, not an error.
 */
#include "travexor/server/enumeration_names.h"

namespace kovu {
namespace {

// The numbers are not a scale of strictness: 1 allows the most, while 2 and 3 limit U-turns to
// certain places.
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

// The numbers combine like bits, 1 for historical and 2 for live giving 3 for both, yet the lookup
// matches whole numbers, so the combination needs its own row.
constexpr EnumerationName kTrafficSupports[] = {
    {L"kovuNTSNone", 0},
    {L"kovuNTSHistorical", 1},
    {L"kovuNTSLive", 2},
    {L"kovuNTSHistoricalAndLive", 3},
};

// Shares numbers with kUnits but not words: 9 is "kovuMeters" here and "kovuRZUMeters" there.
// Number 2 exists only in this table, and the time and speed units only in the other.
constexpr EnumerationName kLinearUnits[] = {
    {L"kovuUnknownUnits", 0},  {L"kovuInches", 1},      {L"kovuPoints", 2},
    {L"kovuFeet", 3},          {L"kovuYards", 4},       {L"kovuMiles", 5},
    {L"kovuNauticalMiles", 6}, {L"kovuMillimeters", 7}, {L"kovuCentimeters", 8},
    {L"kovuMeters", 9},        {L"kovuKilometers", 10}, {L"kovuDecimalDegrees", 11},
    {L"kovuDecimeters", 12},   {L"kovuIntInches", 13},  {L"kovuIntFeet", 14},
    {L"kovuIntYards", 15},     {L"kovuIntMiles", 16},   {L"kovuIntNauticalMiles", 17},
};

constexpr EnumerationName kOutputPolygons[] = {
    {L"kovuRZOutputPolygonNone", 0},
    {L"kovuRZOutputPolygonSimplified", 1},
    {L"kovuRZOutputPolygonDetailed", 2},
};

// Zero is a real kind of output here, not "none" as in kOutputPolygons; leaving out the lines is
// 1.
constexpr EnumerationName kODOutputTypes[] = {
    {L"kovuRZODOutputSparseMatrix", 0},
    {L"kovuRZODOutputNoLines", 1},
    {L"kovuRZODOutputStraightLines", 2},
};

constexpr EnumerationName kNetworkStates[] = {
    {L"kovuNDSUnbuilt", 0},
    {L"kovuNDSBuilt", 1},
    {L"kovuNDSEmpty", 2},
};

constexpr EnumerationName kAttributeDataTypes[] = {
    {L"kovuRZDTInteger", 0},
    {L"kovuRZDTFloat", 1},
    {L"kovuRZDTDouble", 2},
    {L"kovuRZDTBoolean", 3},
};

constexpr EnumerationName kAttributeUsages[] = {
    {L"kovuRZUTCost", 0},
    {L"kovuRZUTDescriptor", 1},
    {L"kovuRZUTRestriction", 2},
    {L"kovuRZUTHierarchy", 3},
};

// Numbering starts at 1, so a zero has no word and NameOfValue gives an empty name for it.
constexpr EnumerationName kElementTypeWords[] = {
    {L"kovuNETJunction", 1},
    {L"kovuNETEdge", 2},
    {L"kovuNETTurn", 3},
};

constexpr EnumerationName kSourceTypes[] = {
    {L"kovuNSTNetworkSource", 0}, {L"kovuNSTSystemJunction", 1}, {L"kovuNSTJunctionFeature", 2},
    {L"kovuNSTEdgeFeature", 3},   {L"kovuNSTTurnFeature", 4},
};

}  // namespace

// The spans view the arrays above without copying, which holds because the arrays live as long as
// the program. They are constant-initialized, so initializers in other source files can use them
// already. The extern declarations in the header give these const objects external linkage.
const EnumerationNames kServerUTurnPolicyNames = kUTurnPolicies;
const EnumerationNames kServerUnitsNames = kUnits;
const EnumerationNames kServerOutputLineNames = kOutputLines;
const EnumerationNames kServerTravelDirectionNames = kTravelDirections;
const EnumerationNames kServerDirectionsOutputTypeNames = kDirectionsOutputTypes;
const EnumerationNames kServerTimeOfDayUsageNames = kTimeOfDayUsages;
const EnumerationNames kServerTrafficSupportNames = kTrafficSupports;
const EnumerationNames kServerLinearUnitsNames = kLinearUnits;
const EnumerationNames kServerOutputPolygonNames = kOutputPolygons;
const EnumerationNames kServerODOutputTypeNames = kODOutputTypes;
const EnumerationNames kServerNetworkStateNames = kNetworkStates;
const EnumerationNames kServerAttributeDataTypeNames = kAttributeDataTypes;
const EnumerationNames kServerAttributeUsageNames = kAttributeUsages;
const EnumerationNames kServerElementTypeNames = kElementTypeWords;
const EnumerationNames kServerSourceTypeNames = kSourceTypes;

int32_t ValueOfName(EnumerationNames names, std::wstring_view name) {
  // An empty name is answered before the table is searched.
  if (name.empty()) return kUnlistedName;
  // The fallback is negative as an int32_t and no row has a negative number, so it cannot be
  // mistaken for a listed value, as 0 could be. With the unit names, "kovuRZUMiles" gives 5 and
  // "kovuMiles" gives kUnlistedName.
  return FindKeywordValue(names, name).value_or(kUnlistedName);
}

// With the unit names, 5 gives "kovuRZUMiles" and the gap at 2 gives an empty name. A stored
// kUnlistedName also comes out empty, so the word that was first read cannot be written back.
std::wstring_view NameOfValue(EnumerationNames names, int32_t value) { return KeywordOf(names, value); }

}  // namespace kovu
