/*
 * Ties each text of a fleet solve to a number and a name, so that code refers to
 * Message::VrpInsertingOrders rather than to a literal. Texts with %1 to %6 are templates: the
 * caller supplies the values, and their order decides what the sentence says. Texts without
 * inserts, such as the three stage texts that EngineProgress hands to its progressor, are complete
 * as they stand. The numbers do not follow the order of the entries and none occurs twice here, so
 * search for a number before giving it to a new text.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts that the solvers which hand their problem to a VRP engine share.

namespace kovu::Message {

// Both rows are told apart by ObjectID, because the Name they share cannot do it.
TRAVEXOR_MESSAGE(8180, VrpDuplicateName, L"%1 (ObjectID = %2) has the same Name value as (ObjectID = %3).");
// An order that the solve leaves out for its place is told so, and loses the route and place it was given.
TRAVEXOR_MESSAGE(8644, VrpIgnoredOrder, L"%1 (Name = \"%2\") has an invalid location and will be ignored.");
// Carries the wording of VrpIgnoredOrder and adds the lost values as %3 and %4, so the caller has
// to read RouteName and Sequence before it clears them.
TRAVEXOR_MESSAGE(8646, VrpIgnoredPreassignedOrder,
                 L"%1 (Name = \"%2\") has an invalid location and will be ignored.  Its pre-assignment (RouteName = "
                 L"\"%3\" and Sequence = %4) will be nulled out.");
// Names the two rows by Name, not by ObjectID as VrpDuplicateName does, so it is only clear where
// the names are present and differ.
TRAVEXOR_MESSAGE(8201, VrpDuplicateSequence, L"%1 (Name = \"%2\") has the same Sequence value as (Name = \"%3\").");
// Here just the sequence values are dropped; VrpPreserveRouteNotAssigned below is for assignments
// that cannot all be kept.
TRAVEXOR_MESSAGE(8334, VrpIncompleteSequence,
                 L"%1 (%2) has %3 with AssignmentRule value PreserveRoute and incomplete sequence. The sequence value "
                 L"will be ignored.");
TRAVEXOR_MESSAGE(8335, VrpPreserveRouteNotAssigned,
                 L"%1 (%2) has %3 with AssignmentRule value PreserveRoute but not all can be assigned.");
// A pre-assigned order that its route cannot take, as the checks before loading find it.
TRAVEXOR_MESSAGE(8308, VrpPreassignedOrderCapacity,
                 L"%1 (Name = \"%2\") has a pre-assigned %3 (Name = \"%4\") whose DeliveryQuantities value or "
                 L"PickupQuantities value exceeds its Capacities value.");
TRAVEXOR_MESSAGE(8309, VrpPreassignedOrderSpecialties,
                 L"%1 (Name = \"%2\") has a pre-assigned %3 (Name = \"%4\") whose SpecialtyNames value is "
                 L"incompatible.");
// The sentence has no slot for a row, so the inserts follow it as a pair at the end.
TRAVEXOR_MESSAGE(8310, VrpPreassignedOrderOutsideZone,
                 L"An order is pre-assigned to a route, but it is outside that route's designated zone.  %1: %2.");
TRAVEXOR_MESSAGE(8312, VrpPreassignedOrderUnreachable,
                 L"%1 (Name = \"%2\") has a pre-assignment where %3 (Name = \"%4\") is unreachable.");
// Names the route alone; the stop before the depot is not among the inserts.
TRAVEXOR_MESSAGE(8316, VrpPreassignedEndDepotUnreachable,
                 L"%1 (Name = \"%2\") has a pre-assignment where the end depot is unreachable from the preceding "
                 L"stop.");
TRAVEXOR_MESSAGE(8317, VrpPreassignedMaxOrderCount,
                 L"%1 (Name = \"%2\") has a pre-assignment that exceeds its MaxOrderCount value.");
// "Its" refers to %1 and %2, the route, while %3 and %4 name the one order.
// VrpPreassignedMaxTotalTime speaks of the same limit for the pre-assignment as a whole and takes
// two inserts, so the two are not interchangeable at a call.
TRAVEXOR_MESSAGE(8330, VrpPreassignedOrderMaxTotalTime,
                 L"%1 (Name = \"%2\") has a pre-assigned %3 (Name = \"%4\") that exceeds its MaxTotalTime value.");
TRAVEXOR_MESSAGE(8331, VrpPreassignedOrderMaxTravelTime,
                 L"%1 (Name = \"%2\") has a pre-assigned %3 (Name = \"%4\") that exceeds its MaxTotalTravelTime "
                 L"value.");
TRAVEXOR_MESSAGE(8332, VrpPreassignedOrderMaxDistance,
                 L"%1 (Name = \"%2\") has a pre-assigned %3 (Name = \"%4\") that exceeds its MaxTotalDistance "
                 L"value.");
TRAVEXOR_MESSAGE(8333, VrpPreassignedOrderHardWindow,
                 L"%1 (Name = \"%2\") has a pre-assigned %3 (Name = \"%4\") whose hard time window is violated.");
// Covers either field without telling which one was violated.
TRAVEXOR_MESSAGE(8515, VrpPreassignedOrderInboundOutbound,
                 L"%1 (Name = \"%2\") has a pre-assigned %3 (Name = \"%4\") whose InboundArriveTime or "
                 L"OutboundDepartTime is violated.");
// The stages of an engine's pass, as the progressor shows them.
TRAVEXOR_MESSAGE(8366, VrpLoadingInitialSolution, L"Loading initial solution.");
// EngineProgress advances before it shows this, so the loading step already counts as done when
// the text appears.
TRAVEXOR_MESSAGE(8367, VrpInsertingOrders, L"Inserting orders.");
// EngineProgress::Finished advances without setting a message, so this text is the last one that
// it sets in a pass.
TRAVEXOR_MESSAGE(8368, VrpImprovingSolution, L"Improving solution.");
TRAVEXOR_MESSAGE(8371, VrpNoTimeCostAttribute,
                 L"This solver requires a network dataset containing a cost attribute with time units.");
// %1 is the class of the orders and %2 that of the routes. For example, an 8:00 start means two
// instants an hour apart if the first order may lie in either of two neighbouring zones.
TRAVEXOR_MESSAGE(8437, VRPStartZoneAmbiguous,
                 L"%1 has orders that are in different time zones and %2 has routes with virtual start depots.  The "
                 L"time zone for the start time of each of those routes is ambiguous since it depends on the first "
                 L"assigned order.");
// The inserts form two groups: %1 to %3 give the class, row and field of the later time, %4 to %6
// the field, class and row of the earlier one. Swapping the groups would state the reverse.
TRAVEXOR_MESSAGE(8460, VrpSpanOverOneYear,
                 L"%1 (%2) has a %3 value that is more than one year after the %4 value of %5 (%6).  The VRP solver "
                 L"does not support solving across a time span that exceeds one year.");
// The counterpart of VrpPreassignedOrderInboundOutbound for a whole pre-assignment: %3 is read as
// a plural and no single order is named.
TRAVEXOR_MESSAGE(8516, VrpPreassignmentOutsideInboundOutbound,
                 L"%1 (Name = \"%2\") has a pre-assignment where some %3 violate their InboundArriveTime or "
                 L"OutboundDepartTime values.");

}  // namespace kovu::Message

namespace kovu::Message {

// The unit checks of the solve.
TRAVEXOR_MESSAGE(8151, TimeFieldUnitsNotTime, L"Input attribute units are not time-based.");
TRAVEXOR_MESSAGE(8152, DistanceFieldUnitsNotDistance, L"Input attribute units are not distance-based.");
TRAVEXOR_MESSAGE(8153, VrpImpedanceNotTime, L"Impedance attribute is not time-based.");
// Goes with the texts on either side: the impedance has to measure time, and the one accumulate
// attribute that is allowed has to measure distance.
TRAVEXOR_MESSAGE(8154, VrpOneAccumulateAttribute, L"The VRP solver supports only one accumulate attribute.");
TRAVEXOR_MESSAGE(8155, VrpAccumulateNotDistance, L"Accumulate attribute is not distance-based.");
TRAVEXOR_MESSAGE(8363, VrpInternalRouteFailure, L"Failure while working with internal route problem instance.");
TRAVEXOR_MESSAGE(8607, VrpWithTransit,
                 L"Vehicle Routing Problem analysis is not supported when using the Public Transit evaluator.");
// Joins two conditions, so an impedance in time units still falls under it when it differs from
// the time attribute.
TRAVEXOR_MESSAGE(8612, VrpTravelModeNotTime,
                 L"Travel mode impedance attribute units are not time-based and the same as the time attribute.");
// This and the next two texts keep three failures apart: an engine that does not exist, one that
// could not be created, and one that exists but declines the problem. %1 is the engine name in
// each.
TRAVEXOR_MESSAGE(8655, VrpEngineNotImplemented, L"The VRP engine (name = \"%1\") is not implemented.");
TRAVEXOR_MESSAGE(8654, VrpEngineNotCreated, L"Could not create VRP engine (name = \"%1\").");
TRAVEXOR_MESSAGE(8656, VrpEngineRefusesProblem,
                 L"The VRP engine (name = \"%1\") does not support the problem instance.");
TRAVEXOR_MESSAGE(8893, VrpThreadNotStarted,
                 L"The VRP engine could not start a thread for its search: the system is short of memory or of "
                 L"threads.");
// No insert says which row is wrong, so only a text about a single row can tell the user where to
// look.
TRAVEXOR_MESSAGE(8165, VrpInvalidInput, L"Invalid input in the RZ classes.");
TRAVEXOR_MESSAGE(8348, VrpUnknownCoordinateSystem,
                 L"Cannot spatially cluster routes for a context that has an unknown coordinate system.");
// Worded exactly like VrpOrdersEmpty; the class name in %1 and the number are what separate the
// two.
TRAVEXOR_MESSAGE(8167, VrpRoutesEmpty, L"%1 class is empty.");
TRAVEXOR_MESSAGE(8168, VrpOrdersEmpty, L"%1 class is empty.");
TRAVEXOR_MESSAGE(8169, VrpAllRoutesExcluded, L"All %1 are excluded from the solve operation.");
// Wider than the text for routes: orders that take part but would end up unassigned count as well.
TRAVEXOR_MESSAGE(8170, VrpAllOrdersExcluded, L"All %1 are excluded from or will be unassigned by the solve operation.");
TRAVEXOR_MESSAGE(8171, VrpInsufficientInput, L"Insufficient valid input in the RZ classes.");
TRAVEXOR_MESSAGE(8174, VrpRowUnlocated, L"%1 (%2) is unlocated.");
TRAVEXOR_MESSAGE(8175, VrpNoNetworkElement,
                 L"%1 (%2) location does not have a corresponding network element.  The network dataset needs to be "
                 L"rebuilt.");
// This and the next two texts run from no location at all, through a location without a network
// element, to an element that cannot be travelled.
TRAVEXOR_MESSAGE(8176, VrpNotTraversable, L"%1 (%2) location is on a non-traversable network element position.");
TRAVEXOR_MESSAGE(8177, VrpInvalidCurbApproach, L"%1 (%2) has an invalid CurbApproach value.");
// An order may hold NoUTurn because its two curb nodes leave a side to choose later, as
// NoUTurnSides does. A depot is passed at a single node, so there is no side to choose.
TRAVEXOR_MESSAGE(8252, VrpNoUTurnDepot, L"%1 (%2) has a CurbApproach value of NoUTurn.");
// %2 stands without the "Name =" label used elsewhere, since the missing Name is the very
// complaint.
TRAVEXOR_MESSAGE(8179, VrpNoName, L"%1 (%2) does not have a Name value.");
TRAVEXOR_MESSAGE(8181, VrpEmptyGeometry, L"%1 (%2) has an empty geometry.");
TRAVEXOR_MESSAGE(8182, VRPNoRouteName, L"%1 (%2) does not have a RouteName value.");
// For a RouteName that is filled in but matches no route; VRPNoRouteName covers the missing one.
TRAVEXOR_MESSAGE(8183, VrpUnknownRoute, L"%1 (%2) has a RouteName value for an unknown route.");
TRAVEXOR_MESSAGE(8184, VrpTimeBefore1970, L"%1 (%2) has a %3 value before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8185, VrpTimeAfter9999, L"%1 (%2) has a %3 value after Dec. 30, 9999.");
// Same wording as VrpTimeBefore1970, and the next text as VrpTimeAfter9999. %3 names the field in
// all four, so only the number separates the pairs.
TRAVEXOR_MESSAGE(8186, VrpEndTimeBefore1970, L"%1 (%2) has a %3 value before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8187, VrpEndTimeAfter9999, L"%1 (%2) has a %3 value after Dec. 30, 9999.");
// Negative values only: a zero ServiceTime is outside this text, and together with the next one it
// leaves the range from zero to one year.
TRAVEXOR_MESSAGE(8203, VrpNegativeServiceTime, L"%1 (%2) has a negative ServiceTime value.");
TRAVEXOR_MESSAGE(8204, VrpServiceTimeOverYear, L"%1 (%2) has a ServiceTime value longer than one year.");
TRAVEXOR_MESSAGE(8215, VrpStartServiceWithoutDepot,
                 L"%1 (%2) does not have a StartDepotName value but has a StartDepotServiceTime value.");
TRAVEXOR_MESSAGE(8217, VrpEndServiceWithoutDepot,
                 L"%1 (%2) does not have an EndDepotName value but has an EndDepotServiceTime value.");
TRAVEXOR_MESSAGE(8219, VrpNegativeStartService, L"%1 (%2) has a negative StartDepotServiceTime value.");
TRAVEXOR_MESSAGE(8220, VrpStartServiceOverYear, L"%1 (%2) has a StartDepotServiceTime value longer than one year.");
TRAVEXOR_MESSAGE(8221, VrpNegativeEndService, L"%1 (%2) has a negative EndDepotServiceTime value.");
TRAVEXOR_MESSAGE(8222, VrpEndServiceOverYear, L"%1 (%2) has an EndDepotServiceTime value longer than one year.");
TRAVEXOR_MESSAGE(8451, VrpNegativeDelay, L"%1 (%2) has a negative ArriveDepartDelay value.");
TRAVEXOR_MESSAGE(8452, VrpDelayOverYear, L"%1 (%2) has an ArriveDepartDelay value longer than one year.");
TRAVEXOR_MESSAGE(8506, VrpInboundBefore1970, L"%1 (%2) has an InboundArriveTime value before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8507, VrpInboundAfter9999, L"%1 (%2) has an InboundArriveTime value after Dec. 30, 9999.");
TRAVEXOR_MESSAGE(8508, VrpOutboundBefore1970, L"%1 (%2) has a OutboundDepartTime value before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8509, VrpOutboundAfter9999, L"%1 (%2) has a OutboundDepartTime value after Dec. 30, 9999.");
// The general form of texts such as VrpNegativeServiceTime: the field is not spelled out, so a
// third insert is needed.
TRAVEXOR_MESSAGE(8188, VrpNegativeValue, L"%1 (%2) has a negative %3 value.");
TRAVEXOR_MESSAGE(8189, VrpValueOverYear, L"%1 (%2) has a %3 value longer than one year.");
// %3 is the field that has a value and %4 the one that lacks it; swapped, the user would be sent
// to the wrong field.
TRAVEXOR_MESSAGE(8438, VrpViolationWithoutEnd, L"%1 (%2) has a %3 value but does not have a %4 value.");
// Equal values are not "later", so a window whose two ends coincide does not fit this text.
TRAVEXOR_MESSAGE(8191, VrpStartAfterEnd, L"%1 (%2) has a %3 value later than its %4 value.");
TRAVEXOR_MESSAGE(8512, VRPInboundAfterOutbound,
                 L"%1 (%2) has an InboundArriveTime value that is later than its OutboundDepartTime value.");
TRAVEXOR_MESSAGE(8194, VrpInvalidOrderRule,
                 L"An order has an invalid AssignmentRule field value.  This value is ignored and the default value is "
                 L"used.  %1: %2.");
// Both rules keep an order on its route, which means nothing without a RouteName.
TRAVEXOR_MESSAGE(8197, VrpPreservingWithoutRoute,
                 L"%1 (%2) has an AssignmentRule value of PreserveRoute or PreserveRouteAndRelativeSequence but does "
                 L"not have a RouteName value.");
TRAVEXOR_MESSAGE(8198, VrpNegativeSequence, L"%1 (%2) has a negative Sequence value.");
TRAVEXOR_MESSAGE(8207, VrpNegativeDelivery, L"%1 (%2) has a negative DeliveryQuantity value.");
TRAVEXOR_MESSAGE(8210, VrpNegativePickup, L"%1 (%2) has a negative PickupQuantity value.");
// Finite values can fall under this too. In double arithmetic two orders of 1e308 are each valid,
// yet their sum of 2e308 passes the limit of about 1.8e308, although neither value is wrong alone.
TRAVEXOR_MESSAGE(8208, VrpDeliveryTooLarge,
                 L"%1 (%2) has a DeliveryQuantity value that is infinite or brings the total of the orders' "
                 L"DeliveryQuantity values past the largest number.");
TRAVEXOR_MESSAGE(8209, VrpPickupTooLarge,
                 L"%1 (%2) has a PickupQuantity value that is infinite or brings the total of the orders' "
                 L"PickupQuantity values past the largest number.");
TRAVEXOR_MESSAGE(8214, VrpInvalidRouteRule,
                 L"A route has an invalid AssignmentRule field value.  This value is ignored and the default value is "
                 L"used.  %1: %2.");
TRAVEXOR_MESSAGE(8216, VrpUnknownStartDepot, L"%1 (%2) has a StartDepotName value for an unknown depot.");
TRAVEXOR_MESSAGE(8218, VrpUnknownEndDepot, L"%1 (%2) has an EndDepotName value for an unknown depot.");
TRAVEXOR_MESSAGE(8230, VrpNegativeCapacity, L"%1 (%2) has a negative Capacity value.");
TRAVEXOR_MESSAGE(8231, VrpNegativeFixedCost, L"%1 (%2) has a negative FixedCost value.");
TRAVEXOR_MESSAGE(8232, VrpFixedCostOverBillion, L"%1 (%2) has a FixedCost value greater than one billion.");
// Zero is refused here, whereas the texts for FixedCost and CostPerUnitDistance object only to
// negative values.
TRAVEXOR_MESSAGE(8233, VrpCostPerTimeNotPositive, L"%1 (%2) has a zero or negative CostPerUnitTime value.");
TRAVEXOR_MESSAGE(8234, VrpCostPerTimeOverBillion, L"%1 (%2) has a CostPerUnitTime value greater than one billion.");
TRAVEXOR_MESSAGE(8235, VrpNegativeCostPerDistance, L"%1 (%2) has a negative CostPerUnitDistance value.");
TRAVEXOR_MESSAGE(8236, VrpCostPerDistanceOverBillion,
                 L"%1 (%2) has a CostPerUnitDistance value greater than one billion.");
// Zero is a non-null value too, so only a null field escapes this text.
TRAVEXOR_MESSAGE(8364, VrpDistanceCostWithoutDistance,
                 L"%1 (%2) has a non-null CostPerUnitDistance value even though there is no distance attribute.");
TRAVEXOR_MESSAGE(8649, VrpCostPerOvertimeNotPositive, L"%1 (%2) has a zero or negative CostPerUnitOvertime value.");
TRAVEXOR_MESSAGE(8240, VrpCostPerOvertimeOverBillion,
                 L"%1 (%2) has a CostPerUnitOvertime value greater than one billion.");
// With a CostPerUnitTime of 0.5, an overtime cost of 0.4 fits this text and one of 0.5 does not.
TRAVEXOR_MESSAGE(8241, VrpOvertimeBelowTime,
                 L"%1 (%2) has a CostPerUnitOvertime value smaller than its CostPerUnitTime value.");
TRAVEXOR_MESSAGE(8243, VrpMaxOrderCountNotPositive, L"%1 (%2) has a zero or negative MaxOrderCount value.");
TRAVEXOR_MESSAGE(8238, VrpOvertimeStartOverYear, L"%1 (%2) has an OvertimeStartTime value longer than one year.");
TRAVEXOR_MESSAGE(8244, VrpMaxTravelTimeNotPositive, L"%1 (%2) has a zero or negative MaxTotalTravelTime value.");
TRAVEXOR_MESSAGE(8245, VrpMaxTravelTimeOverYear, L"%1 (%2) has a MaxTotalTravelTime value longer than one year.");
TRAVEXOR_MESSAGE(8365, VrpMaxDistanceWithoutDistance,
                 L"%1 (%2) has a non-null MaxTotalDistance value even though there is no distance attribute.");
TRAVEXOR_MESSAGE(8246, VrpMaxDistanceNotPositive, L"%1 (%2) has a zero or negative MaxTotalDistance value.");
// The limit is in kilometers whatever unit the field uses, so the value has to be converted before
// the comparison: 700,000 miles is about 1,126,541 kilometers and too much.
TRAVEXOR_MESSAGE(8247, VrpMaxDistanceOverMillionKilometers,
                 L"%1 (%2) has a MaxTotalDistance value greater than one million kilometers.");
TRAVEXOR_MESSAGE(8248, VrpMaxTotalTimeNotPositive, L"%1 (%2) has a zero or negative MaxTotalTime value.");
TRAVEXOR_MESSAGE(8249, VrpMaxTotalTimeOverYear, L"%1 (%2) has a MaxTotalTime value longer than one year.");
TRAVEXOR_MESSAGE(8648, VRPOvertimeStartNotPositive, L"%1 (%2) has a zero or negative OvertimeStartTime value.");
// The reverse of the next text. Only that one announces that the value is ignored; this one
// promises no such fallback.
TRAVEXOR_MESSAGE(8651, VrpOvertimeStartWithoutCost,
                 L"%1 (%2) has an OvertimeStartTime value but does not have a CostPerUnitOvertime value.");
TRAVEXOR_MESSAGE(8650, VrpOvertimeCostWithoutStart,
                 L"%1 (%2) has a CostPerUnitOvertime value but does not have an OvertimeStartTime.  The "
                 L"CostPerUnitOvertime value will be ignored.");
TRAVEXOR_MESSAGE(8250, VrpTotalBelowTravel,
                 L"%1 (%2) has a MaxTotalTime value smaller than its MaxTotalTravelTime value.");
// A summary for the class, where the next three texts name the route and the limit. Even without
// orders a route still runs between its depots: a drive of 50 minutes breaks a MaxTotalTime of 40.
TRAVEXOR_MESSAGE(8300, VrpEmptyRouteViolations, L"Constraint violations detected on %1 in their empty state.");
TRAVEXOR_MESSAGE(8301, VrpEmptyRouteMaxTotalTime,
                 L"%1 (Name = \"%2\") has a MaxTotalTime violation in its empty state.");
TRAVEXOR_MESSAGE(8302, VrpEmptyRouteMaxTravelTime,
                 L"%1 (Name = \"%2\") has a MaxTotalTravelTime violation in its empty state.");
TRAVEXOR_MESSAGE(8303, VrpEmptyRouteMaxDistance,
                 L"%1 (Name = \"%2\") has a MaxTotalDistance violation in its empty state.");
// Concerns the direct way between the depots, unlike VrpPreassignedEndDepotUnreachable, which
// starts from the last stop before the end depot.
TRAVEXOR_MESSAGE(8305, VrpEndDepotUnreachable,
                 L"%1 (Name = \"%2\") has an end depot that is unreachable from the start depot.");
// For the load of the orders together: with a capacity of 10, two orders of 6 each fit alone but
// not as a pair. VrpPreassignedOrderCapacity is about a single order.
TRAVEXOR_MESSAGE(8318, VrpPreassignedCapacity,
                 L"%1 (Name = \"%2\") has a pre-assignment that exceeds its Capacities value.");
TRAVEXOR_MESSAGE(8319, VrpPreassignedMaxTotalTime,
                 L"%1 (Name = \"%2\") has a pre-assignment that exceeds its MaxTotalTime value.");
TRAVEXOR_MESSAGE(8320, VrpPreassignedMaxTravelTime,
                 L"%1 (Name = \"%2\") has a pre-assignment that exceeds its MaxTotalTravelTime value.");
TRAVEXOR_MESSAGE(8321, VrpPreassignedMaxDistance,
                 L"%1 (Name = \"%2\") has a pre-assignment that exceeds its MaxTotalDistance value.");
// Describes the outcome of a solve, not a fault in a row, so it names neither an order nor a
// constraint.
TRAVEXOR_MESSAGE(8373, VrpSomeOrdersNotRouted, L"Some or all orders could not be routed due to violated constraints.");

// Missing and unknown names are kept apart here as they are for RouteName above.
TRAVEXOR_MESSAGE(8632, VRPNoOrderName, L"%1 (%2) does not have an OrderName value.");
TRAVEXOR_MESSAGE(8633, VRPUnknownOrder, L"%1 (%2) has an OrderName value for an unknown order.");
TRAVEXOR_MESSAGE(8634, VRPNoSpecialtyName, L"%1 (%2) does not have a SpecialtyName value.");
// A value such as "Tail Lift" falls under this text, "TailLift" does not.
TRAVEXOR_MESSAGE(8636, VRPSpecialtyWithSpace, L"%1 (%2) has a SpecialtyName value that contains white space.");

}  // namespace kovu::Message
