#pragma once

#include "travexor/directions/output/shapes/shape_source.h"
#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

/// Writes a Directions row for each maneuver, followed by rows with the details of its stop and its events. Times are
/// local.
std::unique_ptr<DirectionsWriter> OpenTextRows(const DirectionsRunOutputs& outputs, ShapeSource& shapes);

}  // namespace kovu::DirectionsX
