#pragma once

#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/framework/vrp/messages.h"

// The texts of the vehicle routing solver.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8150, VRPSolverName, L"Vehicle Routing Problem");
TRAVEXOR_MESSAGE(8851, TimeFieldUnitsNotTime, L"Input attribute units are not time-based.");
TRAVEXOR_MESSAGE(8852, DistanceFieldUnitsNotDistance, L"Input attribute units are not distance-based.");
TRAVEXOR_MESSAGE(8857, VRPNoInternalMatrix, L"The internal OD cost matrix type must not be none.");
TRAVEXOR_MESSAGE(8859, DefaultDateTooEarly, L"DefaultDate value is before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8860, DefaultDateTooLate, L"DefaultDate value is after Dec. 30, 9999.");
TRAVEXOR_MESSAGE(8163, TimeWindowPenaltyNegative,
                 L"Penalty factor for time window violations must be zero or positive.");
TRAVEXOR_MESSAGE(8164, TimeWindowPenaltyTooLarge,
                 L"Penalty factor for time window violations cannot be greater than one billion.");
TRAVEXOR_MESSAGE(8328, TransitPenaltyNegative, L"Penalty factor for excess transit time must be zero or positive.");
TRAVEXOR_MESSAGE(8329, TransitPenaltyTooLarge,
                 L"Penalty factor for excess transit time cannot be greater than one billion.");
TRAVEXOR_MESSAGE(8631, CapacityCountDeprecated, L"The CapacityCount property has been deprecated.");
TRAVEXOR_MESSAGE(8657, VRPEngineNotFound,
                 L"The VRP engine \"%1\" is not listed in VrpEngines.json, or its library \"%2\" cannot be loaded.");
TRAVEXOR_MESSAGE(8658, VRPEngineConfigurationInvalid, L"The VRP engine configuration \"%1\" is missing or invalid.");
TRAVEXOR_MESSAGE(8866, VRPInvalidField, L"%1 (%2) has an invalid value in the field %3.");
TRAVEXOR_MESSAGE(8867, VRPUnknownDepot, L"%1 (%2) names the depot \"%3\", which is not among the depots.");
TRAVEXOR_MESSAGE(8868, VRPDuplicateName, L"%1 (%2) has a name that another row already has.");
TRAVEXOR_MESSAGE(8869, VRPUnknownRoute, L"%1 (%2) names the route \"%3\", which is not among the routes.");
TRAVEXOR_MESSAGE(8870, VRPBadTimeWindow,
                 L"%1 (%2) has a time window that ends before it starts, or a second "
                 L"window without a complete first one.");
TRAVEXOR_MESSAGE(8871, VRPSomeOrdersUnassigned, L"%1 of %2 orders could not be routed.");
TRAVEXOR_MESSAGE(8861, VRPNoOrdersRouted, L"No orders routed.");
TRAVEXOR_MESSAGE(8863, VRPOverrideRefused,
                 L"The setting %1 names a file or folder, and is read from the settings file only; remove it from "
                 L"the solver's overrides.");
TRAVEXOR_MESSAGE(8864, VRPNoMatrix, L"The internal OD cost matrix has no result.");
TRAVEXOR_MESSAGE(8865, VRPNoRoutes, L"There are no routes that may be used.");

TRAVEXOR_MESSAGE(8886, VRPBreaksOutOfOrder,
                 L"%1 of the route \"%2\" skip a Precedence, or do not follow one another in time.");
TRAVEXOR_MESSAGE(8887, VRPClusteringWithZones, L"Spatial clustering of orders is disabled when %1 is non-empty.");

}  // namespace kovu::Message
