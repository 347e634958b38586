/*
 * Declares the texts that the turn tools report, each tied to a number and a name, with %1 and %2
 * standing for values filled in later.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts of the tools that keep the edge references of turns.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4073, InvalidTurnEdge, L"Invalid edge reference in the turn.");
TRAVEXOR_MESSAGE(4074, InvalidTurnJunction, L"Invalid junction reference in the turn.");
TRAVEXOR_MESSAGE(4075, TurnEdgesNotConnected, L"Edge features are not connected.");
TRAVEXOR_MESSAGE(4076, TurnOnClosedEdge,
                 L"A turn cannot be defined on an edge that starts and ends at the same position.");
TRAVEXOR_MESSAGE(4077, TurnsNotImportedFile, L"\"%1\" contains the full list of turns not able to be imported.");
TRAVEXOR_MESSAGE(4082, TurnJunctionUnknown, L"The junction of the turn cannot be determined.");
TRAVEXOR_MESSAGE(4083, TurnsNotUpdatedFile, L"\"%1\" contains the full list of turns not able to be updated.");
// Differs from the next message in its second value: here the alternate ID, there the object ID of
// the feature.
TRAVEXOR_MESSAGE(4084, AltIdEdgeNotFound, L"Could not locate referenced line feature.  FCID = %1, AltID = %2.");
TRAVEXOR_MESSAGE(4085, TurnEdgeNotFound, L"Could not locate referenced line feature.  FCID = %1, FID = %2.");
// The leading space lets this text follow directly after another message.
TRAVEXOR_MESSAGE(4086, TurnOid, L" Turn OID = %1.");
TRAVEXOR_MESSAGE(4300, ProcessingTurns, L"Processing turns (%1 of %2)");

}  // namespace kovu::Message
