#pragma once

#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"
#include "travexor/directions/data/data_access.h"
#include "travexor/directions/output/output_settings.h"

namespace kovu::DirectionsX {

/// What a caller can choose beyond the targets. A value that does not convert leaves its default.
struct RouteDataOptions {
  bool return_geometry_z = true;
  bool skip_field_aliases = false;
  int32_t geometry_precision = -1;  ///< Decimals in JSON; -1 for all.
  int32_t geometry_precision_z = -1;
  int32_t geometry_precision_m = -1;
  bool route_data = false;  ///< Closest-facility stops are numbered as stops.
};

/// `options` may be null.
RouteDataOptions ReadRouteDataOptions(const PropertySet* options);

/// What all writers of one run share. It outlives them.
struct DirectionsRunOutputs {
  /// Throws E_UNEXPECTED for lines without their points.
  DirectionsRunOutputs(const DirectionsOutputSettings& targets, const directions_resources& resources,
                       const DirectionsRouteContext& context, DataAccess& data, Messages& messages,
                       TrackCancel* cancel);

  /// Times are told only when the caller wants them and the run has a time attribute.
  bool ReportTimes() const { return targets.report_times && IsValidFieldIndex(data.configuration.time); }
  bool ShowLevels() const { return context.settings.flags.has(generation_flag::fill_levels); }
  bool OutputMeasures() const { return context.settings.flags.has(generation_flag::measured_lines); }
  /// Whether `context.spatial_reference` is another than that of the network.
  bool ProjectOutput() const;
  /// Whether either end of the routes remembers the row that it was loaded from.
  bool HasSourceObjectIDs() const;

  const DirectionsOutputSettings targets;
  const RouteDataOptions options;
  const directions_resources& resources;
  const DirectionsRouteContext& context;
  DataAccess& data;
  Messages& messages;
  TrackCancel* const cancel;  ///< May be null.
};

}  // namespace kovu::DirectionsX
