#pragma once

// The numbers by which layers and tools know solvers and analysis classes, and what goes with each.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/store/field_type.h"
#include "travexor/context/class_table.h"
#include "travexor/interfaces/enums.h"
#include "travexor/schema/layer_colors.h"

namespace kovu {

class Table;
struct IRZContext;
struct IRZSolver;

/// One analysis class of one kind of solver. Every kind has the barriers; "Fleet" is VRP and last-mile delivery.
enum class ClassKind : int32_t {
  kNone = 0,
  kBarriers = 1,
  kPolylineBarriers = 2,
  kPolygonBarriers = 3,
  kStops = 4,
  kRoutes = 5,
  kSAFacilities = 6,
  kSAPolygons = 7,
  kSALines = 8,
  kCFFacilities = 9,
  kIncidents = 10,
  kCFRoutes = 11,
  kOrigins = 12,
  kDestinations = 13,
  kODLines = 14,
  kLAFacilities = 15,
  kDemandPoints = 16,
  kLALines = 17,
  kOrders = 18,
  kDepots = 19,
  kFleetRoutes = 20,
  kBreaks = 21,
  kRouteSpecialties = 22,
  kOrderSpecialties = 23,
  kRouteZones = 24,
  kOrderPairs = 25,
  kRouteRenewals = 26,
  kDepotVisits = 27,
  kZones = 28,
};

using ClassKindSet = std::set<ClassKind>;
using ClassKindList = std::vector<ClassKind>;

constexpr bool IsBarrierKind(ClassKind kind) {
  return kind >= ClassKind::kBarriers && kind <= ClassKind::kPolygonBarriers;
}

/// kNone for null, and kUnknown for an object that is none of the seven solvers.
SolverKind GetSolverKind(IUnknown* solver);
/// The kind of the highest number; a number above it names no kind.
constexpr SolverKind kLastSolverKind = SolverKind::kLastMileDelivery;

/// What sharing an analysis of a kind as a service checks.
enum class SharingCheck : int32_t {
  kNone = 0,     ///< Nothing.
  kRefused = 1,  ///< The kind cannot be shared.
  kClasses = 2,  ///< That the classes which each request fills anew are empty.
};

/// Whether a layer's directions can be written from its routes, and what they need of its solver.
enum class LayerDirections : int32_t {
  kNone = 0,         ///< The kind has no routes that a layer's directions describe.
  kFromRoutes = 1,   ///< From the elements that its routes traverse, whatever the solver's settings.
  kWhenEnabled = 2,  ///< Only when the solver itself writes directions.
};

/// How layers and tools treat one kind of solver, beside its classes. Each kind has one row in class_kinds.cpp; a
/// kind without a row gets these defaults.
struct SolverKindTraits {
  /// It sends vehicles from depots, and its routes lie in an internal route context.
  bool fleet = false;
  /// The stops of its routes have a sequence that labels show.
  bool sequenced = false;
  /// Route names match only as written, rather than trimmed and without regard to case.
  bool exact_route_names = false;
  /// It has street directions settings of its own.
  bool directions_settings = false;
  LayerDirections layer_directions = LayerDirections::kNone;
  /// Its layers may hold the classes of older documents, which are brought up to date when they open.
  bool older_fleet_layout = false;
  KindSymbology symbology;
  /// The class that drives drawing by break.
  ClassKind break_class = ClassKind::kNone;
  /// The class that names the routes before a solve has made them; kNone for the routes class itself.
  ClassKind route_naming_class = ClassKind::kNone;
  /// Point classes drawn as squares rather than circles.
  ClassKindSet square_points;
  /// The class whose points are drawn by facility type, and the class of small points.
  ClassKind typed_facilities = ClassKind::kNone;
  ClassKind small_points = ClassKind::kNone;
  SharingCheck sharing = SharingCheck::kNone;
  /// For SharingCheck::kClasses, in the order of the messages.
  std::vector<std::wstring_view> classes_shared_empty;
  /// Whether sharing checks the polygons and lines, in place of the use of the hierarchy.
  bool shares_area_output = false;
  /// The number of the tool message that names its analysis, such as "Route"; 0 for none.
  int32_t analysis_message = 0;
};

const SolverKindTraits& GetSolverKindTraits(SolverKind kind);
inline bool IsFleetKind(SolverKind kind) { return GetSolverKindTraits(kind).fleet; }

/// The name matches without regard to case; kNone when the solver kind has no such class.
ClassKind GetClassKind(SolverKind solver, std::wstring_view class_name);
/// Empty, kNull and 0 for a number that is no class; kNull also for a table.
std::wstring_view GetClassKindName(ClassKind kind);
GeometryType GetClassKindGeometryType(ClassKind kind);
/// Of a new sublayer, in percent.
double GetClassKindTransparency(ClassKind kind);
/// What a class's sublayer is called, such as "Point Barriers". The name must match exactly; empty for any other.
std::wstring GetClassDisplayName(std::wstring_view class_name);

/// All classes of a solver kind as they are listed to users: its own, then the barriers. Empty for an unknown kind.
ClassKindList GetDefaultClassOrder(SolverKind solver);
ClassKindSet GetFeatureClassKinds(SolverKind solver);
ClassKindSet GetTableClassKinds(SolverKind solver);
/// The same classes in the order of a new layer's members, the topmost first.
ClassKindList GetFeatureSublayerClassKinds(SolverKind solver);
ClassKindList GetTableSublayerClassKinds(SolverKind solver);

/// For each name, the kind of the solver's first class whose name it begins with (case counts), else kNone. The solver
/// may be null.
ClassKindList GetClassKindsOfNames(IRZSolver* solver, const std::vector<std::wstring>& names);

/// How rows say which route they belong to. In location-allocation a facility stands for the route.
struct RouteFields {
  /// kNone for a solver kind that cannot be coloured by route.
  ClassKind routes_class = ClassKind::kNone;
  FieldType type = FieldType::kString;
  std::wstring_view routes_field;
  std::wstring_view related_field;

  std::wstring_view FieldOf(ClassKind kind) const { return kind == routes_class ? routes_field : related_field; }
};

std::set<SolverKind> GetRouteColoringSolverKinds();
RouteFields GetRouteFields(SolverKind solver);
/// The classes, other than the routes class, whose rows refer to a route.
ClassKindSet GetRouteRelatedClassKinds(SolverKind solver);

}  // namespace kovu
