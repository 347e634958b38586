/*
 * Gives the texts of the vehicle routing solver their numbers and their names in kovu::Message. A
 * text without placeholders is passed by its bare name, as VRPEngineConfigurationInvalid is; one
 * with placeholders is called with their values, as in VRPEngineNotFound(key). Placeholders are
 * numbered, so a reworded text must keep each number for the same value that its callers pass. The
 * texts stand together by subject, from settings and input rows to the engine's configuration and
 * pre-assignments, and their numbers do not follow that order.
 */
#pragma once

#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/framework/vrp/messages.h"
#include "travexor/solvers/route/messages.h"

// The texts of the vehicle routing solver. Those it shares with the last-mile solver are in framework/vrp.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8150, VRPSolverName, L"Vehicle Routing Problem");

// The class comes in through %1, so the text itself says nothing of depots.
TRAVEXOR_MESSAGE(8166, VRPDepotsEmpty, L"%1 class is empty.");

TRAVEXOR_MESSAGE(8157, VRPNoInternalMatrix, L"No OD cost matrix is specified.");
// This text and the next bound DefaultDate from both sides, as kDefaultDateTooEarly and
// kDefaultDateTooLate do among the codes. Jan. 1, 1970 itself is not before the limit.
TRAVEXOR_MESSAGE(8159, DefaultDateTooEarly, L"DefaultDate value is before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8160, DefaultDateTooLate, L"DefaultDate value is after Dec. 30, 9999.");

// Zero is a valid factor, and by the next text so is exactly one billion; only values beyond
// either end are refused.
TRAVEXOR_MESSAGE(8163, TimeWindowPenaltyNegative,
                 L"Penalty factor for time window violations must be zero or positive.");
TRAVEXOR_MESSAGE(8164, TimeWindowPenaltyTooLarge,
                 L"Penalty factor for time window violations cannot be greater than one billion.");
// The limits are those of the time window factor, but the texts and codes are separate so that the
// user learns which of the two factors is off.
TRAVEXOR_MESSAGE(8328, TransitPenaltyNegative, L"Penalty factor for excess transit time must be zero or positive.");
TRAVEXOR_MESSAGE(8329, TransitPenaltyTooLarge,
                 L"Penalty factor for excess transit time cannot be greater than one billion.");
TRAVEXOR_MESSAGE(8369, VRPNoOrdersRouted, L"No orders routed.");
// Both conditions must hold: with an internal matrix but an output line type of None, the text
// promises no route context.
TRAVEXOR_MESSAGE(8370, GenerateInternalRouteContextDeprecated,
                 L"The solver property GenerateInternalRouteContext has been deprecated.  An internal route context is "
                 L"generated only when there is an internal OD cost matrix and the output line type is not None.");
TRAVEXOR_MESSAGE(8372, VRPBreakStopName, L"Break");
// %1 names the class whose rows switch the clustering off.
TRAVEXOR_MESSAGE(8635, VRPClusteringWithZones, L"Spatial clustering of orders is disabled when %1 is non-empty.");
TRAVEXOR_MESSAGE(8631, CapacityCountDeprecated, L"The CapacityCount property has been deprecated.");

// The rows of the input classes.
TRAVEXOR_MESSAGE(8190, VRPRowMixesDates,
                 L"%1 (%2) has a mix of values with dates and without dates in its time window fields.");
// Here the mix is between the rows of one class, while the text before is about the fields of a
// single row.
TRAVEXOR_MESSAGE(8416, VRPClassMixesDates, L"%1 time window fields have a mix of values with dates and without dates.");
// The widest of the three checks on dates: each class may be consistent in itself and still
// disagree with one of the other three.
TRAVEXOR_MESSAGE(8172, VRPClassesMixDates,
                 L"%1, %2, %3 and %4 contain a mixture of time windows with dates and time windows without dates.");
// The row stays in use, and %3 names the field whose absence makes the end of the first window
// hard.
TRAVEXOR_MESSAGE(8514, VRPSecondWindowWithoutViolation,
                 L"%1 (%2) has a second time window but does not have a %3 value. The first time window will be "
                 L"interpreted as having a hard end time.");
// The outcome is that of the text before, but here a value was given and is overridden, so the
// user has to be told that it has no effect. %3 and %4 both take field names.
TRAVEXOR_MESSAGE(8640, VRPFirstWindowViolationIgnored,
                 L"%1 (%2) has a second time window and a positive %3 value. This combination has been deprecated and "
                 L"the %4 value will be treated as zero. The first time window is regarded as having a hard end time.");
// A first window from 9:00 to 12:00 with a second from 11:00 fits this text; a first window that
// ends at 11:00 sharp does not, since it ends no later than the second begins.
TRAVEXOR_MESSAGE(8193, VRPWindowsOverlap,
                 L"%1 (%2) has a first time window that ends after the beginning of the second time window.");
// This text and the next are the two ways in which a row and its route can disagree on exclusion:
// the row takes part but its route does not, or the other way round.
TRAVEXOR_MESSAGE(8195, VRPKeptOnExcludedRoute,
                 L"%1 (%2) does not have an AssignmentRule value of ExcludeFromSolve but has a RouteName value for an "
                 L"excluded route.");
TRAVEXOR_MESSAGE(8196, VRPExcludedOnIncludedRoute,
                 L"%1 (%2) has an AssignmentRule value of ExcludeFromSolve but has a RouteName value for a "
                 L"non-excluded route.");
// RouteName and Sequence belong together: this text is for a place without a route, the next for a
// route without a place.
TRAVEXOR_MESSAGE(8200, VRPSequenceWithoutRoute, L"%1 (%2) has a Sequence value but does not have a RouteName value.");
TRAVEXOR_MESSAGE(8199, VRPRouteWithoutSequence, L"%1 (%2) has a RouteName value but does not have a Sequence value.");
// The start times of a route have the same date limits as DefaultDate. Each field and each side
// has its own number, so the text can name the exact field at fault.
TRAVEXOR_MESSAGE(8223, VRPEarliestStartBefore1970, L"%1 (%2) has an EarliestStartTime value before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8224, VRPEarliestStartAfter9999, L"%1 (%2) has an EarliestStartTime value after Dec. 30, 9999.");
TRAVEXOR_MESSAGE(8225, VRPLatestStartBefore1970, L"%1 (%2) has a LatestStartTime value before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8226, VRPLatestStartAfter9999, L"%1 (%2) has a LatestStartTime value after Dec. 30, 9999.");
// The two start times can be compared only if both carry a date or neither does; this text and the
// next cover the two ways to mix them.
TRAVEXOR_MESSAGE(8414, VRPEarliestStartWithoutDate,
                 L"%1 (%2) has an EarliestStartTime value without date but a LatestStartTime value with date.");
TRAVEXOR_MESSAGE(8415, VRPLatestStartWithoutDate,
                 L"%1 (%2) has a LatestStartTime value without date but an EarliestStartTime value with date.");
// Equal values do not fall under this text, so a route may have a single possible start time.
TRAVEXOR_MESSAGE(8227, VRPEarliestAfterLatest,
                 L"%1 (%2) has an EarliestStartTime value later than its LatestStartTime value.");
// Both rows are of the class in %1, so the second is given by its ObjectID alone.
TRAVEXOR_MESSAGE(8253, VRPDuplicatePrecedence,
                 L"%1 (ObjectID = %2) has the same RouteName and Precedence values as (ObjectID = %3).");
// Zero counts as wrong here, so the lowest valid Sequence is 1.
TRAVEXOR_MESSAGE(8254, VRPSequenceNotPositive, L"%1 (%2) has a zero or negative Sequence value.");
TRAVEXOR_MESSAGE(8255, VRPServiceTimeNotPositive, L"%1 (%2) has a zero or negative ServiceTime value.");
TRAVEXOR_MESSAGE(8256, VRPBreakServiceTimeOverYear, L"%1 (%2) has a ServiceTime value longer than one year.");
TRAVEXOR_MESSAGE(8257, VRPPrecedenceNotPositive, L"%1 (%2) has a zero or negative Precedence value.");
// The limit comes in through %3, so the text stays right when the limit changes.
TRAVEXOR_MESSAGE(8258, VRPPrecedenceTooLarge, L"%1 (%2) has a Precedence value greater than %3.");
// %2 and %3 describe the row that is not there. For a route with breaks of precedence 1 and 3, the
// row to name would be the one with 2.
TRAVEXOR_MESSAGE(8259, VRPMissingPrecedence, L"%1 does not have a row with RouteName = %2 and Precedence = %3.");
// The texts on pairs of breaks share one layout: %2 and %3 identify the break that the sentence
// starts with, %4 and %5 the one it is compared with. Both belong to the class in %1.
TRAVEXOR_MESSAGE(8260, VRPBreakWindowLater,
                 L"%1 (RouteName = \"%2\", Precedence = %3) precedes (RouteName = \"%4\", Precedence = %5) but has a "
                 L"later time window.");
TRAVEXOR_MESSAGE(8261, VRPBreakWindowsOverlap,
                 L"%1 (RouteName = \"%2\", Precedence = %3) and (RouteName = \"%4\", Precedence = %5) have "
                 L"overlapping time windows.");
// Stricter than the text before, as it adds the service time. A window from 12:00 to 12:30 with 30
// minutes of service reaches to 13:00 and so overlaps one that opens at 12:45, though the windows
// themselves do not meet.
TRAVEXOR_MESSAGE(8262, VRPBreakWindowOverlap,
                 L"The time window plus ServiceTime value of %1 (RouteName = \"%2\", Precedence = %3) overlaps the "
                 L"time window of (RouteName = \"%4\", Precedence = %5).");
// Equal values count as wrong too: two breaks at 240 minutes of work would have no order between
// them.
TRAVEXOR_MESSAGE(8263, VRPBreakWorkTimeLater,
                 L"%1 (RouteName = \"%2\", Precedence = %3) precedes (RouteName = \"%4\", Precedence = %5) but has a "
                 L"larger or equal MaxCumulWorkTime value.");
// A break after 120 minutes of work that takes 15 reaches to 135, so a next break at 130 or at 135
// fits this text and one at 136 does not.
TRAVEXOR_MESSAGE(8264, VRPBreakWorkTimeOverlap,
                 L"The MaxCumulWorkTime value plus ServiceTime value of %1 (RouteName = \"%2\", Precedence = %3) is "
                 L"larger than or equal to the MaxCumulWorkTime value of (RouteName = \"%4\", Precedence = %5).");
TRAVEXOR_MESSAGE(8265, VRPBreakSequenceLater,
                 L"%1 (RouteName = \"%2\", Precedence = %3) precedes (RouteName = \"%4\", Precedence = %5) but has a "
                 L"larger or equal Sequence value.");
// For time window breaks the rule is all or none within a route, whichever of the two breaks comes
// first.
TRAVEXOR_MESSAGE(8266, VRPBreakWindowSequenceMissing,
                 L"%1 (RouteName = \"%2\", Precedence = %3) has a Sequence value but (RouteName = \"%4\", Precedence "
                 L"= %5) does not have a Sequence value.  All time-window breaks for a route have Sequence values or "
                 L"all do not have Sequence values.");
// For the other two kinds the rule runs backwards only. With three breaks, sequences on the first
// two and none on the third are fine, but a sequence on the second needs one on the first. The
// break in %4 and %5 is therefore the earlier one, unlike in the texts on order above.
TRAVEXOR_MESSAGE(8267, VRPBreakEarlierSequenceMissing,
                 L"%1 (RouteName = \"%2\", Precedence = %3) has a Sequence value but (RouteName = \"%4\", Precedence "
                 L"= %5) does not have a Sequence value.  If a maximum-travel-time or a maximum-work-time break for a "
                 L"route has a Sequence value, then all preceding breaks must also have Sequence values.");
// The zone stays in use as a hard one; only the value of the field is dropped.
TRAVEXOR_MESSAGE(
    8642, VRPInvalidHardZone,
    L"A route zone has an invalid IsHardZone field value.  This value is ignored and the zone is treated as "
    L"hard.  %1: %2.");
// A route can have one zone at most, so the second row with its name is reported against the
// first.
TRAVEXOR_MESSAGE(8268, VRPDuplicateZone, L"%1 (ObjectID = %2) has the same RouteName value as (ObjectID = %3).");
// An empty name and a name that matches no depot have separate texts, as the remedy differs: fill
// in the field, or correct it.
TRAVEXOR_MESSAGE(8272, VRPNoDepotName, L"%1 (%2) does not have a DepotName value.");
TRAVEXOR_MESSAGE(8273, VRPUnknownDepot, L"%1 (%2) has a DepotName value for an unknown depot.");
// A route may renew at several depots, but each combination of route and depot may have one row
// only.
TRAVEXOR_MESSAGE(8274, VRPDuplicateRenewal,
                 L"%1 (ObjectID = %2) has the same RouteName and DepotName values as (ObjectID = %3).");
// Each side of a pair can fail in three ways: no name, a name that no order has, or an order that
// another pair already uses. The three texts for the first order are followed by the same three
// for the second.
TRAVEXOR_MESSAGE(8283, VRPNoFirstOrder, L"%1 (%2) does not have a FirstOrderName value.");
TRAVEXOR_MESSAGE(8284, VRPUnknownFirstOrder, L"%1 (%2) has a FirstOrderName value for an unknown order.");
TRAVEXOR_MESSAGE(8285, VRPFirstOrderPaired, L"%1 (%2) has a FirstOrderName value for an order that is already paired.");
TRAVEXOR_MESSAGE(8286, VRPNoSecondOrder, L"%1 (%2) does not have a SecondOrderName value.");
TRAVEXOR_MESSAGE(8287, VRPUnknownSecondOrder, L"%1 (%2) has a SecondOrderName value for an unknown order.");
TRAVEXOR_MESSAGE(8288, VRPSecondOrderPaired,
                 L"%1 (%2) has a SecondOrderName value for an order that is already paired.");
// The first order of a pair is where goods are picked up and the second where they are delivered,
// so a delivery at the first or, in the next text, a pickup at the second contradicts the pair.
TRAVEXOR_MESSAGE(8289, VRPPairFirstDelivers,
                 L"%1 (%2) has a FirstOrderName value for an order with a nonzero DeliveryQuantities value.");
TRAVEXOR_MESSAGE(8290, VRPPairSecondPicksUp,
                 L"%1 (%2) has a SecondOrderName value for an order with a nonzero PickupQuantities value.");
// What the first order picks up must be what the second delivers: 5 picked up and 4 delivered fits
// this text.
TRAVEXOR_MESSAGE(8291, VRPPairQuantitiesDiffer,
                 L"%1 (%2) has orders where the PickupQuantities value is not equal to the DeliveryQuantities value.");
// Inbound arrival and outbound departure limits are barred on both orders of a pair, with one text
// for each side.
TRAVEXOR_MESSAGE(8517, VRPPairFirstHasLimits,
                 L"%1 (%2) has a FirstOrderName value for an order with an InboundArriveTime or an OutboundDepartTime "
                 L"value.");
TRAVEXOR_MESSAGE(8518, VRPPairSecondHasLimits,
                 L"%1 (%2) has a SecondOrderName value for an order with an InboundArriveTime or an "
                 L"OutboundDepartTime value.");
// Anchoring to the first or last place of a route is barred on either order of a pair; the next
// text is for the second order.
TRAVEXOR_MESSAGE(8523, VRPPairFirstAnchored, L"%1 (%2) has a first order with an anchor first/last AssignmentRule.");
TRAVEXOR_MESSAGE(8524, VRPPairSecondAnchored, L"%1 (%2) has a second order with an anchor first/last AssignmentRule.");
TRAVEXOR_MESSAGE(8643, VRPPairRulesDiffer, L"%1 (%2) has orders with different AssignmentRule.");
// Pre-assignment must cover both orders of a pair or neither. If it covers both, the two texts
// after the next ask for the same route and for the first order to come before the second: places
// 5 and 3 on one route would violate that.
TRAVEXOR_MESSAGE(8292, VRPPairOnlySecondPreAssigned,
                 L"%1 (%2) has a pre-assigned second order but not a pre-assigned first order.");
TRAVEXOR_MESSAGE(8293, VRPPairOnlyFirstPreAssigned,
                 L"%1 (%2) has a pre-assigned first order but not a pre-assigned second order.");
TRAVEXOR_MESSAGE(8294, VRPPairOnSeparateRoutes, L"%1 (%2) has orders that are pre-assigned to separate routes.");
TRAVEXOR_MESSAGE(8295, VRPPairOutOfOrder, L"%1 (%2) has pre-assigned orders that violate order precedence.");
// The other order of a pair whose one order has no place is left out with it and told so; given a route, it loses it.
TRAVEXOR_MESSAGE(8645, VRPIgnoredPartner,
                 L"%1 (Name = \"%2\") is paired with an order with invalid location and will be ignored.");
// Beyond the text before, this one reports the route and place that the order loses, as %3 and %4,
// so that the user can restore them.
TRAVEXOR_MESSAGE(8647, VRPIgnoredPreassignedPartner,
                 L"%1 (Name = \"%2\") is paired with an order with invalid location and will be ignored.  Its "
                 L"pre-assignment (RouteName = \"%3\" and Sequence = %4) will be nulled out.");
// A route may start at its first order or end at its last, but it needs a depot at one end.
TRAVEXOR_MESSAGE(8242, VRPRouteWithoutDepots,
                 L"%1 (%2) does not have a StartDepotName value nor an EndDepotName value.");
// With the next text this allows a MaxTransitTime above zero and up to one year, a full year
// included.
TRAVEXOR_MESSAGE(8296, VRPTransitNotPositive, L"%1 (%2) has a zero or negative MaxTransitTime value.");
TRAVEXOR_MESSAGE(8297, VRPTransitOverYear, L"%1 (%2) has a MaxTransitTime value longer than one year.");
TRAVEXOR_MESSAGE(8439, VRPTravelBetweenBreaksNotPositive,
                 L"%1 (%2) has a zero or negative MaxTravelTimeBetweenBreaks value.");
TRAVEXOR_MESSAGE(8440, VRPTravelBetweenBreaksOverYear,
                 L"%1 (%2) has a MaxTravelTimeBetweenBreaks value longer than one year.");
TRAVEXOR_MESSAGE(8441, VRPWorkTimeNotPositive, L"%1 (%2) has a zero or negative MaxCumulWorkTime value.");
TRAVEXOR_MESSAGE(8442, VRPWorkTimeOverYear, L"%1 (%2) has a MaxCumulWorkTime value longer than one year.");
// The value is replaced by 1 and the row stays in use, so this reads as a notice rather than a
// refusal.
TRAVEXOR_MESSAGE(8641, VRPInvalidIsPaid, L"%1 (%2) has an invalid IsPaid value, which will be treated as 1.");
// A break must be of exactly one of three kinds: time window, travel time or work time. This text
// is for none of them, and the three after it are for each combination of two.
TRAVEXOR_MESSAGE(8443, VRPBreakWithoutKind,
                 L"%1 (%2) does not have a time window, MaxTravelTimeBetweenBreaks value, or a MaxCumulWorkTime value "
                 L"specified.");
TRAVEXOR_MESSAGE(8444, VRPBreakWindowAndTravel,
                 L"%1 (%2) has both a time window and a MaxTravelTimeBetweenBreaks value specified.");
TRAVEXOR_MESSAGE(8445, VRPBreakWindowAndWork,
                 L"%1 (%2) has both a time window and a MaxCumulWorkTime value specified.");
TRAVEXOR_MESSAGE(8446, VRPBreakTravelAndWork,
                 L"%1 (%2) has both a MaxTravelTimeBetweenBreaks value and a MaxCumulWorkTime value specified.");
// Now across the breaks of one route, which must all be of the same kind. %2 and %3 identify the
// two breaks that differ, again with one text for each combination of two kinds.
TRAVEXOR_MESSAGE(8447, VRPBreakKindsWindowTravel,
                 L"%1 (%2) has a time window but (%3) has a MaxTravelTimeBetweenBreaks value.  A route cannot have "
                 L"both time window breaks and maximum-travel-time breaks.");
TRAVEXOR_MESSAGE(8448, VRPBreakKindsWindowWork,
                 L"%1 (%2) has a time window but (%3) has a MaxCumulWorkTime value.  A route cannot have both time "
                 L"window breaks and maximum-work-time breaks.");
TRAVEXOR_MESSAGE(8449, VRPBreakKindsTravelWork,
                 L"%1 (%2) has a MaxTravelTimeBetweenBreaks value but (%3) has a MaxCumulWorkTime value.  A route "
                 L"cannot have both maximum-travel-time breaks and maximum-work-time breaks.");
// A count of exactly one thousand is still within the limit.
TRAVEXOR_MESSAGE(8459, VRPMaxOrderCountTooLarge, L"%1 (%2) has a MaxOrderCount value greater than one thousand.");
// A window needs both of its ends or neither. This text is for a missing start and the next for a
// missing end, and %3 says what cannot have such windows.
TRAVEXOR_MESSAGE(8469, VRPHalfOpenWindowEnd,
                 L"%1 (%2) has a TimeWindowEnd value but does not have a TimeWindowStart value.  Half-open time "
                 L"windows are invalid for %3.");
TRAVEXOR_MESSAGE(8470, VRPHalfOpenWindowStart,
                 L"%1 (%2) has a TimeWindowStart value but does not have a TimeWindowEnd value.  Half-open time "
                 L"windows are invalid for %3.");
// With the next text this allows revenues from zero to one billion, both included.
TRAVEXOR_MESSAGE(8211, VRPNegativeRevenue, L"%1 (%2) has a negative Revenue value.");
TRAVEXOR_MESSAGE(8212, VRPRevenueOverBillion, L"%1 (%2) has a Revenue value greater than one billion.");
// One text for any two fields that need each other: %3 is the field that is filled and %4 the one
// that is empty.
TRAVEXOR_MESSAGE(8513, VRPValueWithoutOther, L"%1 (%2) has a %3 value but does not have a %4 value.");
// A break has no location of its own to take a time zone from, so its window is clear only while
// the depots and orders share one zone. %1 and %2 are the classes of those, %3 that of the breaks.
TRAVEXOR_MESSAGE(8531, VRPBreakZoneAmbiguous,
                 L"%1 and %2 have depots and orders that are in different time zones and %3 has breaks with time "
                 L"windows.  The time zone for each time-window break is ambiguous since it depends on the location of "
                 L"the break.");

// The engine's configuration.
TRAVEXOR_MESSAGE(8653, VRPEngineNotFound, L"Could not find VRP engine (name = \"%1\").");

// Texts of this solver's own, for cases that have none of their own above.
TRAVEXOR_MESSAGE(8863, VRPOverrideRefused,
                 L"The setting %1 names a file or folder, and is read from the settings file only; remove it from "
                 L"the solver's overrides.");
// About a single record whose indexes lie outside the matrix, whereas the next text is about
// depots and orders that have no node in it.
TRAVEXOR_MESSAGE(8864, VRPInjectedCostOutOfRange,
                 L"The engine's cost matrix has a record whose origin or destination is out of range.");
TRAVEXOR_MESSAGE(8865, VRPInjectedLocationInvalid,
                 L"The engine's locations do not give every depot and order a node of its cost matrix.");
// A general text for a field without one of its own; %3 names the field.
TRAVEXOR_MESSAGE(8866, VRPInvalidField, L"%1 (%2) has an invalid value in the field %3.");
// ReadEngineConfiguration throws this one for a file that it cannot read or parse, and the next
// for JSON without a proper list of engines.
TRAVEXOR_MESSAGE(8888, VRPEngineConfigurationUnreadable, L"Failed to read VRP engine configuration file.");
TRAVEXOR_MESSAGE(8889, VRPEngineConfigurationInvalid, L"Invalid VRP engine configuration file.");

// Pre-assigned orders, breaks and renewals: their places on their routes, and what loading them finds.
TRAVEXOR_MESSAGE(8202, VRPSequenceOfBreak,
                 L"%1 (Name = \"%2\") has the same Sequence value as %3 (RouteName = \"%4\", Precedence = %5).");
// Zero is allowed for a renewal, unlike for the ServiceTime in the earlier text that refuses zero
// as well.
TRAVEXOR_MESSAGE(8275, VRPNegativeRenewalService, L"%1 (%2) has a negative ServiceTime value.");
TRAVEXOR_MESSAGE(8276, VRPRenewalServiceOverYear, L"%1 (%2) has a ServiceTime value longer than one year.");
// Three checks on the content of one Sequences string: every value must be a number, be at least 1
// and occur once.
TRAVEXOR_MESSAGE(8277, VRPRenewalSequencesNotNumeric, L"%1 (%2) has a Sequences string containing non-numeric values.");
TRAVEXOR_MESSAGE(8278, VRPRenewalSequencesNotPositive,
                 L"%1 (%2) has a Sequences string containing zero or negative values.");
TRAVEXOR_MESSAGE(8279, VRPRenewalSequencesRepeated, L"%1 (%2) has a Sequences string containing duplicate values.");
// No two stops of a route can share a place, so the values of a renewal are also compared with
// those of other renewals, of breaks and of orders. The three texts differ in how they identify
// the other row: by route and depot, by route and precedence, or by name.
TRAVEXOR_MESSAGE(8280, VRPRenewalSequencesOfRenewal,
                 L"%1 (RouteName = \"%2\", DepotName = \"%3\") has a Sequences string containing values found in "
                 L"(RouteName = \"%4\", DepotName = \"%5\").");
TRAVEXOR_MESSAGE(8281, VRPRenewalSequencesOfBreak,
                 L"%1 (RouteName = \"%2\", DepotName = \"%3\") has a Sequences string containing the Sequence value "
                 L"of %4 (RouteName = \"%5\", Precedence = %6).");
TRAVEXOR_MESSAGE(8282, VRPRenewalSequencesOfOrder,
                 L"%1 (RouteName = \"%2\", DepotName = \"%3\") has a Sequences string containing the Sequence value "
                 L"of %4 (Name = \"%5\").");
// The empty state is the route before it has any orders, so the violation comes from the route's
// own limits and no choice of orders is to blame. This text and the next two differ in the kind of
// limit.
TRAVEXOR_MESSAGE(8304, VRPEmptyRouteHardWindow,
                 L"%1 (Name = \"%2\") has a %3 or %4 hard time window violation in its empty state.");
TRAVEXOR_MESSAGE(8306, VRPEmptyRouteTravelBetweenBreaks,
                 L"%1 (Name = \"%2\") has a %3 MaxTravelTimeBetweenBreaks violation in its empty state.");
TRAVEXOR_MESSAGE(8311, VRPEmptyRouteWorkBeforeBreak,
                 L"%1 (Name = \"%2\") has a %3 MaxCumulWorkTime violation in its empty state.");
// Names the three classes involved but no row; the texts below give the route and the kind of
// violation.
TRAVEXOR_MESSAGE(8307, VRPPreassignmentViolations,
                 L"Constraint violations detected while loading pre-assigned %1, %2 and %3.");
// The renewal is given by route, depot and place, since one depot can be visited more than once on
// a route and the name alone would not say which visit is meant.
TRAVEXOR_MESSAGE(8314, VRPPreassignedRenewalUnreachable,
                 L"%1 (Name = \"%2\") has a pre-assignment where %3 (RouteName = \"%4\", DepotName = \"%5\", "
                 L"Sequence = %6) is unreachable from the preceding stop.");
// Takes four class names after the route, as a hard window can be broken at any of those kinds of
// stop.
TRAVEXOR_MESSAGE(8322, VRPPreassignedHardWindows,
                 L"%1 (Name = \"%2\") has a pre-assignment where some %3, %4, %5 or %6 have hard time window "
                 L"violations.");
TRAVEXOR_MESSAGE(8323, VRPPreassignedTransitTime,
                 L"%1 (Name = \"%2\") has a pre-assignment where some %3 violate their MaxTransitTime values.");
// This text and the next have the same wording and differ in number only; what could not be
// inserted, breaks or renewals, is told by the class in %3.
TRAVEXOR_MESSAGE(8324, VRPPreassignedBreaksNotInserted,
                 L"%1 (Name = \"%2\") has a pre-assignment where inserting %3 causes violations.");
TRAVEXOR_MESSAGE(8325, VRPPreassignedRenewalsNotInserted,
                 L"%1 (Name = \"%2\") has a pre-assignment where inserting %3 causes violations.");
// The counterpart for a filled route of the text on the empty state: here the places given to the
// orders take part in the violation. The last text does the same for work time.
TRAVEXOR_MESSAGE(8326, VRPPreassignedTravelBetweenBreaks,
                 L"%1 (Name = \"%2\") has a pre-assignment where some %3 have MaxTravelTimeBetweenBreaks "
                 L"violations.");
TRAVEXOR_MESSAGE(8327, VRPPreassignedWorkBeforeBreak,
                 L"%1 (Name = \"%2\") has a pre-assignment where some %3 have MaxCumulWorkTime violations.");

}  // namespace kovu::Message
