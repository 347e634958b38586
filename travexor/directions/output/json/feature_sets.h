#pragma once

#include "travexor/directions/output/shapes/shape_source.h"
#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

/// Writes the direction points, and the lines if there is a writer for them, as one JSON feature set each. A run that
/// fails leaves them open.
std::unique_ptr<DirectionsWriter> OpenJsonFeatureSets(const DirectionsRunOutputs& outputs, ShapeSource& shapes);

}  // namespace kovu::DirectionsX
