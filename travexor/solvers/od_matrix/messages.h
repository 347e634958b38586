/*
 * Defines the texts of the cost-matrix solver's messages, each with a number and a name under
 * which the solver's code formats it. The marks "%1" to "%3" stand for arguments that the caller
 * passes in that order, so a change to a text's marks needs a matching change at its callers.
 */
#pragma once

#include "travexor/solvers/framework/messages.h"

// The texts of the cost-matrix solver.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8032, ODCostMatrixSolverName, L"OD Cost Matrix");
TRAVEXOR_MESSAGE(8061, NoDestinationFound, L"No \"%1\" found for \"%2\" in \"%3\".");
TRAVEXOR_MESSAGE(8104, TooFewOriginsOrDestinations, L"Insufficient number of valid locations in \"%1\" or \"%2\".");
TRAVEXOR_MESSAGE(8107, ODLineShapeNotSupported,
                 L"The OD Cost Matrix solver only supports no line shape or straight line shape");
TRAVEXOR_MESSAGE(8116, WritingODLines, L"Writing \"%1\"");
// This text and the next belong to one check of the output settings: choosing both outputs fails
// with this one, choosing neither with the next.
TRAVEXOR_MESSAGE(
    8346, ODLinesAndMatrix,
    L"Unable to Solve because PopulateODLines is True and MatrixResultType is not kovuRZODCostMatrixNone.  "
    L"A Solve operation can populate the ODLines class or create a matrix result object, but not both.");
TRAVEXOR_MESSAGE(8347, NeitherODLinesNorMatrix,
                 L"Unable to Solve because PopulateODLines is False and MatrixResultType is kovuRZODCostMatrixNone.  "
                 L"A Solve operation must populate the ODLines class or create a matrix result object.");
// Used when the time of day is the start at the origins. For an arrival time the zones of the
// destinations count instead, and the next text is used.
TRAVEXOR_MESSAGE(8486, OriginsInSeveralTimeZones,
                 L"\"%1\" has origins that are in different time zones.  The OD cost matrix solver does not support "
                 L"origins in different time zones when using TimeOfDay.");
TRAVEXOR_MESSAGE(8890, DestinationsInSeveralTimeZones,
                 L"\"%1\" has destinations that are in different time zones.  The OD cost matrix solver does not "
                 L"support destinations in different time zones when using the TimeOfDay as an end time.");
TRAVEXOR_MESSAGE(8487, ODEndTimeNotSupported,
                 L"The OD cost matrix solver does not support using the TimeOfDay as an end time.");

}  // namespace kovu::Message
