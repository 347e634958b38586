#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/framework/gp_messages.h"
#include "travexor/interfaces/enums/solver_settings.h"
#include "travexor/layer/analysis_map_layer.h"

// How a routing service solves each analysis kind: its task and helper service, how large an analysis it takes, and
// where the answers of its job lie. The inputs of each task are in travexor/schema/service_input_fields.h.

namespace kovu {

/// A cap of the service on the rows of one class, by its key in the service's limits.
struct ServiceLimit {
  std::wstring_view key;
  std::wstring_view class_name;
};

/// A field of the direction points whose value is the ObjectID of a row of the job's output at `output`, replaced by
/// that row's `source_field`.
struct ServiceDirectionKey {
  std::wstring_view target_field;
  size_t output;
  std::wstring_view source_field;
};

/// A task input whose record set carries a class of another name than its own.
struct ServiceRecordSetClass {
  std::wstring_view parameter;
  std::wstring_view class_name;
};

/// What a routing service does for one analysis kind. A kind that no service solves has a blank row.
struct RoutingServiceKind {
  SolverKind kind = SolverKind::kNone;
  /// The synchronous task; empty for a kind that runs a job of its own.
  std::wstring_view task;
  /// The task of that job, for the fleet kinds.
  std::wstring_view job_task;
  /// The portal's helper service that runs the kind's task as a job.
  std::wstring_view helper_service;
  /// In the order in which they are checked.
  std::span<const ServiceLimit> limits;
  /// The class that keeps the route data file of a job, and the file's place among the job's outputs; an empty
  /// class for a kind without route data.
  std::wstring_view route_data_class;
  size_t route_data_output = 0;
  /// The places of the direction points and lines among the job's outputs, and how many outputs a job with
  /// directions has at least; 0 outputs for a kind whose service writes no directions.
  size_t direction_points_output = 0;
  size_t direction_lines_output = 0;
  size_t outputs_with_directions = 0;
  std::span<const ServiceDirectionKey> direction_keys;
  /// Older route data name only the stops of its direction points, not the facility and the incident.
  bool direction_stops_are_facilities = false;
  /// The polygon settings of the service area: its output type, excluded sources and detail.
  bool reads_polygon_settings = false;
  /// Its barriers carry the distance and time as well as the impedance.
  bool barriers_carry_every_cost = false;
  /// Outputs that the job leaves out are skipped; the polygons and lines are worth having without the facilities.
  bool outputs_may_be_missing = false;
  std::span<const ServiceRecordSetClass> record_set_classes;

  bool WritesDirections() const { return outputs_with_directions > 0; }
  /// The task that a service runs for the kind, whether synchronous or a job's.
  std::wstring_view AnyTask() const { return task.empty() ? job_task : task; }
};

const RoutingServiceKind& RoutingServiceKindOf(SolverKind kind);

/// The synchronous task that solves a kind on a routing service; empty for the fleet kinds, which have a road of their
/// own, and for a kind that no service solves.
std::wstring_view GetServiceTaskName(SolverKind kind);

/// The portal's helper service that runs a kind's task as a job; empty for a kind that no service solves.
std::wstring_view GetAsyncHelperServiceName(SolverKind kind);

/// The solver kinds that a portal may offer, in the order of their helper services.
std::span<const SolverKind> RoutingServiceKinds();

/// An error that names the first class of the layer that has more rows than its service takes, or none when all fit
/// or the service sets no caps.
std::optional<GPMessage> CheckServiceLimits(AnalysisMapLayer& layer);

}  // namespace kovu
