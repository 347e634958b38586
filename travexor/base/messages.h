#pragma once

#include "travexor/base/resource_string.h"

// The texts that folders all over the module use.

namespace kovu::Message {

TRAVEXOR_MESSAGE(71, InvalidPointer, L"Invalid pointer.");
TRAVEXOR_MESSAGE(4277, True, L"True");
TRAVEXOR_MESSAGE(4278, False, L"False");
TRAVEXOR_MESSAGE(4559, Utc, L"UTC");
TRAVEXOR_MESSAGE(4643, InvalidOutputWorkspace, L"Invalid workspace: \"%1\"");
TRAVEXOR_MESSAGE(4652, Today, L"Today");
TRAVEXOR_MESSAGE(4653, Now, L"Now");
TRAVEXOR_MESSAGE(4802, InvalidOutputDatasetName, L"Invalid dataset name: \"%1\"");

TRAVEXOR_MESSAGE(8042, OutOfMemory, L"Out of memory.");
TRAVEXOR_MESSAGE(8052, InvalidArgument, L"Invalid argument.");
TRAVEXOR_MESSAGE(8053, SolveCancelled, L"Solve operation cancelled by user.");
TRAVEXOR_MESSAGE(8054, UnexpectedError, L"Unexpected error.");
TRAVEXOR_MESSAGE(8135, ResultInitializeDeprecated,
                 L"IRZResult.Initialize has been deprecated and should not be called.  Use IRZResult2.Create instead.");
TRAVEXOR_MESSAGE(8474, GeneralFailure, L"General function failure.");
TRAVEXOR_MESSAGE(8093, HierarchyLevelNotPositive, L"Hierarchy level must be greater than zero.");

}  // namespace kovu::Message
