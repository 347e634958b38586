#pragma once

#include "travexor/base/resource_string.h"

// The texts that the location-allocation heuristics show while they search.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8385, RefiningFacilityCount, L"Refining number of %1 needed to cover %2 (iteration %3)");
TRAVEXOR_MESSAGE(8386, LocatingFacilities, L"Locating %1");
TRAVEXOR_MESSAGE(8387, EstimatingFacilityCount, L"Estimating number of %1 needed to cover %2");

}  // namespace kovu::Message
