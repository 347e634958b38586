/*
 * Declares the route solver's texts, each with a number, a name and a pattern. The placeholders %1
 * to %4 are filled by position, so reordering them in a text means changing the arguments wherever
 * it is used. Many texts come in pairs, one for a single unnamed route and one that names the
 * route; in the second the other arguments move up by one place. The numbers ascend through the
 * list, so the two halves of a pair can stand far apart.
 */
#pragma once

// The texts of the route solver. One whose name ends in "For" takes the name of the route first.

#include "travexor/solvers/framework/messages.h"

namespace kovu::Message {

TRAVEXOR_MESSAGE(8002, RouteSolverName, L"Route");
// Takes the location and then the collection it lies in; in the text below these become %2 and %3,
// as the route comes first.
TRAVEXOR_MESSAGE(8007, CannotPreserveFirst, L"Cannot preserve first location \"%1\" in \"%2\" because it is invalid.");
TRAVEXOR_MESSAGE(8009, CannotPreserveFirstFor,
                 L"For route \"%1\", cannot preserve first location \"%2\" in \"%3\" because it is invalid.");
TRAVEXOR_MESSAGE(8012, CannotPreserveLast, L"Cannot preserve last location \"%1\" in \"%2\" because it is invalid.");
TRAVEXOR_MESSAGE(8013, CannotPreserveLastFor,
                 L"For route \"%1\", cannot preserve last location \"%2\" in \"%3\" because it is invalid.");
// A warning about meaning rather than a failure: a route was found, but on its later days the
// windows are still read as those of the first day.
TRAVEXOR_MESSAGE(8014, MultiDayRoute,
                 L"Multi-day route found.  All stop time windows are interpreted to be for the first day.");
TRAVEXOR_MESSAGE(8018, MultiDayRouteFor,
                 L"Multi-day route for \"%1\".  All stop time windows are interpreted to be for the first day.");
// The wording equals that of InternalMatrixNotLoaded, so only the number shows a reader whether
// loading or solving failed.
TRAVEXOR_MESSAGE(8019, InternalMatrixNotSolved,
                 L"Failure while working with internal OD cost matrix problem instance.");
TRAVEXOR_MESSAGE(8020, NoRouteBetweenStops, L"No route between all valid stops.");
TRAVEXOR_MESSAGE(8049, StopUnreached, L"Location \"%1\" was unreached.");
TRAVEXOR_MESSAGE(8050, StopUnreachedFor, L"For route \"%1\", location \"%2\" was unreached.");
TRAVEXOR_MESSAGE(8055, NoRouteFirstToLast, L"No route from first location \"%1\" to last location \"%2\".");
TRAVEXOR_MESSAGE(8066, WindowStartWithoutDate,
                 L"Location \"%1\" in \"%2\" has a time window start value without date.");
TRAVEXOR_MESSAGE(8067, WindowEndWithoutDate, L"Location \"%1\" in \"%2\" has a time window end value without date.");
// Takes four arguments: the route, the location with dates, its collection and a location without
// dates. For route "A", stop "S1" in "Stops" and stop "S2", the text names S1 as dated and S2 as
// undated.
TRAVEXOR_MESSAGE(8068, MixedWindowDatesFor,
                 L"For route \"%1\", location \"%2\" in \"%3\" has a time window with dates but location \"%4\" does "
                 L"not have dates.");
TRAVEXOR_MESSAGE(8069, MixedWindowDates,
                 L"Location \"%1\" in \"%2\" has a time window with dates but location \"%3\" does not have dates.");
TRAVEXOR_MESSAGE(8070, NoValidRouteInput, L"\"%1\" does not contain valid input for any route.");
TRAVEXOR_MESSAGE(8071, WindowStartBefore1970,
                 L"Location \"%1\" in \"%2\" has a time window start value before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8072, WindowEndBefore1970,
                 L"Location \"%1\" in \"%2\" has a time window end value before Jan. 1, 1970.");
// The reverse of WindowsTakeStartDate: here the windows have dates and the route has none, so
// there is no date to set against them.
TRAVEXOR_MESSAGE(
    8073, StartWithoutDateFor,
    L"Route \"%1\" does not have a start date but location \"%2\" in \"%3\" has a time window with dates.");
TRAVEXOR_MESSAGE(8074, StartWithoutDate,
                 L"Route does not have a start date but location \"%1\" in \"%2\" has a time window with dates.");
// Its partner without a route name is NoRouteFromTo, number 8810, much further down.
TRAVEXOR_MESSAGE(8076, NoRouteFromToFor, L"No route for \"%1\" from location \"%2\" to location \"%3\".");
TRAVEXOR_MESSAGE(8081, TooFewStops, L"Need at least 2 valid stops.");
TRAVEXOR_MESSAGE(8082, TooFewStopsFor, L"Need at least 2 valid stops for route \"%1\".");
TRAVEXOR_MESSAGE(8084, NoRouteBetweenStopsFor, L"No route for \"%1\" between all valid stops.");
TRAVEXOR_MESSAGE(8085, NoRouteFirstToLastFor,
                 L"No route for \"%1\" from first location \"%2\" to last location \"%3\".");
// Its partner without a route name is NoRouteFromFirst, number 8827, at the end of the list.
TRAVEXOR_MESSAGE(8086, NoRouteFromFirstFor, L"No route for \"%1\" from first location \"%2\" to all other locations.");
TRAVEXOR_MESSAGE(8087, NoRouteToLast, L"No route to last location \"%1\" from all other locations.");
TRAVEXOR_MESSAGE(8088, NoRouteToLastFor, L"No route for \"%1\" to last location \"%2\" from all other locations.");
// Applies only if no valid location has a date in its windows. A mixture of dated and undated
// windows has its own texts, MixedWindowDates and MixedWindowDatesFor.
TRAVEXOR_MESSAGE(8100, WindowsTakeStartDate,
                 L"The time windows of all valid locations in \"%1\" do not have dates.  These time windows are "
                 L"interpreted to have the route start date.");
// Takes no argument, and there is no form that names the route; the same holds for
// RouteStartAfter9999.
TRAVEXOR_MESSAGE(8101, RouteStartBefore1970, L"Route start time is before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8106, WindowsTakeStartDateFor,
                 L"For route \"%1\", the time windows of all valid locations in \"%2\" do not have dates.  These time "
                 L"windows are interpreted to have the route start date.");
TRAVEXOR_MESSAGE(8173, InternalMatrixNotLoaded,
                 L"Failure while working with internal OD cost matrix problem instance.");
TRAVEXOR_MESSAGE(8418, RouteStartAfter9999, L"Route start time is after Dec. 30, 9999.");
TRAVEXOR_MESSAGE(8419, WindowStartAfter9999,
                 L"Location \"%1\" in \"%2\" has a time window start value after Dec. 30, 9999.");
TRAVEXOR_MESSAGE(8420, WindowEndAfter9999,
                 L"Location \"%1\" in \"%2\" has a time window end value after Dec. 30, 9999.");
// The field name is part of the text and not an argument, so renaming the field means changing it
// here too.
TRAVEXOR_MESSAGE(8425, UnassignedStops,
                 L"One or more stops have an empty \"RouteName\" field value and have not been assigned to any route.");
// Here %1 is the collection of stops, not a route. In the form below the route takes %1 and the
// collection moves to %2.
TRAVEXOR_MESSAGE(8435, AmbiguousStartZone,
                 L"\"%1\" has stops that are in different time zones.  The time zone for the route start time is thus "
                 L"ambiguous since the first stop is not being preserved.");
TRAVEXOR_MESSAGE(8436, AmbiguousStartZoneFor,
                 L"For route \"%1\", \"%2\" has stops that are in different time zones.  The time zone for the route "
                 L"start time is thus ambiguous since the first stop is not being preserved.");
TRAVEXOR_MESSAGE(8525, LocalStartWithUtcWindows,
                 L"Invalid combination of local route start time and UTC stop time windows.");
// Concerns only windows that are local and have no date, with a start time in UTC. The opposite
// case, a local start with UTC windows, is LocalStartWithUtcWindows.
TRAVEXOR_MESSAGE(8526, LocalWindowStartWithUtcStart,
                 L"Location \"%1\" in \"%2\" has a time window start value in local time, but without a date.  This is "
                 L"not supported when the route start time is in UTC.");
TRAVEXOR_MESSAGE(8527, LocalWindowEndWithUtcStart,
                 L"Location \"%1\" in \"%2\" has a time window end value in local time, but without a date.  This is "
                 L"not supported when the route start time is in UTC.");
TRAVEXOR_MESSAGE(8534, WaypointAtRouteEnd, L"First or last stop is a waypoint.");
// Also covers rest breaks, which the name does not show.
TRAVEXOR_MESSAGE(8535, BestSequenceWithWaypoints,
                 L"Find Best Sequence is not supported when stops include waypoints or rest breaks.");
TRAVEXOR_MESSAGE(8536, WaypointHasWindows, L"Waypoint \"%1\" has time windows.");
TRAVEXOR_MESSAGE(8608, BestSequenceWithTransit,
                 L"Route analysis with reordered stops is not supported when using the Public Transit evaluator.");
// The second argument is the name of a field, unlike the texts on time windows, where the
// collection follows the location.
TRAVEXOR_MESSAGE(8609, WaypointHasCost, L"Waypoint \"%1\" cannot have an additional cost in the field \"%2\".");
TRAVEXOR_MESSAGE(8810, NoRouteFromTo, L"No route from location \"%1\" to location \"%2\".");
TRAVEXOR_MESSAGE(8825, WindowsNeedTimeImpedance,
                 L"Time windows can only be used with a time-based impedance attribute.");
// Speaks of a start later than the end, so a window whose start equals its end does not fit this
// text.
TRAVEXOR_MESSAGE(8826, WindowStartAfterEnd,
                 L"Location \"%1\" in \"%2\" has a time window with start value later than end value.");
TRAVEXOR_MESSAGE(8827, NoRouteFromFirst, L"No route from first location \"%1\" to all other locations.");

}  // namespace kovu::Message
