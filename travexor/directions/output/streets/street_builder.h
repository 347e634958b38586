#pragma once

#include "travexor/directions/output/shapes/shape_source.h"
#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

/// Adds one RZStreetDirections for each route to the street directions container.
std::unique_ptr<DirectionsWriter> OpenStreetDirectionsBuilder(const DirectionsRunOutputs& outputs, ShapeSource& shapes);

}  // namespace kovu::DirectionsX
