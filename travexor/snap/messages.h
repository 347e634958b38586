/*
 * Defines the texts for snapping, numbered 20000 to 20010 without gaps or repeats, where %1, %2
 * and %3 mark the places that a caller's arguments fill.
 */
#pragma once

// The texts of snapping GPS tracks to roads.

#include "travexor/base/messages.h"
#include "travexor/context/messages.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu::Message {

// There is one placeholder for the whole list, so several names have to arrive joined in one
// argument.
TRAVEXOR_MESSAGE(20000, SourceFieldNamesNotValid, L"The following source field names are not valid: %1");
TRAVEXOR_MESSAGE(20001, LinesNotReturned,
                 L"Output lines are not being returned, but road properties on lines have been requested.");
// The match driver passes the count of points not snapped, the count of all observations and the
// field name, in that order: 3, 120 and Confidence read "3 out of 120 points", followed by "Check
// the Confidence field".
TRAVEXOR_MESSAGE(20002, PointsNotSnapped,
                 L"%1 out of %2 points could not be snapped to roads. Check the %3 field to determine which points "
                 L"were not snapped.");
TRAVEXOR_MESSAGE(20003, InsufficientSnapInput, L"Insufficient valid input loaded for road snapping.");
TRAVEXOR_MESSAGE(20004, RoadPropertyNamesNotValid, L"The following road property names are not valid: %1");
TRAVEXOR_MESSAGE(20005, InvalidRoadProperties, L"Invalid road properties.");
TRAVEXOR_MESSAGE(20006, DuplicateRoadPropertyNames, L"Road properties definition has duplicate property names.");
TRAVEXOR_MESSAGE(20007, DuplicateRoadPropertySources,
                 L"Road properties definition has duplicate source names for property \"%1\".");
TRAVEXOR_MESSAGE(20008, DuplicateRoadPropertyKeys,
                 L"Road properties definition has duplicate fromTo or toFrom keys for property \"%1\".");
TRAVEXOR_MESSAGE(20009, MissingRoadPropertyKeys,
                 L"The road properties definition is missing required fromTo or toFrom keys.");
TRAVEXOR_MESSAGE(20010, NeedTwoValidPoints, L"Need at least 2 valid points.");

}  // namespace kovu::Message
