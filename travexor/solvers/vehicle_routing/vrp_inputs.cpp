#include "travexor/solvers/vehicle_routing/vrp_inputs.h"

#include <fmt/xchar.h>
#include <algorithm>
#include <cmath>
#include <cwctype>

#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_dataset.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/vehicle_routing/errors.h"
#include "travexor/solvers/vehicle_routing/messages.h"

namespace kovu::vrp {
namespace {

using VRP::kInfinity;

/// Durations and limits longer than this are refused.
constexpr double kSecondsPerYear = 3.15576e7;

enum class OrderRule : int32_t {
  kExclude = 0,
  kPreserveRouteAndSequence = 1,
  kPreserveRoute = 2,
  kOverride = 3,
  kAnchorFirst = 4,
  kAnchorLast = 5,
};

bool IsBlank(const std::wstring& text) {
  return std::ranges::all_of(text, [](wchar_t c) { return std::iswspace(c) != 0; });
}

/// The fields of a class by name, -1 for those it lacks.
class Fields {
 public:
  explicit Fields(const Table& table) : table_(table) {}
  int operator[](std::wstring_view name) const { return table_.FindField(name); }

 private:
  const Table& table_;
};

/// One row being read: its values, and the warnings that make it bad.
class RowReader {
 public:
  RowReader(SolveSession& session, std::wstring_view class_name, Row& row, bool& any_bad)
      : session_(session), class_name_(class_name), row_(row), any_bad_(any_bad) {
    const int name = row.FindField(kNameField);
    const std::wstring text = name >= 0 ? row.Text(name) : std::wstring();
    identity_ = !IsBlank(text) ? fmt::format(L"Name = \"{}\"", text) : fmt::format(L"ObjectID = {}", row.Id());
  }

  Row& row() const { return row_; }
  const std::wstring& identity() const { return identity_; }
  bool bad() const { return bad_; }

  std::optional<double> Number(std::wstring_view field) const {
    const int index = row_.FindField(field);
    if (index < 0 || row_.IsNull(index)) return std::nullopt;
    return row_.Double(index);
  }
  std::wstring Text(std::wstring_view field) const {
    const int index = row_.FindField(field);
    return index < 0 ? std::wstring() : row_.Text(index);
  }

  void Refuse(const std::wstring& text) {
    session_.messages().AddWarning(text, E_FAIL);
    bad_ = true;
    any_bad_ = true;
  }
  void RefuseField(std::wstring_view field) {
    Refuse(Message::VRPInvalidField(std::wstring(class_name_), identity_, std::wstring(field)));
  }

  /// A duration in the time fields, at least 0 and at most a year; nothing when null.
  std::optional<double> Duration(std::wstring_view field, double seconds_per_unit) {
    const std::optional<double> value = Number(field);
    if (value && (*value < 0 || *value * seconds_per_unit > kSecondsPerYear)) {
      RefuseField(field);
      return std::nullopt;
    }
    return value;
  }
  /// Not negative; nothing when null.
  std::optional<double> NonNegative(std::wstring_view field) {
    const std::optional<double> value = Number(field);
    if (value && !(*value >= 0)) {
      RefuseField(field);
      return std::nullopt;
    }
    return value;
  }

  /// Marks the row as having bad values, when its class has a status.
  void MarkStatus() const {
    if (bad_) WriteLocationStatus(row_, LocationStatus::kInvalidFieldValues);
  }

 private:
  SolveSession& session_;
  std::wstring_view class_name_;
  Row& row_;
  bool& any_bad_;
  bool bad_ = false;
  std::wstring identity_;
};

/// What every reader needs.
struct Reading {
  SolveSession& session;
  const VRPSettings& settings;
  Clock& clock;
  Inputs& inputs;
  bool any_bad = false;
  int capacity_count = 0;
  double SecondsPerField() const { return settings.SecondsPerTimeUnit(); }
};

/// A window of two date fields at a location, in UTC; the bounds that are null are open.
struct Window {
  std::optional<double> start;
  std::optional<double> end;
};

Window ReadWindow(Reading& reading, RowReader& reader, std::wstring_view start_field, std::wstring_view end_field,
                  std::wstring_view class_name, const LocationRecord& location) {
  Window window;
  if (const auto start = reader.Number(start_field)) window.start = reading.clock.ToUtc(*start, class_name, location);
  if (const auto end = reader.Number(end_field)) window.end = reading.clock.ToUtc(*end, class_name, location);
  // A window that ends on the clock before it starts goes on into the next day.
  if (window.start && window.end && *window.end < *window.start && reader.Number(end_field).value() < 1)
    *window.end += 1;
  if (window.start) reading.clock.Note(*window.start);
  if (window.end) reading.clock.Note(*window.end);
  return window;
}

/// The record of a window as the engine keeps it, once the clock's base is known.
struct PendingWindow {
  Window first;
  Window second;
  std::optional<double> max_violation;   ///< In the time fields; null for no limit.
  std::optional<double> max_violation2;  ///< Of the second window.
  bool hard = false;                     ///< Depots have no violations.
};

VRP::Time_window EngineWindow(const Clock& clock, const PendingWindow& pending) {
  const auto at = [&](const std::optional<double>& utc, double open) { return utc ? clock.ToEngine(*utc) : open; };
  const auto hard_end = [&](double latest, const std::optional<double>& violation) {
    if (pending.hard) return latest;
    return violation ? latest + clock.Duration(*violation, false) : kInfinity;
  };
  VRP::Time_window window;
  const bool has_second = pending.second.start || pending.second.end;
  if (!has_second) {
    const double latest = at(pending.first.end, kInfinity);
    window.set(at(pending.first.start, -kInfinity), latest, hard_end(latest, pending.max_violation));
    return window;
  }
  window.earliest = at(pending.first.start, -kInfinity);
  window.gap_start = at(pending.first.end, kInfinity);
  window.gap_end = at(pending.second.start, window.gap_start);
  window.latest = at(pending.second.end, kInfinity);
  window.hard_latest = hard_end(window.latest, pending.max_violation2);
  window.classify();
  return window;
}

/// A second window needs a first one with both bounds, and each window must end after it starts.
bool WindowsAreValid(const PendingWindow& pending) {
  const auto ordered = [](const Window& w) { return !(w.start && w.end) || *w.start <= *w.end; };
  if (!ordered(pending.first) || !ordered(pending.second)) return false;
  const bool has_second = pending.second.start || pending.second.end;
  if (!has_second) return true;
  if (!pending.first.start || !pending.first.end) return false;
  return !pending.second.start || *pending.second.start >= *pending.first.end;
}

void CountQuantities(Reading& reading, const RowReader& reader, std::span<const std::wstring_view> fields) {
  for (size_t k = 0; k < fields.size(); ++k) {
    if (reader.Number(fields[k])) reading.capacity_count = std::max(reading.capacity_count, static_cast<int>(k) + 1);
  }
}

VRP::Quantities ReadQuantities(RowReader& reader, std::span<const std::wstring_view> fields) {
  VRP::Quantities quantities{};
  for (size_t k = 0; k < fields.size() && k < quantities.size(); ++k) {
    if (const auto value = reader.NonNegative(fields[k])) quantities[k] = *value;
  }
  return quantities;
}

bool AddName(std::map<std::wstring, size_t>& names, RowReader& reader, const std::wstring& name, size_t index,
             std::wstring_view class_name) {
  if (IsBlank(name)) return true;
  if (!names.try_emplace(NameKey(name), index).second) {
    reader.Refuse(Message::VRPDuplicateName(std::wstring(class_name), reader.identity()));
    return false;
  }
  return true;
}

// The rows, read before the clock's base is known; each keeps what it still has to convert.

struct PendingDepot {
  PendingWindow window;
};

struct PendingOrder {
  PendingWindow window;
  double service_time = 0;
  std::optional<double> inbound;
  std::optional<double> outbound;
  VRP::Quantities dropoff{};
  VRP::Quantities pickup{};
  double revenue = 0;
  OrderRule rule = OrderRule::kOverride;
  std::wstring route_name;
  std::optional<int32_t> sequence;
};

struct PendingRoute {
  double earliest_start = 0;  ///< UTC.
  double latest_start = 0;
  double start_service = 0;
  double end_service = 0;
  double delay = 0;
  VRP::Quantities capacities{};
  VRP::Cost_params costs;
  std::optional<double> overtime_start;
  int32_t max_orders = VRP::Route::kMaxOrderCount;
  std::optional<double> max_total_time;
  std::optional<double> max_travel_time;
  std::optional<double> max_distance;  ///< In the distance fields.
};

std::vector<PendingDepot> ReadDepots(Reading& reading) {
  Inputs& inputs = reading.inputs;
  ClassLocations located = reading.session.ValidateLocationsBeforeSolve(*inputs.depots_table);
  std::vector<PendingDepot> pending;
  RandomAccessCursor rows(*inputs.depots_table);
  for (const LocationRecord& record : located.records) {
    const Ref<Row> row = rows.Get(record.object_id);
    RowReader reader(reading.session, kDepotsClass, *row, reading.any_bad);
    DepotInput depot{.object_id = record.object_id, .name = reader.Text(kNameField), .location = record};
    PendingDepot window{
        {.first = ReadWindow(reading, reader, L"TimeWindowStart", L"TimeWindowEnd", kDepotsClass, record),
         .second = ReadWindow(reading, reader, L"TimeWindowStart2", L"TimeWindowEnd2", kDepotsClass, record),
         .hard = true}};
    if (!WindowsAreValid(window.window))
      reader.Refuse(Message::VRPBadTimeWindow(std::wstring(kDepotsClass), reader.identity()));
    AddName(inputs.depot_by_name, reader, depot.name, inputs.depots.size(), kDepotsClass);
    reader.MarkStatus();
    if (reader.bad()) continue;
    inputs.depots.push_back(std::move(depot));
    pending.push_back(window);
  }
  // Names that did not end up in the list point nowhere.
  for (auto& [name, index] : inputs.depot_by_name) index = std::min(index, inputs.depots.size());
  return pending;
}

std::vector<PendingOrder> ReadOrders(Reading& reading) {
  Inputs& inputs = reading.inputs;
  ClassLocations located = reading.session.ValidateLocationsBeforeSolve(*inputs.orders_table);
  std::vector<PendingOrder> pending;
  RandomAccessCursor rows(*inputs.orders_table);
  const double field_seconds = reading.SecondsPerField();
  for (const LocationRecord& record : located.records) {
    const Ref<Row> row = rows.Get(record.object_id);
    RowReader reader(reading.session, kOrdersClass, *row, reading.any_bad);
    PendingOrder order;
    const std::optional<double> rule = reader.Number(L"AssignmentRule");
    if (rule) {
      if (*rule < 0 || *rule > 5 || *rule != std::floor(*rule)) {
        reader.RefuseField(L"AssignmentRule");
      } else {
        order.rule = static_cast<OrderRule>(static_cast<int32_t>(*rule));
      }
    }
    if (order.rule == OrderRule::kExclude) {
      inputs.excluded_orders.push_back(record.object_id);
      continue;
    }
    order.window = {.first = ReadWindow(reading, reader, L"TimeWindowStart", L"TimeWindowEnd", kOrdersClass, record),
                    .second = ReadWindow(reading, reader, L"TimeWindowStart2", L"TimeWindowEnd2", kOrdersClass, record),
                    .max_violation = reader.Duration(L"MaxViolationTime", field_seconds),
                    .max_violation2 = reader.Duration(L"MaxViolationTime2", field_seconds)};
    if (!WindowsAreValid(order.window))
      reader.Refuse(Message::VRPBadTimeWindow(std::wstring(kOrdersClass), reader.identity()));
    order.service_time = reader.Duration(L"ServiceTime", field_seconds).value_or(0);
    if (const auto inbound = reader.Number(L"InboundArriveTime")) {
      order.inbound = reading.clock.ToUtc(*inbound, kOrdersClass, record);
      reading.clock.Note(*order.inbound);
    }
    if (const auto outbound = reader.Number(L"OutboundDepartTime")) {
      order.outbound = reading.clock.ToUtc(*outbound, kOrdersClass, record);
      reading.clock.Note(*order.outbound);
    }
    CountQuantities(reading, reader, kDeliveryQuantityFields);
    CountQuantities(reading, reader, kPickupQuantityFields);
    order.dropoff = ReadQuantities(reader, kDeliveryQuantityFields);
    order.pickup = ReadQuantities(reader, kPickupQuantityFields);
    order.revenue = reader.NonNegative(L"Revenue").value_or(0);
    order.route_name = reader.Text(kRouteNameField);
    if (const auto sequence = reader.Number(kSequenceField)) {
      if (*sequence < 1) reader.RefuseField(kSequenceField);
      order.sequence = static_cast<int32_t>(*sequence);
    }
    const bool keeps_route = order.rule != OrderRule::kOverride;
    if (keeps_route && IsBlank(order.route_name)) reader.RefuseField(kRouteNameField);
    if (order.rule == OrderRule::kPreserveRouteAndSequence && !order.sequence) reader.RefuseField(kSequenceField);
    OrderInput input{.object_id = record.object_id, .name = reader.Text(kNameField), .location = record};
    AddName(inputs.order_by_name, reader, input.name, inputs.orders.size(), kOrdersClass);
    reader.MarkStatus();
    if (reader.bad()) continue;
    inputs.orders.push_back(std::move(input));
    pending.push_back(std::move(order));
  }
  return pending;
}

std::vector<PendingRoute> ReadRoutes(Reading& reading) {
  Inputs& inputs = reading.inputs;
  std::vector<PendingRoute> pending;
  const double field_seconds = reading.SecondsPerField();
  const double meters_per_field = reading.settings.MetersPerDistanceUnit();
  std::vector<int64_t> ids;
  for (const Row& row : inputs.routes_table->Search()) ids.push_back(row.Id());
  for (const int64_t id : ids) {
    const Ref<Row> row = inputs.routes_table->GetRow(id);
    RowReader reader(reading.session, kRoutesClass, *row, reading.any_bad);
    if (const auto rule = reader.Number(L"AssignmentRule"); rule && *rule == 0) continue;
    RouteInput route{.object_id = static_cast<int32_t>(id), .name = reader.Text(kNameField)};
    const auto depot = [&](std::wstring_view field) -> const DepotInput* {
      const std::wstring name = reader.Text(field);
      if (IsBlank(name)) return nullptr;
      const DepotInput* found = inputs.FindDepot(name);
      if (!found) reader.Refuse(Message::VRPUnknownDepot(std::wstring(kRoutesClass), reader.identity(), name));
      return found;
    };
    route.start_depot = depot(L"StartDepotName");
    route.end_depot = depot(L"EndDepotName");
    PendingRoute limits;
    const LocationRecord at = route.clock_depot() ? route.clock_depot()->location : LocationRecord{};
    const auto start_time = [&](std::wstring_view field, double fallback) {
      const double value = reader.Number(field).value_or(fallback);
      const double utc = route.clock_depot() ? reading.clock.ToUtc(value, kRoutesClass, at)
                                             : (value < 1 ? reading.clock.ToUtc(value, kRoutesClass, at) : value);
      reading.clock.Note(utc);
      return utc;
    };
    limits.earliest_start = start_time(L"EarliestStartTime", 8.0 / 24);
    limits.latest_start = start_time(L"LatestStartTime", 10.0 / 24);
    if (limits.latest_start < limits.earliest_start) reader.RefuseField(L"LatestStartTime");
    limits.start_service = reader.Duration(L"StartDepotServiceTime", field_seconds).value_or(0);
    limits.end_service = reader.Duration(L"EndDepotServiceTime", field_seconds).value_or(0);
    limits.delay = reader.Duration(L"ArriveDepartDelay", field_seconds).value_or(0);
    CountQuantities(reading, reader, kCapacityFields);
    for (size_t k = 0; k < kCapacityFields.size(); ++k) {
      const std::optional<double> capacity = reader.NonNegative(kCapacityFields[k]);
      // A dimension that a route leaves null does not limit it.
      limits.capacities[k] = capacity.value_or(kInfinity);
    }
    limits.costs.fixed_cost = reader.NonNegative(L"FixedCost").value_or(0);
    limits.costs.cost_per_unit_time = reader.NonNegative(L"CostPerUnitTime").value_or(1);
    limits.costs.cost_per_unit_distance = reader.NonNegative(L"CostPerUnitDistance").value_or(0);
    limits.costs.cost_per_unit_overtime = reader.NonNegative(L"CostPerUnitOvertime").value_or(0);
    limits.overtime_start = reader.Duration(L"OvertimeStartTime", field_seconds);
    if (limits.overtime_start && *limits.overtime_start == 0) reader.RefuseField(L"OvertimeStartTime");
    if (const auto count = reader.Number(L"MaxOrderCount")) {
      if (*count < 1 || *count > VRP::Route::kMaxOrderCount) reader.RefuseField(L"MaxOrderCount");
      limits.max_orders = static_cast<int32_t>(*count);
    }
    limits.max_total_time = reader.Duration(L"MaxTotalTime", field_seconds);
    limits.max_travel_time = reader.Duration(L"MaxTotalTravelTime", field_seconds);
    if (const auto distance = reader.NonNegative(L"MaxTotalDistance"))
      limits.max_distance = *distance * meters_per_field;
    AddName(inputs.route_by_name, reader, route.name, inputs.routes.size(), kRoutesClass);
    if (IsBlank(route.name)) reader.RefuseField(kNameField);
    if (reader.bad()) continue;
    inputs.routes.push_back(route);
    pending.push_back(limits);
  }
  return pending;
}

/// Depots first, then orders: the node of each is its place in this list.
std::vector<InternalCostMatrix::Place> NumberNodes(Inputs& inputs) {
  std::vector<InternalCostMatrix::Place> places;
  for (DepotInput& depot : inputs.depots) {
    depot.node = static_cast<int32_t>(places.size());
    places.push_back({kDepotsClass, depot.location});
  }
  for (OrderInput& order : inputs.orders) {
    order.node = static_cast<int32_t>(places.size());
    places.push_back({kOrdersClass, order.location});
  }
  return places;
}

VRP::Point PointOf(const LocationRecord& record) { return {record.x, record.y}; }

bool IsProjected(const NetworkDataset& network) {
  const Ref<SpatialReference> reference = network.GetSpatialReference();
  return reference && reference->IsProjected();
}

void AddDepots(Reading& reading, const std::vector<PendingDepot>& pending) {
  VRP::Problem& problem = *reading.inputs.problem;
  for (size_t k = 0; k < pending.size(); ++k) {
    const DepotInput& input = reading.inputs.depots[k];
    VRP::Depot* depot = problem.add_depot(input.object_id);
    if (!depot) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    depot->location = PointOf(input.location);
    depot->set_location(input.node);
    depot->time_window = EngineWindow(reading.clock, pending[k].window);
  }
}

void AddRoutes(Reading& reading, const std::vector<PendingRoute>& pending) {
  Inputs& inputs = reading.inputs;
  VRP::Problem& problem = *inputs.problem;
  const Clock& clock = reading.clock;
  // Costs per unit of the time fields become costs per impedance unit.
  const double field_units_per_impedance = clock.ToField(1);
  for (size_t k = 0; k < pending.size(); ++k) {
    const RouteInput& input = inputs.routes[k];
    const PendingRoute& limits = pending[k];
    inputs.route_costs.push_back(std::make_unique<DelayedImpedance>(*inputs.matrix, clock.Duration(limits.delay)));
    VRP::Route* route = problem.add_route(input.object_id, *inputs.route_costs.back());
    if (!route) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    const auto depot_of = [&](const DepotInput* depot) { return &problem.depots().at(depot->object_id); };
    if (input.start_depot) route->SetStartDepot(*depot_of(input.start_depot), clock.Duration(limits.start_service));
    if (input.end_depot) route->SetEndDepot(*depot_of(input.end_depot), clock.Duration(limits.end_service));
    const auto limit = [&](const std::optional<double>& value) {
      return value ? clock.Duration(*value, false) : kInfinity;
    };
    route->SetWorkday({.earliest_start = clock.ToEngine(limits.earliest_start),
                       .latest_start = clock.ToEngine(limits.latest_start),
                       .overtime_start = limit(limits.overtime_start),
                       .max_total_time = limit(limits.max_total_time),
                       .max_total_travel_time = limit(limits.max_travel_time),
                       .max_total_distance = limits.max_distance.value_or(kInfinity)});
    const double meters_per_field = reading.settings.MetersPerDistanceUnit();
    route->SetCostParams({.fixed_cost = limits.costs.fixed_cost,
                          .cost_per_unit_time = limits.costs.cost_per_unit_time * field_units_per_impedance,
                          .cost_per_unit_overtime = limits.costs.cost_per_unit_overtime * field_units_per_impedance,
                          .cost_per_unit_distance = limits.costs.cost_per_unit_distance / meters_per_field});
    route->set_max_num_orders(limits.max_orders);
    route->set_capacity(limits.capacities);
  }
}

void AddOrders(Reading& reading, const std::vector<PendingOrder>& pending) {
  Inputs& inputs = reading.inputs;
  VRP::Problem& problem = *inputs.problem;
  const Clock& clock = reading.clock;
  std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> sequences;  // route -> (sequence, order)
  for (size_t k = 0; k < pending.size(); ++k) {
    const OrderInput& input = inputs.orders[k];
    const PendingOrder& values = pending[k];
    const Ref<Row> row = inputs.orders_table->GetRow(input.object_id);
    RowReader reader(reading.session, kOrdersClass, *row, reading.any_bad);
    const RouteInput* route = IsBlank(values.route_name) ? nullptr : inputs.FindRoute(values.route_name);
    const bool keeps_route = values.rule != OrderRule::kOverride;
    if (keeps_route && !route) {
      reader.Refuse(Message::VRPUnknownRoute(std::wstring(kOrdersClass), reader.identity(), values.route_name));
      reader.MarkStatus();
      continue;
    }
    VRP::Order* order = problem.add_order(input.object_id);
    if (!order) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    order->location = PointOf(input.location);
    order->set_location(input.node);
    order->SetSvcTime(clock.Duration(values.service_time));
    order->time_window = EngineWindow(clock, values.window);
    order->set_inbound_arrive_outbound_depart_time(values.inbound ? clock.ToEngine(*values.inbound) : -kInfinity,
                                                   values.outbound ? clock.ToEngine(*values.outbound) : kInfinity);
    order->set_dropoff_qty(values.dropoff);
    order->set_pickup_qty(values.pickup);
    order->set_revenue(values.revenue);
    if (!keeps_route) continue;
    const bool fixed_sequence = values.rule == OrderRule::kPreserveRouteAndSequence;
    order->set_assignment_rule(
        fixed_sequence ? VRP::Assignment_rule::kPreserveRouteAndSequence : VRP::Assignment_rule::kPreserveRoute,
        route->object_id, values.sequence);
    if (values.rule == OrderRule::kAnchorFirst) order->anchor_rule = VRP::Anchor_rule::kFirst;
    if (values.rule == OrderRule::kAnchorLast) order->anchor_rule = VRP::Anchor_rule::kLast;
    sequences[route->object_id].push_back({values.sequence.value_or(INT32_MAX), input.object_id});
  }
  for (auto& [route_id, orders] : sequences) {
    std::ranges::stable_sort(orders, {}, &std::pair<int32_t, int32_t>::first);
    std::vector<VRP::Load_item>& items = inputs.preassigned[route_id];
    for (const auto& [sequence, order] : orders) items.push_back({VRP::Stop_kind::kOrder, order});
  }
}

}  // namespace

std::wstring NameKey(const std::wstring& name) {
  std::wstring key = name;
  for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(c));
  return key;
}

const DepotInput* Inputs::FindDepot(const std::wstring& name) const {
  const auto found = depot_by_name.find(NameKey(name));
  return found == depot_by_name.end() || found->second >= depots.size() ? nullptr : &depots[found->second];
}

const RouteInput* Inputs::FindRoute(const std::wstring& name) const {
  const auto found = route_by_name.find(NameKey(name));
  return found == route_by_name.end() || found->second >= routes.size() ? nullptr : &routes[found->second];
}

const RouteInput* Inputs::RouteById(int32_t id) const {
  const auto found = std::ranges::find(routes, id, &RouteInput::object_id);
  return found == routes.end() ? nullptr : &*found;
}

const OrderInput* Inputs::OrderById(int32_t id) const {
  const auto found = std::ranges::find(orders, id, &OrderInput::object_id);
  return found == orders.end() ? nullptr : &*found;
}

const DepotInput* Inputs::DepotById(int32_t id) const {
  const auto found = std::ranges::find(depots, id, &DepotInput::object_id);
  return found == depots.end() ? nullptr : &*found;
}

Inputs BuildProblem(SolveSession& session, const VRPSettings& settings, Clock& clock,
                    std::pmr::memory_resource* resource) {
  Inputs inputs;
  inputs.orders_table = session.GetInputClass(kOrdersClass);
  inputs.depots_table = session.GetInputClass(kDepotsClass);
  inputs.routes_table = session.GetInputClass(kRoutesClass);
  Reading reading{session, settings, clock, inputs};
  const std::vector<PendingDepot> depots = ReadDepots(reading);
  const std::vector<PendingRoute> routes = ReadRoutes(reading);
  const std::vector<PendingOrder> orders = ReadOrders(reading);
  session.RequireValidLocations();
  if (reading.any_bad) throw HrException(vrp_error::kInvalidInput, Message::VrpInvalidInput);
  if (inputs.routes.empty()) throw HrException(vrp_error::kInvalidInput, Message::VRPNoRoutes);
  clock.FixBase();

  const std::vector<InternalCostMatrix::Place> places = NumberNodes(inputs);
  const NetworkAttribute* distance = nullptr;
  if (!session.definition().Accumulated().empty())
    distance = session.network().schema().FindAttribute(session.definition().Accumulated().front());
  const double meters_per_distance = distance ? MetersPer(distance->units) : 0;
  inputs.matrix = std::make_unique<InternalCostMatrix>(session, places, 1.0, meters_per_distance);

  inputs.problem = std::make_unique<VRP::Problem>(resource, IsProjected(session.network()), reading.capacity_count);
  inputs.problem->set_impedance_calc_config({.largest_node = inputs.matrix->node_count() - 1,
                                             .time_tolerance = clock.grain(),
                                             .has_distance = inputs.matrix->has_distance(),
                                             .time_units_per_second = clock.units_per_second(),
                                             .distance_units_per_meter = 1});
  AddDepots(reading, depots);
  AddRoutes(reading, routes);
  AddOrders(reading, orders);
  if (reading.any_bad) throw HrException(vrp_error::kInvalidInput, Message::VrpInvalidInput);
  return inputs;
}

}  // namespace kovu::vrp
