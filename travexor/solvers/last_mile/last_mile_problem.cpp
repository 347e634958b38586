#include "travexor/solvers/last_mile/last_mile_problem.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <ranges>
#include <set>
#include <span>
#include <tuple>

#include "platform/store/row.h"
#include "platform/store/table.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/location_times.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/vrp/messages.h"
#include "travexor/solvers/framework/vrp/route_zone.h"
#include "travexor/solvers/last_mile/messages.h"

namespace kovu::lmd {
namespace {

constexpr double kFirstDate = 25569.0;
constexpr double kLastDate = 2958464.99999;
constexpr double kMaxCost = 1e9;
/// One million kilometres: no route goes farther.
constexpr double kMaxDistanceMeters = 1e9;
/// The AssignmentRule that leaves an order off every route; those below it down to 1 are the engine's rules that keep
/// the order to its route.
constexpr int32_t kUnassignRule = 3;
/// An engine time with no bound.
constexpr VRP::Duration kUnbounded{VRP::kInfinity};

bool HasSurroundingSpace(const std::wstring& text) {
  return !text.empty() && (std::iswspace(text.front()) || std::iswspace(text.back()));
}

/// A name of the row as the rows are read: blanks alone name nothing.
std::wstring TextOf(const Row& row, int field) {
  std::wstring text = field < 0 ? std::wstring() : row.Text(field);
  if (std::ranges::all_of(text, [](wchar_t c) { return std::iswspace(c) != 0; })) text.clear();
  return text;
}

std::wstring RowText(const std::wstring& name, int64_t id) {
  return name.empty() ? L"ObjectID = " + std::to_wstring(id) : L"Name = \"" + name + L"\"";
}

/// What an earlier solve wrote of an order's route and place goes, unless its rule keeps them.
void ClearEarlierAssignment(Row& row, bool unassigned, bool preserving, const std::wstring& route_name) {
  if (unassigned || route_name.empty() || !preserving) ClearFields(row, std::array{kRouteNameField});
  if (!preserving) ClearFields(row, std::array{kSequenceField});
}

/// Reads one class's rows and tells of what is wrong with them.
/// Whether a warning of a row makes the whole input invalid.
enum class Verdict { kInvalid, kOnlyWarns };

class RowReader {
 public:
  RowReader(SolveSession& session, LastMileProblem& lmp, Table& table)
      : session_(session), lmp_(lmp), table_(table), class_name_(table.AliasName()) {}

  const std::wstring& class_name() const { return class_name_; }
  int Field(std::wstring_view name) const { return table_.FindField(name); }

  void Warn(const ResourceString& message, std::initializer_list<MessageArgument> arguments,
            Verdict verdict = Verdict::kInvalid) {
    Check(WarnOfInput(&session_.messages(), message, arguments));
    if (verdict == Verdict::kInvalid) lmp_.invalid_input = true;
  }

  /// The name of a row, which must be there, unique and without surrounding space; empty when it is not.
  std::wstring Name(const Row& row, std::map<std::wstring, int32_t>& names, const ResourceString& spaces) {
    const std::wstring name = Text(row, kNameField);
    const std::wstring text = RowText(name, row.Id());
    if (name.empty()) {
      Warn(Message::VrpNoName, {class_name_, text});
      return {};
    }
    if (HasSurroundingSpace(name)) {
      Warn(spaces, {class_name_, text});
      return {};
    }
    const auto [at, added] = names.emplace(name, row.Id32());
    if (!added) {
      Check(WarnOfDuplicateName(&session_.messages(), class_name_, row.Id(), at->second));
      lmp_.invalid_input = true;
      return {};
    }
    return name;
  }

  std::optional<double> Number(const Row& row, std::wstring_view name) const {
    const int field = Field(name);
    if (field < 0 || row.IsNull(field)) return std::nullopt;
    return row.Value(field).TryDouble();
  }
  std::optional<int32_t> Integer(const Row& row, std::wstring_view name) const {
    const int field = Field(name);
    if (field < 0 || row.IsNull(field)) return std::nullopt;
    return row.Value(field).TryInt32();
  }
  std::optional<double> Date(const Row& row, std::wstring_view name) const {
    const int field = Field(name);
    if (field < 0 || row.IsNull(field)) return std::nullopt;
    const std::optional<OleDate> date = row.Value(field).TryDate();
    return date ? std::optional(date->days) : std::nullopt;
  }
  /// A name of the row, or the empty text where it holds blanks alone: those name nothing.
  std::wstring Text(const Row& row, std::wstring_view name) const { return TextOf(row, Field(name)); }

  /// A time of the row, which enters the date range. False when it is out of range; some fields have messages of
  /// their own for that.
  bool NoteDate(double date, const std::wstring& text, std::wstring_view field,
                const ResourceString& before = Message::VrpTimeBefore1970,
                const ResourceString& after = Message::VrpTimeAfter9999) {
    if (date < kFirstDate) {
      Warn(before, {class_name_, text, field});
      return false;
    }
    if (date > kLastDate) {
      Warn(after, {class_name_, text, field});
      return false;
    }
    lmp_.dates.Note(date, class_name_, text, field);
    return true;
  }

  /// A length of time in the engine's time unit that must lie between 0 and one year; nothing when it is null or out
  /// of range.
  std::optional<VRP::Duration> Duration(const Row& row, std::wstring_view field, const std::wstring& text,
                                        const ResourceString& negative = Message::VrpNegativeValue,
                                        const ResourceString& over_year = Message::VrpValueOverYear) {
    const std::optional<double> value = Number(row, field);
    if (!value) return std::nullopt;
    if (*value < 0) {
      Warn(negative, {class_name_, text, field});
      return std::nullopt;
    }
    if (*value > lmp_.units.one_year) {
      Warn(over_year, {class_name_, text, field});
      return std::nullopt;
    }
    return VRP::Duration{*value};
  }

  VRP::Quantities Quantities(const Row& row, std::span<const std::wstring_view> fields, double fallback,
                             bool& negative) const {
    VRP::Quantities values{};
    negative = false;
    for (int k = 0; k < lmp_.dimension_count; ++k) {
      values[k] = Number(row, fields[k]).value_or(fallback);
      negative = negative || values[k] < 0;
    }
    return values;
  }

 private:
  SolveSession& session_;
  LastMileProblem& lmp_;
  Table& table_;
  std::wstring class_name_;
};

void ReadDepots(SolveSession& session, LastMileProblem& lmp, const Locations& locations) {
  const Ref<Table> table = session.GetInputClass(kDepotsClass);
  RowReader reader(session, lmp, *table);
  for (Row& row : table->Update()) {
    const std::wstring name = reader.Name(row, lmp.depot_names, Message::LastMileDepotNameSpaces);
    if (name.empty()) continue;
    const std::wstring text = RowText(name, row.Id());
    const Ref<Geometry> shape = row.Shape();
    const bool has_point = shape && !shape->IsEmpty();
    if (!has_point) reader.Warn(Message::VrpEmptyGeometry, {reader.class_name(), text});
    const auto located = locations.find(row.Id32());
    // A route that names it would otherwise start or end nowhere; invalid locations may be ignored for orders only.
    if (located == locations.end()) {
      const bool shut_in = HasLocationStatus(row, LocationStatus::kElementNotTraversable);
      MarkUnplaced(row);
      reader.Warn(shut_in ? Message::VrpNotTraversable : Message::VrpRowUnlocated, {reader.class_name(), text});
    }
    // A route turns around at its depots, so a depot cannot forbid that.
    const std::optional<int32_t> curb = reader.Integer(row, kCurbApproachField);
    const bool curb_refused = curb && (*curb < 0 || *curb > 2);
    if (curb_refused)
      reader.Warn(*curb == 3 ? Message::VrpNoUTurnDepot : Message::VrpInvalidCurbApproach, {reader.class_name(), text});
    // A refused depot keeps its name, so that a route that names it is not told of an unknown depot, but no route can
    // start or end there.
    if (located == locations.end() || curb_refused) continue;
    DepotEntry& entry = lmp.depots[row.Id32()];
    entry.id = row.Id32();
    entry.name = name;
    entry.location = located->second;
    entry.depot = lmp.problem->add_depot(entry.id);
    if (!entry.depot) kReports.Fail(E_OUTOFMEMORY, L"ProcessDepots: out of memory");
    if (has_point) entry.depot->location = lmp.units.coordinates.ToEngine(shape->Position());
  }
}

void ReadZones(SolveSession& session, LastMileProblem& lmp) {
  const Ref<Table> table = session.GetInputClass(kZonesClass);
  RowReader reader(session, lmp, *table);
  for (const Row& row : table->Search()) {
    const std::wstring name = reader.Name(row, lmp.zone_names, Message::LastMileZoneNameSpaces);
    if (!name.empty() && (!row.Shape() || row.Shape()->IsEmpty())) {
      reader.Warn(Message::VrpEmptyGeometry, {reader.class_name(), RowText(name, row.Id())});
    }
  }
}

/// None for a depot that was refused as well as for an unknown name.
const DepotEntry* FindDepot(const LastMileProblem& lmp, const std::wstring& name) {
  const auto found = lmp.depot_names.find(name);
  if (found == lmp.depot_names.end()) return nullptr;
  const auto entry = lmp.depots.find(found->second);
  return entry == lmp.depots.end() ? nullptr : &entry->second;
}

/// Whether a cost may be zero, or must be above it.
enum class CostFloor { kZero, kAboveZero };

/// The reading of one row of "Routes" into its route. Each value it refuses is warned of, and a route with a refused
/// value gets no workday and no costs.
class RouteRowReading {
 public:
  RouteRowReading(SolveSession& session, LastMileProblem& lmp, RowReader& reader, Row& row, RouteEntry& entry)
      : session_(session),
        lmp_(lmp),
        units_(lmp.units),
        reader_(reader),
        row_(row),
        entry_(entry),
        route_(*entry.route),
        text_(RowText(entry.name, entry.id)) {}

  void Read() {
    ReadDepots();
    ReadStart();
    ReadLoad();
    const Costs costs = ReadCosts();
    ReadMaxOrderCount();
    const VRP::Workday workday = ReadWorkday(costs);
    if (usable_) {
      kReports.Check(route_.SetWorkday(workday));
      kReports.Check(route_.SetCostParams(costs.params));
    }
    ReadZone();
    if (reader_.Integer(row_, L"AssignmentRule") == 1) route_.serves_only_assigned_orders = true;
  }

 private:
  /// The costs of the route, and the overtime cost as given and as accepted, which the workday checks.
  struct Costs {
    VRP::Cost_params params;
    std::optional<double> overtime_given;
    std::optional<double> overtime_accepted;
  };

  void Warn(const ResourceString& message) {
    reader_.Warn(message, {class_name(), text_});
    usable_ = false;
  }
  const std::wstring& class_name() const { return reader_.class_name(); }

  void ReadDepots() {
    const std::wstring start = reader_.Text(row_, L"StartDepotName");
    const std::wstring end = reader_.Text(row_, L"EndDepotName");
    if (HasSurroundingSpace(start)) {
      Warn(Message::LastMileStartDepotNameSpaces);
    } else if (!start.empty()) {
      entry_.start_depot = FindDepot(lmp_, start);
      if (!lmp_.depot_names.contains(start)) Warn(Message::VrpUnknownStartDepot);
    }
    if (HasSurroundingSpace(end)) {
      Warn(Message::LastMileEndDepotNameSpaces);
    } else if (!end.empty()) {
      entry_.end_depot = FindDepot(lmp_, end);
      if (!lmp_.depot_names.contains(end)) Warn(Message::VrpUnknownEndDepot);
    }
    const std::optional<VRP::Duration> start_service =
        ServiceTime(start, L"StartDepotServiceTime", Message::VrpStartServiceWithoutDepot,
                    Message::VrpNegativeStartService, Message::VrpStartServiceOverYear);
    const std::optional<VRP::Duration> end_service =
        ServiceTime(end, L"EndDepotServiceTime", Message::VrpEndServiceWithoutDepot, Message::VrpNegativeEndService,
                    Message::VrpEndServiceOverYear);
    if (entry_.start_depot) {
      kReports.Check(route_.SetStartDepot(*entry_.start_depot->depot, start_service.value_or(VRP::Duration{})));
    }
    if (entry_.end_depot) {
      kReports.Check(route_.SetEndDepot(*entry_.end_depot->depot, end_service.value_or(VRP::Duration{})));
    }
  }

  /// A service time belongs to a depot that the route names.
  std::optional<VRP::Duration> ServiceTime(const std::wstring& depot, std::wstring_view field,
                                           const ResourceString& no_depot, const ResourceString& negative,
                                           const ResourceString& over_year) {
    if (depot.empty() && reader_.Number(row_, field)) {
      Warn(no_depot);
      return std::nullopt;
    }
    return reader_.Duration(row_, field, text_, negative, over_year);
  }

  void ReadStart() {
    std::optional<double> date = reader_.Date(row_, L"EarliestStartDate");
    if (!date && units_.settings.earliest_start_date.HasValue()) {
      date = units_.settings.earliest_start_date.ToDate().days;
    }
    std::optional<double> time = reader_.Date(row_, L"EarliestStartTime");
    if (!time && units_.settings.earliest_start_time.HasValue()) {
      time = units_.settings.earliest_start_time.ToDate().days;
    }
    if (!date) {
      Warn(Message::LastMileNoStartDate);
    } else if (*date < kFirstDate) {
      Warn(Message::LastMileRouteStartDateBefore1970);
    } else if (*date > kLastDate) {
      Warn(Message::LastMileRouteStartDateAfter9999);
    } else {
      // The day is the date's: its own messages have told of one out of range, and a start late on the last day is
      // still on it.
      lmp_.dates.Note(*date, class_name(), text_, L"EarliestStartDate");
    }
    if (!time) Warn(Message::LastMileNoStartTime);
    const double flexibility = ReadFlexibility();
    if (date && time) {
      entry_.earliest_start = std::floor(*date) + (*time - std::floor(*time));
      entry_.latest_start = entry_.earliest_start + flexibility * units_.days_per_time_unit;
    }
  }

  double ReadFlexibility() {
    const std::optional<double> value = reader_.Number(row_, L"StartFlexibility");
    if (!value) return 0;
    if (*value < 0) {
      Warn(Message::LastMileNegativeFlexibility);
    } else if (*value > units_.one_year) {
      Warn(Message::LastMileFlexibilityOverOneYear);
    } else {
      return *value;
    }
    return 0;
  }

  /// The delay at each stop and what the vehicle carries.
  void ReadLoad() {
    if (const std::optional<VRP::Duration> delay =
            reader_.Duration(row_, L"ArriveDepartDelay", text_, Message::VrpNegativeDelay, Message::VrpDelayOverYear)) {
      entry_.impedance->set_leg_delay(*delay);
    }
    bool negative = false;
    const VRP::Quantities capacities = reader_.Quantities(row_, kCapacityFields, VRP::kInfinity, negative);
    if (negative) Warn(Message::VrpNegativeCapacity);
    route_.set_capacity(capacities);
  }

  Costs ReadCosts() {
    Costs costs;
    VRP::Cost_params& params = costs.params;
    params.fixed_cost =
        Cost(L"FixedCost", CostFloor::kZero, Message::VrpNegativeFixedCost, Message::VrpFixedCostOverBillion)
            .value_or(0);
    const std::optional<double> time_cost =
        Cost(L"CostPerUnitTime", CostFloor::kAboveZero, Message::VrpCostPerTimeNotPositive,
             Message::VrpCostPerTimeOverBillion);
    const bool time_cost_valid = time_cost || !reader_.Number(row_, L"CostPerUnitTime");
    params.cost_per_unit_time = time_cost.value_or(1);
    costs.overtime_given = reader_.Number(row_, L"CostPerUnitOvertime");
    costs.overtime_accepted = Cost(L"CostPerUnitOvertime", CostFloor::kAboveZero,
                                   Message::VrpCostPerOvertimeNotPositive, Message::VrpCostPerOvertimeOverBillion);
    if (costs.overtime_accepted && time_cost_valid && *costs.overtime_accepted < params.cost_per_unit_time) {
      Warn(Message::VrpOvertimeBelowTime);
    }
    params.cost_per_unit_overtime = costs.overtime_given.value_or(params.cost_per_unit_time);
    params.cost_per_unit_distance = Cost(L"CostPerUnitDistance", CostFloor::kZero, Message::VrpNegativeCostPerDistance,
                                         Message::VrpCostPerDistanceOverBillion)
                                        .value_or(0);
    return costs;
  }

  /// Each cost is refused under its own message, below what it may be or above a billion, and is then nothing.
  std::optional<double> Cost(std::wstring_view field, CostFloor floor, const ResourceString& too_small,
                             const ResourceString& too_large) {
    const std::optional<double> value = reader_.Number(row_, field);
    if (!value) return std::nullopt;
    if (floor == CostFloor::kAboveZero ? !(*value > 0) : *value < 0) {
      Warn(too_small);
      return std::nullopt;
    }
    if (*value > kMaxCost) {
      Warn(too_large);
      return std::nullopt;
    }
    return value;
  }

  void ReadMaxOrderCount() {
    const std::optional<int32_t> count = reader_.Integer(row_, L"MaxOrderCount");
    if (!count) return;
    if (*count <= 0) {
      Warn(Message::VrpMaxOrderCountNotPositive);
    } else if (*count > VRP::Route::kMaxOrderCount) {
      reader_.Warn(Message::LastMileMaxOrderCountTooLarge, {VRP::Route::kMaxOrderCount, class_name(), text_});
      usable_ = false;
    } else {
      kReports.Check(route_.set_max_num_orders(*count));
    }
  }

  /// The limits of the workday; its start window comes with the engine times, and until then is the day's start.
  VRP::Workday ReadWorkday(const Costs& costs) {
    VRP::Workday workday = route_.workday;
    if (const std::optional<VRP::Duration> overtime =
            Limit(L"OvertimeStartTime", Message::VRPOvertimeStartNotPositive, Message::VrpOvertimeStartOverYear)) {
      workday.overtime_start = *overtime;
    }
    // Overtime is charged from its start at its own cost; one without the other is a row half filled in.
    if (reader_.Number(row_, L"OvertimeStartTime")) {
      if (!costs.overtime_given) Warn(Message::VrpOvertimeStartWithoutCost);
    } else if (costs.overtime_accepted && *costs.overtime_accepted >= costs.params.cost_per_unit_time) {
      reader_.Warn(Message::VrpOvertimeCostWithoutStart, {class_name(), text_}, Verdict::kOnlyWarns);
    }
    if (const std::optional<VRP::Duration> travel =
            Limit(L"MaxTotalTravelTime", Message::VrpMaxTravelTimeNotPositive, Message::VrpMaxTravelTimeOverYear)) {
      workday.max_total_travel_time = *travel;
    }
    if (const std::optional<double> distance = reader_.Number(row_, L"MaxTotalDistance")) {
      if (!(*distance > 0)) {
        Warn(Message::VrpMaxDistanceNotPositive);
      } else if (*distance > kMaxDistanceMeters / units_.settings.MetersPerDistanceUnit()) {
        Warn(Message::VrpMaxDistanceOverMillionKilometers);
      } else {
        workday.max_total_distance = VRP::Distance{*distance};
      }
    }
    if (const std::optional<VRP::Duration> total = ReadMaxTotalTime()) {
      workday.max_total_time = *total;
      if (workday.max_total_travel_time.value != VRP::kInfinity && workday.max_total_travel_time > *total) {
        Warn(Message::VrpTotalBelowTravel);
      }
    }
    workday.earliest_start = workday.latest_start = VRP::Duration{};
    return workday;
  }

  /// The row's own, else the solver's setting; a route needs one.
  std::optional<VRP::Duration> ReadMaxTotalTime() {
    const std::optional<double> given = reader_.Number(row_, L"MaxTotalTime");
    std::optional<VRP::Duration> total =
        Limit(L"MaxTotalTime", Message::VrpMaxTotalTimeNotPositive, Message::VrpMaxTotalTimeOverYear);
    if (given) return total;
    if (units_.settings.max_route_total_time.HasValue()) {
      return VRP::Duration{units_.settings.max_route_total_time.ToDouble()};
    }
    Warn(Message::LastMileNoMaxTotalTime);
    return total;
  }

  /// A limit of the workday leaves some room: zero or less is refused, not taken for no limit.
  std::optional<VRP::Duration> Limit(std::wstring_view field, const ResourceString& not_positive,
                                     const ResourceString& over_year) {
    const std::optional<double> value = reader_.Number(row_, field);
    if (!value) return std::nullopt;
    if (!(*value > 0)) {
      Warn(not_positive);
      return std::nullopt;
    }
    if (*value > units_.one_year) {
      Warn(over_year);
      return std::nullopt;
    }
    return VRP::Duration{*value};
  }

  void ReadZone() {
    const std::wstring zone = reader_.Text(row_, L"ZoneName");
    // Without a zone there is nothing to be hard; with one, what is neither soft nor hard is hard.
    const std::optional<int32_t> hardness = reader_.Integer(row_, L"IsHardZone");
    if (zone.empty() && hardness) Warn(Message::LastMileHardnessWithoutZone);
    if (zone.empty()) return;
    if (hardness != 0 && hardness != 1) {
      reader_.Warn(Message::LastMileInvalidHardZone, {class_name(), text_}, Verdict::kOnlyWarns);
    }
    const auto found = lmp_.zone_names.find(zone);
    if (HasSurroundingSpace(zone)) {
      Warn(Message::LastMileRouteZoneNameSpaces);
    } else if (found == lmp_.zone_names.end()) {
      Warn(Message::LastMileUnknownZone);
    } else if (usable_) {
      const Ref<Table> zones = session_.GetInputClass(kZonesClass);
      const Ref<Geometry> shape = zones->GetRow(found->second)->ShapeCopy();
      if (shape && !shape->IsEmpty()) {
        entry_.zone =
            std::make_unique<PolygonZone>(*shape, hardness != 0, units_.coordinates, lmp_.problem->distance_calc());
        route_.zone = entry_.zone.get();
      }
    }
  }

  SolveSession& session_;
  LastMileProblem& lmp_;
  const SolveUnits& units_;
  RowReader& reader_;
  Row& row_;
  RouteEntry& entry_;
  VRP::Route& route_;
  const std::wstring text_;
  bool usable_ = true;
};

void ReadRoute(SolveSession& session, LastMileProblem& lmp, RowReader& reader, Row& row, RouteEntry& entry) {
  RouteRowReading(session, lmp, reader, row, entry).Read();
}

void ReadRoutes(SolveSession& session, LastMileProblem& lmp) {
  const Ref<Table> table = session.GetInputClass(kRoutesClass);
  RowReader reader(session, lmp, *table);
  std::vector<int64_t> ids = table->SelectIds();
  for (const int64_t id : ids) {
    const Ref<Row> row = table->GetRow(id);
    const std::wstring name = reader.Name(*row, lmp.route_names, Message::LastMileRouteNameSpaces);
    if (name.empty()) continue;
    RouteEntry& entry = lmp.routes[row->Id32()];
    entry.id = row->Id32();
    entry.name = name;
    const std::optional<int32_t> rule = reader.Integer(*row, L"AssignmentRule");
    if (rule && *rule != 1 && *rule != 2) {
      reader.Warn(Message::VrpInvalidRouteRule, {reader.class_name(), RowText(name, id)}, Verdict::kOnlyWarns);
    }
    if (rule == 2) {
      entry.excluded = true;
      continue;
    }
    ClearFields(*row, kRouteOutputFields);
    row->Store();
    entry.impedance = std::make_unique<CachedImpedanceCalc>(lmp.costs);
    entry.route = lmp.problem->add_route(entry.id, *entry.impedance);
    if (!entry.route) kReports.Fail(E_OUTOFMEMORY, L"ProcessRoutes: out of memory");
    ReadRoute(session, lmp, reader, *row, entry);
  }
}

/// The reading of one named row of "Orders" into its entry, and into an order of the engine when nothing in the row is
/// wrong. What is wrong is told under the row and counted; an order with a fault is taken out again.
class OrderRowReading {
 public:
  OrderRowReading(LastMileProblem& lmp, const Locations& locations, RowReader& reader, Row& row, OrderEntry& entry)
      : lmp_(lmp),
        locations_(locations),
        reader_(reader),
        row_(row),
        entry_(entry),
        text_(RowText(entry.name, entry.id)),
        class_name_(reader.class_name()) {}

  void Read() {
    const std::optional<int32_t> anchor = ReadRules();
    const bool preserving = entry_.Preserving();
    const std::wstring route_name = reader_.Text(row_, kRouteNameField);
    if (NamesExcludedRoute(route_name, preserving)) return;
    ClearEarlierAnswer(route_name, preserving);
    if (preserving) ReadSequence();
    if (const auto located = locations_.find(entry_.id); located != locations_.end()) {
      entry_.location = located->second;
      entry_.curb_state = entry_.location->curb_approach;
    }
    if (entry_.unassigned) {
      if (errors_ > 0) lmp_.invalid_input = true;
      return;
    }
    // A side that no code names is a fault of the row, not of its place: the order is refused wherever it lies, and
    // the other faults of its row are told as well.
    if (const std::optional<int32_t> curb = reader_.Integer(row_, kCurbApproachField);
        curb && (*curb < 0 || *curb > 3)) {
      reader_.Warn(Message::VrpInvalidCurbApproach, {class_name_, text_});
      ReadValues();
      return;
    }
    if (!entry_.location) {
      // Left out for its place only when the rest of its row is sound: the other faults are told of and refuse it.
      ReadValues();
      if (errors_ == 0) {
        entry_.ignored = true;
        lmp_.has_ignored_orders = true;
      }
      return;
    }
    if (errors_ == 0) AddEngineOrder(anchor, preserving);
    ReadValues();
    if (errors_ > 0 && entry_.order) {
      lmp_.problem->remove_order(entry_.id);
      entry_.order = nullptr;
    }
  }

 private:
  void Refuse(const ResourceString& message) {
    reader_.Warn(message, {class_name_, text_});
    ++errors_;
  }

  /// The AnchorRule, and the AssignmentRule into the entry; a rule out of range only warns.
  std::optional<int32_t> ReadRules() {
    const std::optional<int32_t> anchor = reader_.Integer(row_, L"AnchorRule");
    if (anchor && *anchor != 1 && *anchor != 2) {
      reader_.Warn(Message::LastMileInvalidAnchorRule, {class_name_, text_}, Verdict::kOnlyWarns);
    }
    const std::optional<int32_t> rule = reader_.Integer(row_, L"AssignmentRule");
    if (rule &&
        (*rule < static_cast<int32_t>(VRP::Assignment_rule::kPreserveRouteAndSequence) || *rule > kUnassignRule)) {
      reader_.Warn(Message::VrpInvalidOrderRule, {class_name_, text_}, Verdict::kOnlyWarns);
    } else if (rule == kUnassignRule) {
      entry_.unassigned = true;
    } else if (rule) {
      entry_.assignment_rule = static_cast<VRP::Assignment_rule>(*rule);
    }
    return anchor;
  }

  /// Reads the route that an order keeps to. True when the order names a route that is left out, and so is left out
  /// too.
  bool NamesExcludedRoute(const std::wstring& route_name, bool preserving) {
    if (HasSurroundingSpace(route_name)) {
      // No route has such a name, and the blanks would not show in a message that called it unknown.
      Refuse(Message::LastMileOrderRouteNameSpaces);
      return false;
    }
    if (route_name.empty()) {
      if (preserving) Refuse(Message::VrpPreservingWithoutRoute);
      return false;
    }
    const auto found = lmp_.route_names.find(route_name);
    if (found == lmp_.route_names.end()) {
      if (preserving) Refuse(Message::VrpUnknownRoute);
      return false;
    }
    const bool excluded = lmp_.routes.at(found->second).excluded;
    // An order to be left out that names a route which is left out as well is a contradiction.
    if (excluded && entry_.unassigned) reader_.Warn(Message::LastMileUnassignOnExcludedRoute, {class_name_, text_});
    if (preserving) entry_.route = found->second;
    return excluded;
  }

  /// What an earlier solve wrote goes; so does a route that no rule keeps.
  void ClearEarlierAnswer(const std::wstring& route_name, bool preserving) {
    ClearEarlierAssignment(row_, entry_.unassigned, preserving, route_name);
    ClearFields(row_, kOrderOutputFields);
    // What this solve found of the row's place stays.
    const int status = row_.FindField(kStatusField);
    if (status >= 0) {
      using enum LocationStatus;
      const auto value = static_cast<LocationStatus>(row_.Int(status));
      if (value != kOk && value != kNotLocated && value != kElementNotLocated && value != kElementNotTraversable &&
          value != kNotLocatedOnClosest)
        row_.Set(status, static_cast<int32_t>(kOk));
    }
    row_.Store();
  }

  void ReadSequence() {
    const std::optional<int32_t> sequence = reader_.Integer(row_, kSequenceField);
    if (sequence && *sequence < 0) {
      Refuse(Message::VrpNegativeSequence);
    } else if (sequence) {
      entry_.sequence = *sequence;
    } else if (entry_.assignment_rule == VRP::Assignment_rule::kPreserveRouteAndSequence) {
      Refuse(Message::LastMileSequenceMissing);
    }
  }

  void AddEngineOrder(std::optional<int32_t> anchor, bool preserving) {
    entry_.order = lmp_.problem->add_order(entry_.id);
    if (!entry_.order) kReports.Fail(E_OUTOFMEMORY, L"ProcessOrders: out of memory");
    if (anchor == 1 || anchor == 2) entry_.order->anchor_rule = static_cast<VRP::Anchor_rule>(*anchor);
    if (preserving) {
      kReports.Check(entry_.order->set_assignment_rule(entry_.assignment_rule, entry_.route, entry_.sequence));
    }
  }

  /// The values of the order, into the engine's order when there is one.
  void ReadValues() {
    ReadPlaceAndService();
    ReadTimeWindow();
    ReadTransfers();
    ReadLoads();
  }

  void ReadPlaceAndService() {
    const Ref<Geometry> shape = row_.Shape();
    if (!shape || shape->IsEmpty()) {
      Refuse(Message::VrpEmptyGeometry);
    } else if (entry_.order) {
      entry_.order->location = lmp_.units.coordinates.ToEngine(shape->Position());
    }
    const bool has_service = reader_.Number(row_, L"ServiceTime").has_value();
    if (const std::optional<VRP::Duration> service = reader_.Duration(
            row_, L"ServiceTime", text_, Message::VrpNegativeServiceTime, Message::VrpServiceTimeOverYear)) {
      if (entry_.order) kReports.Check(entry_.order->SetSvcTime(*service));
    } else if (has_service) {
      ++errors_;
    }
  }

  void ReadTimeWindow() {
    entry_.window_start = reader_.Date(row_, L"TimeWindowStart");
    entry_.window_end = reader_.Date(row_, L"TimeWindowEnd");
    entry_.max_violation = reader_.Number(row_, L"MaxViolationTime");
    bool valid_start = true, valid_end = true;
    if (entry_.window_start) valid_start = reader_.NoteDate(*entry_.window_start, text_, L"TimeWindowStart");
    if (entry_.window_end)
      valid_end = reader_.NoteDate(*entry_.window_end, text_, L"TimeWindowEnd", Message::VrpEndTimeBefore1970,
                                   Message::VrpEndTimeAfter9999);
    if (!valid_start || !valid_end) ++errors_;
    if (entry_.max_violation) {
      if (!entry_.window_end) {
        reader_.Warn(Message::VrpViolationWithoutEnd, {class_name_, text_, L"MaxViolationTime", L"TimeWindowEnd"});
        ++errors_;
      } else if (*entry_.max_violation < 0) {
        reader_.Warn(Message::VrpNegativeValue, {class_name_, text_, L"MaxViolationTime"});
        ++errors_;
      } else if (*entry_.max_violation > lmp_.units.one_year) {
        reader_.Warn(Message::VrpValueOverYear, {class_name_, text_, L"MaxViolationTime"});
        ++errors_;
      }
    }
    if (entry_.window_start && entry_.window_end && *entry_.window_start > *entry_.window_end) {
      reader_.Warn(Message::VrpStartAfterEnd, {class_name_, text_, L"TimeWindowStart", L"TimeWindowEnd"});
      ++errors_;
    }
  }

  /// When the order's goods arrive at its depot, and when they must leave it.
  void ReadTransfers() {
    entry_.inbound = reader_.Date(row_, L"InboundArriveTime");
    entry_.outbound = reader_.Date(row_, L"OutboundDepartTime");
    const bool valid_inbound =
        !entry_.inbound || reader_.NoteDate(*entry_.inbound, text_, L"InboundArriveTime", Message::VrpInboundBefore1970,
                                            Message::VrpInboundAfter9999);
    const bool valid_outbound =
        !entry_.outbound || reader_.NoteDate(*entry_.outbound, text_, L"OutboundDepartTime",
                                             Message::VrpOutboundBefore1970, Message::VrpOutboundAfter9999);
    if (!valid_inbound || !valid_outbound) ++errors_;
    if (entry_.inbound && entry_.outbound && valid_inbound && valid_outbound && *entry_.inbound > *entry_.outbound)
      Refuse(Message::VRPInboundAfterOutbound);
  }

  void ReadLoads() {
    bool negative = false;
    const VRP::Quantities delivery = reader_.Quantities(row_, kDeliveryQuantityFields, 0, negative);
    if (negative) Refuse(Message::VrpNegativeDelivery);
    const VRP::Quantities pickup = reader_.Quantities(row_, kPickupQuantityFields, 0, negative);
    if (negative) Refuse(Message::VrpNegativePickup);
    if (entry_.order) {
      entry_.order->set_dropoff_qty(delivery);
      entry_.order->set_pickup_qty(pickup);
    }
  }

  LastMileProblem& lmp_;
  const Locations& locations_;
  RowReader& reader_;
  Row& row_;
  OrderEntry& entry_;
  const std::wstring text_;
  const std::wstring class_name_;
  int errors_ = 0;
};

void ReadOrders(SolveSession& session, LastMileProblem& lmp, const Locations& locations) {
  const Ref<Table> table = session.GetInputClass(kOrdersClass);
  RowReader reader(session, lmp, *table);
  const std::vector<int64_t> ids = table->SelectIds();
  for (const int64_t id : ids) {
    const Ref<Row> row = table->GetRow(id);
    const std::wstring name = reader.Name(*row, lmp.order_names, Message::LastMileOrderNameSpaces);
    if (name.empty()) continue;
    OrderEntry& entry = lmp.orders[row->Id32()];
    entry.id = row->Id32();
    entry.name = name;
    OrderRowReading(lmp, locations, reader, *row, entry).Read();
  }
}

/// A point barrier must be located, and closes the traffic of one side or of both: "No U-turn" is for orders. Answers
/// the barriers that are refused.
std::set<int32_t> CheckBarrierLocations(SolveSession& session, LastMileProblem& lmp) {
  const Ref<Table> table = session.GetInputClass(kBarriersClass);
  RowReader reader(session, lmp, *table);
  const LocationReader locations(session.network(), *table);
  std::set<int32_t> refused;
  for (Row& row : table->Update()) {
    const std::wstring text = RowText({}, row.Id());
    const bool located = locations.Read(row).has_value();
    if (!located) {
      WriteLocationStatus(row, LocationStatus::kNotLocated);
      reader.Warn(Message::VrpRowUnlocated, {reader.class_name(), text});
    }
    const std::optional<int32_t> curb = reader.Integer(row, kCurbApproachField);
    const bool curb_refused = curb && (*curb < 0 || *curb > 2);
    if (curb_refused) reader.Warn(Message::VrpInvalidCurbApproach, {reader.class_name(), text});
    if (!located || curb_refused) refused.insert(row.Id32());
  }
  return refused;
}

/// The barriers that lie on no element of the network as it is now: it has changed since they were located.
void CheckBarrierElements(SolveSession& session, LastMileProblem& lmp, const std::set<int32_t>& refused) {
  const Ref<Table> table = session.GetInputClass(kBarriersClass);
  RowReader reader(session, lmp, *table);
  for (const int32_t id : MarkLocationsWithoutElement(session.network(), *table, refused)) {
    reader.Warn(Message::VrpNoNetworkElement, {reader.class_name(), RowText({}, id)});
  }
}

int32_t SpecialtyId(LastMileProblem& lmp, const std::wstring& name) {
  return lmp.specialty_ids.emplace(name, static_cast<int32_t>(lmp.specialty_ids.size())).first->second;
}

void ReadSpecialties(SolveSession& session, LastMileProblem& lmp) {
  for (const bool of_orders : {true, false}) {
    const Ref<Table> table = session.GetInputClass(of_orders ? kOrderSpecialtiesClass : kRouteSpecialtiesClass);
    RowReader reader(session, lmp, *table);
    const std::wstring_view owner_field = of_orders ? L"OrderName" : kRouteNameField;
    for (const Row& row : table->Search()) {
      const std::wstring owner = reader.Text(row, owner_field);
      const std::wstring specialty = reader.Text(row, L"SpecialtyName");
      const std::wstring text = owner.empty() || specialty.empty() ? L"ObjectID = " + std::to_wstring(row.Id())
                                                                   : std::wstring(owner_field) + L" = \"" + owner +
                                                                         L"\", SpecialtyName = \"" + specialty + L"\"";
      const auto& names = of_orders ? lmp.order_names : lmp.route_names;
      const auto found = names.find(owner);
      const ResourceString* problem = nullptr;
      if (owner.empty()) {
        problem = of_orders ? &Message::VRPNoOrderName : &Message::VRPNoRouteName;
      } else if (HasSurroundingSpace(owner)) {
        problem = of_orders ? &Message::LastMileOrderSpecialtyOrderNameSpaces
                            : &Message::LastMileRouteSpecialtyRouteNameSpaces;
      } else if (found == names.end()) {
        problem = of_orders ? &Message::VRPUnknownOrder : &Message::VrpUnknownRoute;
      } else if (specialty.empty()) {
        problem = &Message::VRPNoSpecialtyName;
      } else if (HasSurroundingSpace(specialty)) {
        problem = of_orders ? &Message::LastMileOrderSpecialtyNameSpaces : &Message::LastMileRouteSpecialtyNameSpaces;
      } else if (std::ranges::any_of(specialty, [](wchar_t c) { return std::iswspace(c) != 0; })) {
        problem = &Message::VRPSpecialtyWithSpace;
      }
      if (problem) {
        reader.Warn(*problem, {reader.class_name(), text});
        continue;
      }
      const int32_t id = SpecialtyId(lmp, specialty);
      if (of_orders) {
        if (VRP::Order* order = lmp.orders.at(found->second).order) kReports.Check(order->add_specialty(id));
      } else if (VRP::Route* route = lmp.routes.at(found->second).route) {
        kReports.Check(route->add_specialty(id));
      }
    }
  }
}

/// Lists the orders of the engine problem by route and place, and checks that no two pre-assigned orders of a route
/// claim one place. On a route where a PreserveRoute order has no Sequence, those after it keep only their route.
void CheckPreAssigned(SolveSession& session, LastMileProblem& lmp) {
  lmp.orders_by_route.clear();
  for (const OrderEntry& entry : lmp.orders | std::views::values) {
    if (entry.order) lmp.orders_by_route.push_back(entry.id);
  }
  const auto place = [&lmp](int32_t id) {
    const OrderEntry& entry = lmp.orders.at(id);
    return std::tuple(entry.order->assigned_route.value_or(-1), entry.order->assigned_sequence.value_or(-1), id);
  };
  std::ranges::sort(lmp.orders_by_route, {}, place);
  Messages* messages = &session.messages();
  const OrderEntry* previous = nullptr;
  bool without_sequence = false;
  bool warned = false;
  for (const int32_t id : lmp.orders_by_route) {
    const OrderEntry& entry = lmp.orders.at(id);
    VRP::Order& order = *entry.order;
    if (!order.assigned_route) continue;
    const int32_t route = *order.assigned_route;
    const int32_t sequence = order.assigned_sequence.value_or(-1);
    if (previous && *previous->order->assigned_route == route) {
      if (sequence != -1 && previous->order->assigned_sequence == sequence) {
        lmp.invalid_input = true;
        Check(WarnOfInput(messages, Message::VrpDuplicateSequence, {kOrdersClass, entry.name, previous->name}));
      }
    } else {
      if (!lmp.routes.contains(route)) kReports.Fail(E_UNEXPECTED, L"CheckPreAssigned: routes hash table failure");
      without_sequence = warned = false;
    }
    previous = &entry;
    if (order.assignment_rule != VRP::Assignment_rule::kPreserveRoute) continue;
    if (sequence == -1) without_sequence = true;
    if (without_sequence && sequence != -1 && !warned) {
      const Ref<Row> row = session.GetInputClass(kOrdersClass)->GetRow(id);
      messages->AddWarning(
          Message::VrpIncompleteSequence(kRoutesClass, row->Text(row->FindField(kRouteNameField)), kOrdersClass));
      warned = true;
    }
    if (warned && order.set_assignment_rule(VRP::Assignment_rule::kPreserveRoute, route, {}) != VRP::Status::kOk) {
      throw HrException(kReports.EngineError(VRP::Status::kInvalidArgument,
                                             L"CheckPreAssigned: reset preassignment sequence failure."));
    }
  }
}

/// A route without a start depot starts in the time of its first order, which is known only where the orders keep the
/// same clocks from the year of the routes' earliest start on.
bool RouteStartZoneAmbiguous(const NetworkDataset& network, const LastMileProblem& lmp) {
  std::optional<double> earliest;
  bool starts_at_orders = false;
  for (const RouteEntry& entry : lmp.routes | std::views::values) {
    if (!entry.route) continue;
    starts_at_orders = starts_at_orders || !entry.start_depot;
    earliest = std::min(earliest.value_or(entry.earliest_start), entry.earliest_start);
  }
  if (!starts_at_orders || !earliest) return false;
  std::vector<LocationRecord> places;
  for (const OrderEntry& entry : lmp.orders | std::views::values) {
    if (entry.location && !entry.unassigned) places.push_back(*entry.location);
  }
  return !places.empty() && FindCommonTimeZoneID(network, places, *earliest) < 0;
}

/// Times go by whole seconds, halves up, so that dates that name one moment give one time.
VRP::Duration ToWholeSeconds(const SolveUnits& units, double days) {
  return VRP::Duration{std::floor(days * 86400.0 + 0.5) / units.settings.SecondsPerTimeUnit()};
}

std::optional<int32_t> RuleOf(const Row& row, int field) {
  return field < 0 || row.IsNull(field) ? std::nullopt : row.Value(field).TryInt32();
}

/// The route of each name as the routes are read, the first row of each name that is not refused for its blanks, with
/// the object ID of its row when it is excluded.
using ExcludedRoutes = std::map<std::wstring, std::optional<int64_t>>;

ExcludedRoutes ExclusionOfRoutes(SolveSession& session) {
  ExcludedRoutes excluded;
  const Ref<Table> routes = session.GetInputClass(kRoutesClass);
  const int name_field = routes->FindField(kNameField);
  const int rule_field = routes->FindField(L"AssignmentRule");
  for (const Row& row : routes->Search()) {
    const std::wstring name = TextOf(row, name_field);
    if (name.empty() || HasSurroundingSpace(name)) continue;
    excluded.try_emplace(name, RuleOf(row, rule_field) == 2 ? std::optional(row.Id()) : std::nullopt);
  }
  return excluded;
}

bool NamesExcludedRoute(const ExcludedRoutes& excluded, const std::wstring& route_name) {
  const auto route = excluded.find(route_name);
  return route != excluded.end() && route->second;
}

}  // namespace

std::set<int32_t> OrdersLeftOutByRule(SolveSession& session) {
  const ExcludedRoutes route_is_excluded = ExclusionOfRoutes(session);
  std::set<int32_t> left_out;
  const Ref<Table> orders = session.GetInputClass(kOrdersClass);
  const int order_route = orders->FindField(kRouteNameField);
  const int order_rule = orders->FindField(L"AssignmentRule");
  for (const Row& row : orders->Search()) {
    if (RuleOf(row, order_rule) == kUnassignRule || NamesExcludedRoute(route_is_excluded, TextOf(row, order_route)))
      left_out.insert(row.Id32());
  }
  return left_out;
}

std::vector<KeptRows> RowsOfExcludedRoutes(SolveSession& session) {
  const ExcludedRoutes excluded = ExclusionOfRoutes(session);
  KeptRows routes{.class_name = std::wstring(kRoutesClass)};
  for (const std::optional<int64_t>& id : excluded | std::views::values) {
    if (id) routes.ids.insert(*id);
  }
  KeptRows orders{.class_name = std::wstring(kOrdersClass)};
  if (!routes.ids.empty()) {
    const Ref<Table> table = session.GetInputClass(kOrdersClass);
    const int route_field = table->FindField(kRouteNameField);
    for (const Row& row : table->Search()) {
      if (NamesExcludedRoute(excluded, TextOf(row, route_field))) orders.ids.insert(row.Id());
    }
  }
  return {std::move(routes), std::move(orders)};
}

void ClearEarlierAssignments(SolveSession& session) {
  const ExcludedRoutes route_is_excluded = ExclusionOfRoutes(session);
  const Ref<Table> orders = session.GetInputClass(kOrdersClass);
  const int name_field = orders->FindField(kNameField);
  const int route_field = orders->FindField(kRouteNameField);
  const int rule_field = orders->FindField(L"AssignmentRule");
  std::set<std::wstring> names;
  for (Row& row : orders->Update()) {
    // As the orders are read: rows refused for their names, and those on an excluded route, are not reset.
    const std::wstring name = TextOf(row, name_field);
    if (name.empty() || HasSurroundingSpace(name) || !names.insert(name).second) continue;
    const std::wstring route_name = TextOf(row, route_field);
    if (NamesExcludedRoute(route_is_excluded, route_name)) continue;
    const std::optional<int32_t> rule = RuleOf(row, rule_field);
    const bool preserving = rule == static_cast<int32_t>(VRP::Assignment_rule::kPreserveRouteAndSequence) ||
                            rule == static_cast<int32_t>(VRP::Assignment_rule::kPreserveRoute);
    if (HasSurroundingSpace(route_name)) {
      // A route name with blanks names no route, and stays to be refused; the place of an order that no rule keeps
      // goes all the same.
      if (!preserving) ClearFields(row, std::array{kSequenceField});
    } else {
      ClearEarlierAssignment(row, rule == kUnassignRule, preserving, route_name);
    }
    row.Store();
  }
}

void ClearFields(Row& row, std::span<const std::wstring_view> fields) {
  for (const std::wstring_view name : fields) {
    if (const int field = row.FindField(name); field >= 0) row.SetNull(field);
  }
}

int CountQuantityDimensions(Table& routes, Table& orders) {
  int count = 0;
  const auto scan = [&count](Table& table, std::span<const std::wstring_view> fields) {
    for (const Row& row : table.Search()) {
      for (int k = VRP::kMaxDimensions; k > count; --k) {
        const int field = table.FindField(fields[k - 1]);
        if (field >= 0 && !row.IsNull(field)) {
          count = k;
          break;
        }
      }
    }
  };
  scan(routes, kCapacityFields);
  scan(orders, kDeliveryQuantityFields);
  scan(orders, kPickupQuantityFields);
  return count;
}

void BuildProblem(SolveSession& session, LastMileProblem& lmp, const Locations& depots, const Locations& orders) {
  const Ref<Table> routes_table = session.GetInputClass(kRoutesClass);
  const Ref<Table> orders_table = session.GetInputClass(kOrdersClass);
  Messages* messages = &session.messages();
  const bool no_routes = routes_table->RowCount() == 0;
  const bool no_orders = orders_table->RowCount() == 0;
  if (no_routes) Check(WarnOfInput(messages, Message::VrpRoutesEmpty, {routes_table->AliasName()}));
  if (no_orders) Check(WarnOfInput(messages, Message::VrpOrdersEmpty, {orders_table->AliasName()}));
  if (no_routes || no_orders) throw HrException(solver_error::kInsufficientInput, Message::VrpInsufficientInput);

  ReadDepots(session, lmp, depots);
  ReadZones(session, lmp);
  ReadRoutes(session, lmp);
  ReadOrders(session, lmp, orders);
  CheckBarrierElements(session, lmp, CheckBarrierLocations(session, lmp));
  ReadSpecialties(session, lmp);
  CheckPreAssigned(session, lmp);
  if (lmp.invalid_input) throw HrException(solver_error::kInvalidInputRows, Message::VrpInvalidInput);
  if (lmp.dates.OverOneYear()) {
    Check(WarnOfSpanOverOneYear(messages, lmp.dates));
    throw HrException(solver_error::kInvalidInputRows, Message::VrpInvalidInput);
  }
  if (!lmp.units.input_is_utc && RouteStartZoneAmbiguous(session.network(), lmp)) {
    Check(
        WarnOfInput(messages, Message::VRPStartZoneAmbiguous, {orders_table->AliasName(), routes_table->AliasName()}));
    throw HrException(solver_error::kInvalidInputRows, Message::VrpInvalidInput);
  }
  const bool has_routes = !lmp.problem->routes().empty();
  const bool has_orders = !lmp.problem->orders().empty();
  if (!has_routes) Check(WarnOfInput(messages, Message::VrpAllRoutesExcluded, {routes_table->AliasName()}));
  if (!has_orders) Check(WarnOfInput(messages, Message::VrpAllOrdersExcluded, {orders_table->AliasName()}));
  if (!has_routes || !has_orders) {
    throw HrException(solver_error::kInsufficientInput, Message::VrpInsufficientInput);
  }
}

void ForgetIgnoredPreassignments(SolveSession& session, const LastMileProblem& lmp) {
  const Ref<Table> orders = session.GetInputClass(kOrdersClass);
  for (const OrderEntry& entry : lmp.orders | std::views::values) {
    if (!entry.ignored) continue;
    if (entry.route) {
      Check(WarnOfInput(&session.messages(), Message::VrpIgnoredPreassignedOrder,
                        {orders->AliasName(), entry.name, lmp.routes.at(*entry.route).name,
                         std::to_wstring(entry.sequence.value_or(-1))}));
    } else {
      Check(WarnOfInput(&session.messages(), Message::VrpIgnoredOrder, {orders->AliasName(), entry.name}));
    }
    const Ref<Row> row = orders->GetRow(entry.id);
    ClearFields(*row, std::array{kRouteNameField, kSequenceField});
    row->Store();
  }
}

VRP::Duration ToEngineTime(const NetworkDataset& network, const SolveUnits& units, std::wstring_view class_name,
                           const std::optional<LocationRecord>& location, double date) {
  const double utc = units.input_is_utc || !location ? date : ConvertLocationTime(network, class_name, *location, date);
  return ToWholeSeconds(units, utc - units.base_date);
}

void SetEngineTimes(SolveSession& session, LastMileProblem& lmp) {
  lmp.units.base_date = lmp.dates.first.day - 11.0;
  const NetworkDataset& network = session.network();
  const SolveUnits& units = lmp.units;
  for (OrderEntry& entry : lmp.orders | std::views::values) {
    if (!entry.order) continue;
    const auto at = [&](double date) { return ToEngineTime(network, units, kOrdersClass, entry.location, date); };
    VRP::Time_window window;
    if (entry.window_start || entry.window_end) {
      const VRP::Duration start = entry.window_start ? at(*entry.window_start) : -kUnbounded;
      const VRP::Duration end = entry.window_end ? at(*entry.window_end) : kUnbounded;
      const VRP::Duration hard =
          entry.window_end && entry.max_violation ? end + VRP::Duration{*entry.max_violation} : kUnbounded;
      kReports.Check(window.set(start, end, hard));
    }
    entry.order->time_window = window;
    const VRP::Duration inbound = entry.inbound ? at(*entry.inbound) : -kUnbounded;
    const VRP::Duration outbound = entry.outbound ? at(*entry.outbound) : kUnbounded;
    if (!(inbound <= outbound)) {
      throw HrException(kReports.EngineError(VRP::Status::kInvalidArgument,
                                             L"SetEngineTimeWindows: pOrd->set_inbound_arrive_outbound_depart_time"));
    }
    kReports.Check(entry.order->set_inbound_arrive_outbound_depart_time(inbound, outbound));
  }
  // A route starts in the time of its start depot; without one, in that of the first order.
  const OrderEntry* first_order = nullptr;
  for (const OrderEntry& entry : lmp.orders | std::views::values) {
    if (entry.order && entry.location) {
      first_order = &entry;
      break;
    }
  }
  for (RouteEntry& entry : lmp.routes | std::views::values) {
    if (!entry.route) continue;
    const std::optional<LocationRecord>& location = entry.start_depot ? entry.start_depot->location
                                                    : first_order     ? first_order->location
                                                                      : std::nullopt;
    VRP::Workday workday = entry.route->workday;
    workday.earliest_start = ToEngineTime(network, units, kRoutesClass, location, entry.earliest_start);
    // The flexibility is a length of time, so it runs on from the start in UTC: added to the local time, it would
    // gain or lose the hour where the clocks change within it.
    workday.latest_start = workday.earliest_start + ToWholeSeconds(units, entry.latest_start - entry.earliest_start);
    if (entry.route->SetWorkday(workday) != VRP::Status::kOk) {
      throw HrException(kReports.EngineError(VRP::Status::kInvalidArgument, L"SetEngineTimeWindows: pRte->SetWorkday"));
    }
  }
}

}  // namespace kovu::lmd
