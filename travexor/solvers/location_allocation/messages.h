/*
 * Gives the location-allocation solver its display name and its error, warning and report texts,
 * each tied to a number. The solver's setters use a few of them directly; most of the others
 * describe rows, reachability or the result of a solve. Markers such as %1 stand for arguments, so
 * a caller must supply them in the order that the text expects. The numbers do not ascend through
 * the list, so search it before choosing a new one.
 */
#pragma once

#include "travexor/solvers/framework/messages.h"

// The texts of the location-allocation solver.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8397, LocationAllocationSolverName, L"Location-Allocation");
TRAVEXOR_MESSAGE(8395, ZeroTransformationParameter,
                 L"The location-allocation transformation parameter cannot be zero.");
// The bounds repeat the test in put_TargetMarketSharePercentage and must change together with it.
TRAVEXOR_MESSAGE(8422, TargetShareOutOfRange, L"The target market share must be greater than 0.0 and up to 100.0.");
// Concerns the solver-wide default, while CapacityOfRowNotPositive names a single row.
TRAVEXOR_MESSAGE(8500, CapacityNotPositive, L"The default capacity must be greater than 0.0.");
// %1 appears twice and takes the same noun in both places, so one argument fills both.
TRAVEXOR_MESSAGE(8381, TooManyToLocate, L"The number of %1 to locate exceeds the valid %1 count.");
TRAVEXOR_MESSAGE(8382, TooManyRequired, L"The number of required %1 exceeds the number of %1 to locate.");
TRAVEXOR_MESSAGE(8383, WeightNotPositive, L"%1 (Name = \"%2\") has a weight that is less than or equal to zero.");
// Only negative cutoffs are meant, whereas put_DefaultCutoff also refuses a default of zero.
TRAVEXOR_MESSAGE(8384, CutoffNegative, L"%1 (Name = \"%2\") has a cutoff that is less than zero.");
TRAVEXOR_MESSAGE(8391, CompetitorExcluded,
                 L"%1 (Name = \"%2\") has a facility type of competitor and was excluded from the problem.");
TRAVEXOR_MESSAGE(8392, CutoffRequired,
                 L"A default cutoff is required, or a cutoff must be present for every entry in \"%1\".");
TRAVEXOR_MESSAGE(8411, GroupsNotUsed,
                 L"Demand groups are not used when solving a target marketshare problem or a market share "
                 L"maximization problem.");
TRAVEXOR_MESSAGE(8412, InvalidTransformation, L"%1 (Name = \"%2\") has an invalid impedance transformation type.");
// The counterpart for one row of ZeroTransformationParameter, which put_TransformationParameter
// returns.
TRAVEXOR_MESSAGE(8413, InvalidParameter,
                 L"%1 (Name = \"%2\") has an invalid impedance transformation parameter of zero.");
TRAVEXOR_MESSAGE(8424, NoEntries, L"%1 contains no entries.");
TRAVEXOR_MESSAGE(8501, CapacityOfRowNotPositive,
                 L"%1 (Name = \"%2\") has a capacity that is less than or equal to zero.");
TRAVEXOR_MESSAGE(8429, SumOfAllocatedWeight, L"Sum of allocated weight in \"%1\": %2.");
TRAVEXOR_MESSAGE(8430, SumOfAllocatedImpedance, L"Sum of allocated weighted impedance in \"%1\": %2.");
TRAVEXOR_MESSAGE(8431, SumOfUnallocatedWeight, L"Sum of valid unallocated weight in \"%1\": %2.");
TRAVEXOR_MESSAGE(8432, ChosenFacilityCount, L"Number of chosen facilities in solution: %1.");
TRAVEXOR_MESSAGE(8423, MarketShareAttained, L"Market share attained: %1 percent.");
TRAVEXOR_MESSAGE(8426, MarketShareNotReached, L"Unable to obtain the requested market share of %1 percent.");
TRAVEXOR_MESSAGE(8454, EditingCostMatrix,
                 L"Editing OD Cost Matrix values for use in Location-Allocation problem type.");
// Ends with a colon and a space so that other text can follow directly.
TRAVEXOR_MESSAGE(8891, RouteIndexMessagesOfCostMatrix,
                 L"Route index messages when generating OD cost matrix for location-allocation solver: ");
TRAVEXOR_MESSAGE(8455, NoneWithinCutoff,
                 L"No entries in \"%1\" could reach any entry in \"%2\", possibly due to the presence of a cutoff.");

TRAVEXOR_MESSAGE(8427, SomeNotReached,
                 L"One or more locations in \"%1\" could not be reached by one or more locations in \"%2\".  The "
                 L"network may have areas that are disconnected, unbuilt, or disconnected due to turn restrictions, "
                 L"restriction attributes, or barriers.  Incomplete network connectivity may result in a non optimal "
                 L"solution.");
// Takes the location's name first and then two class names, whereas SomeNotReached takes just the
// classes.
TRAVEXOR_MESSAGE(8428, LocationNotReachedByAll,
                 L"Location \"%1\" in \"%2\" could not be reached by one or more entries in \"%3\".");
// Takes five arguments, with the number found before the number asked for. With 3 found and 5
// wanted it begins "Only 3 Facilities are present" and goes on "Locating 5 Facilities will not
// result in a better solution".
TRAVEXOR_MESSAGE(8388, RedundantFacilities,
                 L"Only %1 %2 are present in the solution set.  Locating %3 %4 will not result in a better solution "
                 L"because some %5 have locations that are redundant.");
TRAVEXOR_MESSAGE(8421, DemandExcluded,
                 L"Some entries in \"%1\" were excluded from the problem because no entries in \"%2\" were within "
                 L"the specified cutoff.");

}  // namespace kovu::Message
