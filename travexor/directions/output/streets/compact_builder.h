#pragma once

#include "travexor/directions/output/shapes/shape_source.h"
#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

/// Adds one RZCompactStreetDirections for each route to the compact container.
std::unique_ptr<DirectionsWriter> OpenCompactDirectionsBuilder(const DirectionsRunOutputs& outputs,
                                                               ShapeSource& shapes);

}  // namespace kovu::DirectionsX
