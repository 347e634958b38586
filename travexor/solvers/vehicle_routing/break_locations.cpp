#include "travexor/solvers/vehicle_routing/break_locations.h"

#include <fmt/xchar.h>

#include <algorithm>
#include <optional>
#include <source_location>
#include <vector>

#include "platform/store/table.h"
#include "travexor/context/class_table.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/vehicle_routing/internal_routes.h"

namespace kovu::vrp {
namespace {

constexpr VrpSolverReports kReports(L"SolversLib\\RZVRPSolver");

[[noreturn]] void FailInternal(std::wstring_view text, std::source_location where = std::source_location::current()) {
  throw HrException(E_UNEXPECTED, kReports.InternalErrorText(text, where.line()));
}

/// A break that begins strictly within the drive between two stops, and the rows of the stops at its ends.
struct PartwayBreak {
  int32_t break_id;
  double relative_position;
  InternalRoutes::Stop from;
  InternalRoutes::Stop to;
  LocationRecord from_location;  ///< Where a drive of no length leaves the break.
};

bool IsVirtualDepot(const VRP::Stop_export& stop) {
  return stop.kind == VRP::Stop_kind::kDepot && stop.id == VRP::Depot::kVirtualId;
}

class BreakPlacer {
 public:
  BreakPlacer(SolveSession& session, const Inputs& inputs, bool partway)
      : session_(session), inputs_(inputs), partway_(partway) {}

  void Walk(const VRP::Route_export& route);
  void PlacePartwayBreaks(const Clock& clock);
  std::map<int32_t, BreakPlace> Take() { return std::move(places_); }

 private:
  /// The row of a stop beside a break: its class, object ID, name and location.
  struct Neighbour {
    std::wstring_view class_name;
    int32_t object_id;
    std::wstring name;
    LocationRecord location;
    std::optional<CurbApproach> curb_approach;
  };
  Neighbour ReadRowAroundBreak(const VRP::Route& route, const VRP::Stop_export& stop) const;
  BreakPlace At(std::wstring_view class_name, int32_t object_id, const LocationRecord& location,
                std::optional<CurbApproach> curb_approach) const {
    return {session_.GetInputClass(class_name)->GetRow(object_id)->ShapeCopy(), class_name, object_id, location,
            curb_approach};
  }

  /// The fields of the traversed edges that place a break.
  struct EdgeFields {
    int route;
    int attr;
    int cumul;
    int from;
    int to;
    int eid;
    int oid;
    int source;
  };
  /// One route for each break, named after it and keeping its object ID, from the stop before it to the one after.
  Ref<IRZContext> SolvePartwayRoutes(const Clock& clock) const;
  /// The traversal numbers its sources apart from the network: its "ND_Streets" is the network's "Streets".
  int32_t NetworkSourceOf(RZTraversalResult& result, int32_t traversal_source) const;
  /// The break on the edge of its route whose running total reaches the break's share of the route.
  void PlaceOnRoute(const PartwayBreak& partway, double target, Table& edges, const EdgeFields& fields,
                    RZTraversalResult& result);

  SolveSession& session_;
  const Inputs& inputs_;
  bool partway_;
  std::map<int32_t, BreakPlace> places_;
  std::vector<PartwayBreak> partway_breaks_;
  std::vector<VRP::Duration> departures_;  ///< Engine time at which each partway break's drive begins.
};

BreakPlacer::Neighbour BreakPlacer::ReadRowAroundBreak(const VRP::Route& route, const VRP::Stop_export& stop) const {
  const auto depot_row = [&](int32_t id, std::wstring_view missing) {
    const DepotInput* depot = inputs_.DepotById(id);
    if (!depot) FailInternal(missing);
    return Neighbour{kDepotsClass, depot->object_id, depot->name, depot->location, std::nullopt};
  };
  switch (stop.kind) {
    case VRP::Stop_kind::kDepot:
      return depot_row(stop.id, L"ReadRowAroundBreak: depots hash table failure");
    case VRP::Stop_kind::kOrder: {
      const OrderInput* order = inputs_.OrderById(stop.id);
      if (!order) FailInternal(L"ReadRowAroundBreak: orders hash table failure");
      return {kOrdersClass, order->object_id, order->name, order->location, order->side};
    }
    case VRP::Stop_kind::kRenewal:
      if (!route.get_renewal(stop.id)) FailInternal(L"ReadRowAroundBreak: pRte->get_renewal");
      return depot_row(stop.id, L"ReadRowAroundBreak: renewal depots hash table failure");
    default:
      throw HrException(E_FAIL, kReports.InternalErrorText(L"ReadRowAroundBreak: unexpected error", __LINE__));
  }
}

void BreakPlacer::Walk(const VRP::Route_export& exported) {
  if (exported.stops.empty()) return;
  const VRP::Route* route = inputs_.problem->find_route(exported.route_id);
  if (!route) FailInternal(L"CopyVRPOutput: routes hash table failure");
  if (route->breaks.empty() || exported.violations != 0) return;

  const std::vector<VRP::Stop_export>& stops = exported.stops;
  for (size_t cursor = 0;;) {
    const auto first = std::find_if(stops.begin() + static_cast<std::ptrdiff_t>(cursor) + 1, stops.end(),
                                    [](const auto& stop) { return stop.kind == VRP::Stop_kind::kBreak; });
    if (first == stops.end()) return;
    const auto after =
        std::find_if(first + 1, stops.end(), [](const auto& stop) { return stop.kind != VRP::Stop_kind::kBreak; });
    if (after == stops.end()) FailInternal(L"FindBreaksRZLocation: no after non-break stop");
    const VRP::Stop_export& before = *(first - 1);
    // A route without a start depot starts at its first stop, and one without an end depot ends at its last: the
    // drive from or to the missing depot has no length, so a break on it lies at the stop on its other side.
    const bool from_nowhere = IsVirtualDepot(before);
    const bool to_nowhere = IsVirtualDepot(*after);
    if (from_nowhere && to_nowhere) FailInternal(L"FindBreaksRZLocation: break between virtual depots");
    for (auto stop = first; stop != after; ++stop) {
      double share = stop->relative_position;
      if (from_nowhere) share = 1.0;
      if (to_nowhere) share = 0.0;
      if (partway_ && share != 0.0 && share != 1.0) {
        const std::wstring route_name = fmt::format(L"{}", stop->id);
        const auto internal_stop = [&](const Neighbour& row, int32_t sequence) {
          return InternalRoutes::Stop{.route = route_name,
                                      .class_name = row.class_name,
                                      .object_id = row.object_id,
                                      .name = row.name,
                                      .sequence = sequence,
                                      .curb_approach = row.curb_approach};
        };
        const Neighbour start = ReadRowAroundBreak(*route, before);
        partway_breaks_.push_back({stop->id, share, internal_stop(start, 1),
                                   internal_stop(ReadRowAroundBreak(*route, *after), 2), start.location});
        departures_.push_back(before.service_start + before.service_time);
        continue;
      }
      const VRP::Stop_export& beside = share <= 0.5 ? before : *after;
      const Neighbour row = ReadRowAroundBreak(*route, beside);
      places_[stop->id] = At(row.class_name, row.object_id, row.location, row.curb_approach);
    }
    cursor = static_cast<size_t>(after - stops.begin());
  }
}

Ref<IRZContext> BreakPlacer::SolvePartwayRoutes(const Clock& clock) const {
  InternalRoutes paths(session_, kReports);
  for (size_t k = 0; k < partway_breaks_.size(); ++k) {
    const PartwayBreak& partway = partway_breaks_[k];
    paths.Add(partway.from);
    paths.Add(partway.to);
    paths.StartRoute(partway.from.route, clock.ToUtcDate(departures_[k]), partway.break_id);
  }
  bool partial = false;
  const Ref<IRZContext> context = paths.Solve(&partial);
  // A break whose drive cannot be followed would have no place.
  if (partial) FailInternal(L"FindBreaksRZLocation: partial solution");
  return context;
}

int32_t BreakPlacer::NetworkSourceOf(RZTraversalResult& result, int32_t traversal_source) const {
  Ref<IRZTraversalResultSource> source;
  Check(result.get_SourceByID(traversal_source, &source));
  const std::wstring name = source ? Get(source, &IRZTraversalResultSource::get_Name) : std::wstring();
  const NetworkSource* found =
      name.starts_with(kNetworkSourcePrefix)
          ? session_.network().schema().FindSource(std::wstring_view(name).substr(kNetworkSourcePrefix.size()))
          : nullptr;
  if (!found) FailInternal(L"FindBreaksRZLocation: cannot find network source");
  return found->id;
}

void BreakPlacer::PlacePartwayBreaks(const Clock& clock) {
  if (partway_breaks_.empty()) return;
  const Ref<IRZContext> context = SolvePartwayRoutes(clock);
  const Ref<RZTraversalResult> result = As<RZTraversalResult>(Get(context, &IRZContext::get_Result));
  const Ref<Table> routes = GetContextClassTable(context, kRoutesClass);
  Table* edges = result ? result->ElementClass(ElementType::kEdge) : nullptr;
  if (!routes || !edges) FailInternal(L"FindBreaksRZLocation: partial solution");
  Check(result->PopulateElementShapes({}, session_.cancel()));

  const std::wstring& impedance = session_.impedance().name;
  const int total_field = routes->FieldIndex(L"Total_" + impedance);
  const EdgeFields fields{.route = edges->FieldIndex(kRouteIDField),
                          .attr = edges->FieldIndex(std::wstring(kAttrPrefix) + impedance),
                          .cumul = edges->FieldIndex(std::wstring(kCumulPrefix) + impedance),
                          .from = edges->FieldIndex(kFromPositionField),
                          .to = edges->FieldIndex(kToPositionField),
                          .eid = edges->FieldIndex(kEIDField),
                          .oid = edges->FieldIndex(kSourceOIDField),
                          .source = edges->FieldIndex(kSourceIDField)};
  for (const Row& route : routes->Search()) {
    session_.ThrowIfCancelled();
    const auto found = std::ranges::find(partway_breaks_, static_cast<int32_t>(route.Id()), &PartwayBreak::break_id);
    if (found == partway_breaks_.end()) FailInternal(L"FindBreaksRZLocation: cannot find break");
    const double total = route.Double(total_field);
    // The engine may count a delay on a leg between stops at one place: the break lies where the drive begins.
    if (total == 0.0) {
      places_[found->break_id] =
          At(found->from.class_name, found->from.object_id, found->from_location, found->from.curb_approach);
      continue;
    }
    PlaceOnRoute(*found, total * found->relative_position, *edges, fields, *result);
  }
}

void BreakPlacer::PlaceOnRoute(const PartwayBreak& partway, double target, Table& edges, const EdgeFields& fields,
                               RZTraversalResult& result) {
  // The edges of a route lie in the order of travel: the break is on the first whose running total reaches it.
  Ref<Row> edge;
  for (const Row& candidate : edges.Search()) {
    if (candidate.Int(fields.route, -1) == partway.break_id && candidate.Double(fields.cumul) >= target) {
      edge = edges.GetRow(candidate.Id());
      break;
    }
  }
  if (!edge) FailInternal(L"FindBreaksRZLocation: cannot find traversal edge element");
  const double cost = edge->Double(fields.attr);
  const double beyond = (edge->Double(fields.cumul) - target) / cost;  // The share of the element after the break.
  const double from = edge->Double(fields.from);
  const double to = edge->Double(fields.to);
  const double position = beyond < 1.0 ? to - (to - from) * beyond : from;
  const Ref<Geometry> shape = edge->Shape();
  if (!shape) FailInternal(L"FindBreaksRZLocation: cannot locate break geometry");

  // The element's shape runs from its from-position to its to-position, so the point lies at the share of it that
  // comes before the break.
  LocationRecord location;
  location.source_id = NetworkSourceOf(result, edge->Int(fields.source, -1));
  location.source_oid = edge->Int(fields.oid, -1);
  location.source_position = position;
  location.element_type = ElementType::kEdge;
  location.element_id = edge->Int(fields.eid, 0);
  location.along = to >= from;
  location.against = to < from;
  places_[partway.break_id] = {.point = shape->PointAt(beyond < 1.0 ? 1.0 - beyond : 0.0),
                               .class_name = kBreaksClass,
                               .object_id = partway.break_id,
                               .location = location};
}

}  // namespace

std::map<int32_t, BreakPlace> FindBreaksRZLocation(SolveSession& session, const Inputs& inputs, const Clock& clock,
                                                   const VRP::Routes_export& routes, bool partway) {
  BreakPlacer placer(session, inputs, partway);
  for (const VRP::Route_export& route : routes.routes) placer.Walk(route);
  placer.PlacePartwayBreaks(clock);
  return placer.Take();
}

}  // namespace kovu::vrp
