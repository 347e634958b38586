#include "travexor/solvers/vehicle_routing/vrp_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <ranges>

#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/store/insert_cursor.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/violated_constraints.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/vehicle_routing/break_locations.h"
#include "travexor/solvers/vehicle_routing/messages.h"

namespace kovu::vrp {
namespace {

constexpr VrpSolverReports kReports(L"SolversLib\\RZVRPSolver");
constexpr int kViolatedConstraintFieldCount = 4;

/// The fields of a class by name; writing to one that the class lacks does nothing.
class Writer {
 public:
  explicit Writer(Row& row) : row_(row) {}
  void Put(std::wstring_view field, Variant value) {
    const int index = row_.FindField(field);
    if (index >= 0) row_.Set(index, std::move(value));
  }
  void Date(std::wstring_view field, double date) { Put(field, Variant(OleDate{date})); }
  void Violations(uint32_t mask) {
    const std::vector<int32_t> codes = DecodeViolatedConstraintMask(mask);
    for (int k = 0; k < kViolatedConstraintFieldCount; ++k) {
      Put(kViolatedConstraintFields[k], k < std::ssize(codes) ? Variant(codes[k]) : Variant::Null());
    }
  }
  void Quantities(std::span<const std::wstring_view> fields, const VRP::Quantities& amounts, int count) {
    for (int k = 0; k < count; ++k) Put(fields[k], amounts[k]);
  }

 private:
  Row& row_;
};

/// The running totals of one route, in field units.
struct Timing {
  double from_previous_travel = 0;
  double from_previous_distance = 0;
  double cumul_travel = 0;
  double cumul_distance = 0;
  double cumul_time = 0;
  double wait = 0;
  double violation = 0;
  double cumul_wait = 0;
  double cumul_violation = 0;
  double arrive_utc = 0;
  double depart_utc = 0;
};

class RouteCopy {
 public:
  RouteCopy(SolveSession& session, const VRPSettings& settings, const Clock& clock, const Inputs& inputs,
            InternalRoutes* paths, const std::map<int32_t, BreakPlace>& break_places)
      : session_(session),
        settings_(settings),
        clock_(clock),
        inputs_(inputs),
        visits_(session.GetInputClass(kDepotVisitsClass)),
        meters_to_field_(1 / settings.MetersPerDistanceUnit()),
        paths_(paths),
        break_places_(break_places) {}

  void Write(const VRP::Route_export& route, CopyBackCounts& counts);

 private:
  void MarkNotReached(const RouteInput& route) const;
  void Advance(const VRP::Stop_export& stop);
  /// Depots keep no violation time.
  enum class Violations { kWritten, kNotKept };
  void WriteTiming(Writer& writer, std::wstring_view class_name, const LocationRecord& at, Violations violations);
  void WriteOrder(const VRP::Stop_export& stop, const RouteInput& route);
  int32_t WriteVisit(const VRP::Stop_export& stop, const RouteInput& route, const DepotInput* depot,
                     const LocationRecord& at);
  const LocationRecord* PlaceOf(const VRP::Stop_export& stop) const;
  void WriteBreak(const VRP::Stop_export& stop, const RouteInput& route);
  void NoteRenewal(const VRP::Stop_export& stop, const RouteInput& route, const DepotInput& depot);
  /// `row` says which row the path's stop stands for, and where it lies when the row does not say.
  void AddPathStop(const VRP::Route_export& exported, const VRP::Stop_export& stop, const RouteInput& route,
                   InternalRoutes::Stop row);
  void ResetForRoute();
  /// Copies one stop of the route; the place of an order or a depot that it visits, else none.
  const LocationRecord* CopyStop(const VRP::Route_export& exported, const VRP::Stop_export& stop,
                                 const RouteInput& route, int32_t& routed);
  const LocationRecord* CopyDepotStop(const VRP::Route_export& exported, const VRP::Stop_export& stop,
                                      const RouteInput& route);
  void CopyBreak(const VRP::Route_export& exported, const VRP::Stop_export& stop, const RouteInput& route);
  void SetRouteLine(Row& row) const;
  double DelayAfter(const VRP::Route_export& exported, const VRP::Stop_export& stop, const RouteInput& route) const;
  void WriteTotals(const VRP::Route_export& route, Row& row, const LocationRecord* start, const LocationRecord* end);

  SolveSession& session_;
  const VRPSettings& settings_;
  const Clock& clock_;
  const Inputs& inputs_;
  Ref<Table> visits_;
  double meters_to_field_;
  InternalRoutes* paths_;
  const std::map<int32_t, BreakPlace>& break_places_;
  int32_t path_sequence_ = 0;
  /// A break lies between the path's last stop and its next.
  bool break_before_path_stop_ = false;
  Timing timing_;
  double order_service_ = 0;
  double break_service_ = 0;
  double renewal_service_ = 0;
  int32_t renewal_count_ = 0;
  std::vector<Vertex> line_;
};

void RouteCopy::Advance(const VRP::Stop_export& stop) {
  timing_.from_previous_travel = clock_.ToField(stop.leg_travel_time);
  timing_.from_previous_distance = stop.leg_distance.value * meters_to_field_;
  timing_.cumul_travel += timing_.from_previous_travel;
  timing_.cumul_distance += timing_.from_previous_distance;
  timing_.cumul_time += timing_.from_previous_travel + clock_.ToField(stop.wait_time + stop.service_time);
  timing_.wait = clock_.ToField(stop.wait_time);
  timing_.violation = clock_.ToField(stop.violation_time);
  timing_.cumul_wait += timing_.wait;
  timing_.cumul_violation += timing_.violation;
  timing_.arrive_utc = clock_.ToUtcDate(stop.service_start - stop.wait_time);
  timing_.depart_utc = clock_.ToUtcDate(stop.service_start + stop.service_time);
}

void RouteCopy::WriteTiming(Writer& writer, std::wstring_view class_name, const LocationRecord& at,
                            Violations violations) {
  writer.Put(L"FromPrevTravelTime", timing_.from_previous_travel);
  writer.Put(L"FromPrevDistance", timing_.from_previous_distance);
  writer.Put(L"CumulTravelTime", timing_.cumul_travel);
  writer.Put(L"CumulDistance", timing_.cumul_distance);
  writer.Put(L"CumulTime", timing_.cumul_time);
  writer.Date(L"ArriveTime", clock_.ToLocal(timing_.arrive_utc, class_name, at));
  writer.Date(L"DepartTime", clock_.ToLocal(timing_.depart_utc, class_name, at));
  writer.Date(L"ArriveTimeUTC", timing_.arrive_utc);
  writer.Date(L"DepartTimeUTC", timing_.depart_utc);
  writer.Put(L"WaitTime", timing_.wait);
  if (violations == Violations::kWritten) writer.Put(L"ViolationTime", timing_.violation);
  writer.Put(L"CumulWaitTime", timing_.cumul_wait);
  writer.Put(L"CumulViolationTime", timing_.cumul_violation);
}

void RouteCopy::WriteOrder(const VRP::Stop_export& stop, const RouteInput& route) {
  const OrderInput* order = inputs_.OrderById(stop.id);
  if (!order) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  const Ref<Row> row = inputs_.orders_table->GetRow(order->object_id);
  Writer writer(*row);
  writer.Put(kRouteNameField, route.name);
  writer.Put(kSequenceField, stop.sequence);
  if (timing_.violation > 0) writer.Put(kStatusField, static_cast<int32_t>(LocationStatus::kTimeWindowViolation));
  const auto curb = static_cast<int32_t>(order->side);
  writer.Put(L"ArriveCurbApproach", curb);
  writer.Put(L"DepartCurbApproach", curb);
  WriteTiming(writer, kOrdersClass, order->location, Violations::kWritten);
  writer.Violations(0);
  row->Store();
  order_service_ += clock_.ToField(stop.service_time);
  if (order->location.has_point) line_.push_back({order->location.x, order->location.y});
}

/// The share of the route's delay of a drive that is spent at a stop, in impedance units. A drive between two places
/// takes the delay once, also where breaks lie along it: each of them and the stop where the drive begins spend the
/// share of the delay from where it lies to the next of them, so that the path reaches each one when the engine does.
double RouteCopy::DelayAfter(const VRP::Route_export& exported, const VRP::Stop_export& stop,
                             const RouteInput& route) const {
  const auto at = exported.stops.begin() + (&stop - exported.stops.data());
  const auto is_break = [](const VRP::Stop_export& other) { return other.kind == VRP::Stop_kind::kBreak; };
  const auto before = std::find_if_not(std::make_reverse_iterator(at + 1), exported.stops.rend(), is_break);
  const auto after = std::find_if_not(at + 1, exported.stops.end(), is_break);
  if (before == exported.stops.rend() || after == exported.stops.end()) return 0;
  if (before->node < 0 || after->node < 0 || before->node == after->node) return 0;
  const double from = is_break(stop) ? stop.relative_position : 0.0;
  const double to = at + 1 != exported.stops.end() && is_break(*(at + 1)) ? (at + 1)->relative_position : 1.0;
  return inputs_.route_costs[&route - inputs_.routes.data()]->leg_delay().value * (to - from);
}

void RouteCopy::AddPathStop(const VRP::Route_export& exported, const VRP::Stop_export& stop, const RouteInput& route,
                            InternalRoutes::Stop row) {
  if (!paths_) return;
  // Where the engine waited, or took a break on the way, service begins when the path gets there no sooner than the
  // engine said, so that the times agree. Elsewhere the path keeps its own arrival, which differs from the engine's by
  // the rounding of the costs alone, and so tells of no wait that the solve did not have.
  const bool held = stop.wait_time.value > 0 || break_before_path_stop_;
  break_before_path_stop_ = false;
  row.route = route.name;
  row.sequence = ++path_sequence_;
  row.window_start = held ? std::optional(clock_.ToUtcDate(stop.service_start)) : std::nullopt;
  row.service = stop.service_time.value + DelayAfter(exported, stop, route);
  paths_->Add(row);
  // The path starts when the route reaches its start depot, and waits there as the engine did.
  if (path_sequence_ == 1)
    paths_->StartRoute(route.name, clock_.ToUtcDate(stop.service_start - stop.wait_time), route.object_id);
}

/// The renewal's row lists the sequences of its visits, separated by blanks.
void RouteCopy::NoteRenewal(const VRP::Stop_export& stop, const RouteInput& route, const DepotInput& depot) {
  ++renewal_count_;
  renewal_service_ += clock_.ToField(stop.service_time);
  const auto found = inputs_.renewal_rows.find({route.object_id, depot.object_id});
  if (found == inputs_.renewal_rows.end()) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  const Ref<Row> row = session_.GetInputClass(kRouteRenewalsClass)->GetRow(found->second);
  const int field = row->FindField(L"Sequences");
  const std::wstring before(Trim(row->Text(field)));
  row->Set(field, before.empty() ? std::to_wstring(stop.sequence) : before + L" " + std::to_wstring(stop.sequence));
  row->Store();
}

void RouteCopy::WriteBreak(const VRP::Stop_export& stop, const RouteInput& route) {
  const Ref<Table> breaks = session_.GetInputClass(kBreaksClass);
  const Ref<Row> row = breaks->GetRow(stop.id);
  Writer writer(*row);
  writer.Put(kSequenceField, stop.sequence);
  writer.Put(L"RelativePosition", stop.relative_position);
  // Its local times are those of where it lies; a break of a route with violations has no place.
  const auto place = break_places_.find(stop.id);
  if (place != break_places_.end()) {
    WriteTiming(writer, place->second.class_name, place->second.location, Violations::kWritten);
    if (place->second.point) row->SetShape(place->second.point);
  } else {
    WriteTiming(writer, kRoutesClass, inputs_.ClockPlaceOf(route), Violations::kWritten);
  }
  row->Store();
  break_service_ += clock_.ToField(stop.service_time);
}

/// A route without a depot at one end still has its visit there, with no name and no place; its times are those of
/// `at`, the nearest place that the route serves.
int32_t RouteCopy::WriteVisit(const VRP::Stop_export& stop, const RouteInput& route, const DepotInput* depot,
                              const LocationRecord& at) {
  InsertCursor inserted(*visits_);
  Writer writer(inserted.buffer());
  inserted.buffer().SetShape(depot ? inputs_.depots_table->GetRow(depot->object_id)->Shape() : nullptr);
  writer.Put(L"DepotName", depot ? Variant(depot->name) : Variant::Null());
  const int32_t type = stop.kind == VRP::Stop_kind::kRenewal ? 3 : stop.sequence == 1 ? 1 : 2;
  writer.Put(L"VisitType", type);
  writer.Put(kRouteNameField, route.name);
  writer.Put(kSequenceField, stop.sequence);
  writer.Put(L"ServiceTime", clock_.ToField(stop.service_time));
  WriteTiming(writer, kDepotsClass, at, Violations::kNotKept);
  const int count = inputs_.problem->capacity_count();
  writer.Quantities(kLoadedQuantityFields, stop.loaded, count);
  writer.Quantities(kUnloadedQuantityFields, stop.unloaded, count);
  const auto id = static_cast<int32_t>(inserted.Insert());
  inserted.Flush();
  if (depot && depot->location.has_point) line_.push_back({depot->location.x, depot->location.y});
  return id;
}

/// Where an order or a depot stop lies; none for a break or a route end without a depot.
const LocationRecord* RouteCopy::PlaceOf(const VRP::Stop_export& stop) const {
  if (stop.kind == VRP::Stop_kind::kOrder) {
    const OrderInput* order = inputs_.OrderById(stop.id);
    return order ? &order->location : nullptr;
  }
  if (stop.kind == VRP::Stop_kind::kBreak) return nullptr;
  const DepotInput* depot = inputs_.DepotById(stop.id);
  return depot ? &depot->location : nullptr;
}

void RouteCopy::WriteTotals(const VRP::Route_export& route, Row& row, const LocationRecord* start,
                            const LocationRecord* end) {
  const VRP::Route& engine_route = *inputs_.problem->find_route(route.route_id);
  const VRP::Cost_params& costs = engine_route.costs;
  const double working = (route.total_time - route.unpaid_break_time).value;
  const double overtime_start = engine_route.workday.overtime_start.value;
  const double regular = std::min(working, overtime_start);
  const double overtime = std::max(0.0, working - overtime_start);
  Writer writer(row);
  writer.Put(L"OrderCount", route.order_count);
  writer.Put(L"TotalCost", route.cost);
  writer.Put(L"RegularTimeCost", regular * costs.cost_per_unit_time);
  writer.Put(L"OvertimeCost", overtime * costs.cost_per_unit_overtime);
  writer.Put(L"DistanceCost", route.distance.value * costs.cost_per_unit_distance);
  writer.Put(L"TotalTime", clock_.ToField(route.total_time));
  writer.Put(L"TotalOrderServiceTime", order_service_);
  writer.Put(L"TotalBreakServiceTime", break_service_);
  writer.Put(L"TotalTravelTime", clock_.ToField(route.travel_time));
  writer.Put(L"TotalDistance", route.distance.value * meters_to_field_);
  writer.Put(L"TotalWaitTime", clock_.ToField(route.wait_time));
  writer.Put(L"TotalViolationTime", clock_.ToField(route.violation_time));
  writer.Put(L"RenewalCount", renewal_count_);
  writer.Put(L"TotalRenewalServiceTime", renewal_service_);
  const VRP::Stop_export& first = route.stops.front();
  const VRP::Stop_export& last = route.stops.back();
  // A route starts when it reaches its start depot, also where it waits there for the depot's window.
  const double start_utc = clock_.ToUtcDate(first.service_start - first.wait_time);
  const double end_utc = clock_.ToUtcDate(last.service_start + last.service_time);
  writer.Date(L"StartTimeUTC", start_utc);
  writer.Date(L"EndTimeUTC", end_utc);
  writer.Date(L"StartTime", start ? clock_.ToLocal(start_utc, kDepotsClass, *start) : start_utc);
  writer.Date(L"EndTime", end ? clock_.ToLocal(end_utc, kDepotsClass, *end) : end_utc);
  writer.Violations(0);
}

/// The orders pre-assigned to a route that is not written are served by no route; the engine shows no stops of a
/// route that breaks a constraint, so they are found by their pre-assignment.
void RouteCopy::MarkNotReached(const RouteInput& route) const {
  for (const OrderInput* order : inputs_.orders_by_route) {
    if (order->route_id != route.object_id) continue;
    const Ref<Row> row = inputs_.orders_table->GetRow(order->object_id);
    Writer(*row).Put(kStatusField, static_cast<int32_t>(LocationStatus::kNotReached));
    row->Store();
  }
}

void RouteCopy::Write(const VRP::Route_export& route, CopyBackCounts& counts) {
  const RouteInput* input = inputs_.RouteById(route.route_id);
  if (!input) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  // A route whose empty state or pre-assignment broke a constraint keeps what its checks wrote.
  if (input->violations != 0) return MarkNotReached(*input);
  const Ref<Row> row = inputs_.routes_table->GetRow(route.route_id);
  if (route.violations != 0) {
    Writer(*row).Violations(ViolatedConstraintMask(route.violations));
    row->Store();
    return;
  }
  if (route.stops.empty()) return;
  counts.routes_with_stops.push_back(route.route_id);
  ResetForRoute();
  const LocationRecord* first_place = nullptr;
  const LocationRecord* last_place = nullptr;
  for (const VRP::Stop_export& stop : route.stops) {
    Advance(stop);
    if (const LocationRecord* place = CopyStop(route, stop, *input, counts.routed_orders)) last_place = place;
    if (!first_place) first_place = last_place;
  }
  WriteTotals(route, *row, first_place, last_place);
  SetRouteLine(*row);
  row->Store();
}

void RouteCopy::ResetForRoute() {
  timing_ = {};
  order_service_ = 0;
  break_service_ = 0;
  renewal_service_ = 0;
  renewal_count_ = 0;
  path_sequence_ = 0;
  break_before_path_stop_ = false;
  line_.clear();
}

const LocationRecord* RouteCopy::CopyStop(const VRP::Route_export& exported, const VRP::Stop_export& stop,
                                          const RouteInput& route, int32_t& routed) {
  switch (stop.kind) {
    case VRP::Stop_kind::kOrder: {
      WriteOrder(stop, route);
      ++routed;
      const OrderInput& order = *inputs_.OrderById(stop.id);
      AddPathStop(exported, stop, route,
                  {.class_name = kOrdersClass,
                   .object_id = order.object_id,
                   .name = order.name,
                   .role = StopRole::kOrder,
                   .role_id = order.object_id,
                   .curb_approach = order.side});
      return &order.location;
    }
    case VRP::Stop_kind::kDepot:
    case VRP::Stop_kind::kRenewal:
      return CopyDepotStop(exported, stop, route);
    case VRP::Stop_kind::kBreak:
      CopyBreak(exported, stop, route);
      return nullptr;
  }
  return nullptr;
}

/// A route without a depot at one end still has its visit there, at the first or last place that the route visits.
const LocationRecord* RouteCopy::CopyDepotStop(const VRP::Route_export& exported, const VRP::Stop_export& stop,
                                               const RouteInput& route) {
  if (const DepotInput* depot = inputs_.DepotById(stop.id)) {
    const int32_t visit = WriteVisit(stop, route, depot, depot->location);
    if (stop.kind == VRP::Stop_kind::kRenewal) NoteRenewal(stop, route, *depot);
    AddPathStop(exported, stop, route,
                {.class_name = kDepotsClass,
                 .object_id = depot->object_id,
                 .name = depot->name,
                 .role = StopRole::kDepotVisit,
                 .role_id = visit});
    return &depot->location;
  }
  if (stop.kind != VRP::Stop_kind::kDepot) return nullptr;
  const bool start = &stop == &exported.stops.front();
  const auto placed = [this](const VRP::Stop_export& other) { return PlaceOf(other) != nullptr; };
  const LocationRecord* at = nullptr;
  if (start) {
    const auto found = std::ranges::find_if(exported.stops, placed);
    if (found != exported.stops.end()) at = PlaceOf(*found);
  } else {
    const auto found = std::ranges::find_if(exported.stops | std::views::reverse, placed);
    if (found != exported.stops.rend()) at = PlaceOf(*found);
  }
  WriteVisit(stop, route, nullptr, at ? *at : LocationRecord{});
  return nullptr;
}

/// The path stops for the break where it lies; without a place, the next stop waits for the break's end.
void RouteCopy::CopyBreak(const VRP::Route_export& exported, const VRP::Stop_export& stop, const RouteInput& route) {
  WriteBreak(stop, route);
  const auto place = break_places_.find(stop.id);
  if (place == break_places_.end()) {
    break_before_path_stop_ = true;
    return;
  }
  const BreakPlace& at = place->second;
  AddPathStop(exported, stop, route,
              {.class_name = at.class_name,
               .object_id = at.object_id,
               .name = std::wstring(Message::VRPBreakStopName.text),
               .role = StopRole::kBreak,
               .role_id = stop.id,
               .curb_approach = at.curb_approach,
               .location = at.class_name == kBreaksClass ? std::optional(at.location) : std::nullopt});
}

void RouteCopy::SetRouteLine(Row& row) const {
  if (settings_.output_lines == OutputLineType::kStraight && line_.size() >= 2) {
    const Ref<Geometry> shape = Make<Geometry>(GeometryType::kPolyline, inputs_.routes_table->GetSpatialReference());
    shape->SetVertices(line_);
    row.SetShape(shape);
  } else {
    row.SetShape(nullptr);
  }
}

/// Every order left out is not reached. When pre-assignments broke, the rows of the orders left out keep what the
/// checks wrote; otherwise they say why the engine could not route them. An engine that leaves out an order that the
/// solve did not give it is faulty: then no row is written.
void WriteUnassigned(const Inputs& inputs, const VRP::Unassigned_export& unassigned, bool partial) {
  for (const auto& order : unassigned.orders) {
    if (!inputs.OrderById(order.first)) {
      throw HrException(E_UNEXPECTED,
                        kReports.InternalErrorText(L"InitializeOutput: orders hash table failure", __LINE__));
    }
  }
  for (const auto& [id, flags] : unassigned.orders) {
    if (partial) {
      const Ref<Row> row = inputs.orders_table->GetRow(id);
      Writer(*row).Put(kStatusField, static_cast<int32_t>(LocationStatus::kNotReached));
      row->Store();
      continue;
    }
    uint32_t mask = ViolatedConstraintMask(flags);
    const VRP::Order* engine_order = inputs.problem->find_order(id);
    // Code 9 is the reason of an order that broke nothing itself: the other order of its pair is left out too. An
    // order that broke something says only that; the row of its pair's other order tells the rest.
    if (flags == 0 && engine_order && engine_order->pair && unassigned.orders.contains(engine_order->pair->first->id) &&
        unassigned.orders.contains(engine_order->pair->second->id))
      mask = 1u << 9;
    const Ref<Row> row = inputs.orders_table->GetRow(id);
    Writer writer(*row);
    writer.Put(kRouteNameField, Variant::Null());
    writer.Put(kSequenceField, Variant::Null());
    writer.Violations(mask);
    writer.Put(kStatusField, static_cast<int32_t>(LocationStatus::kNotReached));
    row->Store();
  }
}

}  // namespace

uint32_t ViolatedConstraintMask(VRP::Violation_flags flags) {
  uint32_t mask = 0;
  for (int bit = 0; bit <= 15; ++bit) {
    if (flags & (1u << bit)) mask |= 1u << (bit < 9 ? bit : bit + 1);
  }
  return mask;
}

namespace {

/// The Sequences of breaks and renewals are what this solve finds, not what was given, except on a route whose
/// pre-assignment broke: it keeps them as they were.
void ClearStopSequences(SolveSession& session, const Inputs& inputs) {
  const Ref<Table> breaks = session.GetInputClass(kBreaksClass);
  for (const RouteInput& route : inputs.routes) {
    if (route.violations != 0) continue;
    for (const SequencedBreak& rest : route.breaks) {
      const Ref<Row> row = breaks->GetRow(rest.id);
      row->SetNull(row->FindField(kSequenceField));
      row->Store();
    }
  }
  if (inputs.renewal_rows.empty()) return;
  const Ref<Table> renewals = session.GetInputClass(kRouteRenewalsClass);
  for (const auto& [key, id] : inputs.renewal_rows) {
    const RouteInput* route = inputs.RouteById(key.first);
    if (route && route->violations != 0) continue;
    const Ref<Row> row = renewals->GetRow(id);
    row->SetNull(row->FindField(L"Sequences"));
    row->Store();
  }
}

}  // namespace

void WriteViolatedConstraints(Row& row, uint32_t mask) { Writer(row).Violations(mask); }

CopyBackCounts CopyBack(SolveSession& session, const VRPSettings& settings, const Clock& clock, const Inputs& inputs,
                        const VRP::Solution& solution, InternalRoutes* paths, bool partial) {
  CopyBackCounts counts;
  // The places of the breaks are searched for first, which may be cancelled; from the first row written to the last
  // nothing polls for a cancel, so that the answer is written whole, or not at all where a write fails.
  const VRP::Routes_export routes = solution.export_routes();
  const std::map<int32_t, BreakPlace> break_places =
      FindBreaksRZLocation(session, inputs, clock, routes, paths != nullptr);
  ClearStopSequences(session, inputs);
  RouteCopy copy(session, settings, clock, inputs, paths, break_places);
  for (const VRP::Route_export& route : routes.routes) copy.Write(route, counts);
  const VRP::Unassigned_export unassigned = solution.export_unassigned_orders();
  WriteUnassigned(inputs, unassigned, partial);
  counts.unassigned_orders = static_cast<int32_t>(unassigned.orders.size());
  return counts;
}

void WriteUnassignedOrders(const Inputs& inputs, const VRP::Solution& solution) {
  WriteUnassigned(inputs, solution.export_unassigned_orders(), false);
}

}  // namespace kovu::vrp

namespace kovu::vrp {

void WriteRouteShapes(const Inputs& inputs, const InternalRoutes& paths, const std::vector<int32_t>& route_ids) {
  for (const int32_t id : route_ids) {
    const Ref<Row> row = inputs.routes_table->GetRow(id);
    row->SetShape(paths.ShapeOf(id));
    row->Store();
  }
}

}  // namespace kovu::vrp
