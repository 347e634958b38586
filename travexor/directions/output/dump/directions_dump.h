#pragma once

// A record of what the directions core was given, for whoever has to find out why a route is told as it is.

#include <string>

#include "travexor/directions/output/shapes/shape_source.h"
#include "travexor/directions/output/writers.h"

namespace kovu::DirectionsX {

struct DirectionsDumpSettings {
  /// From the user's settings "EnableDirectionsXDump" and "DirectionsXDumpAzimuthPrecision".
  static DirectionsDumpSettings Read();

  bool IsDirectionsDumpEnabled() const { return !folder.empty(); }

  std::wstring folder;  ///< It is not created.
  int32_t azimuth_precision = 2;
};

/// Collects the routes of a run. When it goes, even after a failure, it writes a ".json" file and a ".lyr" layer
/// package, both named for the analysis and a digest of the routes. A failure to write them is not reported.
std::unique_ptr<DirectionsWriter> OpenDirectionsDump(const DirectionsRunOutputs& outputs, ShapeSource& shapes,
                                                     const DirectionsDumpSettings& settings);

}  // namespace kovu::DirectionsX
