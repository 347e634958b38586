/*
 * Defines the solver's message texts, each under a number and a name that the code calls like a
 * function. The arguments fill %1, %2 and so on in the order given, so a change to the
 * placeholders must match the callers. The four time zone texts differ in the side concerned and
 * in start or end time, and CheckTimeZones chooses among them.
 */
#pragma once

#include "travexor/solvers/framework/messages.h"

// The texts of the closest-facility solver.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8028, ClosestFacilitySolverName, L"Closest Facility");
// Takes the facilities class, the incident's own name and the incidents class, in that order: No
// "Facilities" found for "Location 1" in "Incidents".
TRAVEXOR_MESSAGE(8060, NoFacilityFound, L"No \"%1\" found for \"%2\" in \"%3\".");
TRAVEXOR_MESSAGE(8103, TooFewFacilitiesOrIncidents, L"Insufficient number of valid locations in \"%1\" or \"%2\".");
TRAVEXOR_MESSAGE(8113, ComputingRoutesFrom, L"Computing \"%1\" (%2 of %3 \"%4\")");
TRAVEXOR_MESSAGE(8114, WritingForIncident, L"Writing \"%1\" (%2 of %3 \"%4\")");
TRAVEXOR_MESSAGE(
    8492, StartAtIncidentsInSeveralZones,
    L"\"%1\" has incidents that are in different time zones.  The closest facility solver does not support "
    L"incidents in different time zones when using the TimeOfDay as a start time from the incidents.");
TRAVEXOR_MESSAGE(
    8493, EndAtIncidentsInSeveralZones,
    L"\"%1\" has incidents that are in different time zones.  The closest facility solver does not support "
    L"incidents in different time zones when using the TimeOfDay as an end time at the incidents.");
TRAVEXOR_MESSAGE(
    8494, StartAtFacilitiesInSeveralZones,
    L"\"%1\" has facilities that are in different time zones.  The closest facility solver does not support "
    L"facilities in different time zones when using the TimeOfDay as a start time from the facilities.");
TRAVEXOR_MESSAGE(
    8495, EndAtFacilitiesInSeveralZones,
    L"\"%1\" has facilities that are in different time zones.  The closest facility solver does not support "
    L"facilities in different time zones when using the TimeOfDay as an end time at the facilities.");
TRAVEXOR_MESSAGE(8639, GeneratingShapes, L"Generating shapes for \"%1\"");

}  // namespace kovu::Message
