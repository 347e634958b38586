#pragma once

#include "travexor/directions/output/shapes/shape_source.h"
#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

/// Adds one RZStreetDirections for each route to the street directions container. A cancel, which may be null, is
/// heard at each item of a route, and the route is then left out.
std::unique_ptr<DirectionsWriter> OpenStreetDirectionsBuilder(const DirectionsRunOutputs& outputs, ShapeSource& shapes,
                                                              TrackCancel* cancel);

}  // namespace kovu::DirectionsX
