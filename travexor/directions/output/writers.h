#pragma once

#include <memory>

#include "travexor/directions/output/run_outputs.h"

namespace kovu::DirectionsX {

/// Writes the routes of one run to one or more of its targets. Failures are thrown.
class DirectionsWriter {
 public:
  virtual ~DirectionsWriter() = default;

  /// The route and its items last only for the call.
  virtual void WriteRoute(directions_route& route, const item_list& items) = 0;
  /// After the last route. A run that fails does not call it.
  virtual void Finish() {}
};

/// One writer for all the targets that are set. For each route they come in this order: point and line rows, JSON,
/// compact directions, street directions, text rows, the dump.
std::unique_ptr<DirectionsWriter> OpenDirectionsWriters(const DirectionsRunOutputs& outputs);

}  // namespace kovu::DirectionsX
