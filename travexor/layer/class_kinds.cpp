/*
 * Answers questions about analysis classes and solvers from two fixed tables, one with a row for
 * each class kind and one with a row for each solver kind. Lookups by kind go through one helper
 * that yields a blank row for an unknown kind, so the getters return empty or default values
 * instead of failing. Several classes share a name, so turning a name into a kind also needs the
 * solver kind, which is itself found by the interface that a solver answers.
 */
#include "travexor/layer/class_kinds.h"

#include <algorithm>

#include "platform/com/answers.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/table.h"
#include "travexor/context/dataset_names.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_messages.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

using enum ClassKind;

// The defaults make up the blank row that an unknown kind gets: kNone, no names, no geometry and a
// transparency of 0.
struct ClassTraits {
  ClassKind kind = kNone;
  std::wstring_view name;
  GeometryType geometry = GeometryType::kNull;
  std::wstring_view display_name;
  double transparency = 0;
};

constexpr GeometryType kPoint = GeometryType::kPoint;
constexpr GeometryType kLine = GeometryType::kPolyline;
constexpr GeometryType kArea = GeometryType::kPolygon;
// Classes without shapes have the same geometry as the blank row, so the geometry alone does not
// tell a table class from an unknown kind.
constexpr GeometryType kTable = GeometryType::kNull;
constexpr double kSeeThrough = 40;

// Kinds are unique here but names are not: kFacilitiesClass stands in three rows and kRoutesClass
// in two. A search by name alone stops at the first such row, so the order of these rows matters.
constexpr ClassTraits kClassTraits[] = {
    {kBarriers, kBarriersClass, kPoint, Message::PointBarriersAlias},
    {kPolylineBarriers, kPolylineBarriersClass, kLine, Message::LineBarriersAlias},
    {kPolygonBarriers, kPolygonBarriersClass, kArea, Message::PolygonBarriersAlias},
    {kStops, kStopsClass, kPoint, Message::StopsAlias},
    {kRoutes, kRoutesClass, kLine, Message::RoutesAlias, kSeeThrough},
    {kSAFacilities, kFacilitiesClass, kPoint, Message::SAFacilitiesAlias},
    {kSAPolygons, kSAPolygonsClass, kArea, Message::SAPolygonsAlias, kSeeThrough},
    {kSALines, kSALinesClass, kLine, Message::SALinesAlias},
    {kCFFacilities, kFacilitiesClass, kPoint, Message::CFFacilitiesAlias},
    {kIncidents, kIncidentsClass, kPoint, Message::IncidentsAlias},
    {kCFRoutes, kCFRoutesClass, kLine, Message::CFRoutesAlias, kSeeThrough},
    {kOrigins, kOriginsClass, kPoint, Message::OriginsAlias},
    {kDestinations, kDestinationsClass, kPoint, Message::DestinationsAlias},
    {kODLines, kODLinesClass, kLine, Message::ODLinesAlias},
    {kLAFacilities, kFacilitiesClass, kPoint, Message::LAFacilitiesAlias},
    {kDemandPoints, kDemandPointsClass, kPoint, Message::DemandPointsAlias},
    {kLALines, kLALinesClass, kLine, Message::LALinesAlias},
    {kOrders, kOrdersClass, kPoint, Message::OrdersAlias},
    {kDepots, kDepotsClass, kPoint, Message::DepotsAlias},
    {kFleetRoutes, kRoutesClass, kLine, Message::FleetRoutesAlias, kSeeThrough},
    {kBreaks, kBreaksClass, kPoint, Message::BreaksAlias},
    {kRouteSpecialties, kRouteSpecialtiesClass, kTable, Message::RouteSpecialtiesAlias},
    {kOrderSpecialties, kOrderSpecialtiesClass, kTable, Message::OrderSpecialtiesAlias},
    {kRouteZones, kRouteZonesClass, kArea, Message::RouteZonesAlias, kSeeThrough},
    {kOrderPairs, kOrderPairsClass, kTable, Message::OrderPairsAlias},
    {kRouteRenewals, kRouteRenewalsClass, kTable, Message::RouteRenewalsAlias},
    {kDepotVisits, kDepotVisitsClass, kPoint, Message::DepotVisitsAlias},
    {kZones, kZonesClass, kArea, Message::ZonesAlias, kSeeThrough},
};

// A new solver kind needs one row of this type. Fields left out of a row keep their defaults, and
// the designated initializers must follow the order of declaration.
struct SolverTraits {
  SolverKind kind = SolverKind::kUnknown;
  /// Of the interface that only solvers of this kind answer.
  Guid iid;
  // Without the barriers, which GetDefaultClassOrder adds. The order counts, because searches by
  // table name take the first match.
  ClassKindList own_classes;
  // Feature classes in the order of the sublayers, here with the barriers. Each class in
  // own_classes stands either here or in tables.
  ClassKindList sublayers;
  // Own classes that have no shape; only the two fleet solvers have any.
  ClassKindList tables;
  // Tells which class gives the routes and by which fields other rows refer to them. For
  // location-allocation the facilities take the place of routes, matched by object ID and
  // "FacilityID" instead of by name.
  RouteFields route_fields;
  // The classes whose rows refer to a route through route_fields; the routes class itself is not
  // among them.
  ClassKindSet route_related;
  SolverKindTraits treatment;
};

namespace msg = gp::msg;
// Shared by the two fleet solvers. The route solver has the same mode with the flag off, so it
// spells out its own value.
constexpr KindSymbology kByRoute{SymbologyMode::kByRoute, true};

constexpr RouteFields ByName(ClassKind routes) { return {routes, FieldType::kString, kNameField, kRouteNameField}; }

const std::vector<SolverTraits>& AllSolverTraits() {
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  // The order of rows decides in GetSolverKind if a solver answers more than one of the
  // interfaces.
  static const std::vector<SolverTraits> traits = {
      {.kind = SolverKind::kRoute,
       .iid = IRZRouteSolver::kIid,
       .own_classes = {kStops, kRoutes},
       .sublayers = {kStops, kBarriers, kRoutes, kPolylineBarriers, kPolygonBarriers},
       .route_fields = ByName(kRoutes),
       .route_related = {kStops},
       .treatment = {.sequenced = true,
                     .directions_settings = true,
                     .layer_directions = LayerDirections::kFromRoutes,
                     .symbology = {SymbologyMode::kByRoute, false},
                     .route_naming_class = kStops,
                     .sharing = SharingCheck::kClasses,
                     .classes_shared_empty = {kStopsClass, kRoutesClass},
                     .analysis_message = msg::kRouteAnalysis}},
      {.kind = SolverKind::kServiceArea,
       .iid = IRZServiceAreaSolver::kIid,
       .own_classes = {kSAFacilities, kSAPolygons, kSALines},
       .sublayers = {kSAFacilities, kBarriers, kSALines, kPolylineBarriers, kSAPolygons, kPolygonBarriers},
       .treatment = {.symbology = {SymbologyMode::kByBreak, true},
                     .break_class = kSAPolygons,
                     .sharing = SharingCheck::kClasses,
                     .classes_shared_empty = {kFacilitiesClass, kSALinesClass, kSAPolygonsClass},
                     .shares_area_output = true,
                     .analysis_message = msg::kServiceAreaAnalysis}},
      {.kind = SolverKind::kClosestFacility,
       .iid = IRZClosestFacilitySolver::kIid,
       .own_classes = {kCFFacilities, kIncidents, kCFRoutes},
       .sublayers = {kCFFacilities, kIncidents, kBarriers, kCFRoutes, kPolylineBarriers, kPolygonBarriers},
       .treatment = {.directions_settings = true,
                     .layer_directions = LayerDirections::kFromRoutes,
                     .square_points = {kIncidents},
                     .sharing = SharingCheck::kClasses,
                     .classes_shared_empty = {kIncidentsClass, kFacilitiesClass, kCFRoutesClass},
                     .analysis_message = msg::kClosestFacilityAnalysis}},
      {.kind = SolverKind::kODCostMatrix,
       .iid = IRZODCostMatrixSolver::kIid,
       .own_classes = {kOrigins, kDestinations, kODLines},
       .sublayers = {kOrigins, kDestinations, kBarriers, kODLines, kPolylineBarriers, kPolygonBarriers},
       .treatment = {.square_points = {kDestinations},
                     .sharing = SharingCheck::kClasses,
                     .classes_shared_empty = {kOriginsClass, kDestinationsClass, kODLinesClass},
                     .analysis_message = msg::kODCostMatrixAnalysis}},
      {.kind = SolverKind::kLocationAllocation,
       .iid = IRZLocationAllocationSolver::kIid,
       .own_classes = {kLAFacilities, kDemandPoints, kLALines},
       .sublayers = {kLAFacilities, kDemandPoints, kBarriers, kLALines, kPolylineBarriers, kPolygonBarriers},
       .route_fields = {kLAFacilities, FieldType::kOid, kObjectIDField, L"FacilityID"},
       .route_related = {kDemandPoints, kLALines},
       .treatment = {.typed_facilities = kLAFacilities,
                     .small_points = kDemandPoints,
                     .sharing = SharingCheck::kClasses,
                     .classes_shared_empty = {kFacilitiesClass, kDemandPointsClass, kLALinesClass},
                     .analysis_message = msg::kLocationAllocationAnalysis}},
      {.kind = SolverKind::kVRP,
       .iid = IRZVRPSolver::kIid,
       .own_classes = {kOrders, kDepots, kFleetRoutes, kBreaks, kRouteSpecialties, kOrderSpecialties, kRouteZones,
                       kOrderPairs, kRouteRenewals, kDepotVisits},
       .sublayers = {kOrders, kDepotVisits, kDepots, kBarriers, kBreaks, kFleetRoutes, kPolylineBarriers, kRouteZones,
                     kPolygonBarriers},
       .tables = {kOrderPairs, kRouteRenewals, kRouteSpecialties, kOrderSpecialties},
       .route_fields = ByName(kFleetRoutes),
       .route_related = {kOrders, kDepotVisits, kBreaks, kRouteZones},
       .treatment = {.fleet = true,
                     .sequenced = true,
                     .directions_settings = true,
                     .layer_directions = LayerDirections::kWhenEnabled,
                     .older_fleet_layout = true,
                     .symbology = kByRoute,
                     .square_points = {kDepots, kDepotVisits},
                     .sharing = SharingCheck::kRefused,
                     .analysis_message = msg::kVehicleRoutingAnalysis}},
      {.kind = SolverKind::kLastMileDelivery,
       .iid = IRZLastMileDeliverySolver::kIid,
       .own_classes = {kOrders, kDepots, kFleetRoutes, kRouteSpecialties, kOrderSpecialties, kZones, kDepotVisits},
       .sublayers = {kOrders, kDepotVisits, kDepots, kBarriers, kFleetRoutes, kPolylineBarriers, kZones,
                     kPolygonBarriers},
       .tables = {kRouteSpecialties, kOrderSpecialties},
       .route_fields = ByName(kFleetRoutes),
       .route_related = {kOrders, kDepotVisits},
       .treatment = {.fleet = true,
                     .sequenced = true,
                     .exact_route_names = true,
                     .directions_settings = true,
                     .symbology = kByRoute,
                     .square_points = {kDepots, kDepotVisits}}},
  };
  return traits;
}

/// The row of a table that has this value; a blank row when none has.
template <class Rows, class Row, class Value>
const Row& RowWith(const Rows& rows, Value Row::*member, const Value& value) {
  // Static because a reference to it is returned. Callers share it, which is harmless as it is
  // const.
  static const Row blank;
  // Compares with ==, so a search by name is case-sensitive. The first matching row wins.
  const auto found = std::ranges::find(rows, value, member);
  return found == std::ranges::end(rows) ? blank : *found;
}

const ClassTraits& TraitsOf(ClassKind kind) { return RowWith(kClassTraits, &ClassTraits::kind, kind); }
const SolverTraits& TraitsOf(SolverKind kind) { return RowWith(AllSolverTraits(), &SolverTraits::kind, kind); }
// Drops the order of the list, so use it only where membership is all that counts.
ClassKindSet SetOf(const ClassKindList& kinds) { return {kinds.begin(), kinds.end()}; }

/// The two fleet solvers know each other's classes by name.
bool KnowsName(SolverKind solver, ClassKind kind) {
  // Barriers are missing from own_classes, so they have to be accepted here. This holds for an
  // unknown solver too.
  if (IsBarrierKind(kind)) return true;
  // Relies on the order of the enumeration: the fleet kinds must start at kOrders and nothing else
  // may come after them. A fleet solver thus also accepts classes of the other one, such as kZones
  // for kVRP, though its own list lacks them.
  return IsFleetKind(solver) ? kind >= kOrders : std::ranges::count(TraitsOf(solver).own_classes, kind) > 0;
}

}  // namespace

// The reference points into the static table or the blank row, so callers may keep it.
const SolverKindTraits& GetSolverKindTraits(SolverKind kind) { return TraitsOf(kind).treatment; }

SolverKind GetSolverKind(IUnknown* solver) {
  // No solver and a solver of no listed kind are told apart: kNone here, kUnknown at the end.
  if (!solver) return SolverKind::kNone;
  for (const SolverTraits& traits : AllSolverTraits()) {
    if (Answers(*solver, traits.iid)) return traits.kind;
  }
  return SolverKind::kUnknown;
}

// The solver settles names that several kinds share. The name kFacilitiesClass gives kSAFacilities
// for a service area solver, kCFFacilities for closest facility and kLAFacilities for
// location-allocation. A name that the solver does not know gives kNone.
ClassKind GetClassKind(SolverKind solver, std::wstring_view class_name) {
  for (const ClassTraits& traits : kClassTraits) {
    // Case is ignored here, unlike in GetClassDisplayName.
    if (EqualsNoCase(traits.name, class_name) && KnowsName(solver, traits.kind)) return traits.kind;
  }
  return kNone;
}

// Empty for kNone, as no row has that kind.
std::wstring_view GetClassKindName(ClassKind kind) { return TraitsOf(kind).name; }

GeometryType GetClassKindGeometryType(ClassKind kind) { return TraitsOf(kind).geometry; }

double GetClassKindTransparency(ClassKind kind) { return TraitsOf(kind).transparency; }

std::wstring GetClassDisplayName(std::wstring_view class_name) {
  // Without a solver to choose by, a shared name gives the first row's text: kFacilitiesClass
  // yields SAFacilitiesAlias and kRoutesClass yields RoutesAlias, whatever the analysis is.
  return std::wstring(RowWith(kClassTraits, &ClassTraits::name, class_name).display_name);
}

ClassKindList GetDefaultClassOrder(SolverKind solver) {
  ClassKindList order = TraitsOf(solver).own_classes;
  // An unknown solver keeps an empty list instead of getting barriers alone, so callers can
  // recognize it by that. For kRoute the result is kStops, kRoutes, kBarriers, kPolylineBarriers,
  // kPolygonBarriers.
  if (!order.empty()) order.insert(order.end(), {kBarriers, kPolylineBarriers, kPolygonBarriers});
  return order;
}

ClassKindSet GetFeatureClassKinds(SolverKind solver) { return SetOf(TraitsOf(solver).sublayers); }

ClassKindSet GetTableClassKinds(SolverKind solver) { return SetOf(TraitsOf(solver).tables); }

ClassKindList GetFeatureSublayerClassKinds(SolverKind solver) {
  // The zero value of the enumeration still gets the barrier sublayers; GetFeatureClassKinds makes
  // no such exception.
  if (solver == SolverKind{}) return {kBarriers, kPolylineBarriers, kPolygonBarriers};
  return TraitsOf(solver).sublayers;
}

ClassKindList GetTableSublayerClassKinds(SolverKind solver) { return TraitsOf(solver).tables; }

// The result runs parallel to the names, with one kind for each in the same order and kNone where
// nothing fits, so callers can pair the two by index.
ClassKindList GetClassKindsOfNames(IRZSolver* solver, const std::vector<std::wstring>& names) {
  std::vector<std::wstring> defined;
  const Ref<INamedSet> definitions = solver ? Get(solver, &IRZSolver::get_ClassDefinitions) : nullptr;
  for (const auto& member : MembersOf<IRZClassDefinition>(definitions)) {
    defined.push_back(Get(member.object, &IRZClassDefinition::get_Name));
  }
  ClassKindList kinds;
  for (const std::wstring& name : names) {
    // Uses the same two passes as AnalysisMapLayer::ClassKindOf, but over the classes that this
    // solver defines rather than over the fixed table.
    auto match = std::ranges::find_if(defined, [&](const std::wstring& start) { return IsTableOfClass(name, start); });
    if (match == defined.end()) {
      match = std::ranges::find_if(defined, [&](const std::wstring& start) { return name.starts_with(start); });
    }
    // The name of the matched definition is looked up, not the table's own. With a route solver
    // that defines kStopsClass, a table whose name merely starts with that text still gives
    // kStops.
    kinds.push_back(match == defined.end() ? kNone : GetClassKind(GetSolverKind(solver), *match));
  }
  return kinds;
}

std::set<SolverKind> GetRouteColoringSolverKinds() {
  std::set<SolverKind> kinds;
  for (const SolverTraits& traits : AllSolverTraits()) {
    // A row takes part by naming a routes class, so location-allocation is included through
    // kLAFacilities.
    if (traits.route_fields.routes_class != kNone) kinds.insert(traits.kind);
  }
  return kinds;
}

// Check routes_class before using the fields: it is what GetRouteColoringSolverKinds goes by to
// pass over solvers without routes to color by.
RouteFields GetRouteFields(SolverKind solver) { return TraitsOf(solver).route_fields; }

ClassKindSet GetRouteRelatedClassKinds(SolverKind solver) { return TraitsOf(solver).route_related; }

}  // namespace kovu
