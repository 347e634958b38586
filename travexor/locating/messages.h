/*
 * Declares numbered message texts for loading, field mapping and locating, each tying a number and
 * a name to a wide string that code reads through the name, as in Message::UnlocatedAddress.text.
 */
#pragma once

#include "travexor/context/messages.h"

namespace kovu::Message {

TRAVEXOR_MESSAGE(17, UnlocatedAddress, L"<Unlocated>");
// The marks stand for the target, the current row and the total, so row 5 of 20 reads: Loading
// into "Stops" (5 of 20).
TRAVEXOR_MESSAGE(22, LoadingRowOf, L"Loading into \"%1\" (%2 of %3)");
TRAVEXOR_MESSAGE(24, PropertyNameDefaulted, L"Property name cannot be defaulted to #");
TRAVEXOR_MESSAGE(25, BadFieldMapTokenCount, L"Bad token count: expected <property name> <field name> <default value>.");
TRAVEXOR_MESSAGE(26, WrongInputGeometry,
                 L"The input features must have the correct geometry type or have location fields.");
TRAVEXOR_MESSAGE(28, UnknownAddress, L"<Unknown Address>");
// The form without a total, for which %2 is the last mark.
TRAVEXOR_MESSAGE(31, LoadingRow, L"Loading into \"%1\" (%2)");
TRAVEXOR_MESSAGE(139, LocationFieldNotFound, L"The expected location field \"%1\" was not found.");
TRAVEXOR_MESSAGE(140, InvalidElementId, L"The network element id is invalid.");
TRAVEXOR_MESSAGE(141, InvalidEdgeDirection, L"The network edge direction is invalid.");
TRAVEXOR_MESSAGE(142, InvalidPositionRange, L"The range of positions is invalid for this operation.");
TRAVEXOR_MESSAGE(145, AgentNotBound, L"The agent is not bound to a network dataset.");
TRAVEXOR_MESSAGE(147, QueriedLocationUnlocated, L"The network location used to query geometry is unlocated.");

}  // namespace kovu::Message
