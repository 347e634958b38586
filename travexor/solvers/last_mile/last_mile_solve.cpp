#include "travexor/solvers/last_mile/last_mile_solve.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <ranges>
#include <set>

#include "platform/com/class_registry.h"
#include "platform/com/ole_date.h"
#include "platform/geometry/geometry.h"
#include "platform/network/network_description.h"
#include "platform/store/field.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/context/class_table.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/violated_constraints.h"
#include "travexor/search/od_cost_matrix_result.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/classic_setup.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/location_times.h"
#include "travexor/solvers/framework/solve/owned_context.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/solve/travel_attributes.h"
#include "travexor/solvers/framework/vrp/engine_coordinates.h"
#include "travexor/solvers/framework/vrp/engine_progress.h"
#include "travexor/solvers/framework/vrp/messages.h"
#include "travexor/solvers/framework/vrp/no_u_turn_sides.h"
#include "travexor/solvers/framework/vrp/preassigned_warnings.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/framework/vrp/transit_impedance.h"
#include "travexor/solvers/last_mile/errors.h"
#include "travexor/solvers/last_mile/last_mile_problem.h"
#include "travexor/solvers/last_mile/last_mile_solver.h"
#include "travexor/solvers/last_mile/messages.h"
#include "travexor/solvers/last_mile/stop_sequences.h"
#include "travexor/solvers/route/messages.h"
#include "travexor/solvers/vehicle_routing/internal_routes.h"
#include "travexor/solvers/vehicle_routing/vrp_result.h"

namespace kovu {
namespace lmd {
namespace {

constexpr char kEngineName[] = "MediumDensity";

// ---- Settings check -------------------------------------------------------------------------------------------------

/// The exponent of the quantum to which the engine tells times apart, by the analysis's time unit.
int QuantumExponent(Units units) {
  switch (units) {
    case Units::kSeconds:
      return 23;
    case Units::kMinutes:
      return 29;
    case Units::kHours:
      return 35;
    default:
      return 40;
  }
}

SolveUnits CheckSettings(SolveSession& session, const RZLastMileDeliverySolver& solver) {
  SolveUnits units{.settings = solver.settings()};
  const LastMileSettings& settings = units.settings;
  const NetworkDataset& network = session.network();
  bool valid = true;
  const auto refuse = [&](HRESULT code, std::wstring_view text) {
    session.Warn(code, text);
    valid = false;
  };
  const NetworkAttribute& impedance = session.impedance();
  if (IsTimeUnit(impedance.units)) {
    units.impedance_to_time = SecondsPerUnit(impedance.units) / settings.SecondsPerTimeUnit();
  } else {
    refuse(lmd_error::kImpedanceNotTime, Message::VrpImpedanceNotTime);
  }
  const StringArray* accumulated = solver.definition().accumulate_names;
  const size_t count = accumulated ? accumulated->size() : 0;
  if (count > 1) {
    refuse(lmd_error::kOneAccumulateAttribute, Message::VrpOneAccumulateAttribute);
  } else if (count == 0) {
    refuse(lmd_error::kAccumulateRequired, Message::LastMileAccumulateRequired);
  } else {
    units.distance_attribute = (*accumulated)[0];
    const NetworkAttribute* distance = network.schema().FindAttribute(units.distance_attribute);
    if (distance && IsLengthUnit(distance->units) && distance->units != Units::kDecimalDegrees) {
      units.distance_to_units = MetersPerUnit(distance->units) / settings.MetersPerDistanceUnit();
    } else {
      refuse(lmd_error::kAccumulateNotDistance, Message::VrpAccumulateNotDistance);
    }
  }
  if (network.schema().time_zone_attribute.empty()) refuse(lmd_error::kNoTimeZones, Message::LastMileNoTimeZones);
  units.one_year = settings.OneYear();
  if (settings.max_route_total_time.HasValue() && settings.max_route_total_time.ToDouble() > units.one_year) {
    refuse(lmd_error::kMaxTotalTimeOverYear, Message::LastMileMaxTotalTimeOverYear);
  }
  // A saved solver is read as it was written, so a gap that the setter refuses can come back with it; it would number
  // the stops backwards or all alike.
  if (settings.sequence_gap < 1) refuse(lmd_error::kSequenceGapNotPositive, Message::LastMileSequenceGapNotPositive);
  if (!valid) throw HrException(solver_error::kInvalidContext, Message::InvalidContext);
  units.days_per_time_unit = settings.DaysPerTimeUnit();
  units.time_quantum = std::ldexp(1.0, -QuantumExponent(settings.time_units));
  units.input_is_utc = solver.time().input_fields_are_utc;
  return units;
}

/// The engine takes meters or radians, so a network in neither projected nor geographic coordinates is refused.
EngineCoordinates ReadEngineCoordinates(SolveSession& session) {
  if (const auto coordinates = EngineCoordinatesOf(session.network().GetSpatialReference())) return *coordinates;
  session.Warn(solver_error::kInvalidInputRows, Message::VrpUnknownCoordinateSystem);
  throw HrException(solver_error::kInvalidInputRows, Message::VrpInvalidInput);
}

// ---- Engine and its adapters ----------------------------------------------------------------------------------------

VRP::Engine& LoadEngine(RZLastMileDeliverySolver& solver) {
  VRP::Engine* engine = solver.LoadEngine(kEngineName);
  if (!engine) throw HrException(solver_error::kEngineFailure, Message::VrpEngineNotCreated(solver.traits().name));
  return *engine;
}

class CancelAdapter final : public VRP::Environment::Interrupt {
 public:
  explicit CancelAdapter(TrackCancel* cancel) : cancel_(cancel) {}
  bool is_interrupted() const override { return IsCancelled(cancel_); }

 private:
  TrackCancel* cancel_;
};

/// The engine's settings: the solver's overrides, then the user's settings of the last-mile solver.
class SettingsAdapter final : public VRP::Environment::Solver_overrides {
 public:
  explicit SettingsAdapter(SolverTuning& tuning) : tuning_(tuning) {}

  bool get_double(std::wstring_view name, double& value, double min, double max) override {
    const double read = std::clamp(tuning_.GetSolverSettingDouble(settings_key::kLMDSolver, name, value), min, max);
    return Changed(value, read);
  }
  bool get_int(std::wstring_view name, int32_t& value, int32_t min, int32_t max) override {
    const int32_t read = std::clamp(tuning_.GetSolverSettingInt(settings_key::kLMDSolver, name, value), min, max);
    return Changed(value, read);
  }
  bool get_string(std::wstring_view name, std::wstring& value) override {
    // Four threads unless the settings say otherwise.
    const std::wstring fallback = name == L"VrpMdParallel" && value.empty() ? L"ThreadCount=4" : value;
    return Changed(value, tuning_.GetSolverSettingString(settings_key::kLMDSolver, name, fallback));
  }
  bool get_bool(std::wstring_view name, bool& value) override {
    return Changed(value, tuning_.GetSolverSettingBool(settings_key::kLMDSolver, name, value));
  }

 private:
  template <class T>
  static bool Changed(T& value, T read) {
    const bool changed = !(value == read);
    value = std::move(read);
    return changed;
  }

  SolverTuning& tuning_;
};

// ---- Internal cost matrix -------------------------------------------------------------------------------------------

/// One cost-matrix solve over the places of the problem, on the same network, settings and barriers.
class InternalMatrix {
 public:
  InternalMatrix(SolveSession& session, const LastMileSettings& settings)
      : session_(session), solver_(Create<RZSolver>(CLSID_RZODCostMatrixSolver)) {
    const auto messages = Make<Messages>();
    context_ = CreateOwnedContext(session, *solver_, L"Internal OD", *messages, [&] {
      // The barriers of a last-mile analysis have fixed cost fields, in the analysis's units.
      ConfigureOwnedCostMatrix(session, *solver_, Variant::Null(), settings.BarrierFieldUnits());
    });
  }

  struct Place {
    const Row* row;
    const LocationRecord* location;
    std::optional<int32_t> target_count;
  };

  void Add(std::wstring_view class_name, const std::vector<Place>& places) const {
    const Ref<Table> table = GetContextClassTable(context_, class_name);
    if (!table) throw HrException(solver_error::kInternalODFailure, Message::InternalMatrixNotLoaded);
    InsertCursor inserted(*table);
    const int curb_field = table->FieldIndex(kCurbApproachField);
    const int target_field = table->FindField(L"TargetDestinationCount");
    for (const Place& place : places) {
      inserted.buffer().SetShape(place.row->Shape());
      for (const std::wstring_view field : kNetworkLocationFields) {
        inserted.buffer().Set(field, place.row->Value(field));
      }
      inserted.buffer().Set(curb_field, static_cast<int32_t>(place.location->curb_approach));
      if (target_field >= 0) {
        inserted.buffer().Set(target_field, place.target_count ? Variant(*place.target_count) : Variant::Null());
      }
      inserted.Insert();
    }
    inserted.Flush();
  }

  /// The impedance and the distance, by origin and destination index of the matrix.
  /// Its time and, for the first solve of the problem, what it said go to `statistics`.
  const RZODCostMatrixResult& Run(const std::wstring& distance_attribute, FleetSolveStatistics& statistics) {
    bool partial = false;
    const auto messages = Make<Messages>();
    Stopwatch watch;
    HRESULT outcome;
    {
      const Stopwatch::Lap lap(watch);
      outcome = solver_->RunSolve(context_, messages, session_.cancel(), &partial);
    }
    statistics.od_seconds += watch.Seconds();
    PassOnUnwrittenSearchLog(session_, *messages);
    if (statistics.od_message.empty()) FindFirstPlainMessage(messages, &statistics.od_message);
    if (statistics.od_metrics.empty()) FindPerformanceMetrics(true, messages, &statistics.od_metrics);
    if (outcome == E_ABORT) throw HrException(outcome);
    if (Failed(outcome)) throw HrException(solver_error::kInternalODFailure, Message::InternalMatrixNotLoaded);
    matrix_ = As<RZODCostMatrixResult>(Get(context_, &IRZContext::get_Result));
    if (!matrix_) kReports.Fail(E_UNEXPECTED, L"ProcessRZClasses: no matrix object");
    const std::vector<std::wstring>& names = matrix_->AttributeNames();
    const auto index_of = [&](const std::wstring& name) {
      const auto found = std::ranges::find_if(names, [&](const std::wstring& n) { return EqualsNoCase(n, name); });
      if (found == names.end()) kReports.Fail(E_UNEXPECTED, L"InternalSolve: no matrix result object");
      return static_cast<uint32_t>(found - names.begin());
    };
    time_index_ = index_of(session_.impedance().name);
    distance_index_ = index_of(distance_attribute);
    return *matrix_;
  }

  uint32_t time_index() const { return time_index_; }
  uint32_t distance_index() const { return distance_index_; }

 private:
  SolveSession& session_;
  Ref<RZSolver> solver_;
  Ref<IRZContext> context_;
  Ref<RZODCostMatrixResult> matrix_;
  uint32_t time_index_ = 0;
  uint32_t distance_index_ = 0;
};

/// The places of the internal matrix in the order of their nodes: the located depots, then the located orders, each
/// order without U-turns followed by a place for each of its sides.
struct MatrixPlaces {
  std::vector<Ref<Row>> rows;
  std::vector<const LocationRecord*> locations;
  size_t depot_count = 0;
  /// The locations of the sides, which `locations` points into.
  std::deque<LocationRecord> sides;
  std::map<int32_t, std::pair<int32_t, int32_t>> side_nodes;  // by order: left, right
};

/// Gives an order without U-turns a place of the matrix for each side of the road, at its own location.
void AddSidePlaces(LastMileProblem& lmp, const OrderEntry& entry, MatrixPlaces& numbered) {
  lmp.has_no_u_turn_orders = true;
  auto& [left, right] = numbered.side_nodes[entry.id];
  for (const CurbApproach side : {CurbApproach::kLeftSide, CurbApproach::kRightSide}) {
    (side == CurbApproach::kLeftSide ? left : right) = static_cast<int32_t>(lmp.places.size());
    lmp.places.emplace_back(entry.id, false);
    numbered.rows.push_back(numbered.rows.back());
    numbered.locations.push_back(&numbered.sides.emplace_back(*entry.location));
    numbered.sides.back().curb_approach = side;
  }
}

/// Numbers the places of the problem, giving each located depot and order its node.
MatrixPlaces NumberPlaces(SolveSession& session, LastMileProblem& lmp) {
  RandomAccessCursor depot_rows(*session.GetInputClass(kDepotsClass));
  RandomAccessCursor order_rows(*session.GetInputClass(kOrdersClass));
  MatrixPlaces numbered;
  for (DepotEntry& entry : lmp.depots | std::views::values) {
    if (!entry.location) continue;
    entry.node = static_cast<int32_t>(lmp.places.size());
    lmp.places.emplace_back(entry.id, true);
    numbered.rows.push_back(depot_rows.Get(entry.id));
    numbered.locations.push_back(&*entry.location);
  }
  numbered.depot_count = lmp.places.size();
  for (OrderEntry& entry : lmp.orders | std::views::values) {
    if (!entry.order) continue;
    entry.node = static_cast<int32_t>(lmp.places.size());
    lmp.places.emplace_back(entry.id, false);
    numbered.rows.push_back(order_rows.Get(entry.id));
    numbered.locations.push_back(&*entry.location);
    if (entry.curb_state == CurbApproach::kNoUTurn) AddSidePlaces(lmp, entry, numbered);
  }
  return numbered;
}

/// Sizes the costs for the places: a dense matrix, or from `VrpPartialOdMinOrderCount` orders on a sparse one. For a
/// sparse one, the number of nearest destinations that an order's row keeps.
std::optional<int32_t> SizeCosts(SolveSession& session, LastMileProblem& lmp) {
  SolverTuning& tuning = session.tuning();
  const int32_t target = tuning.GetSolverSettingInt(settings_key::kLMDSolver, L"VrpPartialOdTargetDestCount", 1500);
  // Orders as rows: the extra places of an order without U-turns do not count, nor do they make a partial matrix.
  const auto order_count = static_cast<int32_t>(session.GetInputClass(kOrdersClass)->RowCount());
  const bool sparse = target > 0 && order_count >= tuning.GetSolverSettingInt(settings_key::kLMDSolver,
                                                                              L"VrpPartialOdMinOrderCount", 3000);
  const int32_t count = static_cast<int32_t>(lmp.places.size());
  if (sparse) {
    lmp.costs.MakeSparse(count, tuning.GetSolverSettingDouble(settings_key::kLMDSolver, L"VrpSparseODHashFactor", 1.5));
  } else {
    lmp.costs.MakeDense(count);
  }
  return sparse ? std::optional(target) : std::nullopt;
}

/// How the rows of one solve of the internal matrix go into the costs: as the whole rows of their origins, or added
/// to what the rows hold.
enum class CostRows { kWhole, kAdded };

/// One solve of the internal matrix, from `origins` to `destinations`, whose nodes start at the first ones given.
struct CostBlock {
  const std::vector<InternalMatrix::Place>& origins;
  size_t first_origin = 0;
  const std::vector<InternalMatrix::Place>& destinations;
  size_t first_destination = 0;
  CostRows rows = CostRows::kWhole;
};

/// Fills the costs of the problem from solves of the internal matrix.
class CostFiller {
 public:
  CostFiller(SolveSession& session, LastMileProblem& lmp, size_t depot_count)
      : session_(session), lmp_(lmp), depot_count_(depot_count) {}

  void Fill(const CostBlock& block) {
    InternalMatrix matrix(session_, lmp_.units.settings);
    matrix.Add(kOriginsClass, block.origins);
    matrix.Add(kDestinationsClass, block.destinations);
    const RZODCostMatrixResult& result = matrix.Run(lmp_.units.distance_attribute, lmp_.statistics);
    const std::vector<std::vector<int32_t>> nodes_at = NodesAtDestinations(result, block);
    for (size_t k = 0; k < block.origins.size(); ++k) {
      session_.ThrowIfCancelled();
      const int32_t origin = result.GetOriginIndex(LocationKey::Of(*block.origins[k].location));
      if (origin < 0) continue;
      ReadRow(result, origin, matrix, nodes_at);
      StoreRow(static_cast<int32_t>(block.first_origin + k), block.rows);
    }
  }

 private:
  /// Several places may share one location of the matrix: the nodes at each destination of the result.
  static std::vector<std::vector<int32_t>> NodesAtDestinations(const RZODCostMatrixResult& result,
                                                               const CostBlock& block) {
    std::vector<std::vector<int32_t>> nodes_at(result.GetDestinationCount());
    for (size_t k = 0; k < block.destinations.size(); ++k) {
      const int32_t index = result.GetDestinationIndex(LocationKey::Of(*block.destinations[k].location));
      if (index >= 0) nodes_at[index].push_back(static_cast<int32_t>(block.first_destination + k));
    }
    return nodes_at;
  }

  /// The time and distance of an origin's row to every node that it reached, in the analysis's units.
  void ReadRow(const RZODCostMatrixResult& result, int32_t origin, const InternalMatrix& matrix,
               const std::vector<std::vector<int32_t>>& nodes_at) {
    const double time_factor = lmp_.units.impedance_to_time;
    const double distance_factor = lmp_.units.distance_to_units;
    result.GetRowUnsorted(origin, columns_, costs_);
    to_.clear();
    values_.clear();
    for (size_t j = 0; j < columns_.size(); ++j) {
      const double time = costs_[matrix.time_index()][j];
      const double distance = costs_[matrix.distance_index()][j];
      if (time < 0 || distance < 0) continue;
      for (const int32_t node : nodes_at[columns_[j]]) {
        to_.push_back(node);
        values_.push_back({VRP::Duration{time * time_factor}, VRP::Distance{distance * distance_factor}});
      }
    }
  }

  void StoreRow(int32_t from, CostRows rows) {
    if (rows == CostRows::kAdded) {
      lmp_.costs.AddToRow(from, to_, values_);
    } else if (static_cast<size_t>(from) < depot_count_) {
      // A depot's row reaches every order.
      lmp_.costs.SetWholeRow(from, to_, values_);
    } else {
      lmp_.costs.SetRow(from, to_, values_);
    }
  }

  SolveSession& session_;
  LastMileProblem& lmp_;
  const size_t depot_count_;
  std::vector<uint32_t> columns_;
  CostLists costs_;
  std::vector<int32_t> to_;
  std::vector<VRP::Impedance> values_;
};

/// Gives the engine's depots and orders their nodes, and an order without U-turns the nodes of its sides.
void GiveNodes(const LastMileProblem& lmp, const std::map<int32_t, std::pair<int32_t, int32_t>>& side_nodes) {
  for (const DepotEntry& entry : lmp.depots | std::views::values) {
    if (entry.depot && entry.node >= 0) kReports.Check(entry.depot->SetNodeID(entry.node));
  }
  for (const OrderEntry& entry : lmp.orders | std::views::values) {
    if (!entry.order) continue;
    kReports.Check(entry.order->set_location(entry.node));
    if (const auto found = side_nodes.find(entry.id); found != side_nodes.end()) {
      kReports.Check(entry.order->set_curb_location(found->second.first, found->second.second));
    }
  }
}

/// Solves the internal cost matrix over the located depots and orders and gives them their nodes. From
/// `VrpPartialOdMinOrderCount` orders on, each order's row holds only its nearest destinations; the legs into the
/// depots are then computed apart, so that no route's way home is missing.
void SolveCosts(SolveSession& session, LastMileProblem& lmp) {
  const MatrixPlaces numbered = NumberPlaces(session, lmp);
  const size_t depot_count = numbered.depot_count;
  const std::optional<int32_t> target = SizeCosts(session, lmp);
  std::vector<InternalMatrix::Place> places;
  for (size_t k = 0; k < numbered.rows.size(); ++k) {
    places.push_back({numbered.rows[k].get(), numbered.locations[k], k >= depot_count ? target : std::nullopt});
  }
  CostFiller filler(session, lmp, depot_count);
  filler.Fill({.origins = places, .destinations = places, .rows = CostRows::kWhole});
  if (target && depot_count > 0) {
    const auto first_order = places.begin() + static_cast<ptrdiff_t>(depot_count);
    const std::vector<InternalMatrix::Place> to_depots(places.begin(), first_order);
    std::vector<InternalMatrix::Place> from_orders(first_order, places.end());
    for (InternalMatrix::Place& place : from_orders) place.target_count.reset();
    filler.Fill(
        {.origins = from_orders, .first_origin = depot_count, .destinations = to_depots, .rows = CostRows::kAdded});
  }
  GiveNodes(lmp, numbered.side_nodes);
}

// ---- Solve stages ---------------------------------------------------------------------------------------------------

/// Engine violation bits in the order of the violated-constraint codes: the codes of order pairs and the ones after
/// them have moved up by one.
uint32_t ViolatedConstraintMask(VRP::Violation_flags flags) {
  const uint32_t low = flags & 0x1FF;
  const uint32_t high = (flags >> 9) & 0x7F;
  return low | (high << 10);
}

void WriteViolations(Row& row, VRP::Violation_flags flags) {
  const std::vector<int32_t> codes = DecodeViolatedConstraintMask(ViolatedConstraintMask(flags));
  for (size_t k = 0; k < kViolatedConstraintFields.size(); ++k) {
    const int field = row.FindField(kViolatedConstraintFields[k]);
    if (field >= 0) row.Set(field, k < codes.size() ? Variant(codes[k]) : Variant::Null());
  }
}

/// Code 9: the other order of its pair could not be routed either.
void WriteOrderPairViolation(Row& row) {
  for (size_t k = 0; k < kViolatedConstraintFields.size(); ++k) {
    const int field = row.FindField(kViolatedConstraintFields[k]);
    if (field >= 0) row.Set(field, k == 0 ? Variant(int32_t{9}) : Variant::Null());
  }
}

/// The pre-assigned stops of each route, in the order in which the loader puts them in, by route ID.
using StopLists = std::map<int32_t, std::vector<VRP::Load_item>>;

class Stages {
 public:
  Stages(SolveSession& session, LastMileProblem& lmp, VRP::Engine& engine, VRP::Environment& environment,
         VRP::Solution& solution)
      : session_(session), lmp_(lmp), engine_(engine), environment_(environment), solution_(solution) {}

  /// S_OK, or one of the two results that still give routes: routes that break a constraint when empty, or
  /// pre-assignments that cannot be kept.
  /// Orders without U-turns run the stages again until each routed one is served from a side of its own.
  HRESULT Run() {
    NoUTurnSides sides(
        *lmp_.problem,
        [this](int32_t id) {
          const auto found = lmp_.orders.find(id);
          return found == lmp_.orders.end() ? nullptr : &found->second.curb_state;
        },
        [this](const VRP::Route_export& route) {
          const auto found = lmp_.routes.find(route.route_id);
          return found != lmp_.routes.end() && found->second.violations != 0;
        },
        lmp_.units.settings.violation_weight, kReports, lmp_.has_no_u_turn_orders);
    const bool improves =
        session_.tuning().GetSolverSettingInt(settings_key::kLMDSolver, L"VrpConstructionOnly", 0) == 0;
    EngineProgress progress(session_.cancel(), environment_);
    for (;;) {
      if (const HRESULT outcome = Preprocess(); outcome != S_OK) return outcome;
      progress.Loading();
      StopLists stops;
      const bool refused = ConstructPreassignedStops(stops);
      const bool broken = LoadSolution(stops);
      if (sides.ResolveNoUTurnAssignedOrders(solution_.export_routes())) continue;
      if (refused || broken) return Violations();
      progress.Inserting();
      if (InsertOtherOrders() && ReportPreserveRouteLeftOut()) return Violations();
      progress.Improving();
      if (improves) Improve();
      progress.Finished();
      const VRP::Routes_export routes = solution_.export_routes();
      kReports.Check(routes.status);
      if (!sides.CheckHasNoUTurnAssignedOrders(routes)) return S_OK;
      if (sides.LockDownNoUTurnAssignedOrders(routes, NoUTurnSides::SideChoice::kWhereClear) > 0) continue;
      if (sides.ResolveNoUTurnAssignedOrders(routes)) continue;
      if (sides.LockDownNoUTurnAssignedOrders(routes, NoUTurnSides::SideChoice::kEvery) > 0) continue;
      kReports.Fail(E_UNEXPECTED, L"SolveVRP: no orders locked down");
    }
  }

 private:
  /// Inserts the orders that are not pre-assigned; true when an order that keeps its route was left out.
  bool InsertOtherOrders() {
    bool left_out = false;
    const Stopwatch::Lap lap(lmp_.statistics.insertion);
    Execute(engine_.create_construction(environment_), L"InsertNonPreAssigned: Insertion construction out of memory",
            L"InsertNonPreAssigned: construction->execute", Interruption::kCancelled, &left_out);
    return left_out;
  }

  void Improve() {
    {
      const Stopwatch::Lap lap(lmp_.statistics.improvement);
      Execute(engine_.create_improvement(environment_), L"ImproveRoutes: Improvement construction out of memory",
              L"ImproveRoutes: improvement->execute", Interruption::kCancelled);
    }
    Execute(engine_.create_postprocess(environment_), L"PostProcess: Postprocess construction out of memory",
            L"PostProcess: postprocess->execute", Interruption::kEngineError);
  }

  template <class Stage>
  void Execute(const VRP::Handle<Stage>& stage, std::wstring_view missing, std::wstring_view failure,
               Interruption interruption, bool* left_out = nullptr) {
    if (!stage) kReports.Fail(E_OUTOFMEMORY, missing);
    const VRP::Status status = stage->execute(solution_);
    if (status == VRP::Status::kRouteFixedOrderLeft && left_out) {
      *left_out = true;
      return;
    }
    if (status == VRP::Status::kOk) return;
    if (status == VRP::Status::kOutOfMemory || status == VRP::Status::kThreadNotStarted ||
        (status == VRP::Status::kInterrupted && interruption == Interruption::kCancelled)) {
      kReports.Check(status, interruption);
    }
    throw HrException(kReports.EngineError(status, failure));
  }

  Ref<Row> RouteRow(int32_t id) const { return session_.GetInputClass(kRoutesClass)->GetRow(id); }

  void WarnOfRoute(const ResourceString& message, const std::wstring& name) const {
    Check(WarnOfInput(&session_.messages(), message, {std::wstring(kRoutesClass), name}));
  }

  HRESULT Preprocess() {
    Execute(engine_.create_preprocess(environment_), L"Preprocess: Preprocess construction out of memory",
            L"Preprocess: preprocess->execute", Interruption::kEngineError);
    const VRP::Routes_export routes = solution_.export_routes();
    kReports.Check(routes.status);
    bool violated = false;
    for (const VRP::Route_export& route : routes.routes) {
      if (route.violations == 0) continue;
      violated = true;
      RouteEntry& entry = lmp_.routes.at(route.route_id);
      entry.violations = route.violations;
      const Ref<Row> row = RouteRow(route.route_id);
      WriteViolations(*row, route.violations);
      row->Store();
      using namespace VRP::Violation;
      if (route.violations & kMaxTotalTime) WarnOfRoute(Message::VrpEmptyRouteMaxTotalTime, entry.name);
      if (route.violations & kMaxTotalTravelTime) WarnOfRoute(Message::VrpEmptyRouteMaxTravelTime, entry.name);
      if (route.violations & kMaxTotalDistance) WarnOfRoute(Message::VrpEmptyRouteMaxDistance, entry.name);
      if (route.violations & kUnreachable) WarnOfRoute(Message::VrpEndDepotUnreachable, entry.name);
    }
    if (!violated) return S_OK;
    session_.messages().Add(Severity::kWarning, solver_error::kRoutesViolateConstraints,
                            Message::VrpEmptyRouteViolations(kRoutesClass));
    return solver_error::kRoutesViolateConstraints;
  }

  /// The pre-assigned orders of every route, in the order of their sequences; those without one come first. A route
  /// that cannot take its orders is reported, order by order and as a whole, and left out of the lists, so that the
  /// loader never sees it. True when some route was left out.
  bool ConstructPreassignedStops(StopLists& stops) {
    // The list keeps the places that the orders were given, also of those that kept only their route.
    for (const int32_t id : lmp_.orders_by_route) {
      const VRP::Order& order = *lmp_.orders.at(id).order;
      if (!order.assigned_route) continue;
      const auto entry = lmp_.routes.find(*order.assigned_route);
      if (entry == lmp_.routes.end() || !entry->second.route) {
        kReports.Fail(E_UNEXPECTED, L"ConstructPreassignedStops: routes hash table failure");
      }
      stops[*order.assigned_route].push_back({VRP::Stop_kind::kOrder, id});
    }
    bool violated = false;
    for (auto route = stops.begin(); route != stops.end();) {
      if (!route->second.empty() && !CanTake(lmp_.routes.at(route->first), route->second)) {
        violated = true;
        route = stops.erase(route);
      } else {
        ++route;
      }
    }
    return violated;
  }

  /// Whether a route can take its pre-assigned stops before they are loaded: each order alone, its zone, the way
  /// along the sequenced ones to the end depot, and their count. What it cannot take goes to the rows and warnings.
  bool CanTake(RouteEntry& entry, const std::vector<VRP::Load_item>& stops) {
    const VRP::Route& route = *entry.route;
    const VRP::Impedance_calc& costs = *route.impedance_calc;
    using namespace VRP::Violation;
    VRP::Violation_flags route_flags = 0;
    int32_t order_count = 0;
    int32_t previous = route.start_depot->node;
    const auto unreachable = [&](int32_t to) { return !costs.leg(previous, to).is_drivable(); };
    for (const VRP::Load_item& stop : stops) {
      if (stop.kind != VRP::Stop_kind::kOrder) continue;
      const OrderEntry& order = lmp_.orders.at(stop.id);
      VRP::Violation_flags flags = lmp_.problem->route_order_flags(route, *order.order);
      route_flags |= flags;
      if (flags != 0) WarnOfOrder(entry, order, flags);
      const bool sequenced = order.order->assigned_sequence.has_value();
      if (sequenced && unreachable(order.order->node)) {
        flags |= kUnreachable;
        route_flags |= kUnreachable;
        WarnOfOrder(entry, order, Message::VrpPreassignedOrderUnreachable);
      }
      if (flags != 0) {
        const Ref<Row> row = session_.GetInputClass(kOrdersClass)->GetRow(order.id);
        WriteViolations(*row, flags);
        row->Store();
      }
      if (sequenced) previous = order.order->node;
      ++order_count;
    }
    if (unreachable(route.end_depot->node)) {
      route_flags |= kUnreachable;
      WarnOfRoute(Message::VrpPreassignedEndDepotUnreachable, entry.name);
    }
    if (order_count > route.max_order_count) {
      route_flags |= kMaxOrderCount;
      WarnOfRoute(Message::VrpPreassignedMaxOrderCount, entry.name);
    }
    if (route_flags == 0) return true;
    FlagPreassignedRoute(entry, route_flags);
    return false;
  }

  void WarnOfOrder(const RouteEntry& route, const OrderEntry& order, VRP::Violation_flags flags) const {
    for (const PreassignedOrderWarning& warning : kPreassignedOrderWarnings) {
      if (flags & warning.bit) WarnOfOrder(route, order, warning.message);
    }
    if (flags & VRP::Violation::kHardZone) {
      Check(WarnOfInput(&session_.messages(), Message::VrpPreassignedOrderOutsideZone,
                        {std::wstring(kOrdersClass), L"Name = \"" + order.name + L"\""}));
    }
  }

  void WarnOfOrder(const RouteEntry& route, const OrderEntry& order, const ResourceString& message) const {
    Check(WarnOfInput(&session_.messages(), message,
                      {std::wstring(kRoutesClass), route.name, std::wstring(kOrdersClass), order.name}));
  }

  /// A route whose pre-assignment breaks `flags`: its row and entry keep them, and the summary warnings say which.
  void FlagPreassignedRoute(RouteEntry& entry, VRP::Violation_flags flags) {
    entry.violations = flags;
    const Ref<Row> row = RouteRow(entry.id);
    WriteViolations(*row, flags);
    row->Store();
    using namespace VRP::Violation;
    if (flags & kCapacities) WarnOfRoute(Message::VrpPreassignedCapacity, entry.name);
    if (flags & kMaxTotalTime) WarnOfRoute(Message::VrpPreassignedMaxTotalTime, entry.name);
    if (flags & kMaxTotalTravelTime) WarnOfRoute(Message::VrpPreassignedMaxTravelTime, entry.name);
    if (flags & kMaxTotalDistance) WarnOfRoute(Message::VrpPreassignedMaxDistance, entry.name);
    if (flags & kHardTimeWindow) {
      Check(WarnOfInput(&session_.messages(), Message::LastMilePreassignedHardWindows,
                        {std::wstring(kRoutesClass), L"Name = \"" + entry.name + L"\""}));
    }
    if (flags & kInboundOutbound) {
      Check(WarnOfPreassignmentOutsideInboundOutbound(&session_.messages(), kRoutesClass, entry.name, kOrdersClass));
    }
  }

  /// Puts the stops into their routes; true when some route then breaks a constraint.
  bool LoadSolution(const StopLists& stops) {
    const VRP::Handle<VRP::Loader> loader = engine_.create_loader(environment_);
    if (!loader) kReports.Fail(E_OUTOFMEMORY, L"LoadSolution: Loader construction out of memory");
    if (const VRP::Status status = loader->reset(); status != VRP::Status::kOk) {
      throw HrException(kReports.EngineError(status, L"LoadSolution: loader->clear_environment"));
    }
    for (const auto& [route, items] : stops) {
      if (items.empty()) continue;
      if (const VRP::Status status = loader->set_route_stops(route, items); status != VRP::Status::kOk) {
        if (status == VRP::Status::kOutOfMemory) kReports.Check(status);
        throw HrException(kReports.EngineError(status, L"LoadSolution: setting stops to load fails"));
      }
    }
    if (const VRP::Status status = loader->execute(solution_); status != VRP::Status::kOk) {
      if (status == VRP::Status::kOutOfMemory) kReports.Check(status);
      throw HrException(kReports.EngineError(status, L"LoadSolution: loading fails"));
    }
    bool violated = false;
    for (const auto& [route, items] : stops) {
      if (items.empty()) continue;
      const VRP::Violation_flags flags = solution_.route_violations(route);
      if (flags == 0) continue;
      violated = true;
      const auto entry = lmp_.routes.find(route);
      if (entry == lmp_.routes.end()) kReports.Fail(E_UNEXPECTED, L"LoadSolution: routes hash table failure");
      FlagPreassignedRoute(entry->second, flags);
    }
    return violated;
  }

  /// After construction left out some orders that must keep their route: their rows say why, and so does a warning
  /// for each of their routes. False when none of those left out keeps its route.
  bool ReportPreserveRouteLeftOut() {
    const VRP::Unassigned_export unassigned = solution_.export_unassigned_orders();
    std::set<int32_t> routes;
    for (const auto& [id, flags] : unassigned.orders) {
      const VRP::Order* order = lmp_.problem->find_order(id);
      if (!order) kReports.Fail(E_UNEXPECTED, L"InsertNonPreAssigned: orders hash table failure");
      if (order->assignment_rule != VRP::Assignment_rule::kPreserveRoute || !order->assigned_route) continue;
      routes.insert(*order->assigned_route);
      VRP::Violation_flags reasons = flags;
      const VRP::Order_pair* pair = order->pair;
      // An order of a pair whose other order is left out too is left out for the pair.
      const bool pair_left_out =
          pair && unassigned.orders.contains((pair->first == order ? pair->second : pair->first)->id);
      const Ref<Row> row = session_.GetInputClass(kOrdersClass)->GetRow(id);
      ClearFields(*row, std::array{kSequenceField});
      if (reasons == 0 && pair_left_out) {
        WriteOrderPairViolation(*row);
      } else {
        WriteViolations(*row, reasons);
      }
      row->Store();
    }
    for (const int32_t route : routes) {
      const auto entry = lmp_.routes.find(route);
      Check(
          WarnOfInput(&session_.messages(), Message::VrpPreserveRouteNotAssigned,
                      {kRoutesClass, entry != lmp_.routes.end() ? entry->second.name : std::wstring(), kOrdersClass}));
    }
    return !routes.empty();
  }

  HRESULT Violations() const {
    session_.messages().Add(Severity::kWarning, solver_error::kAssignedStopsViolateConstraints,
                            Message::LastMilePreassignmentViolations);
    return solver_error::kAssignedStopsViolateConstraints;
  }

  SolveSession& session_;
  LastMileProblem& lmp_;
  VRP::Engine& engine_;
  VRP::Environment& environment_;
  VRP::Solution& solution_;
};

// ---- Output ---------------------------------------------------------------------------------------------------------

/// Writes the answer into Orders, Routes and DepotVisits.
class Writer {
 public:
  /// With `paths`, the stops of the routes go to it as they are written, for their shapes and directions.
  Writer(SolveSession& session, const LastMileProblem& lmp, vrp::InternalRoutes* paths)
      : session_(session),
        lmp_(lmp),
        paths_(paths),
        orders_(session.GetInputClass(kOrdersClass)),
        routes_(session.GetInputClass(kRoutesClass)),
        visits_(session.GetInputClass(kDepotVisitsClass)),
        depots_(session.GetInputClass(kDepotsClass)) {}

  /// Nothing polls for a cancel here: the routes are written whole, or not at all where a write fails.
  void WriteRoutes(const VRP::Routes_export& routes) {
    visits_->DeleteAllRows();
    InsertCursor visits(*visits_);
    for (const VRP::Route_export& route : routes.routes) {
      const auto entry = lmp_.routes.find(route.route_id);
      // A route that broke a constraint before it was planned keeps what its checks wrote.
      if (entry == lmp_.routes.end() || entry->second.violations != 0) continue;
      WriteRoute(route, entry->second, visits);
    }
    visits.Flush();
  }

  void WriteUnassigned(const VRP::Unassigned_export& unassigned) {
    for (const auto& [id, flags] : unassigned.orders) {
      const Ref<Row> row = orders_->GetRow(id);
      WriteViolations(*row, flags);
      const OrderEntry& entry = lmp_.orders.at(id);
      if (!entry.Preserving()) {
        ClearFields(*row, std::array{kRouteNameField, kSequenceField});
      }
      row->Store();
    }
  }

 private:
  /// What the writing of one route carries from one of its stops to the next.
  struct RouteWriting {
    const VRP::Route_export& route;
    const RouteEntry& entry;
    Row& row;
    InsertCursor& visits;
    std::vector<int32_t> sequences;
    /// The route solve takes the stops by their places, from 1 at the first real one.
    int32_t unplaced = 0;
    /// Where the route starts and ends: its first and last stops that have a place.
    std::optional<LocationRecord> start_place;
    std::optional<LocationRecord> end_place;
    double service = 0;
    std::vector<Vertex> path;
    bool after_break = false;  ///< Since the route solve's last stop.
  };

  static VRP::Duration ArrivalAt(const VRP::Stop_export& stop) { return stop.service_start - stop.wait_time; }
  static VRP::Duration DepartureFrom(const VRP::Stop_export& stop) { return stop.service_start + stop.service_time; }

  double UtcOf(VRP::Duration engine_time) const {
    return lmp_.units.base_date + engine_time.value * lmp_.units.days_per_time_unit;
  }

  /// Where the engine waited, or took a break on the way, the route solve's stop waits for the time at which the
  /// engine began its service, so that the times agree. Elsewhere the route solve keeps its own arrival, which differs
  /// from the engine's by the rounding of the costs alone, and so tells of no wait that the solve did not have. The
  /// route's delay of a drive to another place is spent at the stop where that drive begins, as the route solve
  /// knows no delay of its own.
  /// `row` says which row of the output the stop stands for.
  void AddPathStop(const RouteWriting& writing, size_t k, vrp::InternalRoutes::Stop row) {
    if (!paths_) return;
    const std::vector<VRP::Stop_export>& stops = writing.route.stops;
    const VRP::Stop_export& stop = stops[k];
    const VRP::Stop_export* next = k + 1 < stops.size() ? &stops[k + 1] : nullptr;
    const bool held = stop.wait_time.value > 0 || writing.after_break;
    const bool drives_on = next && stop.node >= 0 && next->node >= 0 && stop.node != next->node;
    const VRP::Duration delay = drives_on ? writing.entry.impedance->leg_delay() : VRP::Duration{};
    row.route = writing.entry.name;
    row.sequence = stop.sequence - writing.unplaced;
    row.window_start = held ? std::optional(UtcOf(stop.service_start)) : std::nullopt;
    // The engine's times are in the analysis's units; the route solve spends its impedance's.
    row.service = (stop.service_time + delay).value / lmp_.units.impedance_to_time;
    paths_->Add(row);
  }

  /// An engine time as a local time of the place, with its offset from UTC.
  Variant LocalTime(VRP::Duration engine_time, const std::optional<LocationRecord>& location,
                    std::wstring_view class_name) const {
    if (!std::isfinite(engine_time.value)) return Variant::Null();
    const double utc = UtcOf(engine_time);
    const double local = location ? ConvertLocationTimeBack(session_.network(), class_name, *location, utc) : utc;
    const int offset = static_cast<int>(std::lround((local - utc) * kMinutesPerDay));
    return Variant(Make<TimestampOffset>(OleDate{local}, offset));
  }

  static void Set(Row& row, std::wstring_view field, Variant value) {
    if (const int index = row.FindField(field); index >= 0) row.Set(index, std::move(value));
  }

  Vertex PointOf(Table& table, int32_t id) const {
    const Ref<Row> row = table.GetRow(id);
    const Ref<Geometry> shape = row->Shape();
    return shape && !shape->IsEmpty() ? shape->Position() : Vertex{};
  }

  /// A route of exactly this many orders is told of: it may have been cut at the largest MaxOrderCount.
  static constexpr int32_t kOrderCountWarnedAt = 5000;

  static std::wstring NameText(const std::wstring& name) { return L"Name = \"" + name + L"\""; }

  /// The Sequence of each stop of a route, with the route told of when its anchors had to be spread out.
  std::vector<int32_t> SequencesOf(const VRP::Route_export& route, const RouteEntry& entry) const {
    std::vector<std::optional<int32_t>> anchors(route.stops.size());
    for (size_t k = 0; k < route.stops.size(); ++k) {
      const VRP::Stop_export& stop = route.stops[k];
      if (stop.kind != VRP::Stop_kind::kOrder) continue;
      const auto order = lmp_.orders.find(stop.id);
      if (order == lmp_.orders.end()) kReports.Fail(E_FAIL, L"ConvertStopSequences: fail to identify Order.");
      if (order->second.assignment_rule == VRP::Assignment_rule::kPreserveRouteAndSequence)
        anchors[k] = order->second.sequence;
    }
    StopSequences sequences = NumberStops(anchors, lmp_.units.settings.sequence_gap);
    if (!sequences.fit) {
      kReports.Fail(E_FAIL, L"ConvertStopSequences: the Sequences of the stops of Routes (" + NameText(entry.name) +
                                L") pass the largest long integer; give a smaller sequence gap.");
    }
    if (sequences.multiplier > 1) {
      session_.messages().Add(
          Severity::kWarning, lmd_error::kSequencesMultiplied,
          Message::LastMileSequencesMultiplied(sequences.multiplier, kRoutesClass, NameText(entry.name)));
    }
    return std::move(sequences.numbers);
  }

  void WriteRoute(const VRP::Route_export& route, const RouteEntry& entry, InsertCursor& visits) {
    const Ref<Row> row = routes_->GetRow(route.route_id);
    WriteRouteTotals(*row, route, entry);
    RouteWriting writing{.route = route,
                         .entry = entry,
                         .row = *row,
                         .visits = visits,
                         .sequences = SequencesOf(route, entry),
                         .unplaced = !route.stops.empty() && route.stops.front().id < 0 ? 1 : 0};
    FindEndPlaces(writing);
    for (size_t k = 0; k < route.stops.size(); ++k) WriteStop(writing, k);
    Set(*row, L"TotalOrderServiceTime", writing.service);
    SetRouteShape(*row, route, writing.path);
    row->Store();
  }

  void WriteRouteTotals(Row& row, const VRP::Route_export& route, const RouteEntry& entry) {
    WriteViolations(row, route.violations);
    const VRP::Cost_params& costs = entry.route->costs;
    const double overtime = std::max(0.0, (route.total_time - entry.route->workday.overtime_start).value);
    Set(row, L"OrderCount", route.order_count);
    Set(row, L"TotalCost", route.cost);
    Set(row, L"RegularTimeCost", (route.total_time.value - overtime) * costs.cost_per_unit_time);
    Set(row, L"OvertimeCost", overtime * costs.cost_per_unit_overtime);
    Set(row, L"DistanceCost", route.distance.value * costs.cost_per_unit_distance);
    Set(row, L"TotalTime", route.total_time.value);
    Set(row, L"TotalTravelTime", route.travel_time.value);
    Set(row, L"TotalDistance", route.distance.value);
    Set(row, L"TotalWaitTime", route.wait_time.value);
    Set(row, L"TotalViolationTime", route.violation_time.value);
    if (route.order_count == kOrderCountWarnedAt) {
      session_.messages().Add(
          Severity::kWarning, lmd_error::kRouteAtOrderCountLimit,
          Message::LastMileOrderCountAtLimit(kOrderCountWarnedAt, kRoutesClass, NameText(entry.name)));
    }
  }

  void FindEndPlaces(RouteWriting& writing) const {
    const std::vector<VRP::Stop_export>& stops = writing.route.stops;
    const auto place_of = [&](const VRP::Stop_export& stop) -> std::optional<LocationRecord> {
      if (stop.kind == VRP::Stop_kind::kOrder) return lmp_.orders.at(stop.id).location;
      if (stop.id >= 0) return lmp_.depots.at(stop.id).location;
      return std::nullopt;
    };
    const auto first_placed = std::ranges::find_if(stops, [](const auto& stop) { return stop.id >= 0; });
    const auto last_placed =
        std::ranges::find_if(stops | std::views::reverse, [](const auto& stop) { return stop.id >= 0; });
    if (first_placed != stops.end()) writing.start_place = place_of(*first_placed);
    if (last_placed != stops.rend()) writing.end_place = place_of(*last_placed);
  }

  void WriteStop(RouteWriting& writing, size_t k) {
    const VRP::Route_export& route = writing.route;
    const VRP::Stop_export& stop = route.stops[k];
    if (stop.kind == VRP::Stop_kind::kOrder) {
      WriteOrderStop(writing, k);
    } else if (stop.kind == VRP::Stop_kind::kDepot) {
      WriteDepotVisit(writing, k);
    } else {
      writing.after_break = writing.after_break || stop.kind == VRP::Stop_kind::kBreak;
      return;
    }
    const VRP::Duration arrive = ArrivalAt(stop);
    // The route solve starts when the route comes to its first stop, and waits there as the engine did.
    if (stop.sequence - writing.unplaced == 1 && paths_)
      paths_->StartRoute(writing.entry.name, UtcOf(arrive), route.route_id);
    // A route runs from its coming to the first depot until it leaves the last, its service there done; without
    // a depot, from its first order until its last, in the time zone of each.
    if (k == 0) Set(writing.row, L"StartTime", LocalTime(arrive, writing.start_place, kRoutesClass));
    if (k + 1 == route.stops.size())
      Set(writing.row, L"EndTime", LocalTime(DepartureFrom(stop), writing.end_place, kRoutesClass));
  }

  void WriteOrderStop(RouteWriting& writing, size_t k) {
    const VRP::Stop_export& stop = writing.route.stops[k];
    writing.service += stop.service_time.value;
    const OrderEntry& order = lmp_.orders.at(stop.id);
    const Ref<Row> order_row = orders_->GetRow(stop.id);
    Set(*order_row, kRouteNameField, writing.entry.name);
    Set(*order_row, kSequenceField, writing.sequences[k]);
    Set(*order_row, L"FromPrevTravelTime", stop.leg_travel_time.value);
    Set(*order_row, L"FromPrevDistance", stop.leg_distance.value);
    Set(*order_row, L"ArriveCurbApproach", static_cast<int32_t>(order.curb_state));
    Set(*order_row, L"DepartCurbApproach", static_cast<int32_t>(order.curb_state));
    Set(*order_row, L"WaitTime", stop.wait_time.value);
    Set(*order_row, L"ViolationTime", stop.violation_time.value);
    Set(*order_row, L"ArriveTime", LocalTime(ArrivalAt(stop), order.location, kOrdersClass));
    Set(*order_row, L"DepartTime", LocalTime(DepartureFrom(stop), order.location, kOrdersClass));
    WriteViolations(*order_row, 0);
    order_row->Store();
    writing.path.push_back(PointOf(*orders_, stop.id));
    AddPathStop(writing, k,
                {.class_name = kOrdersClass,
                 .object_id = stop.id,
                 .name = order.name,
                 .role = StopRole::kOrder,
                 .role_id = stop.id,
                 .curb_approach = order.curb_state});
    writing.after_break = false;
  }

  /// A route without a depot at one end still has its visit there, with no name and no place.
  void WriteDepotVisit(RouteWriting& writing, size_t k) {
    const VRP::Stop_export& stop = writing.route.stops[k];
    const DepotEntry* depot = stop.id >= 0 ? &lmp_.depots.at(stop.id) : nullptr;
    const bool start = k == 0;
    const std::optional<LocationRecord>& place = start ? writing.start_place : writing.end_place;
    const std::wstring_view class_name = depot ? kDepotsClass : kOrdersClass;
    Row& visit = writing.visits.buffer();
    visit.SetShape(depot ? MakePoint(PointOf(*depots_, stop.id)) : nullptr);
    Set(visit, L"DepotName", depot ? Variant(depot->name) : Variant::Null());
    Set(visit, L"VisitType", start ? 1 : 2);
    Set(visit, kRouteNameField, writing.entry.name);
    Set(visit, kSequenceField, writing.sequences[k]);
    Set(visit, L"ServiceTime", stop.service_time.value);
    Set(visit, L"FromPrevTravelTime", stop.leg_travel_time.value);
    Set(visit, L"FromPrevDistance", stop.leg_distance.value);
    Set(visit, L"ArriveTime", LocalTime(ArrivalAt(stop), place, class_name));
    Set(visit, L"DepartTime", LocalTime(DepartureFrom(stop), place, class_name));
    for (int d = 0; d < lmp_.dimension_count; ++d) {
      Set(visit, kLoadedQuantityFields[d], stop.loaded[d]);
      Set(visit, kUnloadedQuantityFields[d], stop.unloaded[d]);
    }
    const auto visit_id = static_cast<int32_t>(writing.visits.Insert());
    if (!depot) return;
    writing.path.push_back(PointOf(*depots_, stop.id));
    AddPathStop(writing, k,
                {.class_name = kDepotsClass,
                 .object_id = stop.id,
                 .name = depot->name,
                 .role = StopRole::kDepotVisit,
                 .role_id = visit_id});
    writing.after_break = false;
  }

  void SetRouteShape(Row& row, const VRP::Route_export& route, const std::vector<Vertex>& path) const {
    const OutputLineType lines = lmp_.units.settings.output_lines;
    if (lines == OutputLineType::kNone || route.order_count == 0) {
      row.SetShape(nullptr);
    } else if (lines == OutputLineType::kTrueShapeWithMeasure) {
      row.SetShape(nullptr);  // The route solve gives it its path.
    } else {
      row.SetShape(MakePolyline(path, routes_->GetSpatialReference()));
    }
  }

  SolveSession& session_;
  const LastMileProblem& lmp_;
  vrp::InternalRoutes* paths_;
  Ref<Table> orders_, routes_, visits_, depots_;
};

Locations Located(SolveSession& session, std::wstring_view class_name, const std::set<int32_t>& unchecked = {}) {
  const Ref<Table> table = session.GetInputClass(class_name);
  ClassLocations locations = session.ValidateLocationsBeforeSolve(*table, {}, unchecked);
  // The cost matrix would leave out a place that cannot be travelled, and its order would seem merely unreached.
  session.ValidateTraversableLocations(locations, unchecked);
  Locations located;
  for (const LocationRecord& record : locations.records) {
    // A row taken unchecked has no place where it lies off the network.
    const bool placed = !unchecked.contains(record.object_id) || record.HasElement();
    if (placed && !locations.invalid.contains(record.object_id)) located.emplace(record.object_id, record);
  }
  return located;
}

/// Clears the previous result and checks the settings and the network, before any input is read.
SolveUnits PrepareSolve(SolveSession& session, const RZLastMileDeliverySolver& solver) {
  InvalidatePreviousResult(session.context());
  PrepareContextForSolve(session.context(), true, RowsOfExcludedRoutes(session));
  ClearEarlierAssignments(session);
  SolveUnits units = CheckSettings(session, solver);
  RefuseTransitImpedance(session.impedance(), session.messages());
  CheckAccumulateAttributes(session);
  units.coordinates = ReadEngineCoordinates(session);
  return units;
}

/// Tells the engine how it computes costs from the matrix: times in the analysis's units, told apart to its quantum,
/// and distances in its distance units.
void ConfigureImpedance(const LastMileProblem& lmp) {
  const SolveUnits& units = lmp.units;
  const VRP::Status configured = lmp.problem->set_impedance_calc_config(
      {.largest_node = lmp.costs.size() - 1,
       .time_tolerance = units.time_quantum,
       .has_distance = true,
       .time_units_per_second = 1.0 / units.settings.SecondsPerTimeUnit(),
       .distance_units_per_meter = 1.0 / units.settings.MetersPerDistanceUnit()});
  if (configured != VRP::Status::kOk) {
    throw HrException(kReports.EngineError(configured, L"InitializeImpedanceCalcs: set_impedance_calc_config"));
  }
}

/// The weights of the objective, and the penalties of the orders left out; then the problem is complete.
void FinalizeObjective(const SolveUnits& units, VRP::Problem& problem) {
  const bool zoned = std::ranges::any_of(problem.routes() | std::views::values,
                                         [](const VRP::Route& route) { return route.zone != nullptr; });
  kReports.Check(problem.set_objective_params({.spatial_clustering = true,
                                               .violation_weight = units.settings.violation_weight,
                                               .transit_weight = 1.0,
                                               .zone_weight = zoned ? units.settings.zone_weight : 0.0}));
  kReports.Check(problem.set_penalty_cost_params(problem.average_penalty_costs()));
  problem.FinalizeProblem();
}

/// Unless the settings turn the check off, what the engine cannot solve is told and fails the solve.
void RefuseIncompatibleProblem(SolveSession& session, VRP::Engine& engine, const VRP::Problem& problem) {
  if (!session.tuning().GetSolverSettingBool(settings_key::kLMDSolver, L"VrpCheckCompatibility", true)) return;
  const std::vector<std::wstring> refusals = engine.incompatibilities(problem);
  for (const std::wstring& text : refusals) session.messages().Add(Severity::kWarning, E_FAIL, text);
  if (!refusals.empty()) throw HrException(solver_error::kInvalidInputRows, Message::VrpInvalidInput);
}

/// The engine's environment of the problem, initialized with the engine's settings.
VRP::Handle<VRP::Environment> CreateEnvironment(SolveSession& session, VRP::Engine& engine, const VRP::Problem& problem,
                                                const CancelAdapter& interrupt) {
  VRP::Create_result created = engine.create_environment(problem, &interrupt);
  switch (created.status) {
    case VRP::Status::kOk:
      if (!created.object) kReports.Fail(E_UNEXPECTED, L"InternalSolve: Could not create environment.");
      break;
    case VRP::Status::kNotImplemented:
      throw HrException(solver_error::kEngineFailure, Message::VrpEngineNotImplemented(engine.name()));
    case VRP::Status::kUnsupportedProblem:
      throw HrException(solver_error::kEngineFailure, Message::VrpEngineRefusesProblem(engine.name()));
    case VRP::Status::kOutOfMemory:
      kReports.Check(created.status);
      break;
    default:
      throw HrException(kReports.EngineError(created.status, L"Could not create environment."));
  }
  SettingsAdapter settings(session.tuning());
  const VRP::Status_report initialized = created.object->initialize(settings);
  for (const std::wstring& text : initialized.messages) session.messages().Add(Severity::kWarning, 0, text);
  if (initialized.status == VRP::Status::kOutOfMemory) kReports.Check(initialized.status);
  if (initialized.status != VRP::Status::kOk) {
    throw HrException(kReports.EngineError(initialized.status, L"InternalSolve: m_env->initialize()"));
  }
  return std::move(created.object);
}

/// The routes and the unassigned orders of a solution.
struct ExportedSolution {
  VRP::Routes_export routes;
  VRP::Unassigned_export unassigned;
};

ExportedSolution ExportSolution(const VRP::Solution& solution) {
  ExportedSolution exported{.routes = solution.export_routes()};
  const VRP::Routes_export& routes = exported.routes;
  if (routes.status != VRP::Status::kOk) {
    kReports.Check(routes.status == VRP::Status::kOutOfMemory ? routes.status : VRP::Status::kOk);
    throw HrException(kReports.EngineError(routes.status, L"InternalSolve: solution.export_routes"));
  }
  exported.unassigned = solution.export_unassigned_orders();
  if (exported.unassigned.status != VRP::Status::kOk) {
    throw HrException(
        kReports.EngineError(exported.unassigned.status, L"InternalSolve: solution.export_unassigned_orders"));
  }
  return exported;
}

/// Routes get their paths from a route solve of their stops, which directions also describe: when some order was
/// routed and the routes are drawn along the network or described.
std::optional<vrp::InternalRoutes> PathsOfRoutes(SolveSession& session, const SolveUnits& units, bool routed) {
  const bool true_shapes = units.settings.output_lines == OutputLineType::kTrueShapeWithMeasure;
  const bool directions = Get(Require<IRZSolverDirectionsDefinition>(&session.solver()),
                              &IRZSolverDirectionsDefinition::get_DirectionsEnabled);
  std::optional<vrp::InternalRoutes> paths;
  if (routed && (true_shapes || directions)) paths.emplace(session, kReports, units.settings.BarrierFieldUnits());
  return paths;
}

/// Solves the routes' paths, and draws the routes along them where the lines follow the network.
void SolvePaths(SolveSession& session, LastMileProblem& lmp, const VRP::Routes_export& routes,
                vrp::InternalRoutes& paths) {
  const Stopwatch::Lap lap(session.metrics().write_shapes);
  paths.Solve();
  lmp.statistics.route_metrics = paths.performance_metrics();
  if (lmp.units.settings.output_lines != OutputLineType::kTrueShapeWithMeasure) return;
  const Ref<Table> output_routes = session.GetInputClass(kRoutesClass);
  for (const VRP::Route_export& route : routes.routes) {
    if (route.order_count == 0) continue;
    const Ref<Row> row = output_routes->GetRow(route.route_id);
    row->SetShape(paths.ShapeOf(route.route_id));
    row->Store();
  }
}

/// Writes the routes, and the unassigned orders unless the stages ended on a violation; then solves and draws the
/// routes' paths when there are any, and marks the result valid.
void WriteSolution(SolveSession& session, LastMileProblem& lmp, const ExportedSolution& exported, HRESULT solved,
                   vrp::InternalRoutes* paths) {
  const bool routed = exported.unassigned.orders.size() < lmp.problem->orders().size();
  {
    const Stopwatch::Lap lap(session.metrics().write_results);
    Writer writer(session, lmp, paths);
    if (solved == S_OK) writer.WriteUnassigned(exported.unassigned);
    if (routed) writer.WriteRoutes(exported.routes);
  }
  if (paths && !paths->empty()) SolvePaths(session, lmp, exported.routes, *paths);
  MarkVRPResultAsValid(session.context(), kReports, paths);
}

/// A solve that left orders out, or ignored some, is partial.
void ReportLeftOutOrders(SolveSession& session, const LastMileProblem& lmp, const VRP::Unassigned_export& unassigned) {
  if (!unassigned.orders.empty()) {
    session.MarkPartial();
    session.messages().Add(Severity::kWarning, solver_error::kSomeOrdersNotRouted, Message::VrpSomeOrdersNotRouted);
  } else if (lmp.has_ignored_orders) {
    session.MarkPartial();
  }
}

}  // namespace
}  // namespace lmd

void SolveLastMileDelivery(SolveSession& session, RZLastMileDeliverySolver& solver) {
  using namespace lmd;
  const SolveUnits units = PrepareSolve(session, solver);
  const Locations depots = Located(session, kDepotsClass);
  const Locations orders = Located(session, kOrdersClass, OrdersLeftOutByRule(session));
  session.RequireValidLocations();

  const int dimensions =
      CountQuantityDimensions(*session.GetInputClass(kRoutesClass), *session.GetInputClass(kOrdersClass));
  LastMileProblem lmp(units, dimensions);
  VRP::Engine& engine = LoadEngine(solver);
  BuildProblem(session, lmp, depots, orders);
  SolveCosts(session, lmp);
  SetEngineTimes(session, lmp);

  VRP::Problem& problem = *lmp.problem;
  ConfigureImpedance(lmp);
  TakeOverOrCreateResult(session.context());
  FinalizeObjective(units, problem);
  RefuseIncompatibleProblem(session, engine, problem);
  if (lmp.has_ignored_orders) ForgetIgnoredPreassignments(session, lmp);

  const CancelAdapter interrupt(session.cancel());
  const VRP::Handle<VRP::Environment> environment = CreateEnvironment(session, engine, problem, interrupt);
  const VRP::Handle<VRP::Solution> solution = engine.create_solution(*environment);
  if (!solution) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);

  const HRESULT solved = [&] {
    const Stopwatch::Lap lap(session.metrics().search);
    return Stages(session, lmp, engine, *environment, *solution).Run();
  }();
  const ExportedSolution exported = ExportSolution(*solution);
  const bool routed = exported.unassigned.orders.size() < problem.orders().size();
  std::optional<vrp::InternalRoutes> paths = PathsOfRoutes(session, units, routed);
  // A solve that fails once it has begun to write its answer, as where the streets cannot follow a route, leaves no
  // order on a route: the orders keep the routes and places that they had, and excluded routes what they hold.
  GivenValues given[] = {{session.GetInputClass(kOrdersClass), {kRouteNameField, kSequenceField}}};
  WriteAnswer(
      session.context(), given, [&] { WriteSolution(session, lmp, exported, solved, paths ? &*paths : nullptr); },
      RowsOfExcludedRoutes(session));
  ReportLeftOutOrders(session, lmp, exported.unassigned);
  lmp.statistics.order_count = static_cast<int32_t>(problem.orders().size());
  lmp.statistics.route_count = static_cast<int32_t>(problem.routes().size());
  WriteFleetSolveStatistics(session, lmp.statistics, {L"RZLastMileDeliverySolver", settings_key::kLMDSolver, true},
                            engine, *solution);
}

}  // namespace kovu
