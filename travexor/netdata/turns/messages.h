#pragma once

#include "travexor/base/resource_string.h"

// The texts of the tools that keep the edge references of turns.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4083, TurnsNotUpdatedFile, L"\"%1\" contains the full list of turns not able to be updated.");
TRAVEXOR_MESSAGE(4084, AltIdEdgeNotFound, L"Could not locate referenced line feature.  FCID = %1, AltID = %2.");
TRAVEXOR_MESSAGE(4085, TurnEdgeNotFound, L"Could not locate referenced line feature.  FCID = %1, FID = %2.");
TRAVEXOR_MESSAGE(4086, TurnOid, L" Turn OID = %1.");

}  // namespace kovu::Message
