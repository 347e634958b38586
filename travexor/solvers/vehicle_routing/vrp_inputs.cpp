#include "travexor/solvers/vehicle_routing/vrp_inputs.h"

#include <fmt/xchar.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <map>
#include <set>
#include <span>
#include <tuple>
#include <utility>

#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/network/network_dataset.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/context/class_table.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/constants.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/vrp/date_range.h"
#include "travexor/solvers/vehicle_routing/errors.h"
#include "travexor/solvers/vehicle_routing/messages.h"
#include "travexor/solvers/vehicle_routing/preassigned_stops.h"
#include "travexor/solvers/vehicle_routing/road_connections.h"

namespace kovu::vrp {
namespace {

using VRP::kInfinity;
/// An engine time or duration with no bound.
constexpr VRP::Duration kUnbounded{kInfinity};

/// Durations and limits longer than this are refused.
constexpr double kSecondsPerYear = 3.15576e7;
/// The most a route's MaxOrderCount may ask for.
constexpr double kMostOrdersOfARoute = 1000;
/// The most a route may cost per unit, or once.
constexpr double kMostCost = 1e9;
/// The longest MaxTotalDistance: a million kilometers.
constexpr double kMostRouteMeters = 1e9;
/// The most an order may earn.
constexpr double kMostRevenue = 1e9;
/// The first and the last moment that a time field may hold, as dates: 1970-01-01 and the end of 9999-12-30.
constexpr double kFirstDate = 25569;
constexpr double kLastDate = 2958464.99999;

enum class OrderRule : int32_t {
  kExclude = 0,
  kPreserveRouteAndSequence = 1,
  kPreserveRoute = 2,
  kOverride = 3,
  kAnchorFirst = 4,
  kAnchorLast = 5,
};

/// Whether an order of the rule stays on its RouteName.
bool KeepsRoute(OrderRule rule) {
  return rule == OrderRule::kPreserveRouteAndSequence || rule == OrderRule::kPreserveRoute;
}

bool IsBlank(const std::wstring& text) {
  return std::ranges::all_of(text, [](wchar_t c) { return std::iswspace(c) != 0; });
}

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
  std::wstring class_name() const { return std::wstring(class_name_); }
  const std::wstring& identity() const { return identity_; }
  /// How the row's messages name it, where its class has no Name.
  void Identify(std::wstring identity) { identity_ = std::move(identity); }
  bool bad() const { return bad_; }
  /// How many of the row's values have been refused so far.
  int refusals() const { return refusals_; }

  std::optional<double> Number(std::wstring_view field) const {
    const int index = row_.FindField(field);
    if (index < 0 || row_.IsNull(index)) return std::nullopt;
    return row_.Double(index);
  }
  std::optional<int32_t> Integer(std::wstring_view field) const {
    const int index = row_.FindField(field);
    return index < 0 ? std::nullopt : row_.Value(index).TryInt32();
  }
  std::wstring Text(std::wstring_view field) const {
    const int index = row_.FindField(field);
    return index < 0 ? std::wstring() : row_.Text(index);
  }

  void Refuse(const std::wstring& text) {
    session_.messages().AddWarning(text, E_FAIL);
    bad_ = true;
    any_bad_ = true;
    ++refusals_;
  }
  /// Refuses the row with one of the row messages: the class, the row, then `more`.
  template <class... More>
  void RefuseRow(const ResourceString& message, const More&... more) {
    Refuse(message(class_name(), identity_, std::wstring(more)...));
  }
  /// Fails the solve for the row without holding its values bad, so that its status stays as it is.
  void FailInput(const ResourceString& message) {
    session_.messages().AddWarning(message(class_name(), identity_), E_FAIL);
    any_bad_ = true;
  }
  /// Warns about a value that the row does without.
  void Warn(const std::wstring& text) const { session_.messages().AddWarning(text); }
  /// For what no row message says: a value that the engine refuses.
  void RefuseField(std::wstring_view field) {
    Refuse(Message::VRPInvalidField(std::wstring(class_name_), identity_, std::wstring(field)));
  }

  /// A duration in the time fields, at least 0 and at most a year; nothing when null.
  std::optional<double> Duration(std::wstring_view field, double seconds_per_unit,
                                 const ResourceString& negative = Message::VrpNegativeValue,
                                 const ResourceString& over_year = Message::VrpValueOverYear) {
    const std::optional<double> value = Number(field);
    if (value && *value < 0) {
      RefuseRow(negative, field);
      return std::nullopt;
    }
    if (value && *value * seconds_per_unit > kSecondsPerYear) {
      RefuseRow(over_year, field);
      return std::nullopt;
    }
    return value;
  }
  /// A duration in the time fields, more than 0 and at most a year; nothing when null or refused.
  std::optional<double> PositiveDuration(std::wstring_view field, double seconds_per_unit,
                                         const ResourceString& not_positive, const ResourceString& over_year) {
    const std::optional<double> value = Number(field);
    if (!value) return std::nullopt;
    if (!(*value > 0)) {
      RefuseRow(not_positive);
      return std::nullopt;
    }
    if (*value * seconds_per_unit > kSecondsPerYear) {
      RefuseRow(over_year, field);
      return std::nullopt;
    }
    return value;
  }
  /// Not negative; nothing when null.
  std::optional<double> NonNegative(std::wstring_view field, const ResourceString& negative) {
    const std::optional<double> value = Number(field);
    if (value && !(*value >= 0)) {
      RefuseRow(negative, field);
      return std::nullopt;
    }
    return value;
  }

  /// Notes whether a time of the row carries a date: a value below 1 is a time of day.
  void NoteTime(double value) { (value < 1 ? undated_ : dated_) = true; }
  bool dated() const { return dated_; }
  bool undated() const { return undated_; }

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
  int refusals_ = 0;
  bool dated_ = false;
  bool undated_ = false;
  std::wstring identity_;
};

/// Whether some rows of a class give their times all with dates, and some all without.
struct DatedRows {
  bool dated = false;
  bool undated = false;
};

/// An order that the solve leaves out although it keeps to a route, or for its partner's place, and the name of the
/// route that it keeps to and its Sequence there.
struct IgnoredOrder {
  int32_t object_id = 0;
  bool for_partner = false;  ///< Left out for the place of the other order of its pair, not its own.
  std::wstring route;        ///< Empty where the order keeps to no route.
  int32_t sequence = -1;
};

/// What every reader needs.
struct Reading {
  SolveSession& session;
  const VRPSettings& settings;
  Clock& clock;
  Inputs& inputs;
  const EngineCoordinates& coordinates;
  bool any_bad = false;
  int capacity_count = 0;
  /// The dimensions in which a route of the solve has no capacity, and so could take every order, and the sums of the
  /// orders' quantities read so far in each.
  std::array<bool, VRP::kMaxDimensions> unlimited{};
  VRP::Quantities delivery_totals{};
  VRP::Quantities pickup_totals{};
  /// Whether the solve accumulates a distance, without which no route can be held to one or pay for one.
  bool has_distance = false;
  /// The depots and the orders, whose time zone the windows of breaks are local to.
  std::vector<LocationRecord> depot_and_order_places;
  /// The AssignmentRule of each order left out for its place, as invalid locations are ignored, by upper-cased name.
  std::map<std::wstring, OrderRule> unplaced_orders;
  /// The orders left out for their places that were given a route, and those left out for their partners' places:
  /// once the input is accepted they lose their routes, and are told why.
  std::vector<IgnoredOrder> ignored_orders;
  /// The routes that stay out of the solve, whose rows in other classes are checked and then passed over: their
  /// object IDs by upper-cased name.
  std::map<std::wstring, int32_t> excluded_routes;
  /// Where the orders that stay out of the solve keep to a route, by upper-cased name: the route's object ID and the
  /// Sequence, each -1 for none. A pair of two of them keeps to one route as any other pair.
  std::map<std::wstring, std::pair<int32_t, int32_t>> excluded_order_places;
  /// The orders that keep to a route refused for its own values, by upper-cased name: they never reach the engine.
  std::set<std::wstring> orders_of_refused_routes;
  /// The days of the input's times, and of Depots, Routes, Orders and Breaks which rows carry dates.
  DateRange dates;
  DatedRows depot_dates, route_dates, order_dates, break_dates;
  /// Routes without a start depot start in the time of their orders, and time-window breaks are local to all the
  /// depots and orders; whether those lie in more than one time zone then.
  bool starts_ambiguous = false;
  bool breaks_ambiguous = false;
  double SecondsPerField() const { return settings.SecondsPerTimeUnit(); }
  /// The object ID of the route of a name, included or excluded; nothing for an unknown one.
  std::optional<int32_t> RouteIdOf(const std::wstring& name) const {
    if (const RouteInput* route = inputs.FindRoute(name)) return route->object_id;
    const auto excluded = excluded_routes.find(NameKey(name));
    return excluded == excluded_routes.end() ? std::nullopt : std::optional(excluded->second);
  }
};

/// A window of two date fields at a location, in UTC; the bounds that are null are open.
struct Window {
  std::optional<double> start;
  std::optional<double> end;
};

enum class DateFault { kNone, kBefore1970, kAfter9999 };

/// A value below 1 is a time of day, on the default date; a date must lie between 1970 and 9999.
DateFault FaultOfTime(double value) {
  if (value < 0 || (value >= 1 && value < kFirstDate)) return DateFault::kBefore1970;
  if (value > kLastDate) return DateFault::kAfter9999;
  return DateFault::kNone;
}

/// The time of a field at a location, in UTC; nothing when null, or refused for a date out of range.
std::optional<double> ReadTime(Reading& reading, RowReader& reader, std::wstring_view field,
                               std::wstring_view class_name, const LocationRecord& location,
                               const ResourceString& before_1970, const ResourceString& after_9999) {
  const std::optional<double> value = reader.Number(field);
  if (!value) return std::nullopt;
  switch (FaultOfTime(*value)) {
    case DateFault::kBefore1970:
      reader.RefuseRow(before_1970, field);
      return std::nullopt;
    case DateFault::kAfter9999:
      reader.RefuseRow(after_9999, field);
      return std::nullopt;
    case DateFault::kNone:
      break;
  }
  reader.NoteTime(*value);
  reading.dates.Note(reading.clock.OnDefaultDay(*value), reader.class_name(), reader.identity(), field);
  return reading.clock.ToUtc(*value, class_name, location);
}

/// The rows of a class give their times all with dates or all without.
class DateMix {
 public:
  /// Refuses a row whose own times mix the two.
  void Add(RowReader& reader) {
    if (Count(reader)) reader.RefuseRow(Message::VRPRowMixesDates);
  }
  /// Counts a row, and tells whether its own times mix the two.
  bool Count(const RowReader& reader) {
    if (reader.dated() && reader.undated()) {
      ++mixed_;
      return true;
    }
    if (reader.dated()) rows_.dated = true;
    if (reader.undated()) rows_.undated = true;
    return false;
  }
  const DatedRows& rows() const { return rows_; }
  /// Fails the solve for a class whose rows mix the two, where a single row that mixes them has told of it already.
  void Check(Reading& reading, std::wstring_view class_name) const {
    if (!(rows_.dated && rows_.undated) && !(mixed_ > 0 && (rows_.dated || rows_.undated)) && mixed_ < 2) return;
    reading.session.messages().AddWarning(Message::VRPClassMixesDates(std::wstring(class_name)), E_FAIL);
    reading.any_bad = true;
  }

 private:
  DatedRows rows_;
  int mixed_ = 0;
};

Window ReadWindow(Reading& reading, RowReader& reader, std::wstring_view start_field, std::wstring_view end_field,
                  std::wstring_view class_name, const LocationRecord& location) {
  Window window{.start = ReadTime(reading, reader, start_field, class_name, location, Message::VrpTimeBefore1970,
                                  Message::VrpTimeAfter9999),
                .end = ReadTime(reading, reader, end_field, class_name, location, Message::VrpEndTimeBefore1970,
                                Message::VrpEndTimeAfter9999)};
  // A window that ends on the clock before it starts goes on into the next day, to that time of the next day's clock,
  // which is not a day later where the clocks change overnight.
  if (window.start && window.end && *window.end < *window.start) {
    const double end = reader.Number(end_field).value();
    if (end < 1) window.end = reading.clock.ToUtc(reading.clock.OnDefaultDay(end) + 1, class_name, location);
  }
  // A row without a place never reaches the engine, so its times do not move the engine's base.
  if (location.HasElement()) {
    if (window.start) reading.clock.Note(*window.start);
    if (window.end) reading.clock.Note(*window.end);
  }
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
  const auto at = [&](const std::optional<double>& utc, VRP::Duration open) {
    return utc ? clock.ToEngine(*utc) : open;
  };
  const auto hard_end = [&](VRP::Duration latest, const std::optional<double>& violation) {
    if (pending.hard) return latest;
    return violation ? latest + clock.Duration(*violation, Rounding::kDown) : kUnbounded;
  };
  VRP::Time_window window;
  const bool has_second = pending.second.start || pending.second.end;
  if (!has_second) {
    const VRP::Duration latest = at(pending.first.end, kUnbounded);
    window.set(at(pending.first.start, -kUnbounded), latest, hard_end(latest, pending.max_violation));
    return window;
  }
  const VRP::Duration gap_start = at(pending.first.end, kUnbounded);
  const VRP::Duration latest = at(pending.second.end, kUnbounded);
  window.set_two(at(pending.first.start, -kUnbounded), gap_start, at(pending.second.start, gap_start), latest,
                 hard_end(latest, pending.max_violation2));
  return window;
}

/// A second window needs a first one with both bounds, and each window must end after it starts.
/// Refuses a row whose windows do not make sense, alone or together.
/// The first window of two ends hard: a violation time of it may not reach the second window, and is warned of and
/// ignored. `days_per_field` turns the violation time into days; a class without a MaxViolationTime field gives 0.
void CheckWindows(RowReader& reader, const PendingWindow& pending, double days_per_field) {
  const Window& first = pending.first;
  const Window& second = pending.second;
  if (first.start && first.end && *first.start > *first.end)
    reader.RefuseRow(Message::VrpStartAfterEnd, L"TimeWindowStart", L"TimeWindowEnd");
  if (second.start && second.end && *second.start > *second.end)
    reader.RefuseRow(Message::VrpStartAfterEnd, L"TimeWindowStart2", L"TimeWindowEnd2");
  if (second.end && !second.start)
    reader.RefuseRow(Message::VRPValueWithoutOther, L"TimeWindowEnd2", L"TimeWindowStart2");
  if (!second.start) return;
  // The engine cannot put a window that is open at its start before a second one, so that is the row's fault.
  if (!first.end) {
    reader.RefuseRow(Message::VRPValueWithoutOther, L"TimeWindowStart2", L"TimeWindowEnd");
  } else if (!first.start) {
    reader.RefuseRow(Message::VRPValueWithoutOther, L"TimeWindowEnd", L"TimeWindowStart");
  } else if (!(*first.end < *second.start)) {
    reader.RefuseRow(Message::VRPWindowsOverlap);
  } else if (const std::optional<double> violation = pending.max_violation) {
    if (!(*first.end + *violation * days_per_field < *second.start)) {
      reader.RefuseRow(Message::VRPWindowsOverlap);
    } else if (*violation > 0) {
      reader.Warn(Message::VRPFirstWindowViolationIgnored(reader.class_name(), reader.identity(), L"MaxViolationTime",
                                                          L"MaxViolationTime"));
    }
  } else if (days_per_field > 0) {
    reader.Warn(Message::VRPSecondWindowWithoutViolation(reader.class_name(), reader.identity(), L"MaxViolationTime"));
  }
}

/// A violation of a window's end needs that end.
void CheckViolationHasEnd(RowReader& reader, std::wstring_view violation_field, std::wstring_view end_field) {
  if (reader.Number(violation_field) && !reader.Number(end_field))
    reader.RefuseRow(Message::VrpViolationWithoutEnd, violation_field, end_field);
}

/// The problem has as many capacity dimensions as the highest that a route in the solve gives a capacity, even 0, or
/// that an order in the solve, placed or not, gives a quantity other than 0.
void CountQuantities(Reading& reading, const RowReader& reader, std::span<const std::wstring_view> fields,
                     bool zero_counts) {
  for (size_t k = 0; k < fields.size(); ++k) {
    const std::optional<double> value = reader.Number(fields[k]);
    if (value && (zero_counts || *value != 0))
      reading.capacity_count = std::max(reading.capacity_count, static_cast<int>(k) + 1);
  }
}

/// The nine quantities of a row; one message for the row when any is negative, and one when any is infinite, or takes
/// the total of its dimension over the orders read so far past the largest number where a route has no capacity for
/// it: that route's load would then be no number. Where every route has one, the capacities keep such loads out.
VRP::Quantities ReadQuantities(const Reading& reading, RowReader& reader, std::span<const std::wstring_view> fields,
                               VRP::Quantities& totals, const ResourceString& negative,
                               const ResourceString& too_large) {
  VRP::Quantities quantities{};
  bool any_negative = false;
  bool any_too_large = false;
  for (size_t k = 0; k < fields.size() && k < quantities.size(); ++k) {
    const std::optional<double> value = reader.Number(fields[k]);
    if (value && !(*value >= 0)) any_negative = true;
    if (!value || !(*value >= 0)) continue;
    if (std::isinf(*value) || (reading.unlimited[k] && std::isinf(totals[k] + *value))) {
      any_too_large = true;
      continue;
    }
    quantities[k] = *value;
    totals[k] += *value;
  }
  if (any_negative) reader.RefuseRow(negative);
  if (any_too_large) reader.RefuseRow(too_large);
  return quantities;
}

/// Refuses a row without a name, or with the name of an earlier row of its class.
bool HasOwnName(std::map<std::wstring, int64_t>& first_rows, RowReader& reader, const std::wstring& name) {
  if (IsBlank(name)) {
    reader.RefuseRow(Message::VrpNoName);
    return false;
  }
  const auto [first, added] = first_rows.try_emplace(NameKey(name), reader.row().Id());
  if (!added) {
    reader.Refuse(Message::VrpDuplicateName(reader.class_name(), std::to_wstring(reader.row().Id()),
                                            std::to_wstring(first->second)));
    return false;
  }
  return true;
}

/// Refuses a row without a name of its own; else the name stands for the row's entry `index` in its list.
bool AddName(std::map<std::wstring, size_t>& names, std::map<std::wstring, int64_t>& first_rows, RowReader& reader,
             const std::wstring& name, size_t index) {
  if (!HasOwnName(first_rows, reader, name)) return false;
  names.try_emplace(NameKey(name), index);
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
  double earliest_start = 0;  ///< UTC; as given, until the orders are read, on a route without a start depot.
  double latest_start = 0;
  /// Without a start depot, the route starts at its first order: its start times are local to the orders.
  bool starts_at_orders = false;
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

/// A row of a class that has been located, and its location record; none where the row could not be placed.
struct LocatedRow {
  int32_t object_id;
  const LocationRecord* record;
};

/// The rows of a class as a search gives them, by object ID, whether they could be placed or not: of two rows with
/// one name, the later is refused, wherever each lies. A row whose location cannot be used has no record here, also
/// where invalid locations are not ignored and the locator kept it.
std::vector<LocatedRow> RowsInSearchOrder(const ClassLocations& located) {
  std::vector<LocatedRow> rows;
  for (const LocationRecord& record : located.records)
    rows.push_back({record.object_id, located.invalid.contains(record.object_id) ? nullptr : &record});
  for (const int32_t id : located.invalid) {
    if (std::ranges::find(located.records, id, &LocationRecord::object_id) == located.records.end())
      rows.push_back({id, nullptr});
  }
  std::ranges::stable_sort(rows, {}, &LocatedRow::object_id);
  return rows;
}

/// Depots and orders are drawn, and zones and the engine place them, by their points.
bool HasNoPoint(const Row& row) {
  const Ref<Geometry> shape = row.Shape();
  return !shape || shape->IsEmpty();
}

/// A route turns around at its depots, so a depot cannot forbid that. Tells whether the row is refused for it.
bool RefuseDepotCurbApproach(RowReader& reader) {
  const std::optional<int32_t> curb = reader.Integer(kCurbApproachField);
  if (!curb || (*curb >= 0 && *curb <= 2)) return false;
  reader.RefuseRow(*curb == 3 ? Message::VrpNoUTurnDepot : Message::VrpInvalidCurbApproach);
  return true;
}

/// The windows of a depot at its place; a depot has no violations.
PendingDepot ReadDepotWindows(Reading& reading, RowReader& reader, const LocationRecord& record, DateMix& dates) {
  PendingDepot window{
      {.first = ReadWindow(reading, reader, L"TimeWindowStart", L"TimeWindowEnd", kDepotsClass, record),
       .second = ReadWindow(reading, reader, L"TimeWindowStart2", L"TimeWindowEnd2", kDepotsClass, record),
       .hard = true}};
  CheckWindows(reader, window.window, 0);
  dates.Add(reader);
  return window;
}

/// A depot that could not be placed is refused even where invalid locations are ignored: a route that names it would
/// otherwise start somewhere else. Its name is known, so that the route is not told of an unknown depot as well. Its
/// other values are checked as a placed depot's: a curb approach out of range, which keeps the locator from placing
/// the row in the first place, and its windows. A fault of those gives it the status of invalid values.
void RefuseUnplacedDepot(Reading& reading, RowReader& reader, DateMix& dates) {
  Row& row = reader.row();
  if (HasNoPoint(row)) reader.FailInput(Message::VrpEmptyGeometry);
  reader.RefuseRow(HasLocationStatus(row, LocationStatus::kElementNotTraversable) ? Message::VrpNotTraversable
                                                                                  : Message::VrpRowUnlocated);
  MarkUnplaced(row);
  const int unplaced = reader.refusals();
  RefuseDepotCurbApproach(reader);
  ReadDepotWindows(reading, reader, LocationRecord{.object_id = row.Id32()}, dates);
  if (reader.refusals() > unplaced) WriteLocationStatus(row, LocationStatus::kInvalidFieldValues);
}

/// Hands each row of a located class to `read` in the order of a search, by object ID, placed or not: its reader, its
/// name and its location record, null where it could not be placed. A row without a name of its own, or with
/// another's, is refused for that alone, whatever else it holds: none of its values is read. Until a row is taken, its
/// name points nowhere, not at the next row that takes its place in the list.
template <class Read>
void ReadNamedRows(Reading& reading, Table& table, std::wstring_view class_name, const ClassLocations& located,
                   std::map<std::wstring, size_t>& names, Read read) {
  std::map<std::wstring, int64_t> first_rows;
  RandomAccessCursor rows(table);
  for (const LocatedRow& located_row : RowsInSearchOrder(located)) {
    const Ref<Row> row = rows.Get(located_row.object_id);
    RowReader reader(reading.session, class_name, *row, reading.any_bad);
    const std::wstring name = reader.Text(kNameField);
    if (!AddName(names, first_rows, reader, name, SIZE_MAX)) {
      reader.MarkStatus();
      continue;
    }
    read(reader, name, located_row.record);
  }
}

std::vector<PendingDepot> ReadDepots(Reading& reading) {
  Inputs& inputs = reading.inputs;
  ClassLocations located = reading.session.ValidateLocationsBeforeSolve(*inputs.depots_table);
  // The cost matrix would leave out a place that cannot be travelled, and every route from it unserved.
  reading.session.ValidateTraversableLocations(located);
  std::vector<PendingDepot> pending;
  DateMix dates;
  ReadNamedRows(reading, *inputs.depots_table, kDepotsClass, located, inputs.depot_by_name,
                [&](RowReader& reader, const std::wstring& name, const LocationRecord* record) {
                  if (!record) return RefuseUnplacedDepot(reading, reader, dates);
                  DepotInput depot{.object_id = record->object_id, .name = name, .location = *record};
                  if (HasNoPoint(reader.row())) reader.FailInput(Message::VrpEmptyGeometry);
                  RefuseDepotCurbApproach(reader);
                  const PendingDepot window = ReadDepotWindows(reading, reader, *record, dates);
                  reader.MarkStatus();
                  if (reader.bad()) return;
                  inputs.depot_by_name[NameKey(name)] = inputs.depots.size();
                  inputs.depots.push_back(std::move(depot));
                  pending.push_back(window);
                });
  dates.Check(reading, kDepotsClass);
  reading.depot_dates = dates.rows();
  return pending;
}

/// An AssignmentRule out of range is passed over, with a warning, for the default.
OrderRule ReadOrderRule(const RowReader& reader) {
  const std::optional<double> rule = reader.Number(L"AssignmentRule");
  if (!rule) return OrderRule::kOverride;
  if (*rule < 0 || *rule > 5 || *rule != std::floor(*rule)) {
    reader.Warn(Message::VrpInvalidOrderRule(reader.class_name(), reader.identity()));
    return OrderRule::kOverride;
  }
  return static_cast<OrderRule>(static_cast<int32_t>(*rule));
}

/// The orders that their AssignmentRule keeps out of the solve, whose places therefore do not matter.
std::set<int32_t> ExcludedOrderIds(Table& orders) {
  std::set<int32_t> excluded;
  const int rule = orders.FindField(L"AssignmentRule");
  if (rule < 0) return excluded;
  for (const Row& row : orders.Search()) {
    if (!row.IsNull(rule) && row.Double(rule) == static_cast<double>(OrderRule::kExclude)) excluded.insert(row.Id32());
  }
  return excluded;
}

void ReadOrderWindows(Reading& reading, RowReader& reader, const LocationRecord& record, PendingOrder& order) {
  const double field_seconds = reading.SecondsPerField();
  order.window = {.first = ReadWindow(reading, reader, L"TimeWindowStart", L"TimeWindowEnd", kOrdersClass, record),
                  .second = ReadWindow(reading, reader, L"TimeWindowStart2", L"TimeWindowEnd2", kOrdersClass, record),
                  .max_violation = reader.Duration(L"MaxViolationTime", field_seconds),
                  .max_violation2 = reader.Duration(L"MaxViolationTime2", field_seconds)};
  CheckWindows(reader, order.window, field_seconds / kSecondsPerDay);
  CheckViolationHasEnd(reader, L"MaxViolationTime", L"TimeWindowEnd");
  CheckViolationHasEnd(reader, L"MaxViolationTime2", L"TimeWindowEnd2");
}

/// The times at which the order's goods arrive at its depot and must leave it.
void ReadOrderTransfers(Reading& reading, RowReader& reader, const LocationRecord& record, PendingOrder& order,
                        DateMix& dates) {
  order.inbound = ReadTime(reading, reader, L"InboundArriveTime", kOrdersClass, record, Message::VrpInboundBefore1970,
                           Message::VrpInboundAfter9999);
  order.outbound = ReadTime(reading, reader, L"OutboundDepartTime", kOrdersClass, record,
                            Message::VrpOutboundBefore1970, Message::VrpOutboundAfter9999);
  if (order.inbound && record.HasElement()) reading.clock.Note(*order.inbound);
  if (order.outbound && record.HasElement()) reading.clock.Note(*order.outbound);
  dates.Add(reader);
  if (order.inbound && order.outbound && *order.outbound < *order.inbound)
    reader.RefuseRow(Message::VRPInboundAfterOutbound);
}

void ReadOrderLoads(Reading& reading, RowReader& reader, PendingOrder& order) {
  order.dropoff = ReadQuantities(reading, reader, kDeliveryQuantityFields, reading.delivery_totals,
                                 Message::VrpNegativeDelivery, Message::VrpDeliveryTooLarge);
  order.pickup = ReadQuantities(reading, reader, kPickupQuantityFields, reading.pickup_totals,
                                Message::VrpNegativePickup, Message::VrpPickupTooLarge);
  order.revenue = reader.NonNegative(L"Revenue", Message::VRPNegativeRevenue).value_or(0);
  if (order.revenue > kMostRevenue) reader.RefuseRow(Message::VRPRevenueOverBillion);
}

/// The values of an order that need no other row, in the order in which they are checked: its shape, service time,
/// windows, the times of its goods at the depot, and its loads.
void ReadOrderValues(Reading& reading, RowReader& reader, const LocationRecord& record, PendingOrder& order,
                     DateMix& dates) {
  if (HasNoPoint(reader.row())) reader.RefuseRow(Message::VrpEmptyGeometry);
  order.service_time = reader
                           .Duration(L"ServiceTime", reading.SecondsPerField(), Message::VrpNegativeServiceTime,
                                     Message::VrpServiceTimeOverYear)
                           .value_or(0);
  ReadOrderWindows(reading, reader, record, order);
  ReadOrderTransfers(reading, reader, record, order, dates);
  ReadOrderLoads(reading, reader, order);
  CountQuantities(reading, reader, kDeliveryQuantityFields, false);
  CountQuantities(reading, reader, kPickupQuantityFields, false);
}

/// Only orders that keep to a route, or are excluded, read RouteName and Sequence: the solve places the others,
/// anchored ones too. The route must be one in the solve, or one out of it for an excluded order, and the Sequence
/// must go with it. A route refused for its own values is known, and told of under its own row.
void ReadOrderRoute(const Reading& reading, RowReader& reader, PendingOrder& order) {
  const bool excluded = order.rule == OrderRule::kExclude;
  if (!excluded && !KeepsRoute(order.rule)) return;
  order.route_name = reader.Text(kRouteNameField);
  const bool named = !IsBlank(order.route_name);
  if (named) {
    const std::wstring key = NameKey(order.route_name);
    const bool included = reading.inputs.route_by_name.contains(key);
    if (!included && !reading.excluded_routes.contains(key)) {
      reader.RefuseRow(Message::VrpUnknownRoute);
    } else if (excluded && included) {
      reader.RefuseRow(Message::VRPExcludedOnIncludedRoute);
    } else if (!excluded && !included) {
      reader.RefuseRow(Message::VRPKeptOnExcludedRoute);
    }
  } else if (!excluded) {
    reader.RefuseRow(Message::VrpPreservingWithoutRoute);
  }
  if (const auto sequence = reader.Number(kSequenceField)) {
    // A Sequence of 0 only places the order before those of 1 and more.
    order.sequence = static_cast<int32_t>(*sequence);
    if (*sequence < 0) {
      reader.RefuseRow(Message::VrpNegativeSequence);
    } else if (!named) {
      reader.RefuseRow(Message::VRPSequenceWithoutRoute);
    }
  } else if (named && order.rule == OrderRule::kPreserveRouteAndSequence) {
    reader.RefuseRow(Message::VRPRouteWithoutSequence);
  }
}

/// An order may be served from either side, from one, or without a U-turn: any other curb approach is refused rather
/// than read as either side.
void RefuseOrderCurbApproach(RowReader& reader) {
  const std::optional<int32_t> curb = reader.Integer(kCurbApproachField);
  if (curb && (*curb < 0 || *curb > 3)) reader.RefuseRow(Message::VrpInvalidCurbApproach);
}

/// An order that its AssignmentRule keeps out of the solve is checked and known by name, so that a pair of it and an
/// order in the solve is refused for their rules, not as unknown.
void NoteExcludedOrder(Reading& reading, RowReader& reader, const LocationRecord& record) {
  Inputs& inputs = reading.inputs;
  const std::wstring name = reader.Text(kNameField);
  inputs.excluded_orders.push_back(record.object_id);
  PendingOrder order{.rule = OrderRule::kExclude};
  ReadOrderRoute(reading, reader, order);
  const std::optional<int32_t> route = reading.RouteIdOf(reader.Text(kRouteNameField));
  const std::optional<double> sequence = reader.Number(kSequenceField);
  reading.excluded_order_places.try_emplace(NameKey(name), route.value_or(-1),
                                            sequence && *sequence >= 0 ? static_cast<int32_t>(*sequence) : -1);
  // The row keeps what an earlier solve wrote in it, but not a refusal of its values that no longer holds.
  if (!reader.bad() && HasLocationStatus(reader.row(), LocationStatus::kInvalidFieldValues))
    WriteLocationStatus(reader.row(), LocationStatus::kOk);
  reader.MarkStatus();
}

/// An order without a place is told of and known by name, so that a pair with it is left out rather than refused, and
/// keeps its rule, which its pair must share. Where invalid locations are not ignored it fails the solve, once every
/// class is read, as not located; else it is left out. Its values are checked as any order's: a bad one fails the
/// solve, and gives the row the status of invalid values.
void NoteUnplacedOrder(Reading& reading, RowReader& reader, DateMix& dates) {
  Row& row = reader.row();
  const OrderRule rule = ReadOrderRule(reader);
  reading.unplaced_orders.try_emplace(NameKey(reader.Text(kNameField)), rule);
  if (rule == OrderRule::kExclude) return;
  // What it keeps to is told of first, then its place, its curb approach, its shape and its other values.
  PendingOrder order{.rule = rule};
  ReadOrderRoute(reading, reader, order);
  reading.session.messages().AddWarning((HasLocationStatus(row, LocationStatus::kElementNotTraversable)
                                             ? Message::VrpNotTraversable
                                             : Message::VrpRowUnlocated)(reader.class_name(), reader.identity()),
                                        E_FAIL);
  const bool left_out = reading.session.definition().ignore_invalid_locations;
  if (!left_out) {
    reading.any_bad = true;
    MarkUnplaced(row);
  }
  RefuseOrderCurbApproach(reader);
  // Without a place, its times are taken as they stand.
  ReadOrderValues(reading, reader, LocationRecord{.object_id = row.Id32()}, order, dates);
  reader.MarkStatus();
  if (reader.bad() || !left_out) return;
  const RouteInput* route = KeepsRoute(rule) ? reading.inputs.FindRoute(reader.Text(kRouteNameField)) : nullptr;
  const std::optional<double> sequence = reader.Number(kSequenceField);
  reading.ignored_orders.push_back(
      {.object_id = row.Id32(),
       .route = route ? route->name : std::wstring(),
       .sequence = route && sequence && *sequence >= 0 ? static_cast<int32_t>(*sequence) : -1});
}

std::vector<PendingOrder> ReadOrders(Reading& reading) {
  Inputs& inputs = reading.inputs;
  const std::set<int32_t> excluded = ExcludedOrderIds(*inputs.orders_table);
  ClassLocations located = reading.session.ValidateLocationsBeforeSolve(*inputs.orders_table, {}, excluded);
  // Else the cost matrix would leave out such a place, and the order would seem merely unreached.
  reading.session.ValidateTraversableLocations(located, excluded);
  std::vector<PendingOrder> pending;
  DateMix dates;
  // An order without a name of its own is refused for that alone, whatever its rule.
  ReadNamedRows(reading, *inputs.orders_table, kOrdersClass, located, inputs.order_by_name,
                [&](RowReader& reader, const std::wstring& name, const LocationRecord* record) {
                  if (!record) return NoteUnplacedOrder(reading, reader, dates);
                  PendingOrder order{.rule = ReadOrderRule(reader)};
                  if (order.rule == OrderRule::kExclude) return NoteExcludedOrder(reading, reader, *record);
                  // What it keeps to is told of first, then its curb approach and its other values.
                  ReadOrderRoute(reading, reader, order);
                  RefuseOrderCurbApproach(reader);
                  ReadOrderValues(reading, reader, *record, order, dates);
                  OrderInput input{
                      .object_id = record->object_id, .name = name, .location = *record, .side = record->curb_approach};
                  reader.MarkStatus();
                  if (reader.bad()) return;
                  inputs.order_by_name[NameKey(name)] = inputs.orders.size();
                  inputs.orders.push_back(std::move(input));
                  pending.push_back(std::move(order));
                });
  dates.Check(reading, kOrdersClass);
  reading.order_dates = dates.rows();
  return pending;
}

/// A point barrier needs a shape, and closes the traffic of one side or of both: "No U-turn" and the values above it
/// are for stops. A barrier must also lie on an element of the network as it is now, or the network has changed
/// since it was located. Each fault makes the input invalid; a barrier that is merely not located is left out by the
/// matrix.
void CheckPointBarriers(Reading& reading) {
  const Ref<Table> barriers = reading.session.GetInputClass(kBarriersClass);
  if (!barriers) return;
  const int curb_field = barriers->FindField(kCurbApproachField);
  const auto identity = [](int64_t id) { return fmt::format(L"ObjectID = {}", id); };
  std::set<int32_t> refused;
  RandomAccessCursor rows(*barriers);
  for (const int64_t id : barriers->SelectIds()) {
    const Ref<Row> row = rows.Get(id);
    RowReader reader(reading.session, kBarriersClass, *row, reading.any_bad);
    reader.Identify(identity(id));
    const Ref<Geometry> shape = row->Shape();
    if (!shape || shape->IsEmpty()) {
      reader.RefuseRow(Message::VrpRowUnlocated);
      WriteLocationStatus(*row, LocationStatus::kNotLocated);
    }
    if (curb_field >= 0 && row->Value(curb_field).TryInt32().value_or(0) > 2) {
      reader.RefuseRow(Message::VrpInvalidCurbApproach);
      WriteLocationStatus(*row, LocationStatus::kInvalidFieldValues);
    }
    if (reader.bad()) refused.insert(row->Id32());
  }
  for (const int32_t id : MarkLocationsWithoutElement(reading.session.network(), *barriers, refused)) {
    reading.session.messages().AddWarning(Message::VrpNoNetworkElement(std::wstring(kBarriersClass), identity(id)),
                                          E_FAIL);
    reading.any_bad = true;
  }
}

/// The start times of the routes without a start depot are local to the orders, which must share a time zone at them.
/// Told of only once the rows are sound and their dates alike: a route whose start depot was refused comes here too,
/// and its input is refused for the depot alone.
void PlaceStartsAtOrders(Reading& reading, std::vector<PendingRoute>& routes) {
  std::vector<LocationRecord> places;
  for (const OrderInput& order : reading.inputs.orders) places.push_back(order.location);
  if (!places.empty()) reading.inputs.orders_place = places.front();
  // A depot without an element is refused elsewhere.
  for (const DepotInput& depot : reading.inputs.depots) {
    if (depot.location.HasElement()) reading.depot_and_order_places.push_back(depot.location);
  }
  reading.depot_and_order_places.insert(reading.depot_and_order_places.end(), places.begin(), places.end());
  for (PendingRoute& route : routes) {
    if (!route.starts_at_orders) continue;
    for (double* start : {&route.earliest_start, &route.latest_start}) {
      const std::optional<double> utc = reading.clock.ToUtcShared(*start, kRoutesClass, places);
      if (!utc) {
        reading.starts_ambiguous = true;
        continue;
      }
      *start = *utc;
      reading.clock.Note(*start);
    }
  }
}

/// The reading of one row of "Routes" into the route and its limits. What it refuses is told under the row, which
/// then adds no route.
class RouteRowReading {
 public:
  RouteRowReading(Reading& reading, RowReader& reader, int32_t id)
      : reading_(reading),
        inputs_(reading.inputs),
        reader_(reader),
        field_seconds_(reading.SecondsPerField()),
        meters_per_field_(reading.settings.MetersPerDistanceUnit()),
        route_{.object_id = id, .name = reader.Text(kNameField)} {}

  void Read() {
    route_.start_depot = Depot(L"StartDepotName", Message::VrpUnknownStartDepot);
    route_.end_depot = Depot(L"EndDepotName", Message::VrpUnknownEndDepot);
    if (IsBlank(reader_.Text(L"StartDepotName")) && IsBlank(reader_.Text(L"EndDepotName")))
      reader_.RefuseRow(Message::VRPRouteWithoutDepots);
    limits_.starts_at_orders = !route_.start_depot;
    ReadServiceTimes();
    ReadStartTimes();
    ReadCapacities();
    const Overtime overtime = ReadCosts();
    ReadMaxOrderCount();
    ReadWorkday(overtime);
  }

  const RouteInput& route() const { return route_; }
  const PendingRoute& limits() const { return limits_; }

 private:
  /// The overtime cost of the row, which the workday checks against its start.
  struct Overtime {
    bool cost_given = false;
    bool cost_accepted = false;
  };

  const DepotInput* Depot(std::wstring_view field, const ResourceString& unknown) {
    const std::wstring name = reader_.Text(field);
    if (IsBlank(name)) return nullptr;
    const DepotInput* found = inputs_.FindDepot(name);
    // A depot that was refused has been reported already: that end of the route is left without a depot.
    if (!found && !inputs_.depot_by_name.contains(NameKey(name))) reader_.RefuseRow(unknown);
    return found;
  }

  void ReadServiceTimes() {
    limits_.start_service =
        ServiceTime(L"StartDepotName", L"StartDepotServiceTime", Message::VrpStartServiceWithoutDepot,
                    Message::VrpNegativeStartService, Message::VrpStartServiceOverYear);
    limits_.end_service = ServiceTime(L"EndDepotName", L"EndDepotServiceTime", Message::VrpEndServiceWithoutDepot,
                                      Message::VrpNegativeEndService, Message::VrpEndServiceOverYear);
    limits_.delay =
        reader_.Duration(L"ArriveDepartDelay", field_seconds_, Message::VrpNegativeDelay, Message::VrpDelayOverYear)
            .value_or(0);
  }

  /// A service time belongs to a depot that the route names.
  double ServiceTime(std::wstring_view depot_field, std::wstring_view field, const ResourceString& no_depot,
                     const ResourceString& negative, const ResourceString& over_year) {
    if (IsBlank(reader_.Text(depot_field)) && reader_.Number(field)) {
      reader_.RefuseRow(no_depot);
      return 0;
    }
    return reader_.Duration(field, field_seconds_, negative, over_year).value_or(0);
  }

  void ReadStartTimes() {
    const std::optional<double> earliest =
        StartTime(L"EarliestStartTime", kDefaultEarliestRouteStart, Message::VRPEarliestStartBefore1970,
                  Message::VRPEarliestStartAfter9999);
    const std::optional<double> latest = StartTime(L"LatestStartTime", kDefaultLatestRouteStart,
                                                   Message::VRPLatestStartBefore1970, Message::VRPLatestStartAfter9999);
    if (!earliest || !latest) return;
    // Both start times carry a date, or neither does.
    const bool earliest_dated = *earliest >= 1;
    const bool latest_dated = *latest >= 1;
    if (!earliest_dated && latest_dated) {
      reader_.RefuseRow(Message::VRPEarliestStartWithoutDate);
    } else if (earliest_dated && !latest_dated) {
      reader_.RefuseRow(Message::VRPLatestStartWithoutDate);
    } else {
      limits_.earliest_start = InUtc(*earliest);
      limits_.latest_start = InUtc(*latest);
      if (limits_.latest_start < limits_.earliest_start) reader_.RefuseRow(Message::VRPEarliestAfterLatest);
    }
  }

  /// A start time is a date between 1970 and 9999, or a time of day on the default date; nothing when refused.
  std::optional<double> StartTime(std::wstring_view field, double fallback, const ResourceString& before_1970,
                                  const ResourceString& after_9999) {
    const double given = reader_.Number(field).value_or(fallback);
    switch (FaultOfTime(given)) {
      case DateFault::kBefore1970:
        reader_.RefuseRow(before_1970);
        return std::nullopt;
      case DateFault::kAfter9999:
        reader_.RefuseRow(after_9999);
        return std::nullopt;
      case DateFault::kNone:
        break;
    }
    reader_.NoteTime(given);
    reading_.dates.Note(reading_.clock.OnDefaultDay(given), reader_.class_name(), reader_.identity(), field);
    return given;
  }

  /// A start at the start depot is local to it; one at the orders stays as given until the orders are read.
  double InUtc(double value) {
    if (limits_.starts_at_orders) return value;
    const LocationRecord at = route_.start_depot ? route_.start_depot->location : LocationRecord{};
    const double utc = reading_.clock.ToUtc(value, kRoutesClass, at);
    reading_.clock.Note(utc);
    return utc;
  }

  void ReadCapacities() {
    CountQuantities(reading_, reader_, kCapacityFields, true);
    bool negative_capacity = false;
    for (size_t k = 0; k < kCapacityFields.size(); ++k) {
      const std::optional<double> capacity = reader_.Number(kCapacityFields[k]);
      if (capacity && !(*capacity >= 0)) negative_capacity = true;
      // A dimension that a route leaves null does not limit it.
      limits_.capacities[k] = capacity && *capacity >= 0 ? *capacity : kInfinity;
    }
    if (negative_capacity) reader_.RefuseRow(Message::VrpNegativeCapacity);
  }

  Overtime ReadCosts() {
    VRP::Cost_params& costs = limits_.costs;
    costs.fixed_cost = AtMostABillion(reader_.NonNegative(L"FixedCost", Message::VrpNegativeFixedCost),
                                      Message::VrpFixedCostOverBillion)
                           .value_or(0);
    const std::optional<double> time_cost = reader_.Number(L"CostPerUnitTime");
    bool time_cost_accepted = true;
    if (time_cost && !(*time_cost > 0)) {
      reader_.RefuseRow(Message::VrpCostPerTimeNotPositive);
      time_cost_accepted = false;
    } else if (time_cost && *time_cost > kMostCost) {
      reader_.RefuseRow(Message::VrpCostPerTimeOverBillion);
      time_cost_accepted = false;
    }
    costs.cost_per_unit_time = time_cost.value_or(1);
    // Overtime costs at least what regular time does.
    const std::optional<double> overtime_cost = reader_.Number(L"CostPerUnitOvertime");
    bool overtime_cost_accepted = overtime_cost.has_value();
    if (overtime_cost && !(*overtime_cost > 0)) {
      reader_.RefuseRow(Message::VrpCostPerOvertimeNotPositive);
      overtime_cost_accepted = false;
    } else if (overtime_cost && *overtime_cost > kMostCost) {
      reader_.RefuseRow(Message::VrpCostPerOvertimeOverBillion);
      overtime_cost_accepted = false;
    } else if (overtime_cost && time_cost_accepted && *overtime_cost < costs.cost_per_unit_time) {
      reader_.RefuseRow(Message::VrpOvertimeBelowTime);
      overtime_cost_accepted = false;
    }
    costs.cost_per_unit_overtime = overtime_cost.value_or(costs.cost_per_unit_time);
    if (!reading_.has_distance && reader_.Number(L"CostPerUnitDistance")) {
      reader_.RefuseRow(Message::VrpDistanceCostWithoutDistance);
    } else {
      costs.cost_per_unit_distance =
          AtMostABillion(reader_.NonNegative(L"CostPerUnitDistance", Message::VrpNegativeCostPerDistance),
                         Message::VrpCostPerDistanceOverBillion)
              .value_or(0);
    }
    return {.cost_given = overtime_cost.has_value(), .cost_accepted = overtime_cost_accepted};
  }

  /// No cost may be above a billion.
  std::optional<double> AtMostABillion(std::optional<double> value, const ResourceString& too_large) {
    if (value && *value > kMostCost) {
      reader_.RefuseRow(too_large);
      return std::nullopt;
    }
    return value;
  }

  void ReadMaxOrderCount() {
    const auto count = reader_.Number(L"MaxOrderCount");
    if (!count) return;
    // A count of orders is whole: a fraction goes to the nearest, a half to the even one, as an integer field takes
    // it.
    const double whole = std::nearbyint(*count);
    if (!(whole >= 1)) {
      reader_.RefuseRow(Message::VrpMaxOrderCountNotPositive);
    } else if (whole > kMostOrdersOfARoute) {
      reader_.RefuseRow(Message::VRPMaxOrderCountTooLarge);
    } else {
      limits_.max_orders = static_cast<int32_t>(whole);
    }
  }

  void ReadWorkday(const Overtime& overtime) {
    limits_.overtime_start =
        Limit(L"OvertimeStartTime", Message::VRPOvertimeStartNotPositive, Message::VrpOvertimeStartOverYear);
    if (reader_.Number(L"OvertimeStartTime") && !overtime.cost_given) {
      reader_.RefuseRow(Message::VrpOvertimeStartWithoutCost);
    } else if (overtime.cost_accepted && !reader_.Number(L"OvertimeStartTime")) {
      // Without a start, no time is overtime.
      reader_.Warn(Message::VrpOvertimeCostWithoutStart(reader_.class_name(), reader_.identity()));
    }
    limits_.max_travel_time =
        Limit(L"MaxTotalTravelTime", Message::VrpMaxTravelTimeNotPositive, Message::VrpMaxTravelTimeOverYear);
    ReadMaxDistance();
    limits_.max_total_time =
        Limit(L"MaxTotalTime", Message::VrpMaxTotalTimeNotPositive, Message::VrpMaxTotalTimeOverYear);
    if (limits_.max_total_time && limits_.max_travel_time && *limits_.max_travel_time > *limits_.max_total_time)
      reader_.RefuseRow(Message::VrpTotalBelowTravel);
  }

  /// A limit of the workday leaves some room: zero or less is refused, not taken for no limit.
  std::optional<double> Limit(std::wstring_view field, const ResourceString& not_positive,
                              const ResourceString& over_year) {
    const std::optional<double> value = reader_.Number(field);
    if (value && !(*value > 0)) {
      reader_.RefuseRow(not_positive);
      return std::nullopt;
    }
    return reader_.Duration(field, field_seconds_, Message::VrpNegativeValue, over_year);
  }

  void ReadMaxDistance() {
    const auto distance = reader_.Number(L"MaxTotalDistance");
    if (!distance) return;
    if (!reading_.has_distance) {
      reader_.RefuseRow(Message::VrpMaxDistanceWithoutDistance);
    } else if (!(*distance > 0)) {
      reader_.RefuseRow(Message::VrpMaxDistanceNotPositive);
    } else if (*distance * meters_per_field_ > kMostRouteMeters) {
      reader_.RefuseRow(Message::VrpMaxDistanceOverMillionKilometers);
    } else {
      limits_.max_distance = *distance * meters_per_field_;
    }
  }

  Reading& reading_;
  Inputs& inputs_;
  RowReader& reader_;
  const double field_seconds_;
  const double meters_per_field_;
  RouteInput route_;
  PendingRoute limits_;
};

std::vector<PendingRoute> ReadRoutes(Reading& reading) {
  Inputs& inputs = reading.inputs;
  std::vector<PendingRoute> pending;
  std::map<std::wstring, int64_t> first_rows;
  DateMix dates;
  std::vector<int64_t> ids;
  for (const Row& row : inputs.routes_table->Search()) ids.push_back(row.Id());
  for (const int64_t id : ids) {
    const Ref<Row> row = inputs.routes_table->GetRow(id);
    RowReader reader(reading.session, kRoutesClass, *row, reading.any_bad);
    // A route without a name of its own is refused for that alone, excluded or not: none of its values is read.
    const std::wstring name = reader.Text(kNameField);
    if (!HasOwnName(first_rows, reader, name)) continue;
    const std::optional<double> rule = reader.Number(L"AssignmentRule");
    if (rule && *rule == 0) {
      reading.excluded_routes.try_emplace(NameKey(name), static_cast<int32_t>(id));
      continue;
    }
    // Until the route is taken, its name points nowhere, not at the next route that takes its place in the list.
    inputs.route_by_name.try_emplace(NameKey(name), SIZE_MAX);
    // Any rule but exclusion is taken for the default, which includes the route.
    if (rule && *rule != 1) reader.Warn(Message::VrpInvalidRouteRule(reader.class_name(), reader.identity()));
    RouteRowReading route(reading, reader, static_cast<int32_t>(id));
    route.Read();
    dates.Count(reader);
    if (reader.bad()) continue;
    inputs.route_by_name[NameKey(name)] = inputs.routes.size();
    inputs.routes.push_back(route.route());
    pending.push_back(route.limits());
    for (size_t k = 0; k < reading.unlimited.size(); ++k)
      reading.unlimited[k] |= std::isinf(pending.back().capacities[k]);
  }
  dates.Check(reading, kRoutesClass);
  reading.route_dates = dates.rows();
  return pending;
}

/// Depots first, then orders: the node of each is its place in this list.
std::vector<InternalCostMatrix::Place> NumberNodes(Inputs& inputs) {
  std::vector<InternalCostMatrix::Place> places;
  for (DepotInput& depot : inputs.depots) {
    depot.node = static_cast<int32_t>(places.size());
    places.push_back({kDepotsClass, depot.location});
  }
  // An order without U-turns is passed in one of two ways: three places, of approach 3, 2 and 1, stand for it.
  for (OrderInput& order : inputs.orders) {
    order.node = static_cast<int32_t>(places.size());
    places.push_back({kOrdersClass, order.location});
    if (order.location.curb_approach != CurbApproach::kNoUTurn) continue;
    for (const CurbApproach side : {CurbApproach::kLeftSide, CurbApproach::kRightSide}) {
      LocationRecord passed = order.location;
      passed.curb_approach = side;
      (side == CurbApproach::kLeftSide ? order.left_node : order.right_node) = static_cast<int32_t>(places.size());
      places.push_back({kOrdersClass, passed});
    }
  }
  return places;
}

[[noreturn]] void RefuseInjectedLocations() {
  throw HrException(vrp_error::kEngineError, Message::VRPInjectedLocationInvalid);
}

/// Gives the depots and orders the nodes that the engine supplied: a record for each depot first, then the orders'.
/// Answers the depots' nodes.
std::vector<int32_t> PlaceInjected(Inputs& inputs, const std::vector<VRP::InjectedLocation>& records) {
  if (records.size() < inputs.depots.size()) RefuseInjectedLocations();
  std::vector<int32_t> depot_nodes;
  for (size_t k = 0; k < records.size(); ++k) {
    const VRP::InjectedLocation& record = records[k];
    if (k < inputs.depots.size()) {
      const auto depot = std::ranges::find(inputs.depots, record.object_id, &DepotInput::object_id);
      if (depot == inputs.depots.end()) RefuseInjectedLocations();
      depot->node = record.node;
      depot_nodes.push_back(record.node);
      continue;
    }
    OrderInput* order = inputs.OrderById(record.object_id);
    if (!order) RefuseInjectedLocations();
    order->node = record.node;
    // An order without side nodes is served at its one node, whichever way it is passed. A record says that with a
    // left node of -2 or less; -1 is no node, which the side of an order that has sides cannot be.
    const bool has_sides = record.left_node > -2;
    if (has_sides && record.left_node == VRP::no_node) RefuseInjectedLocations();
    order->left_node = has_sides ? record.left_node : VRP::no_node;
    order->right_node = has_sides ? record.right_node : VRP::no_node;
    if (order->side == CurbApproach::kNoUTurn && !has_sides) order->side = CurbApproach::kEitherSide;
  }
  return depot_nodes;
}

/// Every depot and order must have a node of the matrix, and so must both sides of an order that has them.
void CheckInjectedNodes(const Inputs& inputs) {
  const int32_t count = inputs.matrix->node_count();
  const auto within = [count](int32_t node) { return node >= 0 && node < count; };
  for (const DepotInput& depot : inputs.depots) {
    if (!within(depot.node)) RefuseInjectedLocations();
  }
  for (const OrderInput& order : inputs.orders) {
    if (!within(order.node)) RefuseInjectedLocations();
    if (order.left_node != VRP::no_node && !(within(order.left_node) && within(order.right_node)))
      RefuseInjectedLocations();
  }
}

/// The engine's depots and orders take the nodes that the engine supplied, once all are known to be in its matrix.
void GiveEngineNodes(Inputs& inputs) {
  VRP::Problem& problem = *inputs.problem;
  for (const DepotInput& depot : inputs.depots) {
    if (VRP::Depot* engine = problem.find_depot(depot.object_id)) engine->set_location(depot.node);
  }
  for (const OrderInput& order : inputs.orders) {
    VRP::Order* engine = problem.find_order(order.object_id);
    if (!engine) continue;
    engine->set_location(order.node);
    if (order.left_node != VRP::no_node) engine->set_curb_location(order.left_node, order.right_node);
  }
}

void AddDepots(Reading& reading, const std::vector<PendingDepot>& pending) {
  VRP::Problem& problem = *reading.inputs.problem;
  for (size_t k = 0; k < pending.size(); ++k) {
    const DepotInput& input = reading.inputs.depots[k];
    VRP::Depot* depot = problem.add_depot(input.object_id);
    if (!depot) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    depot->location = reading.coordinates.ToEngine(input.location.x, input.location.y);
    depot->set_location(input.node);
    depot->time_window = EngineWindow(reading.clock, pending[k].window);
  }
}

void AddRoutes(Reading& reading, const std::vector<PendingRoute>& pending) {
  Inputs& inputs = reading.inputs;
  VRP::Problem& problem = *inputs.problem;
  const Clock& clock = reading.clock;
  // Costs per unit of the time fields become costs per impedance unit.
  const double field_units_per_impedance = clock.ToField(VRP::Duration{1});
  for (size_t k = 0; k < pending.size(); ++k) {
    const RouteInput& input = inputs.routes[k];
    const PendingRoute& limits = pending[k];
    inputs.route_costs.push_back(
        std::make_unique<CachedImpedanceCalc>(inputs.matrix->costs(), clock.Duration(limits.delay)));
    VRP::Route* route = problem.add_route(input.object_id, *inputs.route_costs.back());
    if (!route) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    const Ref<Row> row = inputs.routes_table->GetRow(input.object_id);
    RowReader reader(reading.session, kRoutesClass, *row, reading.any_bad);
    const auto accept = [&](VRP::Status status, std::wstring_view field) {
      if (status != VRP::Status::kOk) reader.RefuseField(field);
    };
    const auto depot_of = [&](const DepotInput* depot) { return &problem.depots().at(depot->object_id); };
    if (input.start_depot) {
      accept(route->SetStartDepot(*depot_of(input.start_depot), clock.Duration(limits.start_service)),
             L"StartDepotServiceTime");
    }
    if (input.end_depot) {
      accept(route->SetEndDepot(*depot_of(input.end_depot), clock.Duration(limits.end_service)),
             L"EndDepotServiceTime");
    }
    const auto limit = [&](const std::optional<double>& value) {
      return value ? clock.Duration(*value, Rounding::kDown) : kUnbounded;
    };
    accept(route->SetWorkday({.earliest_start = clock.ToEngine(limits.earliest_start),
                              .latest_start = clock.ToEngine(limits.latest_start),
                              .overtime_start = limit(limits.overtime_start),
                              .max_total_time = limit(limits.max_total_time),
                              .max_total_travel_time = limit(limits.max_travel_time),
                              .max_total_distance = VRP::Distance{limits.max_distance.value_or(kInfinity)}}),
           L"LatestStartTime");
    const double meters_per_field = reading.settings.MetersPerDistanceUnit();
    accept(
        route->SetCostParams({.fixed_cost = limits.costs.fixed_cost,
                              .cost_per_unit_time = limits.costs.cost_per_unit_time * field_units_per_impedance,
                              .cost_per_unit_overtime = limits.costs.cost_per_unit_overtime * field_units_per_impedance,
                              .cost_per_unit_distance = limits.costs.cost_per_unit_distance / meters_per_field}),
        L"CostPerUnitTime");
    accept(route->set_max_num_orders(limits.max_orders), L"MaxOrderCount");
    route->set_capacity(limits.capacities);
  }
}

/// Refuses the field whose value the engine did not take.
void RefuseFieldUnlessOk(RowReader& reader, VRP::Status status, std::wstring_view field) {
  if (status != VRP::Status::kOk) reader.RefuseField(field);
}

void SetOrderValues(const Reading& reading, RowReader& reader, const OrderInput& input, const PendingOrder& values,
                    VRP::Order& order) {
  const Clock& clock = reading.clock;
  order.location = reading.coordinates.ToEngine(input.location.x, input.location.y);
  RefuseFieldUnlessOk(reader, order.set_location(input.node), kSourceOIDField);
  if (input.left_node != VRP::no_node)
    RefuseFieldUnlessOk(reader, order.set_curb_location(input.left_node, input.right_node), kSourceOIDField);
  RefuseFieldUnlessOk(reader, order.SetSvcTime(clock.Duration(values.service_time)), L"ServiceTime");
  order.time_window = EngineWindow(clock, values.window);
  RefuseFieldUnlessOk(
      reader,
      order.set_inbound_arrive_outbound_depart_time(values.inbound ? clock.ToEngine(*values.inbound) : -kUnbounded,
                                                    values.outbound ? clock.ToEngine(*values.outbound) : kUnbounded),
      L"OutboundDepartTime");
  order.set_dropoff_qty(values.dropoff);
  order.set_pickup_qty(values.pickup);
  order.set_revenue(values.revenue);
  if (values.rule == OrderRule::kAnchorFirst) order.anchor_rule = VRP::Anchor_rule::kFirst;
  if (values.rule == OrderRule::kAnchorLast) order.anchor_rule = VRP::Anchor_rule::kLast;
}

void KeepOrderOnRoute(RowReader& reader, const RouteInput& route, const PendingOrder& values, OrderInput& input,
                      VRP::Order& order) {
  const bool fixed_sequence = values.rule == OrderRule::kPreserveRouteAndSequence;
  RefuseFieldUnlessOk(reader,
                      order.set_assignment_rule(fixed_sequence ? VRP::Assignment_rule::kPreserveRouteAndSequence
                                                               : VRP::Assignment_rule::kPreserveRoute,
                                                route.object_id, values.sequence),
                      L"AssignmentRule");
  reader.MarkStatus();
  input.route_id = route.object_id;
  input.sequence = values.sequence.value_or(-1);
  input.preserves_route_only = !fixed_sequence;
}

void AddOrders(Reading& reading, const std::vector<PendingOrder>& pending) {
  Inputs& inputs = reading.inputs;
  VRP::Problem& problem = *inputs.problem;
  for (size_t k = 0; k < pending.size(); ++k) {
    OrderInput& input = inputs.orders[k];
    const PendingOrder& values = pending[k];
    const Ref<Row> row = inputs.orders_table->GetRow(input.object_id);
    RowReader reader(reading.session, kOrdersClass, *row, reading.any_bad);
    const RouteInput* route = IsBlank(values.route_name) ? nullptr : inputs.FindRoute(values.route_name);
    const bool keeps_route = KeepsRoute(values.rule);
    if (keeps_route && !route) {
      // A route refused for its own values has been told of under its own row, and the input fails for it.
      const std::wstring key = NameKey(values.route_name);
      if (inputs.route_by_name.contains(key)) {
        reading.orders_of_refused_routes.insert(NameKey(input.name));
      } else {
        reader.RefuseRow(reading.excluded_routes.contains(key) ? Message::VRPKeptOnExcludedRoute
                                                               : Message::VrpUnknownRoute);
        reader.MarkStatus();
      }
      continue;
    }
    VRP::Order* order = problem.add_order(input.object_id);
    if (!order) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    SetOrderValues(reading, reader, input, values, *order);
    reader.MarkStatus();
    if (keeps_route) KeepOrderOnRoute(reader, *route, values, input, *order);
  }
}

/// The rows of a class that names other rows, with the reader of each.
template <class Body>
void ForEachRow(Reading& reading, std::wstring_view class_name, Body body) {
  const Ref<Table> table = GetContextClassTable(&reading.session.context(), class_name);
  if (!table) return;
  std::vector<int64_t> ids;
  for (const Row& row : table->Search()) ids.push_back(row.Id());
  for (const int64_t id : ids) {
    const Ref<Row> row = table->GetRow(id);
    RowReader reader(reading.session, class_name, *row, reading.any_bad);
    body(reader);
  }
}

/// The route of a row that names one, or nothing when the row names none, an unknown one or one that stays out of the
/// solve, which takes the row silently. So does a route refused for its own values, which is known, and told of under
/// its own row.
const RouteInput* FindRouteOfRow(const Reading& reading, RowReader& reader) {
  const std::wstring name = reader.Text(kRouteNameField);
  if (IsBlank(name)) {
    reader.RefuseRow(Message::VRPNoRouteName);
    return nullptr;
  }
  const RouteInput* route = reading.inputs.FindRoute(name);
  const std::wstring key = NameKey(name);
  if (!route && !reading.inputs.route_by_name.contains(key) && !reading.excluded_routes.contains(key))
    reader.RefuseRow(Message::VrpUnknownRoute);
  return route;
}

/// Names a row by the two names that it pairs, where it has both; else it keeps its object ID.
void IdentifyByNames(RowReader& reader, std::wstring_view first_field, std::wstring_view second_field) {
  const std::wstring first = reader.Text(first_field);
  const std::wstring second = reader.Text(second_field);
  if (!IsBlank(first) && !IsBlank(second))
    reader.Identify(fmt::format(L"{} = \"{}\", {} = \"{}\"", first_field, first, second_field, second));
}

/// Specialties are numbered in the order in which their names first appear. A row is refused for its first fault alone:
/// its order or route, then its specialty.
void AddSpecialties(Reading& reading) {
  Inputs& inputs = reading.inputs;
  VRP::Problem& problem = *inputs.problem;
  std::map<std::wstring, int32_t> numbers;
  const auto number_of = [&](const std::wstring& name) {
    return numbers.try_emplace(NameKey(name), static_cast<int32_t>(numbers.size())).first->second;
  };
  // A specialty is one word, compared without regard to case.
  const auto read_specialty = [](RowReader& reader) -> std::optional<std::wstring> {
    std::wstring specialty = reader.Text(L"SpecialtyName");
    if (IsBlank(specialty)) {
      reader.RefuseRow(Message::VRPNoSpecialtyName);
      return std::nullopt;
    }
    if (std::ranges::any_of(specialty, [](wchar_t c) { return std::iswspace(c) != 0; })) {
      reader.RefuseRow(Message::VRPSpecialtyWithSpace);
      return std::nullopt;
    }
    return specialty;
  };
  ForEachRow(reading, kOrderSpecialtiesClass, [&](RowReader& reader) {
    IdentifyByNames(reader, L"OrderName", L"SpecialtyName");
    const std::wstring order_name = reader.Text(L"OrderName");
    const auto found =
        IsBlank(order_name) ? inputs.order_by_name.end() : inputs.order_by_name.find(NameKey(order_name));
    if (IsBlank(order_name)) return reader.RefuseRow(Message::VRPNoOrderName);
    if (found == inputs.order_by_name.end()) return reader.RefuseRow(Message::VRPUnknownOrder);
    const std::optional<std::wstring> specialty = read_specialty(reader);
    if (!specialty) return;
    // Rows of orders that take no part, being excluded or unlocated, have nothing to do.
    if (found->second >= inputs.orders.size()) return;
    if (VRP::Order* order = problem.find_order(inputs.orders[found->second].object_id))
      order->add_specialty(number_of(*specialty));
  });
  ForEachRow(reading, kRouteSpecialtiesClass, [&](RowReader& reader) {
    IdentifyByNames(reader, kRouteNameField, L"SpecialtyName");
    const RouteInput* route = FindRouteOfRow(reading, reader);
    if (reader.bad()) return;
    const std::optional<std::wstring> specialty = read_specialty(reader);
    if (!specialty || !route) return;
    problem.find_route(route->object_id)->add_specialty(number_of(*specialty));
  });
}

/// Tells once for the class that its breaks are of more than one kind, naming the first break of two of them.
void RefuseMixedKinds(Reading& reading, const std::map<VRP::Break_kind, std::wstring>& first_of_kind) {
  using enum VRP::Break_kind;
  if (first_of_kind.size() < 2) return;
  const auto has = [&](VRP::Break_kind kind) { return first_of_kind.contains(kind); };
  const auto [message, earlier, later] =
      has(kTimeWindow) && has(kMaxTravelTime)
          ? std::tuple(&Message::VRPBreakKindsWindowTravel, kTimeWindow, kMaxTravelTime)
      : has(kTimeWindow) ? std::tuple(&Message::VRPBreakKindsWindowWork, kTimeWindow, kMaxWorkTime)
                         : std::tuple(&Message::VRPBreakKindsTravelWork, kMaxTravelTime, kMaxWorkTime);
  reading.session.messages().AddWarning(
      (*message)(std::wstring(kBreaksClass), first_of_kind.at(earlier), first_of_kind.at(later)), E_FAIL);
  reading.any_bad = true;
}

/// Why a break cannot follow the one before it on its route, or nothing when it can.
const ResourceString* BreakOrderFault(const VRP::Break& previous, const VRP::Break& next) {
  if (next.kind == VRP::Break_kind::kTimeWindow) {
    if (previous.time_window.earliest > next.time_window.earliest) return &Message::VRPBreakWindowLater;
    if (previous.time_window.latest >= next.time_window.earliest) return &Message::VRPBreakWindowsOverlap;
    if (previous.time_window.latest + previous.duration.value >= next.time_window.earliest)
      return &Message::VRPBreakWindowOverlap;
  } else if (next.kind == VRP::Break_kind::kMaxWorkTime) {
    if (previous.limit >= next.limit) return &Message::VRPBreakWorkTimeLater;
    if (previous.limit + previous.duration >= next.limit) return &Message::VRPBreakWorkTimeOverlap;
  }
  return nullptr;
}

/// A break as its row gives it, waiting for the checks of its route.
struct ListedBreak {
  VRP::Break engine_break;
  std::wstring identity;
  int32_t sequence = -1;
};

/// The rows of "Breaks" as far as they are read: the breaks by route and precedence, and what the class's rows must
/// have in common.
struct BreakList {
  std::map<int32_t, std::map<int32_t, ListedBreak>> by_route;  // route -> precedence -> break
  std::optional<VRP::Break_kind> class_kind;
  std::map<VRP::Break_kind, std::wstring> first_of_kind;
  DateMix dates;
};

/// The reading of one row of "Breaks" into the list of its route. What it refuses is told under the row, which then
/// adds no break.
class BreakRowReading {
 public:
  BreakRowReading(Reading& reading, RowReader& reader, BreakList& list)
      : reading_(reading), reader_(reader), list_(list), field_seconds_(reading.SecondsPerField()) {}

  void Read() {
    IdentifyByPrecedence();
    // The break of an excluded route is checked as any other, and kept out of the solve only at the end.
    FindRouteOfRow(reading_, reader_);
    if (reader_.bad()) return;
    const std::optional<int32_t> route_id = reading_.RouteIdOf(reader_.Text(kRouteNameField));
    const std::optional<int32_t> rank = ReadRank();
    if (!rank) return;
    engine_break_.id = static_cast<int32_t>(reader_.row().Id());
    if (!ReadDuration()) return;
    const std::optional<PendingWindow> window = ReadTimeWindow();
    if (!window || !ReadKind(*window) || !KeepsKindOfClass()) return;
    ReadIsPaid();
    List(route_id, *rank);
  }

 private:
  void IdentifyByPrecedence() {
    const std::wstring route_name = reader_.Text(kRouteNameField);
    const std::optional<double> given = reader_.Number(L"Precedence");
    if (given && std::isfinite(*given) && std::abs(*given) <= INT32_MAX && !IsBlank(route_name)) {
      reader_.Identify(
          fmt::format(L"{} = \"{}\", Precedence = {}", kRouteNameField, route_name, static_cast<int32_t>(*given)));
    }
  }

  /// The Precedence, 1 when null; nothing after refusing one out of range.
  std::optional<int32_t> ReadRank() {
    const std::optional<double> precedence = reader_.Number(L"Precedence");
    const int32_t rank = static_cast<int32_t>(precedence.value_or(1));
    if (rank < 1) {
      reader_.RefuseRow(Message::VRPPrecedenceNotPositive);
      return std::nullopt;
    }
    if (rank > VRP::Route::kMaxBreaks) {
      reader_.RefuseRow(Message::VRPPrecedenceTooLarge, std::to_wstring(VRP::Route::kMaxBreaks));
      return std::nullopt;
    }
    return rank;
  }

  bool ReadDuration() {
    const std::optional<double> duration = reader_.PositiveDuration(
        L"ServiceTime", field_seconds_, Message::VRPServiceTimeNotPositive, Message::VRPBreakServiceTimeOverYear);
    if (reader_.bad()) return false;
    if (!duration) {
      reader_.RefuseRow(Message::VRPServiceTimeNotPositive);
      return false;
    }
    engine_break_.duration = reading_.clock.Duration(*duration);
    return true;
  }

  /// The window of the break, with both bounds or neither; nothing after refusing it.
  std::optional<PendingWindow> ReadTimeWindow() {
    // Where a break is taken depends on the solution, so its window is local to all the depots and orders, which must
    // share a time zone then.
    const std::span<const LocationRecord> places = reading_.depot_and_order_places;
    for (const std::wstring_view field : {L"TimeWindowStart", L"TimeWindowEnd"}) {
      const std::optional<double> value = reader_.Number(field);
      if (value && !reading_.clock.ToUtcShared(*value, kRoutesClass, places)) reading_.breaks_ambiguous = true;
    }
    const LocationRecord at = places.empty() ? LocationRecord{} : places.front();
    const PendingWindow window{
        .first = ReadWindow(reading_, reader_, L"TimeWindowStart", L"TimeWindowEnd", kRoutesClass, at),
        .max_violation = reader_.Duration(L"MaxViolationTime", field_seconds_)};
    CheckViolationHasEnd(reader_, L"MaxViolationTime", L"TimeWindowEnd");
    list_.dates.Add(reader_);
    // A time out of range is refused by its own message, not as a window without a bound.
    if (reader_.bad()) return std::nullopt;
    const Window& first = window.first;
    if (first.end && !first.start) {
      reader_.RefuseRow(Message::VRPHalfOpenWindowEnd, kBreaksClass);
      return std::nullopt;
    }
    if (first.start && !first.end) {
      reader_.RefuseRow(Message::VRPHalfOpenWindowStart, kBreaksClass);
      return std::nullopt;
    }
    if (first.start && *first.start > *first.end) {
      reader_.RefuseRow(Message::VrpStartAfterEnd, L"TimeWindowStart", L"TimeWindowEnd");
      return std::nullopt;
    }
    return window;
  }

  /// A break is of exactly one kind: it has a time window, a longest travel time or a longest work time.
  bool ReadKind(const PendingWindow& window) {
    const bool has_window = window.first.start || window.first.end;
    const std::optional<double> travel =
        reader_.PositiveDuration(L"MaxTravelTimeBetweenBreaks", field_seconds_,
                                 Message::VRPTravelBetweenBreaksNotPositive, Message::VRPTravelBetweenBreaksOverYear);
    const std::optional<double> work = reader_.PositiveDuration(
        L"MaxCumulWorkTime", field_seconds_, Message::VRPWorkTimeNotPositive, Message::VRPWorkTimeOverYear);
    if (reader_.bad()) return false;
    const ResourceString* fault = !has_window && !travel && !work ? &Message::VRPBreakWithoutKind
                                  : has_window && travel          ? &Message::VRPBreakWindowAndTravel
                                  : has_window && work            ? &Message::VRPBreakWindowAndWork
                                  : travel && work                ? &Message::VRPBreakTravelAndWork
                                                                  : nullptr;
    if (fault) {
      reader_.RefuseRow(*fault);
      return false;
    }
    if (has_window) {
      engine_break_.kind = VRP::Break_kind::kTimeWindow;
      engine_break_.time_window = EngineWindow(reading_.clock, window);
    } else {
      engine_break_.kind = travel ? VRP::Break_kind::kMaxTravelTime : VRP::Break_kind::kMaxWorkTime;
      engine_break_.limit = reading_.clock.Duration(travel ? *travel : *work, Rounding::kDown);
    }
    return true;
  }

  /// One kind of break in the whole class; a break of another kind than the first is left out.
  bool KeepsKindOfClass() {
    list_.first_of_kind.try_emplace(engine_break_.kind, reader_.identity());
    if (!list_.class_kind) list_.class_kind = engine_break_.kind;
    return *list_.class_kind == engine_break_.kind;
  }

  void ReadIsPaid() {
    const std::optional<double> paid = reader_.Number(L"IsPaid");
    if (paid && *paid != 0 && *paid != 1)
      reader_.Warn(Message::VRPInvalidIsPaid(reader_.class_name(), reader_.identity()));
    engine_break_.is_paid = paid.value_or(1) != 0;
  }

  /// On a route whose orders keep their places, a break with a Sequence keeps its place among them.
  void List(std::optional<int32_t> route_id, int32_t rank) {
    const std::optional<double> sequence = reader_.Number(kSequenceField);
    if (sequence && *sequence < 1) return reader_.RefuseRow(Message::VRPSequenceNotPositive);
    if (!route_id) return;
    const auto [listed, added] = list_.by_route[*route_id].try_emplace(
        rank, ListedBreak{engine_break_, reader_.identity(), sequence ? static_cast<int32_t>(*sequence) : -1});
    if (!added) {
      reader_.Refuse(Message::VRPDuplicatePrecedence(reader_.class_name(), std::to_wstring(engine_break_.id),
                                                     std::to_wstring(listed->second.engine_break.id)));
    }
  }

  Reading& reading_;
  RowReader& reader_;
  BreakList& list_;
  const double field_seconds_;
  VRP::Break engine_break_{};
};

/// Whether a break of precedence `rank` may follow the one before it on the route `name`; refuses the route's row
/// when it may not. Sequences rise with the Precedence. Time-window breaks all have one or none does; a break of the
/// other kinds with one needs one on every break before it.
bool FollowsPreviousBreak(RowReader& reader, const std::wstring& name, int32_t rank, const ListedBreak& previous,
                          const ListedBreak& next) {
  const std::wstring earlier = std::to_wstring(rank - 1);
  const std::wstring later = std::to_wstring(rank);
  const std::wstring breaks(kBreaksClass);
  if (const ResourceString* fault = BreakOrderFault(previous.engine_break, next.engine_break)) {
    reader.Refuse((*fault)(breaks, name, earlier, name, later));
    return false;
  }
  const bool has_earlier = previous.sequence >= 0;
  const bool has_later = next.sequence >= 0;
  const bool windows = next.engine_break.kind == VRP::Break_kind::kTimeWindow;
  if (has_earlier && has_later && next.sequence <= previous.sequence) {
    reader.Refuse(Message::VRPBreakSequenceLater(breaks, name, earlier, name, later));
    return false;
  }
  if (windows && has_earlier != has_later) {
    reader.Refuse(Message::VRPBreakWindowSequenceMissing(breaks, name, has_earlier ? earlier : later, name,
                                                         has_earlier ? later : earlier));
    return false;
  }
  if (!windows && has_later && !has_earlier) {
    reader.Refuse(Message::VRPBreakEarlierSequenceMissing(breaks, name, later, name, earlier));
    return false;
  }
  return true;
}

/// Checks the breaks of one route in the order of their precedence, which has no gaps, and gives them to the route
/// while they follow one another in time. The breaks of an excluded route are checked, but not given to the engine.
void GiveBreaksToRoute(Reading& reading, int32_t route_id, std::map<int32_t, ListedBreak>& breaks) {
  Inputs& inputs = reading.inputs;
  RouteInput* input = inputs.RouteById(route_id);
  VRP::Route* route = input ? inputs.problem->find_route(route_id) : nullptr;
  const Ref<Row> row = inputs.routes_table->GetRow(route_id);
  RowReader reader(reading.session, kRoutesClass, *row, reading.any_bad);
  const std::wstring name = reader.Text(kNameField);
  int32_t expected = 1;
  const ListedBreak* previous = nullptr;
  for (auto& [rank, listed] : breaks) {
    if (rank != expected) {
      reader.Refuse(Message::VRPMissingPrecedence(std::wstring(kBreaksClass), name, std::to_wstring(expected)));
      break;
    }
    if (previous && !FollowsPreviousBreak(reader, name, rank, *previous, listed)) break;
    ++expected;
    previous = &listed;
    if (!route) continue;
    VRP::Break& engine_break = listed.engine_break;
    if (&listed == &breaks.rbegin()->second && engine_break.kind == VRP::Break_kind::kMaxTravelTime)
      engine_break.final_limit = engine_break.limit;
    if (route->add_break(engine_break) != VRP::Status::kOk) reader.RefuseField(kBreaksClass);
    input->breaks.push_back({engine_break.id, listed.sequence});
  }
}

/// Breaks are given to their routes in the order of their Precedence, 1 to at most 5, all of one kind. The breaks of a
/// route are checked together only when every row of the class is sound: a refused row is missing from its route's
/// list, which would otherwise be told of as a precedence without a row.
void AddBreaks(Reading& reading) {
  const bool bad_before = std::exchange(reading.any_bad, false);
  BreakList list;
  ForEachRow(reading, kBreaksClass, [&](RowReader& reader) { BreakRowReading(reading, reader, list).Read(); });
  RefuseMixedKinds(reading, list.first_of_kind);
  list.dates.Check(reading, kBreaksClass);
  reading.break_dates = list.dates.rows();
  const bool rows_bad = std::exchange(reading.any_bad, bad_before || reading.any_bad);
  if (rows_bad) return;
  for (auto& [route_id, breaks] : list.by_route) GiveBreaksToRoute(reading, route_id, breaks);
}

/// The places of a renewal's visits on its route: the numbers of its Sequences, separated by blanks, each read as far
/// as it is a number. Nothing, after a warning, when one is not a number, not positive or repeated.
std::optional<std::vector<int32_t>> ReadRenewalSequences(RowReader& reader) {
  std::vector<int32_t> sequences;
  const std::wstring text = reader.Text(L"Sequences");
  if (IsBlank(text)) return sequences;
  const auto refuse = [&](const ResourceString& message) -> std::optional<std::vector<int32_t>> {
    reader.RefuseRow(message);
    return std::nullopt;
  };
  for (const std::wstring& token : Split(text, L' ')) {
    if (token.empty()) continue;
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(token.c_str(), &end, 10);
    if (end == token.c_str() || errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
      return refuse(Message::VRPRenewalSequencesNotNumeric);
    if (value < 1) return refuse(Message::VRPRenewalSequencesNotPositive);
    if (std::ranges::find(sequences, value) != sequences.end()) return refuse(Message::VRPRenewalSequencesRepeated);
    sequences.push_back(static_cast<int32_t>(value));
  }
  return sequences;
}

/// Depots where a route unloads and reloads on its way, each once for a route.
void AddRenewals(Reading& reading) {
  Inputs& inputs = reading.inputs;
  VRP::Problem& problem = *inputs.problem;
  ForEachRow(reading, kRouteRenewalsClass, [&](RowReader& reader) {
    IdentifyByNames(reader, kRouteNameField, L"DepotName");
    const RouteInput* route = FindRouteOfRow(reading, reader);
    const std::wstring depot_name = reader.Text(L"DepotName");
    if (IsBlank(depot_name)) return reader.RefuseRow(Message::VRPNoDepotName);
    const DepotInput* depot = inputs.FindDepot(depot_name);
    // A depot refused for its own values, or without a place, is known, and told of under its own row; the row's own
    // values are still checked, as they are for a refused route.
    if (!depot && !inputs.depot_by_name.contains(NameKey(depot_name)))
      return reader.RefuseRow(Message::VRPUnknownDepot);
    const std::optional<std::vector<int32_t>> sequences = ReadRenewalSequences(reader);
    const double service = reader
                               .Duration(L"ServiceTime", reading.SecondsPerField(), Message::VRPNegativeRenewalService,
                                         Message::VRPRenewalServiceOverYear)
                               .value_or(0);
    if (!route || !depot || !sequences || reader.bad()) return;
    if (const auto first = inputs.renewal_rows.find({route->object_id, depot->object_id});
        first != inputs.renewal_rows.end()) {
      return reader.Refuse(Message::VRPDuplicateRenewal(reader.class_name(), std::to_wstring(reader.row().Id()),
                                                        std::to_wstring(first->second)));
    }
    const VRP::Status added = problem.find_route(route->object_id)
                                  ->add_renewal(problem.depots().at(depot->object_id), reading.clock.Duration(service));
    if (added != VRP::Status::kOk) return reader.RefuseField(L"DepotName");
    const auto row_id = static_cast<int32_t>(reader.row().Id());
    inputs.renewal_rows[{route->object_id, depot->object_id}] = row_id;
    if (reader.bad()) return;
    for (const int32_t sequence : *sequences)
      inputs.renewal_visits.push_back({row_id, depot->object_id, route->object_id, sequence});
  });
}

/// The zone of a route in the solve, read before the engine's routes are made.
struct PendingZone {
  int32_t route_id = 0;
  Ref<Geometry> shape;
  bool hard = true;
};

/// A route has at most one zone. The zones are read right after the routes, before the orders, and given to the
/// engine's routes once those are made.
std::vector<PendingZone> ReadRouteZones(Reading& reading) {
  std::vector<PendingZone> zones;
  std::map<int32_t, int64_t> zone_rows;  // route -> the row of its zone
  ForEachRow(reading, kRouteZonesClass, [&](RowReader& reader) {
    if (const std::wstring route_name = reader.Text(kRouteNameField); !IsBlank(route_name))
      reader.Identify(fmt::format(L"{} = \"{}\"", kRouteNameField, route_name));
    const RouteInput* route = FindRouteOfRow(reading, reader);
    // The first row of a route holds its zone, whether the route is solved or excluded.
    if (const std::optional<int32_t> route_id = reading.RouteIdOf(reader.Text(kRouteNameField))) {
      const auto [first, added] = zone_rows.try_emplace(*route_id, reader.row().Id());
      if (!added) {
        reader.Refuse(Message::VRPDuplicateZone(reader.class_name(), std::to_wstring(reader.row().Id()),
                                                std::to_wstring(first->second)));
      }
    }
    const Ref<Geometry> shape = reader.row().Shape();
    if (!shape || shape->IsEmpty()) return reader.RefuseRow(Message::VrpEmptyGeometry);
    if (!route || reader.bad()) return;
    const std::optional<double> hardness = reader.Number(L"IsHardZone");
    if (hardness && *hardness != 0 && *hardness != 1)
      reader.Warn(Message::VRPInvalidHardZone(reader.class_name(), reader.identity()));
    zones.push_back({.route_id = route->object_id, .shape = shape, .hard = hardness.value_or(1) != 0});
  });
  return zones;
}

void AddRouteZones(Reading& reading, const std::vector<PendingZone>& zones) {
  Inputs& inputs = reading.inputs;
  VRP::Problem& problem = *inputs.problem;
  for (const PendingZone& zone : zones) {
    inputs.zones.push_back(
        std::make_unique<PolygonZone>(*zone.shape, zone.hard, reading.coordinates, problem.distance_calc()));
    problem.find_route(zone.route_id)->zone = inputs.zones.back().get();
  }
}

/// An order that a row of OrderPairs names: known by name, and taking part in the solve when it has an input.
struct PairedOrder {
  OrderInput* input = nullptr;
  VRP::Order* order = nullptr;
  bool unplaced = false;  ///< Left out for its place.
  /// The AssignmentRule of an order without input: as given for one left out for its place.
  OrderRule left_out_rule = OrderRule::kExclude;
  bool excluded = false;  ///< Stays out of the solve.
  /// Of an order that stays out of the solve: the object ID of the route it keeps to, and its Sequence; -1 for none.
  int32_t excluded_route_id = -1;
  int32_t excluded_sequence = -1;

  int32_t route_id() const { return input ? input->route_id : excluded_route_id; }
  int32_t sequence() const { return input ? input->sequence : excluded_sequence; }

  OrderRule rule() const {
    if (!order) return left_out_rule;
    if (order->anchor_rule != VRP::Anchor_rule::kNone)
      return order->anchor_rule == VRP::Anchor_rule::kFirst ? OrderRule::kAnchorFirst : OrderRule::kAnchorLast;
    switch (order->assignment_rule) {
      case VRP::Assignment_rule::kPreserveRouteAndSequence:
        return OrderRule::kPreserveRouteAndSequence;
      case VRP::Assignment_rule::kPreserveRoute:
        return OrderRule::kPreserveRoute;
      case VRP::Assignment_rule::kFree:
        break;
    }
    return OrderRule::kOverride;
  }
};

bool IsAnchor(OrderRule rule) { return rule == OrderRule::kAnchorFirst || rule == OrderRule::kAnchorLast; }

/// Both orders of a pair keep to one AssignmentRule, which anchors neither: a pickup that keeps its route while its
/// delivery does not, or that stays out of the solve, would leave the delivery served without it. An anchored order is
/// told of also where the other order is unknown.
void CheckPairedRules(RowReader& reader, const std::optional<PairedOrder>& first,
                      const std::optional<PairedOrder>& second) {
  const std::optional<OrderRule> pickup = first ? std::optional(first->rule()) : std::nullopt;
  const std::optional<OrderRule> delivery = second ? std::optional(second->rule()) : std::nullopt;
  if (pickup && IsAnchor(*pickup)) reader.RefuseRow(Message::VRPPairFirstAnchored);
  if (delivery && IsAnchor(*delivery)) reader.RefuseRow(Message::VRPPairSecondAnchored);
  if (pickup && delivery && !IsAnchor(*pickup) && !IsAnchor(*delivery) && *pickup != *delivery)
    reader.RefuseRow(Message::VRPPairRulesDiffer);
}

/// Pre-assigned orders of a pair must keep one route, and the pickup's Sequence must come before the delivery's: -1
/// stands for none, so a pickup without one may only precede a delivery with one (a Sequence of 0 is one too). Two
/// orders that stay out of the solve, where a route may or may not be given, are pre-assigned both or neither.
void CheckPairedPlaces(RowReader& reader, const PairedOrder& first, const PairedOrder& second) {
  if (IsAnchor(first.rule()) || IsAnchor(second.rule())) return;
  const int32_t pickup_route = first.route_id();
  const int32_t delivery_route = second.route_id();
  if (first.rule() == OrderRule::kExclude && second.rule() == OrderRule::kExclude) {
    if (pickup_route < 0 && delivery_route >= 0) reader.RefuseRow(Message::VRPPairOnlySecondPreAssigned);
    if (pickup_route >= 0 && delivery_route < 0) reader.RefuseRow(Message::VRPPairOnlyFirstPreAssigned);
  }
  if (pickup_route < 0 || delivery_route < 0) return;
  if (pickup_route != delivery_route) return reader.RefuseRow(Message::VRPPairOnSeparateRoutes);
  if (first.sequence() >= second.sequence()) reader.RefuseRow(Message::VRPPairOutOfOrder);
}

/// What a row of OrderPairs is refused with for one of its two orders.
struct PairedOrderFaults {
  const ResourceString& missing;
  const ResourceString& unknown;
  const ResourceString& taken;
};

/// The order of a name in a row of OrderPairs, where the row names a known order. An order that is known but excluded
/// or without a place has no input, and leaves its pair out too. `paired` holds the name keys of the orders that rows
/// have named.
std::optional<PairedOrder> FindPairedOrder(Reading& reading, RowReader& reader, std::set<std::wstring>& paired,
                                           const std::wstring& name, const PairedOrderFaults& faults) {
  Inputs& inputs = reading.inputs;
  if (IsBlank(name)) {
    reader.RefuseRow(faults.missing);
    return std::nullopt;
  }
  const auto found = inputs.order_by_name.find(NameKey(name));
  if (found == inputs.order_by_name.end()) {
    reader.RefuseRow(faults.unknown);
    return std::nullopt;
  }
  if (!paired.insert(found->first).second) reader.RefuseRow(faults.taken);
  if (found->second >= inputs.orders.size()) {
    if (const auto excluded = reading.excluded_order_places.find(found->first);
        excluded != reading.excluded_order_places.end()) {
      return PairedOrder{
          .excluded = true, .excluded_route_id = excluded->second.first, .excluded_sequence = excluded->second.second};
    }
    // An order refused for its own values has been told of under its own row: the pair is checked without it.
    const auto unplaced = reading.unplaced_orders.find(found->first);
    if (unplaced == reading.unplaced_orders.end()) return std::nullopt;
    return PairedOrder{.unplaced = true, .left_out_rule = unplaced->second};
  }
  // An order that keeps to a route refused for its own values never reached the engine: the pair is checked without it
  // too.
  if (reading.orders_of_refused_routes.contains(found->first)) return std::nullopt;
  OrderInput& input = inputs.orders[found->second];
  return PairedOrder{&input, inputs.problem->find_order(input.object_id)};
}

/// The engine's order of a paired order that takes part in the solve.
VRP::Order* EngineOrder(const std::optional<PairedOrder>& paired) { return paired ? paired->order : nullptr; }

/// What is picked up is what is delivered, and neither order does the other's part. Paired orders take no
/// InboundArriveTime or OutboundDepartTime.
void CheckPairedLoads(RowReader& reader, const VRP::Order* pickup, const VRP::Order* delivery) {
  const bool pickup_delivers = pickup && !VRP::is_zero(pickup->dropoff);
  const bool delivery_picks_up = delivery && !VRP::is_zero(delivery->pickup);
  if (pickup_delivers) reader.RefuseRow(Message::VRPPairFirstDelivers);
  if (delivery_picks_up) reader.RefuseRow(Message::VRPPairSecondPicksUp);
  if (pickup && delivery && !pickup_delivers && !delivery_picks_up && pickup->pickup != delivery->dropoff)
    reader.RefuseRow(Message::VRPPairQuantitiesDiffer);
  const auto has_limits = [](const VRP::Order* order) {
    return order && (order->inbound_arrive_time > -kInfinity || order->outbound_depart_time < kInfinity);
  };
  if (has_limits(pickup)) reader.RefuseRow(Message::VRPPairFirstHasLimits);
  if (has_limits(delivery)) reader.RefuseRow(Message::VRPPairSecondHasLimits);
}

/// Gives the engine a pair of orders that both take part in the solve, within the transit time when there is one.
/// The other order of a pair whose one order has no place has nothing to pick up, or no one to deliver to, and is
/// left out.
void PairOrders(Reading& reading, RowReader& reader, const std::optional<PairedOrder>& first,
                const std::optional<PairedOrder>& second, std::optional<double> transit) {
  Inputs& inputs = reading.inputs;
  VRP::Problem& problem = *inputs.problem;
  VRP::Order* pickup = EngineOrder(first);
  VRP::Order* delivery = EngineOrder(second);
  const auto leave_out = [&](const PairedOrder& order) {
    const RouteInput* route = inputs.RouteById(order.input->route_id);
    reading.ignored_orders.push_back({.object_id = order.input->object_id,
                                      .for_partner = true,
                                      .route = route ? route->name : std::wstring(),
                                      .sequence = order.input->sequence});
    problem.remove_order(order.input->object_id);
    order.input->route_id = -1;
  };
  if (pickup && !delivery && second->unplaced) return leave_out(*first);
  if (delivery && !pickup && first->unplaced) return leave_out(*second);
  if (!pickup || !delivery) return;
  const VRP::Duration limit = transit ? reading.clock.Duration(*transit, Rounding::kDown) : kUnbounded;
  if (problem.add_order_pair(pickup, delivery, limit) != VRP::Status::kOk)
    return reader.RefuseField(L"SecondOrderName");
  for (OrderInput& order : inputs.orders) {
    if (order.object_id == pickup->id) order.pair = delivery->id;
    if (order.object_id == delivery->id) order.pair = pickup->id;
  }
}

/// A pickup and the delivery of the same goods on the same route, within a transit time. Every check of a row runs,
/// so that each of its faults is told.
void AddOrderPairs(Reading& reading) {
  std::set<std::wstring> paired;
  ForEachRow(reading, kOrderPairsClass, [&](RowReader& reader) {
    const std::wstring first_name = reader.Text(L"FirstOrderName");
    const std::wstring second_name = reader.Text(L"SecondOrderName");
    if (!IsBlank(first_name) && !IsBlank(second_name))
      reader.Identify(fmt::format(L"FirstOrderName = \"{}\", SecondOrderName = \"{}\"", first_name, second_name));
    const std::optional<PairedOrder> first =
        FindPairedOrder(reading, reader, paired, first_name,
                        {Message::VRPNoFirstOrder, Message::VRPUnknownFirstOrder, Message::VRPFirstOrderPaired});
    const std::optional<PairedOrder> second =
        FindPairedOrder(reading, reader, paired, second_name,
                        {Message::VRPNoSecondOrder, Message::VRPUnknownSecondOrder, Message::VRPSecondOrderPaired});
    const VRP::Order* pickup = EngineOrder(first);
    const VRP::Order* delivery = EngineOrder(second);
    CheckPairedLoads(reader, pickup, delivery);
    CheckPairedRules(reader, first, second);
    // Orders that stay out of the solve keep to their routes too; one left out for its place keeps to none.
    if ((pickup && delivery) || (first && second && first->excluded && second->excluded))
      CheckPairedPlaces(reader, *first, *second);
    const std::optional<double> transit = reader.PositiveDuration(
        L"MaxTransitTime", reading.SecondsPerField(), Message::VRPTransitNotPositive, Message::VRPTransitOverYear);
    if (reader.bad()) return;
    PairOrders(reading, reader, first, second, transit);
  });
}

/// The engine plans on one axis of time: every time carries a date or none does, across a year at most. Only then do
/// time zones make sense: a route without a start depot starts in the time of its orders, and a break with a window
/// takes it where the route is then, so the orders, or the depots and orders, must share one zone. The first that
/// fails tells of it and fails the solve.
void CheckDatesAndZones(Reading& reading) {
  const auto fail = [&](const std::wstring& text) {
    reading.session.messages().AddWarning(text, E_FAIL);
    throw HrException(vrp_error::kInvalidInput, Message::VrpInvalidInput);
  };
  // Only a route's times against the others': within Depots, Orders and Breaks each class is alike already.
  const DatedRows& routes = reading.route_dates;
  const bool others_dated = reading.depot_dates.dated || reading.order_dates.dated || reading.break_dates.dated;
  const bool others_undated = reading.depot_dates.undated || reading.order_dates.undated || reading.break_dates.undated;
  if ((routes.dated && others_undated) || (routes.undated && others_dated)) {
    fail(Message::VRPClassesMixDates(std::wstring(kDepotsClass), std::wstring(kRoutesClass), std::wstring(kOrdersClass),
                                     std::wstring(kBreaksClass)));
  }
  if (reading.dates.OverOneYear()) fail(SpanOverOneYearText(reading.dates));
  if (reading.starts_ambiguous)
    fail(Message::VRPStartZoneAmbiguous(std::wstring(kOrdersClass), std::wstring(kRoutesClass)));
  if (reading.breaks_ambiguous) {
    fail(Message::VRPBreakZoneAmbiguous(std::wstring(kDepotsClass), std::wstring(kOrdersClass),
                                        std::wstring(kBreaksClass)));
  }
}

/// The attribute whose distances the solve accumulates; null when it has none.
const NetworkAttribute* DistanceAttribute(SolveSession& session) {
  if (session.definition().Accumulated().empty()) return nullptr;
  return session.network().schema().FindAttribute(session.definition().Accumulated().front());
}

/// A solve needs rows in each of Depots, Routes and Orders; every class without one is told of before it fails.
void RequireRowsOfEachClass(SolveSession& session, const Inputs& inputs) {
  struct Class {
    Table& table;
    std::wstring_view name;
    const ResourceString& empty;
  };
  const Class classes[] = {{*inputs.depots_table, kDepotsClass, Message::VRPDepotsEmpty},
                           {*inputs.routes_table, kRoutesClass, Message::VrpRoutesEmpty},
                           {*inputs.orders_table, kOrdersClass, Message::VrpOrdersEmpty}};
  bool any_empty = false;
  for (const Class& each : classes) {
    if (each.table.RowCount() != 0) continue;
    session.messages().AddWarning(each.empty(std::wstring(each.name)), E_FAIL);
    any_empty = true;
  }
  if (any_empty) throw HrException(solver_error::kInsufficientInput, Message::VrpInsufficientInput);
}

/// A solve needs at least one route and one order that take part in it, once those that their rules, places or
/// partners keep out are gone. Where orders were in it but none could be routed, the solve tells of that instead.
void RequireSomeRouteAndOrder(SolveSession& session, const Inputs& inputs) {
  const bool no_route = inputs.routes.empty();
  const bool no_order = inputs.problem->orders().empty();
  if (no_route) session.messages().AddWarning(Message::VrpAllRoutesExcluded(std::wstring(kRoutesClass)), E_FAIL);
  if (no_order) session.messages().AddWarning(Message::VrpAllOrdersExcluded(std::wstring(kOrdersClass)), E_FAIL);
  if (no_route || no_order) throw HrException(solver_error::kInsufficientInput, Message::VrpInsufficientInput);
}

/// The costs that the engine supplied, and the nodes that it gave the depots and orders, which the engine's depots and
/// orders then take.
void TakeInjectedCosts(const Clock& clock, const CostSource& source, double meters_per_distance, Inputs& inputs) {
  const std::vector<int32_t> depot_nodes = PlaceInjected(inputs, source.injected_locations);
  *inputs.matrix =
      InternalCostMatrix(source.injected_costs, depot_nodes, clock.grain(), meters_per_distance, source.partial);
  CheckInjectedNodes(inputs);
  GiveEngineNodes(inputs);
}

/// Whether some order of the problem is still served without U-turns once its nodes are known: one whose supplied
/// node has no sides is served from either.
void NoteNoUTurnOrders(Inputs& inputs) {
  inputs.has_no_u_turn_orders = std::ranges::any_of(inputs.orders, [&](const OrderInput& order) {
    return order.side == CurbApproach::kNoUTurn && inputs.problem->find_order(order.object_id);
  });
}

}  // namespace

std::wstring NameKey(const std::wstring& name) { return ToUpper(name); }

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

CostSource ChooseCostSource(SolveSession& session, const VRPSettings& settings, const VRP::Engine& engine) {
  CostSource source;
  SolverTuning& tuning = session.tuning();
  if (settings.internal_matrix == ODCostMatrixType::kFull && engine.supports_partial_od()) {
    const int32_t target = tuning.GetSolverSettingInt(settings_key::kVRPSolver, L"VrpPartialOdTargetDestCount", 1500);
    if (target > 0) {
      const int32_t least = tuning.GetSolverSettingInt(settings_key::kVRPSolver, L"VrpPartialOdMinOrderCount", 3000);
      if (session.GetInputClass(kOrdersClass)->RowCount() >= least) {
        source.partial = PartialMatrix{
            .destinations_per_order = target,
            .hash_factor = tuning.GetSolverSettingDouble(settings_key::kVRPSolver, L"VrpSparseODHashFactor", 1.5)};
      }
    }
  }
  // They name files, so only the settings file may give them.
  const std::wstring costs = GetRegString(settings_key::kVRPSolver, L"VrpInjectOdFilePath");
  const std::wstring locations = GetRegString(settings_key::kVRPSolver, L"VrpInjectLocFilePath");
  if (!costs.empty() && !locations.empty()) {
    source.injected_costs = engine.load_injected_costs(costs);
    source.injected_locations = engine.load_injected_locations(locations);
  }
  return source;
}

/// An order that the solve leaves out is on no route, whatever it was given: it is told so, and its RouteName and
/// Sequence are cleared.
void DropIgnoredPreassignments(const Reading& reading) {
  std::vector<IgnoredOrder> ignored = reading.ignored_orders;
  std::ranges::sort(ignored, {}, &IgnoredOrder::object_id);
  Table& orders = *reading.inputs.orders_table;
  Messages& messages = reading.session.messages();
  for (const IgnoredOrder& order : ignored) {
    const Ref<Row> row = orders.GetRow(order.object_id);
    const std::wstring name = row->Text(row->FindField(kNameField));
    if (order.route.empty()) {
      const ResourceString& text = order.for_partner ? Message::VRPIgnoredPartner : Message::VrpIgnoredOrder;
      messages.AddWarning(text(std::wstring(kOrdersClass), name), E_FAIL);
    } else {
      const ResourceString& text =
          order.for_partner ? Message::VRPIgnoredPreassignedPartner : Message::VrpIgnoredPreassignedOrder;
      messages.AddWarning(text(std::wstring(kOrdersClass), name, order.route, std::to_wstring(order.sequence)), E_FAIL);
    }
    row->SetNull(row->FindField(kRouteNameField));
    row->SetNull(row->FindField(kSequenceField));
    row->Store();
  }
}

Inputs BuildProblem(SolveSession& session, const VRPSettings& settings, Clock& clock, const CostSource& source,
                    const EngineCoordinates& coordinates, bool road_connections, std::pmr::memory_resource* resource) {
  Inputs inputs;
  inputs.orders_table = session.GetInputClass(kOrdersClass);
  inputs.depots_table = session.GetInputClass(kDepotsClass);
  inputs.routes_table = session.GetInputClass(kRoutesClass);
  RequireRowsOfEachClass(session, inputs);
  const NetworkAttribute* distance = DistanceAttribute(session);
  Reading reading{session, settings, clock, inputs, coordinates};
  reading.has_distance = distance != nullptr;
  const std::vector<PendingDepot> depots = ReadDepots(reading);
  std::vector<PendingRoute> routes = ReadRoutes(reading);
  const std::vector<PendingZone> zones = ReadRouteZones(reading);
  const std::vector<PendingOrder> orders = ReadOrders(reading);
  PlaceStartsAtOrders(reading, routes);
  CheckPointBarriers(reading);
  clock.FixBase();
  // The depots and orders take their nodes now, and are located for the costs between them, so that a place that the
  // cost matrix refuses fails the solve before the later classes are read. The costs are solved once every class is
  // read and the input has passed every check, so that a refused input costs no solve; the routes' calculators read
  // them from the matrix, which keeps its place. Where the input is refused already, or has no route, the places are
  // not worth locating. Costs and nodes that the engine supplied are taken where the costs would be solved, and the
  // engine's depots and orders take their nodes then.
  const double meters_per_distance = distance ? MetersPer(distance->units) : 0;
  inputs.matrix = std::make_unique<InternalCostMatrix>();
  const bool injected = !source.injected_costs.empty();
  std::vector<InternalCostMatrix::Place> places;
  std::optional<InternalCostMatrix::LocatedPlaces> located;
  if (!injected) {
    places = NumberNodes(inputs);
    if (!reading.any_bad && !inputs.routes.empty() && !places.empty())
      located = InternalCostMatrix::Locate(session, places, source.partial);
  }

  inputs.problem = std::make_unique<VRP::Problem>(resource, coordinates.projected, reading.capacity_count);
  AddDepots(reading, depots);
  AddRoutes(reading, routes);
  AddRouteZones(reading, zones);
  AddOrders(reading, orders);
  AddBreaks(reading);
  AddSpecialties(reading);
  AddRenewals(reading);
  AddOrderPairs(reading);
  if (reading.any_bad) throw HrException(vrp_error::kInvalidInput, Message::VrpInvalidInput);
  // Every depot and order without a place has refused the input by now, unless invalid locations are ignored: then
  // the solve goes on without them, as a partial one.
  session.RequireValidLocations();
  CheckDatesAndZones(reading);
  RequireSomeRouteAndOrder(session, inputs);
  SortSequenceCheckLists(inputs);
  if (CheckPreAssigned(session, inputs)) throw HrException(vrp_error::kInvalidInput, Message::VrpInvalidInput);
  if (road_connections) UpdateOrderRoadConnectionInfo(session, coordinates, inputs);
  if (injected) {
    TakeInjectedCosts(clock, source, meters_per_distance, inputs);
  } else {
    *inputs.matrix = InternalCostMatrix(session, places, clock.grain(), meters_per_distance, source.partial, located);
  }
  NoteNoUTurnOrders(inputs);
  inputs.problem->set_impedance_calc_config({.largest_node = inputs.matrix->node_count() - 1,
                                             .time_tolerance = clock.grain(),
                                             .has_distance = inputs.matrix->has_distance(),
                                             .time_units_per_second = clock.units_per_second(),
                                             .distance_units_per_meter = 1});
  // Only a solve that goes on clears what its ignored orders were given: one with too little to solve keeps them.
  DropIgnoredPreassignments(reading);
  return inputs;
}

}  // namespace kovu::vrp
