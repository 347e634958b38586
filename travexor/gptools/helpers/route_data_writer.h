#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/framework/units.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_schema.h"
#include "platform/network/travel_mode_settings.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/directions_engine.h"

// Shareable route data: a self-contained snapshot of one solved route or closest-facility analysis, written as the
// classes "RouteInfo", "Stops", "Barriers", "PolylineBarriers", "PolygonBarriers", "DirectionPoints" and
// "DirectionLines", the last two empty when the analysis holds no directions. Durations are minutes, lengths meters,
// every time has its offset from UTC, and the costs of all cost attributes are JSON texts.
namespace kovu {

/// A fleet is a vehicle routing or last-mile delivery analysis, read through the route analysis of its routes; its
/// stops have no input stop to name.
enum class RouteDataKind { kRoute, kClosestFacility, kFleet };

/// What the writer reads: the analysis's classes, and the settings of its solve.
struct RouteDataSource {
  RouteDataKind kind = RouteDataKind::kRoute;
  /// An analysis class by name ("Routes", "Stops", "CFRoutes", "Facilities", "Incidents", the barriers and the
  /// direction tables), or null when the analysis has none.
  std::function<Ref<Table>(std::wstring_view)> find_class;
  std::wstring travel_mode_json;
  std::wstring impedance_attribute, time_attribute, distance_attribute;
  Units time_units = Units::kMinutes;
  Units distance_units = Units::kMeters;
  /// The attributes whose costs are written as JSON, in order: the cost attributes of the travel mode, then the
  /// accumulated ones.
  std::vector<std::wstring> cost_attributes;
  std::vector<std::wstring> accumulate_attributes;
  bool find_best_sequence = false;
  bool preserve_first_stop = true;
  bool preserve_last_stop = true;
  /// Whether the stops' time windows are given in UTC already (`TimeWindowsAreUtc`).
  bool input_times_are_utc = false;
  /// Closest facility: routes run from the incidents to the facilities.
  bool toward_facilities = true;
  /// The coordinate system of every shape written; null keeps that of the analysis.
  Ref<SpatialReference> output_spatial_reference;
  /// Empty when directions are not described.
  std::wstring directions_language, directions_style;
  Units directions_length_units = Units::kUnknown;
  /// When the analysis holds no direction tables, the engine makes them for this analysis, and they are written
  /// empty: with the fields that directions of the same analysis would have had.
  Ref<IRZDirectionsEngine> directions_engine;
  Ref<IRZContext> directions_context;
};

/// Takes the impedance, time and distance attributes of the travel mode, their units in the network, and as the cost
/// attributes those of the network that play one of the three parts, in the network's order.
void SetTravelModeAttributes(RouteDataSource& source, const TravelModeSettings& mode, const NetworkSchema& network);

/// Takes the attributes that the solver accumulates, which the settings list and whose costs follow those of the
/// travel mode.
void SetAccumulatedAttributes(RouteDataSource& source, IRZSolver& solver);

/// Whether the solve of `stops`, the context that the stops are read from, holds their time windows in UTC. The routes
/// of a fleet hold them so, whatever the fleet's own setting.
bool TimeWindowsAreUtc(IRZContext& stops);

/// The format version of every RouteInfo row.
inline constexpr std::wstring_view kRouteDataVersion = L"1.0.0";

/// Writes the classes into an empty workspace; throws HrException on the first failure, leaving what was written.
class RouteDataWriter {
 public:
  explicit RouteDataWriter(RouteDataSource source);

  void Write(Workspace& output);

  /// The "AnalysisSettings" text of RouteInfo.
  std::wstring SettingsJson() const;

 private:
  /// Route names compare without regard to case.
  struct NoCaseLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };
  using StopKey = std::pair<int64_t, int64_t>;  ///< Route ObjectID, location ObjectID.
  struct StopKeyHash {
    size_t operator()(const StopKey& key) const { return std::hash<int64_t>()(key.first * 1000003 ^ key.second); }
  };

  /// Whether a class of the analysis must be there.
  enum class Presence { kRequired, kOptional };
  Ref<Table> Source(std::wstring_view name, Presence presence) const;
  TableDefinition ClassDefinition(std::wstring_view name, const Table& source, std::vector<Field> fields) const;
  /// The row's shape in the output coordinate system.
  Ref<Geometry> ShapeOf(const Row& row) const;
  void WriteRouteInfo(Workspace& output);
  void WriteStops(Workspace& output);
  void WriteClosestFacilityStops(Workspace& output);
  void WriteBarriers(Workspace& output, std::wstring_view name);
  void WriteDirections(Workspace& output);
  /// "DirectionPoints" and "DirectionLines" as the directions engine makes them for the analysis, without rows.
  std::pair<Ref<Table>, Ref<Table>> EmptyDirectionClasses() const;

  RouteDataSource source_;
  std::map<std::wstring, int64_t, NoCaseLess> route_ids_by_name_;
  std::unordered_map<StopKey, int64_t, StopKeyHash> facility_stop_ids_, incident_stop_ids_;
};

}  // namespace kovu
