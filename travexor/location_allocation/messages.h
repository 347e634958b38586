/*
 * Declares the numbered texts of the heuristics: a warning about weighted impedances that grow too
 * large, and the progress texts with their numbered placeholders.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts that the location-allocation problem and its heuristics show.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8433, WeightedImpedanceTooLarge,
                 L"Some weighted impedances could not be calculated because they are too large.  This is commonly due "
                 L"to a transformation parameter that creates a weighted impedance value that is too large when "
                 L"applied to a network length.  A possible workaround is to use an impedance cutoff to limit the "
                 L"size of impedance values.");

// %1 stands for what is located, %2 for what is covered and %3 for the iteration.
TRAVEXOR_MESSAGE(8385, RefiningFacilityCount, L"Refining number of %1 needed to cover %2 (iteration %3)");
TRAVEXOR_MESSAGE(8386, LocatingFacilities, L"Locating %1");
TRAVEXOR_MESSAGE(8387, EstimatingFacilityCount, L"Estimating number of %1 needed to cover %2");

}  // namespace kovu::Message
