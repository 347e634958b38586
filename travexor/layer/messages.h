#pragma once

#include "travexor/base/resource_string.h"

// The texts of analysis layers.

namespace kovu::Message {

TRAVEXOR_MESSAGE(169, StopsSublayer, L"Stops");
TRAVEXOR_MESSAGE(170, RoutesSublayer, L"Routes");
TRAVEXOR_MESSAGE(171, BarriersSublayer, L"Point Barriers");
TRAVEXOR_MESSAGE(172, PolygonBarriersSublayer, L"Polygon Barriers");
TRAVEXOR_MESSAGE(173, PolylineBarriersSublayer, L"Line Barriers");
TRAVEXOR_MESSAGE(174, SAPolygonsSublayer, L"Polygons");
TRAVEXOR_MESSAGE(175, SALinesSublayer, L"Lines");
TRAVEXOR_MESSAGE(176, FacilitiesSublayer, L"Facilities");
TRAVEXOR_MESSAGE(180, IncidentsSublayer, L"Incidents");
TRAVEXOR_MESSAGE(181, CFRoutesSublayer, L"Routes");
TRAVEXOR_MESSAGE(182, OriginsSublayer, L"Origins");
TRAVEXOR_MESSAGE(183, DestinationsSublayer, L"Destinations");
TRAVEXOR_MESSAGE(184, OrdersSublayer, L"Orders");
TRAVEXOR_MESSAGE(185, DepotsSublayer, L"Depots");
TRAVEXOR_MESSAGE(186, DepotVisitsSublayer, L"Depot Visits");
TRAVEXOR_MESSAGE(187, FleetRoutesSublayer, L"Routes");
TRAVEXOR_MESSAGE(188, RouteZonesSublayer, L"Route Zones");
TRAVEXOR_MESSAGE(192, BreaksSublayer, L"Breaks");
TRAVEXOR_MESSAGE(193, OrderPairsSublayer, L"Order Pairs");
TRAVEXOR_MESSAGE(194, RouteRenewalsSublayer, L"Route Renewals");
TRAVEXOR_MESSAGE(196, DemandPointsSublayer, L"Demand Points");
TRAVEXOR_MESSAGE(197, LALinesSublayer, L"Lines");
TRAVEXOR_MESSAGE(198, ODLinesSublayer, L"Lines");
TRAVEXOR_MESSAGE(241, RouteSpecialtiesSublayer, L"Route Specialties");
TRAVEXOR_MESSAGE(242, OrderSpecialtiesSublayer, L"Order Specialties");
TRAVEXOR_MESSAGE(258, ZonesSublayer, L"Zones");

TRAVEXOR_MESSAGE(177, CutoffHeading, L"Cutoff");
TRAVEXOR_MESSAGE(178, BreakRange, L"%1 - %2");
TRAVEXOR_MESSAGE(179, OtherRelatedRows, L"Other");
TRAVEXOR_MESSAGE(189, RouteNameExpressionTitle, L"%1 (%2)");
TRAVEXOR_MESSAGE(190, CaseSensitiveComparison, L"case-sensitive");
TRAVEXOR_MESSAGE(191, CaseInsensitiveComparison, L"case-insensitive");
TRAVEXOR_MESSAGE(205, AssignedRouteHeading, L"Assigned Route");
TRAVEXOR_MESSAGE(210, NotAssignedClass, L"Not Assigned");
TRAVEXOR_MESSAGE(212, OtherRoutes, L"Other");
TRAVEXOR_MESSAGE(213, OtherFacilities, L"Other");
TRAVEXOR_MESSAGE(214, OtherFacilitiesDescription, L"The '%1' field value is not a valid facility type.");
TRAVEXOR_MESSAGE(252, OtherBarriers, L"Other");
TRAVEXOR_MESSAGE(253, OtherBarriersDescription, L"The '%1' field value is not a valid barrier type.");

TRAVEXOR_MESSAGE(255, SequenceLabelClass, L"Sequence");
TRAVEXOR_MESSAGE(256, ViolatedConstraintLabelClass, L"Violated Constraint");
TRAVEXOR_MESSAGE(4513, BreakLabel, L"Break");

}  // namespace kovu::Message
