#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/variant.h"
#include "platform/framework/units.h"
#include "platform/network/directions_settings.h"
#include "platform/network/evaluator.h"
#include "platform/network/network_types.h"
#include "platform/network/travel_mode_settings.h"

namespace kovu {

/// Free-form names and values.
using NetworkProperties = std::vector<std::pair<std::wstring, std::wstring>>;

/// Where the features of an edge source may connect.
enum class EdgeConnectivity { kEndpoints, kAnyVertex };

/// Whether a junction feature connects only where its edges' policy allows, or at any of their vertices.
enum class JunctionConnectivity { kHonor, kOverride };

/// A feature class that contributes elements.
struct NetworkSource {
  int32_t id = 0;  ///< Its place among the sources, from 1.
  std::wstring name;
  NetworkSourceType type = NetworkSourceType::kEdgeFeature;
  EdgeConnectivity edge_connectivity = EdgeConnectivity::kEndpoints;
  JunctionConnectivity junction_connectivity = JunctionConnectivity::kHonor;
  std::vector<int32_t> groups = {1};  ///< An edge source is in one connectivity group; a junction source joins several.
  std::wstring from_elevation_field;  ///< Also the one elevation field of a junction source.
  std::wstring to_elevation_field;
  bool locatable = true;  ///< The property "Locatable".
  NetworkProperties properties;
  std::optional<SourceDirections> directions;

  ElementType element_type() const {
    if (type == NetworkSourceType::kEdgeFeature) return ElementType::kEdge;
    return type == NetworkSourceType::kTurnFeature ? ElementType::kTurn : ElementType::kJunction;
  }

  /// Whether a locator searches the source unless told otherwise.
  bool IsSearchedByDefault() const { return locatable && type == NetworkSourceType::kEdgeFeature; }

  bool operator==(const NetworkSource&) const = default;
};

enum class ParameterUsage : int32_t { kGeneral = 0, kRestrictionUsage = 1 };

/// The name of the parameter that every restriction has.
inline constexpr std::wstring_view kRestrictionUsageParameter = L"Restriction Usage";

struct AttributeParameter {
  std::wstring name;
  VarType type = VT_R8;
  Variant default_value;  ///< Of the declared type, or null.
  ParameterUsage usage = ParameterUsage::kGeneral;

  /// The value in the declared type: null for null or empty, nothing when it does not convert. A restriction usage may
  /// be given as its keyword.
  std::optional<Variant> Convert(Variant value) const;

  bool operator==(const AttributeParameter&) const = default;
};

struct NetworkAttribute {
  int32_t id = 0;  ///< Its place among the attributes, from 1.
  std::wstring name;
  AttributeUsage usage = AttributeUsage::kCost;
  AttributeDataType data_type = AttributeDataType::kDouble;
  Units units = Units::kUnknown;
  bool use_by_default = false;
  std::vector<AttributeParameter> parameters;
  std::vector<EvaluatorAssignment> evaluators;

  /// Null when there is none.
  const AttributeParameter* FindParameter(std::wstring_view parameter_name) const;
  /// The parameter that weighs a restriction, whatever its name; null when there is none.
  const AttributeParameter* RestrictionUsageParameter() const;

  /// The evaluator in effect for a source's elements: its own, else the default of their kind, else null.
  const Evaluator* EvaluatorFor(const NetworkSource& source, EdgeDirection direction = EdgeDirection::kAlong) const;
  const Evaluator* DefaultEvaluator(ElementType type) const;

  /// Whether it has an evaluator that cannot run here, of any kind or of the given one.
  bool HasUnsupportedEvaluator(std::optional<UnsupportedEvaluator::Kind> kind = {}) const;
  bool UsesScriptLanguage(std::wstring_view language) const;

  bool operator==(const NetworkAttribute&) const = default;
};

/// Where the historical traffic comes from.
struct HistoricalTraffic {
  /// One row for each stretch and direction: EdgeFCID, EdgeFID, EdgeFrmPos, EdgeToPos, and the fields named here.
  std::wstring join_table;
  std::wstring free_flow_minutes_field;
  std::vector<std::wstring> day_profile_fields;  ///< Seven, from Sunday; each holds the object ID of a profile.

  /// One row for each profile, with a run of fields that hold the share of the free-flow speed in each time slice.
  std::wstring profile_table;
  std::wstring first_slice_field;
  std::wstring last_slice_field;
  int32_t first_slice_minute = 0;  ///< Minutes after midnight. Outside the slices traffic flows freely.
  int32_t slice_minutes = 60;

  bool operator==(const HistoricalTraffic&) const = default;
};

/// Where the live traffic comes from: a table that gives stretches of streets their TMC codes, and a folder whose "v1"
/// holds the traffic tables of a provider.
struct LiveTrafficSource {
  /// One row for each stretch and direction: EdgeFCID, EdgeFID, EdgeFrmPos, EdgeToPos and the TMC field.
  std::wstring join_table;
  std::wstring tmc_field;
  std::wstring folder;            ///< As written; a relative one lies beside the data.
  std::wstring length_attribute;  ///< A cost in units of length, over which a speed gives a time.

  bool operator==(const LiveTrafficSource&) const = default;
};

/// Everything that a network template says. Names are found without regard to case; a look-up that finds nothing
/// gives null.
struct NetworkSchema {
  std::wstring name;
  ElevationModel elevation_model = ElevationModel::kNone;
  NetworkType network_type = NetworkType::kDatabase;
  int32_t schema_generation = kFourthSchemaGeneration;
  bool buildable = true;
  /// Whether the network is to have a service-area index. Build Network makes it where the network has none yet, and
  /// keeps one up to date whether or not this asks for it.
  bool service_area_index = false;
  std::vector<NetworkSource> sources;
  std::vector<NetworkAttribute> attributes;
  std::vector<int32_t> hierarchy_level_maxima;  ///< The largest value of the hierarchy attribute on each level.
  std::wstring time_zone_attribute;
  std::vector<std::wstring> time_zones;  ///< The name of the zone with ID i + 1, such as "Europe/Vaduz".
  std::optional<HistoricalTraffic> traffic;
  std::optional<LiveTrafficSource> live_traffic;
  /// The live traffic feeds that the network takes, as the JSON object that its template holds: "serviceId" or
  /// "feedIds", and "attributeMapping" with the attributes "fow", "frc", "trafficAllowed" and "distanceCost". Empty for
  /// none. The build keeps an OpenLR cache table beside a network that has them.
  std::wstring live_feed_settings;
  std::vector<TravelModeSettings> travel_modes;
  /// The travel modes for which the build writes a route index, by name.
  std::vector<std::wstring> indexed_travel_modes;
  std::wstring default_travel_mode;
  std::optional<NetworkDirections> directions;
  NetworkProperties properties;

  const NetworkSource* FindSource(std::wstring_view source_name) const;
  const NetworkSource* FindSource(int32_t id) const;
  const NetworkSource* SystemJunctionSource() const;
  const NetworkAttribute* FindAttribute(std::wstring_view attribute_name) const;
  const NetworkAttribute* FindAttribute(int32_t id) const;
  const NetworkAttribute* HierarchyAttribute() const;
  const TravelModeSettings* FindTravelMode(std::wstring_view mode_name) const;

  /// As the look-ups above, but these throw an error that names what is missing.
  const NetworkSource& Source(int32_t id) const;
  const NetworkAttribute& Attribute(int32_t id) const;
  const NetworkAttribute& Attribute(std::wstring_view attribute_name) const;

  int32_t HierarchyLevelCount() const { return static_cast<int32_t>(hierarchy_level_maxima.size()); }

  /// The level, from 1, of a value of the hierarchy attribute. Values beyond the last maximum are on the last level.
  int32_t HierarchyLevelOf(double value) const;

  std::wstring SystemJunctionName() const { return name + L"_Junctions"; }
  /// The name of the class that the network's traffic is drawn from, and of the folder of its display files.
  std::wstring FastTrafficName() const { return name + L"_FastTraffic"; }

  /// Makes a schema that was put together or changed in code whole: adds the system junction source, moves the turn
  /// sources to the end, gives restrictions their usage parameter, and numbers sources and attributes.
  void Complete();

  /// Gives the network another name, and its system junction source the name that goes with it.
  void Rename(std::wstring_view new_name);

  bool operator==(const NetworkSchema&) const = default;
};

}  // namespace kovu
