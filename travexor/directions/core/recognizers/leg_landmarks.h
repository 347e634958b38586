#pragma once

/// Thinning out the spatial landmarks of one leg of a route.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// Leaves the leg that ends at the stop with only the landmarks worth telling: none at a junction without a maneuver,
/// and none again at the next maneuver. Returns the stop where the leg begins, or the end position.
position PrepareLegLandmarks(position stop);

}  // namespace kovu::travexor::directions
