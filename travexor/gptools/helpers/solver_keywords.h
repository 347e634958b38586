/*
 * Pairs the words of each setting with the enum value, number or pair of flags that they stand
 * for. Each setting has a constexpr table of its own, and the tables do not depend on one another.
 * Being inline, they can be included in several source files and still be one object each. Since
 * the order of the entries is the order of listing, a new word changes what users see according to
 * where it is put.
 */
#pragma once

#include "platform/framework/keywords.h"
#include "platform/framework/units.h"
#include "platform/network/network_types.h"
#include "travexor/interfaces/enums.h"

// The words that tools and scripts have for the settings of solvers and locators, in the order in which they are
// listed.

namespace kovu {

// The last policy includes dead ends as well as intersections, so it is wider than
// ALLOW_DEAD_ENDS_ONLY and narrower than ALLOW_UTURNS.
inline constexpr Keyword<UTurnPolicy> kUTurnKeywords[] = {
    {L"NO_UTURNS", UTurnPolicy::kNever},
    {L"ALLOW_UTURNS", UTurnPolicy::kAlways},
    {L"ALLOW_DEAD_ENDS_ONLY", UTurnPolicy::kAtDeadEnds},
    {L"ALLOW_DEAD_ENDS_AND_INTERSECTIONS_ONLY", UTurnPolicy::kAtDeadEndsAndIntersections},
};

/// The bits are 4 for the shape, 8 for the middle and 16 for the ends.
inline constexpr Keyword<int32_t> kSnapTypeKeywords[] = {
    {L"NONE", 0},
    {L"SHAPE", 4},
    {L"MIDDLE", 8},
    {L"END", 16},
    {L"SHAPE_MIDDLE", 12},
    {L"SHAPE_END", 20},
    {L"SHAPE_MIDDLE_END", 28},
    {L"MIDDLE_END", 24},
};

// This table, kFacilityDirectionKeywords and kDemandDirectionKeywords give different words to the
// same two TravelDirection values. A word from one table is not found in another, so each setting
// must be read with its own.
inline constexpr Keyword<TravelDirection> kTravelFromToKeywords[] = {
    {L"TRAVEL_TO", TravelDirection::kToFacility},
    {L"TRAVEL_FROM", TravelDirection::kFromFacility},
};

inline constexpr Keyword<TravelDirection> kFacilityDirectionKeywords[] = {
    {L"TO_FACILITIES", TravelDirection::kToFacility},
    {L"FROM_FACILITIES", TravelDirection::kFromFacility},
};

inline constexpr Keyword<TimeOfDayUsage> kTimeOfDayUsageKeywords[] = {
    {L"NOT_USED", TimeOfDayUsage::kNotUsed},
    {L"START_TIME", TimeOfDayUsage::kStartTime},
    {L"END_TIME", TimeOfDayUsage::kEndTime},
};

/// Whether the first and whether the last stop keeps its place.
inline constexpr Keyword<std::pair<bool, bool>> kOrderingKeywords[] = {
    {L"PRESERVE_BOTH", {true, true}},
    {L"PRESERVE_FIRST", {true, false}},
    {L"PRESERVE_LAST", {false, true}},
    {L"PRESERVE_NONE", {false, false}},
};

/// A service area calls its lines without measures "TRUE_LINES".
inline constexpr Keyword<OutputLineType> kOutputLineKeywords[] = {
    {L"TRUE_LINES_WITHOUT_MEASURES", OutputLineType::kTrueShape},
    {L"TRUE_LINES_WITH_MEASURES", OutputLineType::kTrueShapeWithMeasure},
    {L"STRAIGHT_LINES", OutputLineType::kStraight},
    {L"NO_LINES", OutputLineType::kNone},
    {L"TRUE_LINES", OutputLineType::kTrueShape},
};

// These words are in mixed case, unlike those of the other tables. The value is the factor itself
// and not a rank, so "Low" gives 0.0, which is a real setting and not a missing one.
inline constexpr Keyword<double> kPenaltyFactorKeywords[] = {{L"High", 10.0}, {L"Medium", 1.0}, {L"Low", 0.0}};

inline constexpr Keyword<TravelDirection> kDemandDirectionKeywords[] = {
    {L"DEMAND_TO_FACILITY", TravelDirection::kToFacility},
    {L"FACILITY_TO_DEMAND", TravelDirection::kFromFacility},
};

// MINIMIZE_FACILITIES stands for the problem type that maximizes coverage as well, so the word
// tells only half of what the value names.
inline constexpr Keyword<LocationAllocationProblemType> kProblemTypeKeywords[] = {
    {L"MINIMIZE_IMPEDANCE", LocationAllocationProblemType::kMinimizeWeightedImpedance},
    {L"MAXIMIZE_COVERAGE", LocationAllocationProblemType::kMaximizeCoverage},
    {L"MAXIMIZE_CAPACITATED_COVERAGE", LocationAllocationProblemType::kMaximizeCapacitatedCoverage},
    {L"MINIMIZE_FACILITIES", LocationAllocationProblemType::kMaximizeCoverageMinimizeFacilities},
    {L"MAXIMIZE_ATTENDANCE", LocationAllocationProblemType::kMaximizeAttendance},
    {L"MAXIMIZE_MARKET_SHARE", LocationAllocationProblemType::kMaximizeMarketShare},
    {L"TARGET_MARKET_SHARE", LocationAllocationProblemType::kTargetMarketShare},
};

inline constexpr Keyword<ImpedanceTransformation> kTransformationKeywords[] = {
    {L"LINEAR", ImpedanceTransformation::kLinear},
    {L"POWER", ImpedanceTransformation::kPower},
    {L"EXPONENTIAL", ImpedanceTransformation::kExponential},
};

}  // namespace kovu
