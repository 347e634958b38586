/*
 * Ties a number and an identifier to each display text of the analysis classes. The texts are not
 * unique: "Routes", "Lines" and "Facilities" each occur under three identifiers, so code has to
 * tell the entries apart by number or identifier. The numbers rise through the list but have gaps.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The names that analysis classes and their sublayers are shown under.

namespace kovu::Message {

TRAVEXOR_MESSAGE(169, StopsAlias, L"Stops");
TRAVEXOR_MESSAGE(170, RoutesAlias, L"Routes");
// The class itself is named "Barriers" in class_names.h, so this text can't be derived from the
// class name.
TRAVEXOR_MESSAGE(171, PointBarriersAlias, L"Point Barriers");
TRAVEXOR_MESSAGE(172, PolygonBarriersAlias, L"Polygon Barriers");
// Belongs with the class name "PolylineBarriers", which the shown text shortens to "Line".
TRAVEXOR_MESSAGE(173, LineBarriersAlias, L"Line Barriers");
TRAVEXOR_MESSAGE(174, SAPolygonsAlias, L"Polygons");
TRAVEXOR_MESSAGE(175, SALinesAlias, L"Lines");
TRAVEXOR_MESSAGE(176, SAFacilitiesAlias, L"Facilities");
TRAVEXOR_MESSAGE(180, IncidentsAlias, L"Incidents");
TRAVEXOR_MESSAGE(181, CFRoutesAlias, L"Routes");
TRAVEXOR_MESSAGE(182, OriginsAlias, L"Origins");
TRAVEXOR_MESSAGE(183, DestinationsAlias, L"Destinations");
TRAVEXOR_MESSAGE(184, OrdersAlias, L"Orders");
TRAVEXOR_MESSAGE(185, DepotsAlias, L"Depots");
TRAVEXOR_MESSAGE(186, DepotVisitsAlias, L"Depot Visits");
TRAVEXOR_MESSAGE(187, FleetRoutesAlias, L"Routes");
TRAVEXOR_MESSAGE(188, RouteZonesAlias, L"Route Zones");
TRAVEXOR_MESSAGE(192, BreaksAlias, L"Breaks");
TRAVEXOR_MESSAGE(193, OrderPairsAlias, L"Order Pairs");
TRAVEXOR_MESSAGE(194, RouteRenewalsAlias, L"Route Renewals");
TRAVEXOR_MESSAGE(196, DemandPointsAlias, L"Demand Points");
TRAVEXOR_MESSAGE(197, LALinesAlias, L"Lines");
TRAVEXOR_MESSAGE(198, ODLinesAlias, L"Lines");
TRAVEXOR_MESSAGE(241, RouteSpecialtiesAlias, L"Route Specialties");
TRAVEXOR_MESSAGE(242, OrderSpecialtiesAlias, L"Order Specialties");
TRAVEXOR_MESSAGE(258, ZonesAlias, L"Zones");
// Far from the number of the other "Facilities" entry above, though the text is the same.
TRAVEXOR_MESSAGE(8008, CFFacilitiesAlias, L"Facilities");
TRAVEXOR_MESSAGE(8393, LAFacilitiesAlias, L"Facilities");

}  // namespace kovu::Message
