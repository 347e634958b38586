#pragma once

#include <string>
#include <vector>

#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "travexor/directions/core/model/errors.h"
#include "travexor/directions/core/model/generation_settings.h"
#include "travexor/directions/data/core_names.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/interfaces/vrp_result.h"

namespace kovu::DirectionsX {

/// Everything that one directions run needs to know of a solved analysis.
struct DirectionsRouteContext {
  bool IsClosestFacility() const { return routes == RouteFamily::kFacilityIncident; }
  bool IsVehicleRouting() const { return routes == RouteFamily::kFleet; }
  /// Whether the stops have "StopOID", or the incidents "IncidentOID" and the facilities "FacilityOID".
  bool HasSourceObjectIDs() const;

  Ref<IRZContext> context;
  /// Holds the routes and the traversal result: `context`, or for a fleet its internal route context, if any.
  Ref<IRZContext> class_context;
  Ref<IRZSolver> solver;
  RouteFamily routes = RouteFamily::kNone;
  Ref<IRZVRPResult> vrp_result;  ///< Tells what the stops of a fleet stand for.

  Ref<Table> stops_class;  ///< Each is null where the analysis has no such class.
  Ref<Table> incidents_class;
  Ref<Table> facilities_class;
  Ref<Table> routes_class;
  TravelDirection travel_direction = TravelDirection::kFromFacility;

  bool directions_enabled = false;
  Units length_units = Units::kUnknown;  ///< Of the output; unknown for those of the length attribute.
  DirectionsOutputType output_type = DirectionsOutputType::kComplete;
  Ref<SpatialReference> output_spatial_reference;  ///< As the solver sets it; may be null.
  Ref<SpatialReference> network_spatial_reference;
  Ref<SpatialReference> spatial_reference;  ///< The first of the two above that is set.

  // The rest is left out of a reading for the schema only.
  Ref<NetworkDataset> network;
  std::wstring impedance_attribute;
  std::wstring time_attribute;  ///< These four are the ones in effect, with the defaults filled in.
  std::wstring length_attribute;
  std::wstring language;
  std::wstring style;
  std::vector<std::wstring> restriction_names;       ///< All that the solve used.
  std::vector<std::wstring> soft_restriction_names;  ///< Those that avoid or prefer.
  std::vector<double> soft_restriction_usages;
  generation_settings settings;
  bool input_times_are_utc = false;  ///< The time windows of the stops.
  double near_reach = 0;             ///< Over how many meters the two headings at an edge's end are measured.
  double far_reach = 0;

  directions_messages issues;  ///< Waiting for ReportDirectionsIssues.
  /// The user's, which a run looks at often within each route as well as between them; may be null.
  TrackCancel* cancel = nullptr;
};

/// Throws E_UNEXPECTED for an analysis that has no routes to describe, or no network.
DirectionsRouteContext ReadRouteContext(const directions_resources& resources, IRZContext& context);
/// Only the solver's directions settings, the classes and the spatial references: enough to create output classes.
DirectionsRouteContext ReadRouteContextSchema(IRZContext& context);

}  // namespace kovu::DirectionsX
