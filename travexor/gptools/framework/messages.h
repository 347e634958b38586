#pragma once

#include "travexor/base/resource_string.h"

// The texts that tools of several toolsets use.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4096, InputNetworkDataset, L"Input Network Dataset");
TRAVEXOR_MESSAGE(4107, ErrorOpening, L"Error opening: \"%1\"");
TRAVEXOR_MESSAGE(4124, CancelledFunction, L"Cancelled function");
TRAVEXOR_MESSAGE(4501, NetworkDatasetParameter, L"Network Dataset");
TRAVEXOR_MESSAGE(4614, OutputLayer, L"Output Layer");

}  // namespace kovu::Message
