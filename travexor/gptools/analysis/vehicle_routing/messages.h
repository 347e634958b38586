/*
 * Names the texts of the vehicle routing tool. Entries ending in Parameter or Category are read as
 * plain constants by ParameterInfo, for labels and group headings; the others are called like
 * functions to make the text of a log entry, since a text may take arguments. The namespace is
 * shared with other message headers, from which the same tool takes TravelModeParameter, so a new
 * name must differ from theirs.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts of the tool that solves a vehicle routing problem from its input tables.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4428, OutputWorkspaceParameter, L"Output Loomstore Workspace");
TRAVEXOR_MESSAGE(4458, OrdersParameter, L"Orders");
TRAVEXOR_MESSAGE(4459, DepotsParameter, L"Depots");
TRAVEXOR_MESSAGE(4460, RoutesParameter, L"Routes");
TRAVEXOR_MESSAGE(4461, BreaksParameter, L"Breaks");
TRAVEXOR_MESSAGE(4462, RouteZonesParameter, L"Route Zones");
TRAVEXOR_MESSAGE(4463, RouteRenewalsParameter, L"Route Renewals");
TRAVEXOR_MESSAGE(4464, SpatiallyClusterRoutesParameter, L"Spatially Cluster Routes");
TRAVEXOR_MESSAGE(4465, AdvancedAnalysisCategory, L"Advanced Analysis");
TRAVEXOR_MESSAGE(4468, OutputCategory, L"Output");
TRAVEXOR_MESSAGE(4470, NetworkLocationsCategory, L"Network Locations");
TRAVEXOR_MESSAGE(4472, OrderPairsParameter, L"Order Pairs");
TRAVEXOR_MESSAGE(4474, PointBarriersParameter, L"Point Barriers");
TRAVEXOR_MESSAGE(4475, LineBarriersParameter, L"Line Barriers");
TRAVEXOR_MESSAGE(4476, PolygonBarriersParameter, L"Polygon Barriers");
TRAVEXOR_MESSAGE(4478, PopulateDirectionsParameter, L"Populate Directions");
TRAVEXOR_MESSAGE(4479, PopulateRouteLinesParameter, L"Populate Route Lines");
TRAVEXOR_MESSAGE(4480, RouteLineSimplificationParameter, L"Route Line Simplification Tolerance");
TRAVEXOR_MESSAGE(4485, MaximumSnapToleranceParameter, L"Maximum Snap Tolerance");
TRAVEXOR_MESSAGE(4486, SaveOutputLayerParameter, L"Save Output Network Analysis Layer");
TRAVEXOR_MESSAGE(4490, OutputUnassignedStopsParameter, L"Output Unassigned Stops");
TRAVEXOR_MESSAGE(4491, OutputStopsParameter, L"Output Stops");
TRAVEXOR_MESSAGE(4493, OutputRoutesParameter, L"Output Routes");
TRAVEXOR_MESSAGE(4494, OutputDirectionsParameter, L"Output Directions");
TRAVEXOR_MESSAGE(4495, OutputSolveSucceededParameter, L"Output Solve Succeeded");
// Labels an input, the table's name; OutputUnassignedStopsParameter labels the derived output
// whose path NameOutputsInWorkspace builds from it. The next three pair up likewise.
TRAVEXOR_MESSAGE(4496, OutputUnassignedStopsNameParameter, L"Output Unassigned Stops Name");
TRAVEXOR_MESSAGE(4497, OutputStopsNameParameter, L"Output Stops Name");
TRAVEXOR_MESSAGE(4498, OutputRoutesNameParameter, L"Output Routes Name");
TRAVEXOR_MESSAGE(4499, OutputDirectionsNameParameter, L"Output Directions Name");
TRAVEXOR_MESSAGE(4500, FeatureLocatorWhereClauseParameter, L"Feature Locator WHERE Clause");
// Takes one argument for %1: PrepareAnalysis passes the catalog path once the network has opened,
// so a failed open never logs this.
TRAVEXOR_MESSAGE(4502, NetworkDatasetOpened, L"Network dataset opened [%1].");
// Marks the end of the solve step, not its success: a failed solve logs it too, while a cancelled
// one throws first.
TRAVEXOR_MESSAGE(4504, VrpSolved, L"VRP Solved.");
TRAVEXOR_MESSAGE(4505, UnassignedOrdersPopulated, L"Unassigned orders output populated.");
TRAVEXOR_MESSAGE(4506, DirectionsPopulated, L"Directions output populated.");
// Logged after the edit commits, unlike the stops and routes entries, which a failed write can
// still follow.
TRAVEXOR_MESSAGE(4507, StopsPopulated, L"Stops output populated.");
TRAVEXOR_MESSAGE(4508, RoutesPopulated, L"Routes output populated.");
TRAVEXOR_MESSAGE(4512, BarriersCategory, L"Barriers");
TRAVEXOR_MESSAGE(4514, TimeAttributeParameter, L"Time Attribute");
TRAVEXOR_MESSAGE(4515, DistanceAttributeParameter, L"Distance Attribute");
TRAVEXOR_MESSAGE(4547, DirectionsLanguageParameter, L"Directions Language");
TRAVEXOR_MESSAGE(4548, DirectionsStyleNameParameter, L"Directions Style Name");
TRAVEXOR_MESSAGE(4556, IgnoreInvalidOrderLocationsParameter, L"Ignore Invalid Order Locations");
// Groups the parameters listed in kCustomModeParameters, which UpdateParameters enables only for
// the travel mode CUSTOM; one added to this category belongs in that list too.
TRAVEXOR_MESSAGE(4558, CustomTravelModeCategory, L"Custom Travel Mode");
TRAVEXOR_MESSAGE(4824, IgnoreNetworkLocationFieldsParameter, L"Ignore Network Location Fields");
TRAVEXOR_MESSAGE(4825, TimeZoneUsageForTimeFieldsParameter, L"Time Zone Usage for Time Fields");
TRAVEXOR_MESSAGE(4826, SaveRouteDataParameter, L"Save Route Data");
TRAVEXOR_MESSAGE(4827, OutputRouteDataParameter, L"Output Route Data");
TRAVEXOR_MESSAGE(4612, RouteDataPopulated, L"Route data output populated.");

}  // namespace kovu::Message
