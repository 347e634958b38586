#pragma once

#include "travexor/directions/output/shapes/shape_source.h"
#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

/// Writes a DirectionPoints row for each item and, if there is a class for them, a DirectionLines row for each of its
/// spans. Times are in UTC.
std::unique_ptr<DirectionsWriter> OpenPointLineRows(const DirectionsRunOutputs& outputs, ShapeSource& shapes);

}  // namespace kovu::DirectionsX
