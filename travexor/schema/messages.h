/*
 * Pairs each display text with a resource number and a constant name. The schema tables use the
 * constants and assign their own codes, so the number here is not the value that a field stores.
 * Changing a text therefore alters what is shown and leaves stored data as it is.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The display texts of the codes in the analysis classes' domains.

namespace kovu::Message {

// The codes run the other way round from these lines: in kSideValues the right side is 1 and the
// left side is 2.
TRAVEXOR_MESSAGE(8021, LeftSide, L"Left Side");
TRAVEXOR_MESSAGE(8022, RightSide, L"Right Side");
TRAVEXOR_MESSAGE(8023, NoSource, L"<None>");
TRAVEXOR_MESSAGE(8024, EitherSideOfVehicle, L"Either side of vehicle");
TRAVEXOR_MESSAGE(8025, RightSideOfVehicle, L"Right side of vehicle");
TRAVEXOR_MESSAGE(8026, LeftSideOfVehicle, L"Left side of vehicle");
// Code 3 of the curb approaches, dated to version 4 and left out of kCurbSideDomain.
TRAVEXOR_MESSAGE(8398, NoUTurn, L"No U-turn");

// The status codes run from 0 to 7 in this order although the numbers have gaps, so one cannot be
// worked out from the other: 8503 belongs to code 7.
TRAVEXOR_MESSAGE(8027, StatusOk, L"OK");
TRAVEXOR_MESSAGE(8029, StatusNotLocated, L"Not located");
TRAVEXOR_MESSAGE(8031, StatusElementNotLocated, L"Network element not located");
TRAVEXOR_MESSAGE(8036, StatusElementNotTraversable, L"Element not traversable");
TRAVEXOR_MESSAGE(8043, StatusInvalidFieldValues, L"Invalid field values");
TRAVEXOR_MESSAGE(8044, StatusNotReached, L"Not reached");
TRAVEXOR_MESSAGE(8045, StatusTimeWindowViolation, L"Time window violation");
TRAVEXOR_MESSAGE(8503, StatusNotLocatedOnClosest, L"Not located on closest");

TRAVEXOR_MESSAGE(8136, DomainFalse, L"False");
TRAVEXOR_MESSAGE(8137, DomainTrue, L"True");
// Restriction is code 0 for every barrier. Scaled cost is code 1, for lines and polygons, and
// added cost is code 2, for points.
TRAVEXOR_MESSAGE(8399, BarrierRestriction, L"Restriction");
TRAVEXOR_MESSAGE(8400, BarrierScaledCost, L"Scaled Cost");
TRAVEXOR_MESSAGE(8401, BarrierAddedCost, L"Added Cost");

TRAVEXOR_MESSAGE(8528, LocationTypeStop, L"Stop");
TRAVEXOR_MESSAGE(8529, LocationTypeWaypoint, L"Waypoint");
TRAVEXOR_MESSAGE(8530, LocationTypeBreak, L"Break");

TRAVEXOR_MESSAGE(8376, FacilityCandidate, L"Candidate");
TRAVEXOR_MESSAGE(8377, FacilityRequired, L"Required");
TRAVEXOR_MESSAGE(8378, FacilityCompetitor, L"Competitor");
// The number stands apart from its neighbours, but the code follows on from theirs as 3.
TRAVEXOR_MESSAGE(8404, FacilityChosen, L"Chosen");
TRAVEXOR_MESSAGE(8408, TransformationLinear, L"Linear");
TRAVEXOR_MESSAGE(8409, TransformationPower, L"Power");
TRAVEXOR_MESSAGE(8410, TransformationExponential, L"Exponential");

TRAVEXOR_MESSAGE(8138, VisitStart, L"Start");
TRAVEXOR_MESSAGE(8139, VisitEnd, L"End");
TRAVEXOR_MESSAGE(8140, VisitRenewal, L"Renewal");
TRAVEXOR_MESSAGE(8141, OrderExclude, L"Exclude");
TRAVEXOR_MESSAGE(8142, OrderPreserveRouteAndSequence, L"Preserve route and relative sequence");
TRAVEXOR_MESSAGE(8143, OrderPreserveRoute, L"Preserve route");
TRAVEXOR_MESSAGE(8144, OrderOverride, L"Override");
TRAVEXOR_MESSAGE(8520, OrderAnchorFirst, L"Anchor first");
TRAVEXOR_MESSAGE(8521, OrderAnchorLast, L"Anchor last");
TRAVEXOR_MESSAGE(8145, RouteExclude, L"Exclude");
TRAVEXOR_MESSAGE(8146, RouteInclude, L"Include");

// Some of these texts repeat ones above under numbers of their own, as 8664 does with 8142, so a
// change to one leaves the other solver's text alone.
TRAVEXOR_MESSAGE(8662, DeliveryAnchorFirst, L"First");
TRAVEXOR_MESSAGE(8663, DeliveryAnchorLast, L"Last");
TRAVEXOR_MESSAGE(8664, DeliveryPreserveRouteAndSequence, L"Preserve route and relative sequence");
TRAVEXOR_MESSAGE(8665, DeliveryPreserveRoute, L"Preserve route");
TRAVEXOR_MESSAGE(8666, DeliveryUnassign, L"Unassign");
TRAVEXOR_MESSAGE(8667, DeliveryRouteClosed, L"Closed");
TRAVEXOR_MESSAGE(8668, DeliveryRouteExclude, L"Exclude");

// Several of these texts quote a field by its exact name, such as MaxOrderCount, and have to
// follow if that field is renamed.
TRAVEXOR_MESSAGE(8614, ViolatedOrderCount, L"MaxOrderCount exceeded");
TRAVEXOR_MESSAGE(8615, ViolatedCapacities, L"Capacities exceeded");
TRAVEXOR_MESSAGE(8616, ViolatedTotalTime, L"MaxTotalTime exceeded");
TRAVEXOR_MESSAGE(8617, ViolatedTotalTravelTime, L"MaxTotalTravelTime exceeded");
TRAVEXOR_MESSAGE(8618, ViolatedTotalDistance, L"MaxTotalDistance exceeded");
TRAVEXOR_MESSAGE(8619, ViolatedTimeWindow, L"Hard time window");
TRAVEXOR_MESSAGE(8620, ViolatedSpecialty, L"Unmatched specialty");
TRAVEXOR_MESSAGE(8621, ViolatedRouteZone, L"Hard route zone");
TRAVEXOR_MESSAGE(8622, ViolatedTransitTime, L"Order pair MaxTransitTime exceeded");
TRAVEXOR_MESSAGE(8623, ViolatedOrderPair, L"Order pair violation");
TRAVEXOR_MESSAGE(8624, ViolatedReachability, L"Unreachable");
TRAVEXOR_MESSAGE(8625, ViolatedBreaks, L"Cannot insert required break(s)");
// The last mile delivery schema leaves the renewal code out of its violations.
TRAVEXOR_MESSAGE(8626, ViolatedRenewals, L"Cannot insert required renewal(s)");
TRAVEXOR_MESSAGE(8627, ViolatedTravelBetweenBreaks, L"MaxTravelTimeBetweenBreaks exceeded");
TRAVEXOR_MESSAGE(8628, ViolatedWorkBeforeBreak, L"Break MaxCumulWorkTime exceeded");
TRAVEXOR_MESSAGE(8629, ViolatedDepotDeadline, L"InboundArriveTime or OutboundDepartTime order violation");
TRAVEXOR_MESSAGE(8630, ViolatedAnchor, L"Cannot anchor first/last");

}  // namespace kovu::Message
