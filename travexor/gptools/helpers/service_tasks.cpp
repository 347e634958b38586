/*
 * Keeps one constant table of what a routing service offers for each analysis kind and answers
 * questions about it. The lookups go through RoutingServiceKindOf, which falls back to a blank
 * row, so callers get empty names and empty spans instead of an error. CheckServiceLimits combines
 * a kind's row with the caps that the layer's own service reports and the row counts of the
 * layer's tables. The smaller arrays come first because the rows of the main table hold views of
 * them.
 */
#include "travexor/gptools/helpers/service_tasks.h"

#include <algorithm>
#include <array>

#include "platform/geoprocessing/tool_messages.h"
#include "travexor/gptools/helpers/service_network_description.h"

namespace kovu {
namespace {

// The key is what the service is asked for, and the class name is what the layer is searched by,
// so both spellings must match their own side exactly.
constexpr ServiceLimit kRouteLimits[] = {{L"maximumStops", L"Stops"}};
constexpr ServiceLimit kServiceAreaLimits[] = {{L"maximumFacilities", L"Facilities"}};
// Facilities come before incidents, so a layer that breaks both caps is reported for its
// facilities.
constexpr ServiceLimit kClosestFacilityLimits[] = {{L"maximumFacilities", L"Facilities"},
                                                   {L"maximumIncidents", L"Incidents"}};
constexpr ServiceLimit kCostMatrixLimits[] = {{L"maximumOrigins", L"Origins"},
                                              {L"maximumDestinations", L"Destinations"}};
constexpr ServiceLimit kLocationAllocationLimits[] = {{L"maximumFacilities", L"Facilities"},
                                                      {L"maximumDemandPoints", L"DemandPoints"}};
constexpr ServiceLimit kFleetLimits[] = {{L"maximumOrders", L"Orders"}, {L"maximumRoutes", L"Routes"}};

constexpr ServiceDirectionKey kRouteDirectionKeys[] = {{L"StopID", 4, L"ORIG_FID"}};
// Two outputs feed these fields: an IncidentID of 12 is looked up as ObjectID 12 in output 6, and
// a FacilityID of 12 as ObjectID 12 in output 7.
constexpr ServiceDirectionKey kClosestFacilityDirectionKeys[] = {{L"IncidentID", 6, L"IncidentOID"},
                                                                 {L"FacilityID", 7, L"FacilityOID"}};

constexpr ServiceRecordSetClass kBarrierRecordSets[] = {
    {L"line_barriers", L"PolylineBarriers"},
    {L"point_barriers", L"Barriers"},
    {L"polygon_barriers", L"PolygonBarriers"},
};
// The barrier entries are taken from kBarrierRecordSets by index, so a barrier class added there
// must be added here and in kLastMileRecordSets by hand.
constexpr ServiceRecordSetClass kVRPRecordSets[] = {
    {L"route_zones", L"RouteZones"}, {L"order_pairs", L"OrderPairs"}, {L"route_renewals", L"RouteRenewals"},
    kBarrierRecordSets[0],           kBarrierRecordSets[1],           kBarrierRecordSets[2],
};
constexpr ServiceRecordSetClass kLastMileRecordSets[] = {
    {L"order_specialties", L"OrderSpecialties"},
    {L"route_specialties", L"RouteSpecialties"},
    kBarrierRecordSets[0],
    kBarrierRecordSets[1],
    kBarrierRecordSets[2],
};

/// In the order of the portal's helper services.
constexpr RoutingServiceKind kServiceKinds[] = {
    {.kind = SolverKind::kClosestFacility,
     .task = L"FindClosestFacilities",
     .helper_service = L"asyncClosestFacility",
     .limits = kClosestFacilityLimits,
     .route_data_class = L"CFRoutes",
     .route_data_output = 5,
     .direction_points_output = 10,
     .direction_lines_output = 11,
     .outputs_with_directions = 12,
     .direction_keys = kClosestFacilityDirectionKeys,
     .direction_stops_are_facilities = true},
    {.kind = SolverKind::kLocationAllocation,
     .task = L"SolveLocationAllocation",
     .helper_service = L"asyncLocationAllocation",
     .limits = kLocationAllocationLimits},
    {.kind = SolverKind::kODCostMatrix,
     .task = L"GenerateOriginDestinationCostMatrix",
     .helper_service = L"asyncODCostMatrix",
     .limits = kCostMatrixLimits},
    {.kind = SolverKind::kRoute,
     .task = L"FindRoutes",
     .helper_service = L"asyncRoute",
     .limits = kRouteLimits,
     .route_data_class = L"Routes",
     .route_data_output = 6,
     .direction_points_output = 9,
     .direction_lines_output = 10,
     .outputs_with_directions = 11,
     .direction_keys = kRouteDirectionKeys},
    {.kind = SolverKind::kServiceArea,
     .task = L"GenerateServiceAreas",
     .helper_service = L"asyncServiceArea",
     .limits = kServiceAreaLimits,
     .reads_polygon_settings = true,
     .barriers_carry_every_cost = true,
     .outputs_may_be_missing = true},
    // The fleet kinds run their own jobs, whose task is not the synchronous one.
    {.kind = SolverKind::kVRP,
     .job_task = L"SolveVehicleRoutingProblem",
     .helper_service = L"asyncVRP",
     .limits = kFleetLimits,
     .route_data_class = L"Routes",
     .route_data_output = 6,
     .record_set_classes = kVRPRecordSets},
    {.kind = SolverKind::kLastMileDelivery,
     .job_task = L"SolveLastMileDelivery",
     .helper_service = L"asyncFleetRouting",
     .limits = kFleetLimits,
     .record_set_classes = kLastMileRecordSets},
};

// Derived from kServiceKinds at compile time, so that the list of kinds cannot differ from the
// table in length or order.
constexpr auto kKindsInOrder = [] {
  std::array<SolverKind, std::size(kServiceKinds)> kinds{};
  std::ranges::transform(kServiceKinds, kinds.begin(), &RoutingServiceKind::kind);
  return kinds;
}();

}  // namespace

// Returns a reference that stays valid for the whole run, since both the table and the blank row
// are static. The blank row has the kind kNone and not the kind that was asked for.
const RoutingServiceKind& RoutingServiceKindOf(SolverKind kind) {
  static constexpr RoutingServiceKind kBlank;
  const auto found = std::ranges::find(kServiceKinds, kind, &RoutingServiceKind::kind);
  return found == std::end(kServiceKinds) ? kBlank : *found;
}

std::wstring_view GetServiceTaskName(SolverKind kind) { return RoutingServiceKindOf(kind).task; }

std::wstring_view GetAsyncHelperServiceName(SolverKind kind) { return RoutingServiceKindOf(kind).helper_service; }

std::span<const SolverKind> RoutingServiceKinds() { return kKindsInOrder; }

// Stops at the first cap that is exceeded. A layer whose network element is not a service has
// nothing to check, and a kind with a blank row has no limits to loop over.
std::optional<GPMessage> CheckServiceLimits(AnalysisMapLayer& layer) {
  const auto service = As<ServiceNetworkDescription>(layer.GetNetworkElement());
  if (!service) return std::nullopt;
  for (const ServiceLimit& limit : RoutingServiceKindOf(layer.Kind()).limits) {
    const std::optional<int32_t> most = service->ServiceLimit(limit.key);
    // A cap that the service does not state is no cap, which differs from a cap of 0, under which
    // a single row is too many.
    if (!most) continue;
    const Ref<Table> table = layer.FindClassTable(limit.class_name);
    // The cap itself is allowed: with a cap of 150, 150 rows pass and 151 give the error.
    if (!table || table->RowCount() <= *most) continue;
    // The message prefers the sublayer's name, which may differ from the class name; the class
    // name serves when there is no sublayer.
    const Ref<carto::TableView> sublayer = layer.FindSublayer(limit.class_name);
    const std::wstring name = sublayer ? sublayer->Name() : std::wstring(limit.class_name);
    return gp::Error(gp::msg::kServiceLimitExceeded, name, std::to_wstring(*most));
  }
  return std::nullopt;
}

}  // namespace kovu
