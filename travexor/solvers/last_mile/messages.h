/*
 * Ties each text of the last-mile solver to a number and to a name that code uses in its place.
 * The setters of the solver pass some of these names along with an error code, while the texts
 * about routes, orders, depots, zones and specialties describe single rows of the input. Such a
 * row text ends in a pair of placeholders, and a text that also reports a number takes that number
 * as %1 and moves the pair to %2 and %3. Placeholders and the arguments passed for them must
 * therefore change together. The entries do not strictly follow their numbers, so look through the
 * whole list before choosing a new one.
 */
#pragma once

#include "travexor/base/resource_string.h"
#include "travexor/solvers/framework/vrp/messages.h"

// The texts of the last-mile delivery solver.

namespace kovu::Message {

// Used as the display name in the solver's traits. The trait called name is a separate literal, so
// changing this text does not change it.
TRAVEXOR_MESSAGE(8661, LastMileDeliveryName, L"Last Mile Delivery");
// put_EarliestRouteStartDate tests in the order of these four texts and reports the first failure.
// The value 100.5 is both too early and not a whole day, and gets the date-only text.
TRAVEXOR_MESSAGE(8669, LastMileStartDateNotDate, L"Earliest route start date is not a valid date-time type.");
TRAVEXOR_MESSAGE(8670, LastMileStartDateNotDateOnly, L"Earliest route start date is not a date-only value.");
TRAVEXOR_MESSAGE(8671, LastMileStartDateBefore1970, L"Earliest route start date is before Jan. 1, 1970.");
// The day named here is itself still accepted.
TRAVEXOR_MESSAGE(8672, LastMileStartDateAfter9999, L"Earliest route start date is after Dec. 30, 9999.");
TRAVEXOR_MESSAGE(8673, LastMileStartTimeNotDate, L"Earliest route start time is not a valid date-time type.");
// Covers a time that carries a day: 1.25 is 6:00 one day on and is refused, while 0.25 is
// accepted.
TRAVEXOR_MESSAGE(8674, LastMileStartTimeNotTimeOnly, L"Earliest route start time is not a time-only value.");
// For a value that yields no number at all. Zero, negative numbers and NaN get the next text.
TRAVEXOR_MESSAGE(8675, LastMileMaxTotalTimeNotNumber, L"Maximum route total time is not a valid type.");
TRAVEXOR_MESSAGE(8676, LastMileMaxTotalTimeNotPositive, L"Maximum route total time must be greater than zero.");
TRAVEXOR_MESSAGE(8677, LastMileMaxTotalTimeOverYear, L"Maximum route total time cannot be longer than one year.");
// The smallest gap that passes is 1.
TRAVEXOR_MESSAGE(8678, LastMileSequenceGapNotPositive, L"Sequence gap must be greater than zero.");
// Belongs to one line type. A code outside the known range gets the general invalid-argument text.
TRAVEXOR_MESSAGE(8679, LastMileTrueShapeWithoutMeasures, L"True line shape without measures is not supported.");
// The distance attribute is needed because ApplyTravelMode makes it the accumulate attribute.
TRAVEXOR_MESSAGE(8680, LastMileTravelModeWithoutDistance, L"Travel mode does not have a distance attribute.");
TRAVEXOR_MESSAGE(8681, LastMileAccumulateRequired, L"An accumulate attribute is required.");
TRAVEXOR_MESSAGE(8682, LastMileNoTimeZones, L"The network does not have time zones.");
// The date limits are the same as for the solver's default date, but here they concern the route's
// own field.
TRAVEXOR_MESSAGE(8683, LastMileRouteStartDateBefore1970,
                 L"A route has an EarliestStartDate field value before Jan. 1, 1970.  %1: %2.");
TRAVEXOR_MESSAGE(8684, LastMileRouteStartDateAfter9999,
                 L"A route has an EarliestStartDate field value after Dec. 30, 9999.  %1: %2.");
// The limit is %1 here, so the row pair starts at %2.
TRAVEXOR_MESSAGE(8685, LastMileMaxOrderCountTooLarge,
                 L"A route has a MaxOrderCount field value greater than %1.  %2: %3.");
TRAVEXOR_MESSAGE(8686, LastMileOrderCountAtLimit, L"A route has an OrderCount field value equal to %1.  %2: %3.");
// This text and the next two cover a value missing in both places, in the route's field and in the
// solver's default. The setters can clear all three defaults to Null.
TRAVEXOR_MESSAGE(8687, LastMileNoStartDate,
                 L"A route does not have an EarliestStartDate field value, and the default earliest route start date "
                 L"is not specified.  %1: %2.");
TRAVEXOR_MESSAGE(8688, LastMileNoStartTime,
                 L"A route does not have an EarliestStartTime field value, and the default earliest route start time "
                 L"is not specified.  %1: %2.");
TRAVEXOR_MESSAGE(8689, LastMileNoMaxTotalTime,
                 L"A route does not have a MaxTotalTime field value, and the default maximum total time is not "
                 L"specified.  %1: %2.");
TRAVEXOR_MESSAGE(8690, LastMileNegativeFlexibility, L"A route has a negative StartFlexibility field value.  %1: %2.");
TRAVEXOR_MESSAGE(8691, LastMileFlexibilityOverOneYear,
                 L"A route has a StartFlexibility field value longer than one year.  %1: %2.");
TRAVEXOR_MESSAGE(8694, LastMileHardnessWithoutZone,
                 L"A route does not have a ZoneName field value but has an IsHardZone field value.  %1: %2.");
// Names the fallback as well as the problem, so the wording has to change if the fallback does.
TRAVEXOR_MESSAGE(8696, LastMileInvalidHardZone,
                 L"A route has an invalid IsHardZone field value.  This value is ignored and the zone is treated as "
                 L"hard.  %1: %2.");
TRAVEXOR_MESSAGE(8692, LastMilePreassignmentViolations,
                 L"Constraint violations detected while loading pre-assigned orders.");
TRAVEXOR_MESSAGE(8693, LastMilePreassignedHardWindows,
                 L"A route has a pre-assignment where some orders have hard time window violations.  %1: %2.");
TRAVEXOR_MESSAGE(8695, LastMileUnknownZone, L"A route has a ZoneName field value for an unknown zone.  %1: %2.");
// The factor is %1. Multiplying by it widens the gaps and keeps the order: sequences 1, 2 and 3
// times 10 become 10, 20 and 30.
TRAVEXOR_MESSAGE(8697, LastMileSequencesMultiplied,
                 L"A route does not have large enough sequence gaps between orders with an assignment rule of "
                 L"PreserveRouteAndRelativeSequence.  The Sequence field value of those orders have been multiplied by "
                 L"%1.  %2: %3.");
// The fallback here is the null value, not a particular rule.
TRAVEXOR_MESSAGE(8698, LastMileInvalidAnchorRule,
                 L"An order has an invalid AnchorRule field value.  This value is ignored and the default null value "
                 L"is used.  %1: %2.");
TRAVEXOR_MESSAGE(8699, LastMileUnassignOnExcludedRoute,
                 L"An order has an AssignmentRule field value of Unassign but has a RouteName field value for an "
                 L"excluded route.  %1: %2.");
// A relative order can be kept only among orders that have a number to compare.
TRAVEXOR_MESSAGE(8700, LastMileSequenceMissing,
                 L"An order has an AssignmentRule field value of PreserveRouteAndRelativeSequence but does not have a "
                 L"Sequence field value.  %1: %2.");
// From here on there is one text per class and name field, so the message shows which table and
// column to correct. RouteName, for example, occurs in both orders and route specialties.
TRAVEXOR_MESSAGE(8701, LastMileOrderNameSpaces,
                 L"An order has a Name field value with leading or trailing spaces.  %1: %2.");
TRAVEXOR_MESSAGE(8702, LastMileRouteNameSpaces,
                 L"A route has a Name field value with leading or trailing spaces. %1: %2.");
TRAVEXOR_MESSAGE(8703, LastMileDepotNameSpaces,
                 L"A depot has a Name field value with leading or trailing spaces.  %1: %2.");
TRAVEXOR_MESSAGE(8704, LastMileZoneNameSpaces,
                 L"A zone has a Name field value with leading or trailing spaces.  %1: %2.");
TRAVEXOR_MESSAGE(8705, LastMileOrderRouteNameSpaces,
                 L"An order has a RouteName field value with leading or trailing spaces.  %1: %2.");
TRAVEXOR_MESSAGE(8706, LastMileRouteSpecialtyRouteNameSpaces,
                 L"A route specialty has a RouteName field value with leading or trailing spaces.  %1: %2.");
// A route row holds several names, so its start depot, end depot and zone have texts apart from
// that of its own name.
TRAVEXOR_MESSAGE(8707, LastMileStartDepotNameSpaces,
                 L"A route has a StartDepotName field value with leading or trailing spaces.  %1: %2.");
TRAVEXOR_MESSAGE(8708, LastMileEndDepotNameSpaces,
                 L"A route has an EndDepotName field value with leading or trailing spaces.  %1: %2.");
TRAVEXOR_MESSAGE(8709, LastMileRouteZoneNameSpaces,
                 L"A route has a ZoneName field value with leading or trailing spaces.  %1: %2.");
// An order specialty links two names, and the order's name and the specialty's name are reported
// separately.
TRAVEXOR_MESSAGE(8710, LastMileOrderSpecialtyOrderNameSpaces,
                 L"An order specialty has an OrderName field value with leading or trailing spaces.  %1: %2.");
TRAVEXOR_MESSAGE(8711, LastMileOrderSpecialtyNameSpaces,
                 L"An order specialty has a SpecialtyName field value with leading or trailing spaces.  %1: %2.");
TRAVEXOR_MESSAGE(8712, LastMileRouteSpecialtyNameSpaces,
                 L"A route specialty has a SpecialtyName field value with leading or trailing spaces.  %1: %2.");

}  // namespace kovu::Message
