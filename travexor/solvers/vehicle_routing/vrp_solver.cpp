/*
 * Keeps the settings of the vehicle routing solver within their ranges and hands them to the
 * solve. A setter checks its value before it changes settings_, and many of the values restored
 * from a document or a stream pass through the same setters. InternalSolve passes the solver
 * itself to vrp::SolveContext, which reads the settings back and asks FollowsRoutes whether paths
 * along the network are needed. Rules that depend on the network's attributes, such as the units
 * of the accumulated one, are left to the checks at the start of the solve.
 */
#include "travexor/solvers/vehicle_routing/vrp_solver.h"

#include <cmath>

#include "platform/framework/arrays.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/travel_mode.h"
#include "travexor/base/enum_names.h"
#include "travexor/context/class_table.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/vrp/time_cost_check.h"
#include "travexor/solvers/vehicle_routing/errors.h"
#include "travexor/solvers/vehicle_routing/messages.h"
#include "travexor/solvers/vehicle_routing/vrp_solve.h"

namespace kovu {
namespace {

const SolverTraits kTraits{.kind = SolverKind::kVRP,
                           .routes = RouteFamily::kFleet,
                           .name = L"Vehicle Routing Problem Solver",
                           .display_name = Message::VRPSolverName,
                           .schema = VRPSchema,
                           .output_class = kRoutesClass,
                           .stream_versions = {{.common = 2, .written_from = 3},
                                               {.common = 2, .written_from = 100},
                                               {.common = 3, .written_from = 101},
                                               {.common = 5, .written_from = 102}},
                           .has_time_fields = true,
                           .lends_time_of_day = false,
                           .traversal = SolverTraits::Traversal::kNotSupported,
                           .times_follow_impedance = true,
                           .names_barriers_off_the_network = true,
                           .settings_group = settings_key::kVRPSolver};

/// OLE dates of 1970-01-01 and 9999-12-30.
constexpr double kFirstUsableDate = 25569;
// The fraction lies within the last usable day. put_DefaultDate compares whole days, so 2958464
// passes and 2958465 is too late.
constexpr double kLastUsableDate = 2958464.99999;
// Shared by both penalty setters and inclusive: 1e9 itself is accepted, infinity is not.
constexpr double kLargestPenaltyFactor = 1e9;
// Only fills a place in the stream. The solve takes its seed point penalty from the tuning setting
// VrpRSPPenaltyFactor.
constexpr double kRouteSeedPointsPenalty = 50.0;
constexpr int32_t kFormerCapacityCount = 1;

}  // namespace

RZVRPSolver::RZVRPSolver() : Implements(kTraits, /*enabled=*/true) {}

void RZVRPSolver::ResetProperties() {
  RZSolverWithDirections::ResetProperties();
  // Assigning a fresh struct brings back the initializers in VRPSettings, so a new setting needs
  // its default only there.
  settings_ = {};
}

// Counts the routes that take part in a solve, by the same rule as RowsExcludedByRule: only an
// AssignmentRule of 0 keeps a route out. Rules of 0, 1 and null give 2, and without the field
// every route counts.
HRESULT RZVRPSolver::EstimateOutputCount(IRZContext* context, int32_t* count) {
  return Guard([&] {
    // Stands until all rows are read, so a failure on the way leaves -1 and no partial count.
    Out(count) = -1;
    const Ref<Table> routes = RequireContextClass(context, kRoutesClass);
    const int rule = routes->FindField(L"AssignmentRule");
    int32_t used = 0;
    for (const Row& row : routes->Search()) used += rule < 0 || row.IsNull(rule) || row.Int(rule) != 0;
    *count = used;
  });
}

// The time cost check comes first, so a description that fails it returns before the base class
// makes a context.
HRESULT RZVRPSolver::CreateContext(NetworkDescription* element, std::wstring_view name, Ref<IRZContext>* context) {
  if (const HRESULT code = CheckTimeCostAttribute(element); Failed(code)) return code;
  return RZSolverWithDirections::CreateContext(element, name, context);
}

// As in CreateContext, a failed check returns before the base class updates anything in the
// existing context.
HRESULT RZVRPSolver::UpdateContext(IRZContext* context, NetworkDescription* element, Messages* messages) {
  if (const HRESULT code = CheckTimeCostAttribute(element); Failed(code)) return code;
  return RZSolverWithDirections::UpdateContext(context, element, messages);
}

HRESULT RZVRPSolver::put_AccumulateAttributeNames(StringArray* names) {
  // Null, an empty list and a single name go on to the base class; two names are refused and the
  // present list stays. Whether the one attribute is a distance is checked in the solve, where the
  // network's schema is at hand.
  if (names && names->size() > 1) return Fail(vrp_error::kOneAccumulator, Message::VrpOneAccumulateAttribute);
  return RZSolverWithDirections::put_AccumulateAttributeNames(names);
}

bool RZVRPSolver::DrawsTrueShapes() const {
  return settings_.output_lines == OutputLineType::kTrueShape ||
         settings_.output_lines == OutputLineType::kTrueShapeWithMeasure;
}

// Straight lines need no paths for themselves, but directions do. The solve creates its
// InternalRoutes only when this is true, and DrawsTrueShapes then decides whether the routes are
// drawn along them.
bool RZVRPSolver::FollowsRoutes() const {
  return DrawsTrueShapes() || (settings_.output_lines == OutputLineType::kStraight && directions().enabled);
}

HRESULT RZVRPSolver::get_NoTraversalReason(int32_t* message) {
  // Depends on the present settings, so the answer can change with the output lines or with
  // directions being switched on.
  return Give(message, FollowsRoutes() ? 0 : gp::msg::kFleetHasNoLines);
}

HRESULT RZVRPSolver::put_InternalODCostMatrixType(ODCostMatrixType type) {
  // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295. The solve has
  // its own check, which refuses kNone.
  if (static_cast<uint32_t>(type) > 2) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Keep(settings_.internal_matrix, type);
}

HRESULT RZVRPSolver::put_TimeFieldUnits(Units units) {
  // Miles, for example, have no factor to seconds and are refused, so the clock of the solve is
  // never given a factor of 0 for the time fields.
  if (SecondsPer(units) == 0) return Fail(vrp_error::kTimeUnitsNotTime, Message::TimeFieldUnitsNotTime);
  return Modify([&] { settings_.time_field_units = units; });
}

HRESULT RZVRPSolver::put_DistanceFieldUnits(Units units) {
  if (MetersPer(units) == 0) return Fail(vrp_error::kDistanceUnitsNotDistance, Message::DistanceFieldUnitsNotDistance);
  return Modify([&] { settings_.distance_field_units = units; });
}

// Drops the time of day, then accepts either a code from 0 to 7 or a real date. 45000.75 is kept
// as 45000 and 7.5 as 7, while 8 to 25568 are neither and count as too early. -0.5 becomes -1 and
// is refused too.
HRESULT RZVRPSolver::put_DefaultDate(double date) {
  const double day = std::floor(date);
  if (day < 0 || (day >= 8 && day < kFirstUsableDate))
    return Fail(vrp_error::kDefaultDateTooEarly, Message::DefaultDateTooEarly);
  if (day > kLastUsableDate) return Fail(vrp_error::kDefaultDateTooLate, Message::DefaultDateTooLate);
  return Modify([&] { settings_.default_date = day; });
}

HRESULT RZVRPSolver::put_TimeWindowViolationPenaltyFactor(double factor) {
  // Negated so that NaN, for which every comparison is false, is refused along with negative
  // numbers. Zero is allowed.
  if (!(factor >= 0)) return Fail(vrp_error::kTimeWindowPenaltyNegative, Message::TimeWindowPenaltyNegative);
  if (factor > kLargestPenaltyFactor)
    return Fail(vrp_error::kTimeWindowPenaltyTooLarge, Message::TimeWindowPenaltyTooLarge);
  return Modify([&] { settings_.time_window_penalty = factor; });
}

// The engine does not get this factor as it is: SetObjective multiplies it by 0.15, so a factor of
// 2 becomes a weight of 0.3.
HRESULT RZVRPSolver::put_ExcessTransitTimePenaltyFactor(double factor) {
  if (!(factor >= 0)) return Fail(vrp_error::kTransitPenaltyNegative, Message::TransitPenaltyNegative);
  if (factor > kLargestPenaltyFactor) return Fail(vrp_error::kTransitPenaltyTooLarge, Message::TransitPenaltyTooLarge);
  return Modify([&] { settings_.excess_transit_penalty = factor; });
}

HRESULT RZVRPSolver::put_OutputLines(OutputLineType lines) {
  if (static_cast<uint32_t>(lines) > 3) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Modify([&] { settings_.output_lines = lines; });
}

HRESULT RZVRPSolver::put_SpatiallyClusterOrders(bool cluster) {
  return Modify([&] { settings_.spatially_cluster = cluster; });
}

void RZVRPSolver::InternalSolve(SolveSession& session) { vrp::SolveContext(session, *this); }

HRESULT RZVRPSolver::ApplyTravelMode(IRZContext* context, const TravelMode* mode) {
  // The solve needs an impedance in time, so a mode must name its time attribute as its impedance;
  // case does not matter. A null mode skips this test.
  if (mode && (mode->impedance_attribute.empty() || !EqualsNoCase(mode->impedance_attribute, mode->time_attribute)))
    return Fail(vrp_error::kTravelModeNotTime, Message::VrpTravelModeNotTime);
  // The base class goes first, so when it fails the accumulated names are left as they were.
  const HRESULT applied = RZSolverWithDirections::ApplyTravelMode(context, mode);
  if (Failed(applied)) return applied;
  // A mode without a distance accumulates nothing; an empty list, since every reader of the settings asks for one.
  const bool has_distance = mode && !mode->distance_attribute.empty();
  // Set without put_AccumulateAttributeNames, but the list holds one name at most, so the limit of
  // that setter still holds.
  definition_.accumulate_names =
      has_distance ? Make<StringArray>(std::vector<std::wstring>{mode->distance_attribute}) : Make<StringArray>();
  return applied;
}

// Reads the member directly but writes through the setter, so a restored value meets the same
// limits as one set by a caller. The setting refers to the member and to this solver, and must not
// outlive them.
template <class T>
Setting RZVRPSolver::Checked(std::wstring_view name, T& member, HRESULT (RZVRPSolver::*put)(T)) {
  // A double is stored as it is; the other types, which are enumerations here, go as 32-bit codes.
  if constexpr (std::is_same_v<T, double>) {
    return {name, VT_R8, [&member] { return Variant(member); },
            [this, put](const Variant& value) { Check((this->*put)(value.ToDouble())); }};
  } else {
    return {name, VT_I4, [&member] { return Variant(static_cast<int32_t>(member)); },
            [this, put](const Variant& value) { Check((this->*put)(static_cast<T>(value.ToInt32()))); }};
  }
}

// Stores units as keywords, not as the codes that Checked would write.
Setting RZVRPSolver::UnitsByName(std::wstring_view name, Units& member, HRESULT (RZVRPSolver::*put)(Units)) {
  return {name, VT_BSTR, [&member] { return Variant(std::wstring(KeywordOf(kRZUnitsEnumNames, member))); },
          [this, put](const Variant& text) {
            // An empty text leaves the present units alone, while an unknown keyword is an error.
            if (text.Text().empty()) return;
            const std::optional<Units> units = FindKeywordValue(kRZUnitsEnumNames, text.Text());
            if (!units) throw HrException(E_INVALIDARG, Message::InvalidArgument);
            // A known keyword can still be of the wrong kind, such as a length for TimeFieldUnits;
            // the setter decides that.
            Check((this->*put)(*units));
          }};
}

// These settings are found by name and hold references into settings_ and time_, so they are for
// use only while the solver lives.
Settings RZVRPSolver::DocumentSettings() {
  auto& s = settings_;
  return {
      {L"OutputLines", s.output_lines, kOutputLineEnumNames},
      Checked(L"DefaultDate", s.default_date, &RZVRPSolver::put_DefaultDate),
      UnitsByName(L"DistanceFieldUnits", s.distance_field_units, &RZVRPSolver::put_DistanceFieldUnits),
      Checked(L"ExcessTransitTimePenaltyFactor", s.excess_transit_penalty,
              &RZVRPSolver::put_ExcessTransitTimePenaltyFactor),
      Checked(L"TimeWindowViolationPenaltyFactor", s.time_window_penalty,
              &RZVRPSolver::put_TimeWindowViolationPenaltyFactor),
      Setting(L"RouteZonesDistancePenaltyFactor", s.route_zone_penalty),
      Setting(L"GenerateInternalRouteContext", s.generate_internal_route_context),
      {L"InternalODCostMatrixType", s.internal_matrix, kODCostMatrixTypeEnumNames},
      UnitsByName(L"TimeFieldUnits", s.time_field_units, &RZVRPSolver::put_TimeFieldUnits),
      Setting(L"InputDateTimeFieldsAreUTC", time_.input_fields_are_utc),
      Setting(L"SpatiallyClusterOrders", s.spatially_cluster),
  };
}

// The version is not looked at: one layout serves them all, and the two settings of the first
// group are marked optional.
RZVRPSolver::StreamLayout RZVRPSolver::StreamSettings(StreamVersions) {
  auto& s = settings_;
  // Retired settings keep their place in the stream.
  const Setting capacity_count{L"CapacityCount", VT_I4, [] { return Variant(kFormerCapacityCount); },
                               [](const Variant&) {}};
  // Writing gives the constant 50 and reading drops the value, so a stored number has no effect on
  // the solver.
  const Setting seed_points{L"RouteSeedPointsDistancePenaltyFactor", VT_R8,
                            [] { return Variant(kRouteSeedPointsPenalty); }, [](const Variant&) {}};
  // Never restored: it only asks for the internal route context of the solve in which it was set.
  const Setting generate{L"GenerateInternalRouteContext", VT_BOOL, [] { return Variant(false); },
                         [&s](const Variant&) { s.generate_internal_route_context = false; }};
  // The order here is the order in the stream, so a setting must not be moved or removed. Units go
  // in as codes, unlike in DocumentSettings, so renumbering the enumeration would change what a
  // saved stream means.
  return {{Setting(L"InputDateTimeFieldsAreUTC", time_.input_fields_are_utc).Optional(),
           Setting(L"SpatiallyClusterOrders", s.spatially_cluster).Optional()},
          {Setting::Code(L"InternalODCostMatrixType", s.internal_matrix), generate,
           Checked(L"TimeFieldUnits", s.time_field_units, &RZVRPSolver::put_TimeFieldUnits),
           Checked(L"DistanceFieldUnits", s.distance_field_units, &RZVRPSolver::put_DistanceFieldUnits),
           Checked(L"DefaultDate", s.default_date, &RZVRPSolver::put_DefaultDate), capacity_count,
           Checked(L"TimeWindowViolationPenaltyFactor", s.time_window_penalty,
                   &RZVRPSolver::put_TimeWindowViolationPenaltyFactor),
           Checked(L"ExcessTransitTimePenaltyFactor", s.excess_transit_penalty,
                   &RZVRPSolver::put_ExcessTransitTimePenaltyFactor),
           Setting(L"RouteZonesDistancePenaltyFactor", s.route_zone_penalty), seed_points,
           Checked(L"OutputLines", s.output_lines, &RZVRPSolver::put_OutputLines)}};
}

}  // namespace kovu
