#include "travexor/gptools/helpers/service_tasks.h"

#include <span>

#include "platform/geoprocessing/tool_messages.h"
#include "travexor/gptools/helpers/service_network_description.h"

namespace kovu {
namespace {

struct ServiceKind {
  SolverKind kind;
  std::wstring_view task;
  std::wstring_view helper_service;
};

constexpr ServiceKind kServiceKinds[] = {
    {SolverKind::kClosestFacility, L"FindClosestFacilities", L"asyncClosestFacility"},
    {SolverKind::kLocationAllocation, L"SolveLocationAllocation", L"asyncLocationAllocation"},
    {SolverKind::kODCostMatrix, L"GenerateOriginDestinationCostMatrix", L"asyncODCostMatrix"},
    {SolverKind::kRoute, L"FindRoutes", L"asyncRoute"},
    {SolverKind::kServiceArea, L"GenerateServiceAreas", L"asyncServiceArea"},
    // The fleet kinds run their own jobs, whose task is not the synchronous one.
    {SolverKind::kVRP, {}, L"asyncVRP"},
    {SolverKind::kLastMileDelivery, {}, L"asyncFleetRouting"},
};

constexpr SolverKind kKindsInOrder[] = {
    SolverKind::kClosestFacility,  SolverKind::kLocationAllocation,
    SolverKind::kODCostMatrix,     SolverKind::kRoute,
    SolverKind::kServiceArea,      SolverKind::kVRP,
    SolverKind::kLastMileDelivery,
};

const ServiceKind* FindKind(SolverKind kind) {
  const auto found = std::ranges::find(kServiceKinds, kind, &ServiceKind::kind);
  return found == std::end(kServiceKinds) ? nullptr : found;
}

struct ServiceLimit {
  SolverKind kind;
  std::wstring_view key;
  std::wstring_view class_name;
};

/// In the order in which they are checked.
constexpr ServiceLimit kServiceLimits[] = {
    {SolverKind::kRoute, L"maximumStops", L"Stops"},
    {SolverKind::kServiceArea, L"maximumFacilities", L"Facilities"},
    {SolverKind::kClosestFacility, L"maximumFacilities", L"Facilities"},
    {SolverKind::kClosestFacility, L"maximumIncidents", L"Incidents"},
    {SolverKind::kODCostMatrix, L"maximumOrigins", L"Origins"},
    {SolverKind::kODCostMatrix, L"maximumDestinations", L"Destinations"},
    {SolverKind::kLocationAllocation, L"maximumFacilities", L"Facilities"},
    {SolverKind::kLocationAllocation, L"maximumDemandPoints", L"DemandPoints"},
    {SolverKind::kVRP, L"maximumOrders", L"Orders"},
    {SolverKind::kVRP, L"maximumRoutes", L"Routes"},
    {SolverKind::kLastMileDelivery, L"maximumOrders", L"Orders"},
    {SolverKind::kLastMileDelivery, L"maximumRoutes", L"Routes"},
};

}  // namespace

std::wstring_view GetServiceTaskName(SolverKind kind) {
  const ServiceKind* found = FindKind(kind);
  return found ? found->task : std::wstring_view();
}

std::wstring_view GetAsyncHelperServiceName(SolverKind kind) {
  const ServiceKind* found = FindKind(kind);
  return found ? found->helper_service : std::wstring_view();
}

std::span<const SolverKind> RoutingServiceKinds() { return kKindsInOrder; }

std::optional<GPMessage> CheckServiceLimits(AnalysisMapLayer& layer) {
  const auto service = As<ServiceNetworkDescription>(layer.GetNetworkElement());
  if (!service) return std::nullopt;
  const SolverKind kind = layer.Kind();
  for (const ServiceLimit& limit : kServiceLimits) {
    if (limit.kind != kind) continue;
    const std::optional<int32_t> most = service->ServiceLimit(limit.key);
    if (!most) continue;
    const Ref<Table> table = layer.FindClassTable(limit.class_name);
    if (!table || table->RowCount() <= *most) continue;
    const Ref<carto::TableView> sublayer = layer.FindSublayer(limit.class_name);
    const std::wstring name = sublayer ? sublayer->Name() : std::wstring(limit.class_name);
    return gp::Error(gp::msg::kServiceLimitExceeded, name, std::to_wstring(*most));
  }
  return std::nullopt;
}

}  // namespace kovu
