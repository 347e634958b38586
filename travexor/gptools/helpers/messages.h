#pragma once

#include "travexor/base/resource_string.h"

// The texts of the helpers that solves on a routing service share.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4591, ProcessingResults, L"Processing network analysis results ...");
TRAVEXOR_MESSAGE(4592, NetworkAnalysisDone, L"Network analysis done.");

}  // namespace kovu::Message
