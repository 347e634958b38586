#pragma once

#include "travexor/directions/output/shapes/shape_source.h"
#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

/// Adds one RZCompactStreetDirections for each route to the compact container. A cancel, which may be null, is heard
/// at each item of a route, and the route is then left out.
std::unique_ptr<DirectionsWriter> OpenCompactDirectionsBuilder(const DirectionsRunOutputs& outputs, ShapeSource& shapes,
                                                               TrackCancel* cancel);

}  // namespace kovu::DirectionsX
