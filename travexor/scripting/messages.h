#pragma once

// The texts of the scripting objects.

#include "travexor/base/messages.h"

namespace kovu::Message {

TRAVEXOR_MESSAGE(4618, TooManyInputRows, L"The input has %1 rows, more than the limit of %2.");
TRAVEXOR_MESSAGE(4619, InvalidMessageSeverity, L"Invalid message severity value.");
TRAVEXOR_MESSAGE(4621, RouteDataAfterFailedSolve, L"Cannot save route data after a failed solve.");
TRAVEXOR_MESSAGE(4622, NetworkHasNoTravelModes, L"Network has no travel modes.");
TRAVEXOR_MESSAGE(4623, NegativeRowLimit, L"The row limit cannot be negative.");
TRAVEXOR_MESSAGE(4624, ValueCannotBeNegative, L"Value cannot be negative.");
TRAVEXOR_MESSAGE(4629, OutputDataTypeNotSupported, L"Output data type not supported.");
TRAVEXOR_MESSAGE(4630, OutputNeedsSolve, L"Output data type only available when solve succeeds.");
TRAVEXOR_MESSAGE(4642, RouteDataNotAllowed,
                 L"The route data cannot be saved since 'allowSaveRouteData' was not set to true.");
TRAVEXOR_MESSAGE(4654, ResultNotAvailable, L"Result is not available.");
TRAVEXOR_MESSAGE(4771, ExtentNeedsSolve, L"Extent is only available when solve succeeds.");
TRAVEXOR_MESSAGE(4787, ToleranceUnitsNotDistance, L"Search tolerance must be in distance units.");
TRAVEXOR_MESSAGE(4788, ToleranceUnusedForLines, L"Search tolerance is not used for line or polygon barriers.");
TRAVEXOR_MESSAGE(4789, ToleranceUnitsUnusedForLines,
                 L"Search tolerance unit is not used for line or polygon barriers.");
TRAVEXOR_MESSAGE(4790, NegativeTolerance, L"Search tolerance value cannot be negative.");
TRAVEXOR_MESSAGE(4801, InvalidTravelModeName, L"Invalid travel mode name: \"%1\"");

}  // namespace kovu::Message
