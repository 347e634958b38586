/*
 * Fills an existing route layer from the JSON layers of a route layer item. Static rule tables say
 * which attribute of the item goes to which class field, and BoundRules resolves them to field
 * indexes of one table. RouteLayerItemReader drives the load: it applies the item's analysis
 * settings first, because the travel mode's attribute names and units decide which fields the
 * rules fill. Features then go into the analysis classes, and the directions follow last, points
 * before lines, since the lines refer to points by ID.
 */
#include "travexor/gptools/helpers/route_layer_item.h"

#include <span>
#include <unordered_set>

#include "platform/com/class_registry.h"
#include "platform/com/ole_date.h"
#include "platform/framework/arrays.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/framework/units.h"
#include "platform/geometry/geometry_json.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/workspace.h"
#include "travexor/context/row_loader.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/directions_agents.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/solvers/framework/definition/travel_modes.h"

namespace kovu {
namespace {

/// How an attribute of an item's feature reaches the row.
enum class Rule {
  kField,      ///< As it comes, into the field named.
  kMinutes,    ///< Minutes, into prefix + time attribute, in its units.
  kMeters,     ///< Meters, into prefix + distance attribute, in its units.
  kImpedance,  ///< Unchanged, into prefix + impedance attribute.
  kCosts,      ///< JSON text of costs by attribute name, into prefix + name for each accumulated name.
  kTimePair,   ///< A UTC time and its offset attribute, into a UTC field (if any) and a local one.
};

// One row of the static tables below. The offset and UTC field serve kTimePair alone; a rule that
// leaves the UTC field empty writes only the local time.
struct AttributeRule {
  std::wstring_view attribute;
  Rule rule;
  std::wstring_view field;  ///< The field, or the prefix of attribute-bound fields.
  std::wstring_view offset_attribute = {};
  std::wstring_view utc_field = {};
  // Set for the route's "StartTime" alone: its local time also becomes the solver's time of day.
  bool sets_time_of_day = false;
};

// With a time attribute called "TravelTime", "TotalMinutes" goes to the field "Total_TravelTime".
// "TotalCosts" can reach the same field, and then the attribute that comes later in the feature
// has the last word.
constexpr AttributeRule kRouteRules[] = {
    {L"RouteName", Rule::kField, L"Name"},
    {L"TotalMinutes", Rule::kMinutes, L"Total_"},
    {L"TotalMeters", Rule::kMeters, L"Total_"},
    {L"TotalLateMinutes", Rule::kMinutes, L"TotalViolation_"},
    {L"TotalWaitMinutes", Rule::kMinutes, L"TotalWait_"},
    {L"TotalCosts", Rule::kCosts, L"Total_"},
    {L"StartTime", Rule::kTimePair, L"StartTime", L"StartUTCOffset", L"StartTimeUTC", true},
    {L"EndTime", Rule::kTimePair, L"EndTime", L"EndUTCOffset", L"EndTimeUTC"},
};

// Time windows have no UTC field here, so a window without a numeric offset leaves no trace in the
// row, while an arrival or departure without one still fills its UTC field.
constexpr AttributeRule kStopRules[] = {
    {L"Name", Rule::kField, L"Name"},
    {L"RouteName", Rule::kField, L"RouteName"},
    {L"Sequence", Rule::kField, L"Sequence"},
    {L"LocationType", Rule::kField, L"LocationType"},
    {L"Status", Rule::kField, L"Status"},
    {L"CurbApproach", Rule::kField, L"CurbApproach"},
    {L"ArrivalCurbApproach", Rule::kField, L"ArriveCurbApproach"},
    {L"DepartureCurbApproach", Rule::kField, L"DepartCurbApproach"},
    {L"TimeWindowStart", Rule::kTimePair, L"TimeWindowStart", L"TimeWindowStartUTCOffset"},
    {L"TimeWindowEnd", Rule::kTimePair, L"TimeWindowEnd", L"TimeWindowEndUTCOffset"},
    {L"ArrivalTime", Rule::kTimePair, L"ArriveTime", L"ArrivalUTCOffset", L"ArriveTimeUTC"},
    {L"DepartureTime", Rule::kTimePair, L"DepartTime", L"DepartureUTCOffset", L"DepartTimeUTC"},
    {L"ServiceMinutes", Rule::kMinutes, L"Attr_"},
    {L"ServiceMeters", Rule::kMeters, L"Attr_"},
    {L"CumulativeMinutes", Rule::kMinutes, L"Cumul_"},
    {L"CumulativeMeters", Rule::kMeters, L"Cumul_"},
    {L"LateMinutes", Rule::kMinutes, L"Violation_"},
    {L"WaitMinutes", Rule::kMinutes, L"Wait_"},
    {L"ServiceCosts", Rule::kCosts, L"Attr_"},
    {L"CumulativeCosts", Rule::kCosts, L"Cumul_"},
};

// "AddedCost" is copied without conversion, so it is taken to be in the units of the impedance
// attribute already.
constexpr AttributeRule kBarrierRules[] = {
    {L"Name", Rule::kField, L"Name"},
    {L"Status", Rule::kField, L"Status"},
    {L"CurbApproach", Rule::kField, L"CurbApproach"},
    {L"BarrierType", Rule::kField, L"BarrierType"},
    {L"FullEdge", Rule::kField, L"FullEdge"},
    {L"AddedCost", Rule::kImpedance, L"Attr_"},
    {L"Costs", Rule::kCosts, L"Attr_"},
};

// Shared by line and polygon barriers. A scale factor has no unit and goes unchanged to the
// impedance attribute's field.
constexpr AttributeRule kPolyBarrierRules[] = {
    {L"Name", Rule::kField, L"Name"},
    {L"BarrierType", Rule::kField, L"BarrierType"},
    {L"ScaleFactor", Rule::kImpedance, L"Attr_"},
    {L"Costs", Rule::kCosts, L"Attr_"},
};

// Ties a layer of the item to the analysis class that receives its features and to the rules for
// their attributes.
struct ItemClass {
  std::wstring_view layer_name;
  std::wstring_view class_name;
  std::span<const AttributeRule> rules;
};

// Only "RouteInfo" is called differently in the analysis. The two direction layers are absent
// because ReadDirections copies them field by field, without rules.
constexpr ItemClass kItemClasses[] = {
    {L"RouteInfo", L"Routes", kRouteRules},
    {L"Stops", L"Stops", kStopRules},
    {L"Barriers", L"Barriers", kBarrierRules},
    {L"PolylineBarriers", L"PolylineBarriers", kPolyBarrierRules},
    {L"PolygonBarriers", L"PolygonBarriers", kPolyBarrierRules},
};

// Handled ahead of the rules: they set the row's ID, not a field. Names are compared without
// regard to case.
constexpr std::wstring_view kObjectIdAttributes[] = {L"__OBJECTID", L"ObjectID"};

/// The network attribute units by the names that a shared route gives its directions units.
constexpr std::pair<std::wstring_view, Units> kUnitNames[] = {
    {L"kovuRZUUnknown", Units::kUnknown},
    {L"kovuRZUInches", Units::kInches},
    {L"kovuRZUFeet", Units::kFeet},
    {L"kovuRZUYards", Units::kYards},
    {L"kovuRZUMiles", Units::kMiles},
    {L"kovuRZUNauticalMiles", Units::kNauticalMiles},
    {L"kovuRZUMillimeters", Units::kMillimeters},
    {L"kovuRZUCentimeters", Units::kCentimeters},
    {L"kovuRZUMeters", Units::kMeters},
    {L"kovuRZUKilometers", Units::kKilometers},
    {L"kovuRZUDecimalDegrees", Units::kDecimalDegrees},
    {L"kovuRZUDecimeters", Units::kDecimeters},
    {L"kovuRZUSeconds", Units::kSeconds},
    {L"kovuRZUMinutes", Units::kMinutes},
    {L"kovuRZUHours", Units::kHours},
    {L"kovuRZUDays", Units::kDays},
    {L"kovuRZUMilesPerHour", Units::kMilesPerHour},
    {L"kovuRZUKilometersPerHour", Units::kKilometersPerHour},
};

constexpr std::pair<std::wstring_view, GeometryType> kGeometryTypeNames[] = {
    {L"kovuGeometryPoint", GeometryType::kPoint},       {L"kovuGeometryMultipoint", GeometryType::kMultipoint},
    {L"kovuGeometryPolyline", GeometryType::kPolyline}, {L"kovuGeometryPolygon", GeometryType::kPolygon},
    {L"kovuGeometryEnvelope", GeometryType::kEnvelope},
};

[[noreturn]] void Missing(std::wstring_view what, std::wstring_view where) {
  throw HrException(E_FAIL, Format(L"The route layer item's {} has no \"{}\".", where, what));
}

// A JSON null counts as absent, so callers never get one back. The result refers into `object` and
// must not outlive it.
const Json& Required(const Json& object, std::wstring_view key, std::wstring_view where) {
  const Json* found = object.IsObject() ? object.Find(key) : nullptr;
  if (!found || found->IsNull()) Missing(key, where);
  return *found;
}

/// The name of an item layer; empty for an element that is not one.
std::wstring_view LayerName(const Json& layer) {
  // Malformed elements give an empty name, which matches no class in Load, so they are passed over
  // instead of failing the load.
  if (!layer.IsObject()) return {};
  const Json* definition = layer.Find(L"layerDefinition");
  if (!definition || !definition->IsObject()) return {};
  const Json* name = definition->Find(L"name");
  return name && name->IsString() ? std::wstring_view(name->AsString()) : std::wstring_view();
}

// Lenient on purpose of the callers' conversions: true is 1, a numeric text is parsed, and
// whatever cannot be read as a number becomes 0.
double AsNumber(const Json& value) {
  if (value.IsNumber()) return value.AsDouble();
  if (value.IsBool()) return value.AsBool() ? 1 : 0;
  if (value.IsString()) return ParseDouble(value.AsString()).value_or(0);
  return 0;
}

// 90 minutes become 5400 seconds, 1.5 hours or 0.0625 days. Minutes, and units that are not among
// the three cases, keep the value as it is.
double MinutesToTimeUnits(const Json& value, Units units) {
  const double minutes = AsNumber(value);
  switch (units) {
    case Units::kSeconds:
      return minutes * 60;
    case Units::kHours:
      return minutes / 60;
    case Units::kDays:
      return minutes / kMinutesPerDay;
    default:
      return minutes;
  }
}

// 1500 meters become 1.5 for kilometers. When the distance attribute has no length unit, for
// instance kUnknown, the meters are written unchanged.
double MetersToDistanceUnits(const Json& value, Units units) {
  const double meters = AsNumber(value);
  return IsLengthUnit(units) ? ConvertUnits(meters, Units::kMeters, units) : meters;
}

/// Milliseconds since 1970, as the item gives times; none for a value that is not a number.
std::optional<OleDate> ReadDate(const Json& value) {
  if (!value.IsNumber()) return std::nullopt;
  // 86400000 is one day after the start of 1970, which is day 25570 as an OLE date.
  return OleDate::FromUnixMilliseconds(value.AsInt64());
}

// Blank values are skipped by the callers, so the row keeps what its buffer was created with.
bool IsBlank(const Json& value) { return value.IsNull() || (value.IsString() && value.AsString().empty()); }

/// The travel mode's attributes and the names whose costs an item may carry, as the settings left them.
struct TravelModeAttributes {
  // The names complete the prefixes of the rules, as in "Total_" + time.
  std::wstring impedance, time, distance;
  // Units stay kUnknown when the network has no cost attribute of that name; the conversions then
  // leave values alone.
  Units impedance_units = Units::kUnknown;
  Units time_units = Units::kUnknown;
  Units distance_units = Units::kUnknown;
  /// May hold a name twice.
  std::vector<std::wstring> accumulated;
};

/// One class's rules, with the fields that they fill in one table.
class BoundRules {
 public:
  // Fields are looked up once here, not for each feature. The object keeps pointers to the rules
  // and a reference to the attributes, so both must outlive it, and it may only fill rows that
  // have the fields of `table`.
  BoundRules(std::span<const AttributeRule> rules, const Table& table, const TravelModeAttributes& attributes)
      : attributes_(attributes) {
    for (const AttributeRule& rule : rules) bound_.push_back(Bind(rule, table));
  }

  /// Writes the attributes of one feature; gives the local time of a rule that sets the time of day.
  std::optional<double> Apply(const Json& values, Row& row) const {
    // Stays empty unless the feature has a start time together with a numeric offset.
    std::optional<double> start;
    // The loop runs over the feature's attributes, not over the rules, so an attribute without a
    // rule is ignored and a rule without an attribute writes nothing.
    for (const auto& [name, value] : values.members()) {
      if (IsBlank(value)) continue;
      if (std::ranges::any_of(kObjectIdAttributes, [&](auto id) { return EqualsNoCase(id, name); })) {
        // Only proposes the ID; ReadFeatureClass decides whether the row can keep it. An ID that
        // is not a number leaves the row without one.
        if (value.IsNumber()) row.SetId(static_cast<int32_t>(value.AsInt64()));
        continue;
      }
      const auto found =
          std::ranges::find_if(bound_, [&](const Bound& b) { return EqualsNoCase(b.rule->attribute, name); });
      if (found == bound_.end()) continue;
      const std::optional<double> local = ApplyOne(*found, value, values, row);
      if (found->rule->sets_time_of_day && local) start = local;
    }
    return start;
  }

 private:
  // A rule with its field indexes; -1 marks a field that the table lacks, and writing to it is
  // skipped.
  struct Bound {
    const AttributeRule* rule;
    int field = -1;
    int utc_field = -1;
    // Attribute name and field index, filled for kCosts only.
    std::vector<std::pair<std::wstring, int>> costs;
  };

  Bound Bind(const AttributeRule& rule, const Table& table) const {
    Bound bound{&rule};
    switch (rule.rule) {
      case Rule::kField:
      case Rule::kTimePair:
        bound.field = table.FindField(rule.field);
        break;
      case Rule::kMinutes:
        // For "CumulativeMinutes" and a time attribute "TravelTime" this looks for
        // "Cumul_TravelTime".
        bound.field = table.FindField(std::wstring(rule.field) + attributes_.time);
        break;
      case Rule::kMeters:
        bound.field = table.FindField(std::wstring(rule.field) + attributes_.distance);
        break;
      case Rule::kImpedance:
        bound.field = table.FindField(std::wstring(rule.field) + attributes_.impedance);
        break;
      case Rule::kCosts:
        // One JSON text feeds several fields, so each accumulated name is looked up and those
        // without a field are dropped here. A name listed twice is bound twice and just writes the
        // same value again.
        for (const std::wstring& name : attributes_.accumulated) {
          const int field = table.FindField(std::wstring(rule.field) + name);
          if (field > 0) bound.costs.emplace_back(name, field);
        }
        break;
    }
    if (!rule.utc_field.empty()) bound.utc_field = table.FindField(rule.utc_field);
    return bound;
  }

  // Gives a value only for a time pair whose local time could be worked out; the other rules
  // return none.
  std::optional<double> ApplyOne(const Bound& bound, const Json& value, const Json& values, Row& row) const {
    switch (bound.rule->rule) {
      case Rule::kField:
      case Rule::kImpedance:
        if (bound.field >= 0) row.Set(bound.field, VariantFromJson(value));
        return std::nullopt;
      case Rule::kMinutes:
        // The item holds minutes, while the field holds the time attribute's own unit.
        if (bound.field >= 0) row.Set(bound.field, MinutesToTimeUnits(value, attributes_.time_units));
        return std::nullopt;
      case Rule::kMeters:
        if (bound.field >= 0) row.Set(bound.field, MetersToDistanceUnits(value, attributes_.distance_units));
        return std::nullopt;
      case Rule::kCosts:
        WriteCosts(bound, value, row);
        return std::nullopt;
      case Rule::kTimePair:
        return WriteTimePair(bound, value, values, row);
    }
    return std::nullopt;
  }

  // With the prefix "Cumul_", the text {"TravelTime": 12.5} sets "Cumul_TravelTime" to 12.5. Costs
  // are written as they stand, with no unit conversion. A value that is not a text, or whose text
  // is not a JSON object, is ignored.
  static void WriteCosts(const Bound& bound, const Json& value, Row& row) {
    if (!value.IsString()) return;
    const std::optional<Json> costs = Json::TryParse(value.AsString());
    if (!costs || !costs->IsObject()) return;
    for (const auto& [name, field] : bound.costs) {
      // Only names bound for this table are looked up; other costs in the text are left out.
      if (const Json* cost = costs->Find(name)) row.Set(field, VariantFromJson(*cost));
    }
  }

  /// The local time is the UTC time moved by the offset, in minutes, that the item gives beside it.
  static std::optional<double> WriteTimePair(const Bound& bound, const Json& value, const Json& values, Row& row) {
    const std::optional<OleDate> utc = ReadDate(value);
    if (!utc) return std::nullopt;
    // Written before the offset is looked at, so the UTC field is filled even when the local time
    // cannot be known.
    if (bound.utc_field >= 0) row.Set(bound.utc_field, utc->days);
    const Json* offset = values.FindNoCase(bound.rule->offset_attribute);
    // Without an offset there is no local time: the local field stays untouched and the route gets
    // no start time from this feature.
    if (!offset || !offset->IsNumber()) return std::nullopt;
    // Dates count in days, so an offset of -480 minutes moves the time by a third of a day: 17:00
    // UTC becomes 9:00 local.
    const double local = utc->days + static_cast<double>(offset->AsInt64()) / kMinutesPerDay;
    if (bound.field >= 0) row.Set(bound.field, local);
    return local;
  }

  // Borrowed from the reader, which must have collected the attributes before the rules are bound.
  const TravelModeAttributes& attributes_;
  std::vector<Bound> bound_;
};

// The declared type is needed to check every shape of the feature set, so a missing or unknown
// name ends the load.
GeometryType ReadGeometryType(const Json& feature_set, std::wstring_view where) {
  const Json& name = Required(feature_set, L"geometryType", where);
  if (!name.IsString() || name.AsString().empty()) Missing(L"geometryType", where);
  for (const auto& [text, type] : kGeometryTypeNames) {
    if (EqualsNoCase(text, name.AsString())) return type;
  }
  throw HrException(E_FAIL,
                    Format(L"The route layer item's {} has the unknown geometry type \"{}\".", where, name.AsString()));
}

/// Reads the item's route, its stops and its barriers, and the settings that go with them.
class RouteLayerItemReader {
 public:
  // The reader borrows the layer, its context and the JSON, so all three must live through Load.
  RouteLayerItemReader(AnalysisMapLayer& layer, const Json& layers)
      : layer_(layer), layers_(layers), context_(layer.Context()) {
    if (!layers.IsArray()) throw HrException(E_INVALIDARG, L"The route layer item has no \"layers\".");
    network_ = layer.GetNetworkElement();
    solver_ = Get(context_, &IRZContext::get_Solver);
    route_solver_ = As<IRZRouteSolver>(solver_);
    // Checked before anything is written, as every later step relies on both the network and the
    // route solver.
    if (!network_ || !route_solver_) throw HrException(E_UNEXPECTED, L"The layer is not a route layer on a network.");
  }

  void Load() {
    // Must come first: the field names that the rules look for are built from the travel mode's
    // attributes, and the values are converted to their units.
    ReadSettings();
    // The direction tables have to exist before ReadDirections asks the layer for them at the end.
    PrepareItemDirectionsClasses();
    const Json* points = nullptr;
    const Json* lines = nullptr;
    for (const Json& layer : layers_.items()) {
      const std::wstring_view name = LayerName(layer);
      // Direction layers are only remembered here and read after the loop, so their place in the
      // item does not matter. If a name occurs twice, the later layer is taken.
      if (EqualsNoCase(name, L"DirectionPoints")) points = &layer;
      if (EqualsNoCase(name, L"DirectionLines")) lines = &layer;
      for (const ItemClass& item_class : kItemClasses) {
        if (EqualsNoCase(name, item_class.layer_name)) ReadFeatureClass(item_class, layer);
      }
    }
    // Collects, while the points are loaded, which new ID each point of the item received.
    ObjectIdMap direction_points;
    if (points) ReadDirections(*points, layer_.DirectionPoints(), {.source_to_new_ids = &direction_points});
    if (lines) {
      // New rows may get other IDs than in the item, so each line's "DirectionPointID" is
      // translated through the map that the points filled. This is why the points are loaded
      // before the lines.
      ReadDirections(*lines, layer_.DirectionLines(),
                     {.first_remap = {.ids = &direction_points, .field = L"DirectionPointID"}});
    }
  }

 private:
  void ReadSettings() {
    // An item without "RouteInfo" is accepted: the network's own travel mode is applied and the
    // solver's other settings stay.
    const auto info =
        std::ranges::find_if(layers_.items(), [](const Json& l) { return EqualsNoCase(LayerName(l), L"RouteInfo"); });
    // Set before the item's settings are read, because AdoptTravelMode compares names with this
    // mode and replaces it only when the item's mode fits the network.
    travel_mode_ = NetworkTravelMode();
    std::optional<Json> settings;
    if (info != layers_.items().end()) settings = ReadAnalysisSettings(*info);
    const auto definition = Require<IRZSolverTravelModeDefinition>(solver_);
    Check(definition->ApplyTravelMode(&context_, travel_mode_));
    // Comes after the travel mode is applied, so that the item's explicit settings have the last
    // word.
    if (settings) ApplySettings(*settings);
    // Reads back from the solver, so it has to follow both the travel mode and the accumulated
    // names set above.
    CollectAttributes();
  }

  Ref<TravelMode> NetworkTravelMode() const {
    const int32_t index = GetDefaultTravelModeIndex(*network_);
    // The index may be negative or beyond the list when the network names no default; a travel
    // mode is then created from the network.
    if (index >= 0 && static_cast<size_t>(index) < network_->travel_modes.size()) {
      return Make<TravelMode>(network_->travel_modes[static_cast<size_t>(index)]);
    }
    Ref<TravelMode> mode = CreateDefaultTravelMode(*network_);
    if (!mode) throw HrException(E_UNEXPECTED, L"The network has no travel mode for the route layer item.");
    return mode;
  }

  /// The last "AnalysisSettings" of RouteInfo's features; its travel mode is adopted when the network knows its name.
  std::optional<Json> ReadAnalysisSettings(const Json& info) {
    // Once "RouteInfo" is there, its feature set and features are mandatory and their absence ends
    // the load.
    const Json& features = Required(Required(info, L"featureSet", L"RouteInfo"), L"features", L"RouteInfo");
    if (!features.IsArray()) Missing(L"features", L"RouteInfo");
    std::optional<Json> settings;
    for (const Json& feature : features.items()) {
      const Json* attributes = feature.IsObject() ? feature.Find(L"attributes") : nullptr;
      if (!attributes || !attributes->IsObject()) continue;
      for (const auto& [name, value] : attributes->members()) {
        if (!EqualsNoCase(name, L"AnalysisSettings")) continue;
        // The two kinds of bad settings differ: a value that is not a text ends the load, while a
        // text that is not a JSON object is skipped.
        if (!value.IsString()) {
          throw HrException(E_UNEXPECTED, L"The route layer item's \"AnalysisSettings\" is not a text.");
        }
        std::optional<Json> parsed = Json::TryParse(value.AsString());
        if (!parsed || !parsed->IsObject()) continue;
        settings = std::move(parsed);
        // The scan ends at the first settings whose travel mode can be read. Settings without a
        // readable mode are kept for their other values, but later ones may replace them.
        if (const Json* mode = settings->Find(L"travelMode"); mode && mode->IsObject() && AdoptTravelMode(*mode)) {
          return settings;
        }
      }
    }
    return settings;
  }

  // False means that the JSON could not be read as a travel mode, and the caller goes on looking.
  // True does not mean that the mode was taken over.
  bool AdoptTravelMode(const Json& json) {
    const auto mode = Make<TravelMode>();
    // The guard turns an exception of the parser into a failure code, so one bad travel mode does
    // not end the load.
    if (Failed(Guard([&] { mode->DeserializeJSON(json, nullptr); }))) return false;
    const TravelModeName name = ParseTravelModeName(mode->name);
    // A custom mode is known by the name of the mode it is based on, so it can be adopted although
    // the network does not list the custom name itself.
    const std::wstring& base = name.is_custom ? name.base : mode->name;
    const bool known = EqualsNoCase(base, travel_mode_->name) ||
                       std::ranges::any_of(network_->travel_modes,
                                           [&](const TravelModeSettings& m) { return EqualsNoCase(m.name, base); });
    if (!known) return true;  // Read, but not the network's: the scan ends, and the network's mode stays.
    // Fits the parameter values to this network before the mode becomes the one that is applied to
    // the solver.
    NormalizeTravelModeParameterValues(*mode, *network_, RestrictionUsageForm::kFactor, NullValues::kKept);
    travel_mode_ = mode;
    return true;
  }

  void ApplySettings(const Json& settings) {
    ApplyDirectionsSettings(settings);
    // Only a JSON boolean changes the solver; a missing key or another type of value leaves the
    // setting as it was.
    const auto flag = [&](std::wstring_view key, HRESULT (IRZRouteSolver::*setter)(bool)) {
      if (const Json* value = settings.Find(key); value && value->IsBool())
        Check((*route_solver_.*setter)(value->AsBool()));
    };
    flag(L"findBestSequence", &IRZRouteSolver::put_FindBestSequence);
    flag(L"preserveFirstStop", &IRZRouteSolver::put_PreserveFirstStop);
    flag(L"preserveLastStop", &IRZRouteSolver::put_PreserveLastStop);
    // A list in the item replaces the solver's whole list, even when no usable name is left in it.
    // Without a list the solver's names stay.
    if (const Json* names = settings.Find(L"accumulateAttributeNames"); names && names->IsArray()) {
      std::vector<std::wstring> kept;
      for (const Json& name : names->items()) {
        if (name.IsString() && !name.AsString().empty()) kept.push_back(name.AsString());
      }
      Check(Require<IRZSolverDefinition>(solver_)->put_AccumulateAttributeNames(Make<StringArray>(std::move(kept))));
    }
  }

  // Directions settings are optional: when the context has no street directions agent, they are
  // passed over without an error.
  void ApplyDirectionsSettings(const Json& settings) {
    Ref<INamedSet> agents = Get(context_, &IRZContext::get_Agents);
    Ref<IUnknown> found;
    if (!agents || Failed(agents->get_ItemByName(kStreetDirectionsAgentName, &found))) return;
    const auto agent = As<IRZStreetDirectionsAgentDefinition>(found);
    if (!agent) return;
    // Gives an empty text for a missing key or a value that is not a text, and each setting below
    // is left alone in that case.
    const auto text = [&](std::wstring_view key) -> std::wstring {
      const Json* value = settings.Find(key);
      return value && value->IsString() ? value->AsString() : std::wstring();
    };
    if (const std::wstring language = text(L"directionsLanguage"); !language.empty()) {
      Check(agent->put_Language(language));
    }
    // A name that the table lacks leaves the agent's units as they are.
    if (const std::wstring units = text(L"directionsDistanceUnits"); !units.empty()) {
      const auto row = std::ranges::find_if(kUnitNames, [&](const auto& r) { return EqualsNoCase(r.first, units); });
      if (row != std::end(kUnitNames)) Check(agent->put_LengthUnits(row->second));
    }
    if (const std::wstring style = text(L"directionsStyle"); !style.empty()) Check(agent->put_StyleName(style));
  }

  void CollectAttributes() {
    attributes_ = {};
    // The solver is asked for the mode it actually applied; the mode chosen by the reader is used
    // only when the solver reports none.
    const Ref<TravelMode> applied =
        Get(Require<IRZSolverTravelModeDefinition>(solver_), &IRZSolverTravelModeDefinition::get_AppliedTravelMode);
    const TravelModeSettings& mode = applied ? applied->settings() : travel_mode_->settings();
    attributes_.impedance = mode.impedance_attribute;
    attributes_.time = mode.time_attribute;
    attributes_.distance = mode.distance_attribute;
    for (const NetworkAttribute& attribute : network_->attributes) {
      if (attribute.usage != AttributeUsage::kCost) continue;
      // The pairs hold references, so assigning to `units` in the loop below writes straight into
      // attributes_.
      const std::pair<const std::wstring&, Units&> roles[] = {{attributes_.impedance, attributes_.impedance_units},
                                                              {attributes_.time, attributes_.time_units},
                                                              {attributes_.distance, attributes_.distance_units}};
      // The loop does not stop at the first match, because one attribute can have several roles.
      // If "TravelTime" is both impedance and time attribute, both units are set and the name is
      // added twice, which only repeats a write later.
      for (const auto& [name, units] : roles) {
        if (attribute.name != name) continue;
        units = attribute.units;
        attributes_.accumulated.push_back(name);
      }
    }
    const Ref<StringArray> names =
        Get(Require<IRZSolverDefinition>(solver_), &IRZSolverDefinition::get_AccumulateAttributeNames);
    // The solver's accumulated names follow those of the travel mode; together they are the names
    // for which cost fields are sought.
    if (names) std::ranges::copy(names->Items(), std::back_inserter(attributes_.accumulated));
  }

  void PrepareItemDirectionsClasses() {
    // One missing table is enough to have the engine make the outputs. This happens whether or not
    // the item has directions.
    if (layer_.DirectionPoints() && layer_.DirectionLines()) return;
    const DirectionsTableNames names = layer_.GetDirectionsTableNames();
    if (!names.feature_dataset) throw HrException(E_UNEXPECTED, L"The route layer has no classes.");
    const auto engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
    const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
    EditScope edit(&layer_.GetWorkspace());
    Check(engine->CreateDirectionFeatureOutputs(names.feature_dataset, names.points, names.lines, &context_, output));
    // Reached only when the engine succeeded, since Check throws on a failure.
    edit.Commit();
  }

  // Loads one layer of the item into its class within a single edit. One bad shape or a feature
  // without geometry or attributes throws, and the commit at the end is not reached.
  void ReadFeatureClass(const ItemClass& item_class, const Json& layer) {
    const Ref<Table> table = layer_.FindClassTable(item_class.class_name);
    if (!table) throw HrException(E_UNEXPECTED, Format(L"The route layer has no class \"{}\".", item_class.class_name));
    const std::wstring_view where = item_class.layer_name;
    const Json& feature_set = Required(layer, L"featureSet", where);
    const GeometryType type = ReadGeometryType(feature_set, where);
    Ref<SpatialReference> reference;
    // Optional at this level; without it, the loop takes the reference of the first feature's
    // geometry.
    if (const Json* given = feature_set.Find(L"spatialReference"); given && given->IsObject()) {
      reference = SpatialReferenceFromJson(*given);
    }
    const Json& features = Required(feature_set, L"features", where);
    if (!features.IsArray()) Missing(L"features", where);

    const BoundRules rules(item_class.rules, *table, attributes_);
    // The IDs used in this run, both kept and newly given. It is needed beside FindRow because
    // inserted rows may still wait in the cursor until the flush.
    std::unordered_set<int64_t> taken;
    EditScope edit(&layer_.GetWorkspace());
    InsertCursor cursor(*table);
    for (const Json& feature : features.items()) {
      // An element that is not an object is skipped, but an object must have a geometry and
      // attributes.
      if (!feature.IsObject()) continue;
      const Json& geometry = Required(feature, L"geometry", where);
      // Asked of a geometry only while no reference is known; the one found first then serves all
      // later features too.
      if (!reference) reference = SpatialReferenceFromJson(Required(geometry, L"spatialReference", where));
      const Ref<Geometry> shape = GeometryFromJson(geometry, reference);
      // Keeps a mixed feature set from putting shapes of the wrong type into the class.
      if (shape->Type() != type) {
        throw HrException(E_FAIL, Format(L"A shape of the route layer item's {} is not of its geometry type.", where));
      }
      const Ref<Row> row = table->CreateRowBuffer();
      // Marks the row as having no ID, so that a feature without a usable object ID takes the
      // Insert branch below.
      row->SetId(-1);
      row->SetShape(shape);
      // Also sets the row's ID from the object ID attribute, so it has to run before the test
      // below.
      const std::optional<double> start = rules.Apply(Required(feature, L"attributes", where), *row);
      // The item's object IDs are kept where they are free, so that its directions still name their route.
      if (row->Id() > 0 && !taken.contains(row->Id()) && !table->FindRow(row->Id())) {
        taken.insert(row->Id());
        cursor.InsertKeepingId(*row);
      } else {
        // The new ID is recorded as well, so a later feature asking for it gets another one. Of
        // two features with the ID 5, the first keeps 5 and the second receives a fresh ID.
        taken.insert(cursor.Insert(*row));
      }
      // With several routes, the start time of the last one that has any is the one that stays in
      // the solver.
      if (start && *start > 0) StartRouteAt(*start);
    }
    // Rows still held by the cursor must reach the table before the edit is committed.
    cursor.Flush();
    edit.Commit();
  }

  // Takes the local time that WriteTimePair worked out, as an OLE date. The solver is switched to
  // a custom date and time, used as a start time.
  void StartRouteAt(double local_start) {
    Check(Require<IRZDateTimeSynchronizeSolverDefinition>(solver_)->put_DateTimeSynchronizeUsage(
        DateTimeSynchronizeUsage::kCustomDateAndTimeOfDay));
    const auto time = Require<IRZTimeAwareSolverSettings>(solver_);
    Check(time->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
    Check(time->put_TimeOfDay(local_start));
    // Goes with the value set above: it has the route's offset added already and must not be read
    // as UTC.
    Check(time->put_TimeOfDayIsUTC(false));
  }

  /// Direction features carry the fields of the direction classes themselves.
  void ReadDirections(const Json& layer, const Ref<Table>& target, const RowLoadOptions& options) {
    // The tables come from PrepareItemDirectionsClasses or were there before.
    if (!target) throw HrException(E_UNEXPECTED, L"The route layer has no directions classes.");
    const std::wstring where(LayerName(layer));
    const Json& feature_set = Required(layer, L"featureSet", where);
    // The JSON is turned into a table in memory first, because the loader copies rows from table
    // to table. It also gives each row a source ID, which the ID options of the load refer to.
    const Ref<Table> rows = ReadRecordSet(feature_set, *target, where);
    EditScope edit(&layer_.GetWorkspace());
    Check(FillClassRowsFromFeatureSet(target, rows, options));
    edit.Commit();
  }

  // Builds a temporary table with the same fields as the target, so that attributes find their
  // fields by name and need no rules. Nothing is written to the target here.
  static Ref<Table> ReadRecordSet(const Json& feature_set, const Table& target, std::wstring_view where) {
    TableDefinition definition{.name = L"Item"};
    for (int i = 0; i < target.GetFields()->Count(); ++i) definition.fields.push_back((*target.GetFields())[i]);
    const Ref<Table> rows = CreateMemoryWorkspace()->CreateTable(definition);
    Ref<SpatialReference> reference;
    if (const Json* given = feature_set.Find(L"spatialReference"); given && given->IsObject()) {
      reference = SpatialReferenceFromJson(*given);
    }
    const Json& features = Required(feature_set, L"features", where);
    if (!features.IsArray()) Missing(L"features", where);
    const Fields& fields = *rows->GetFields();
    for (const Json& feature : features.items()) {
      if (!feature.IsObject()) continue;
      const Ref<Row> row = rows->CreateRowBuffer();
      // Unlike in the analysis classes, a shape is optional for directions: a feature without
      // geometry still gives a row.
      if (const Json* geometry = feature.Find(L"geometry");
          geometry && geometry->IsObject() && fields.ShapeIndex() >= 0) {
        row->SetShape(GeometryFromJson(*geometry, reference));
      }
      if (const Json* attributes = feature.Find(L"attributes"); attributes && attributes->IsObject()) {
        for (const auto& [name, value] : attributes->members()) {
          const int field = fields.Find(name);
          // Attributes that the direction class does not have are dropped, and the shape is never
          // set from an attribute.
          if (field < 0 || IsBlank(value) || field == fields.ShapeIndex()) continue;
          if (field == fields.IdIndex()) {
            // The item's ID goes into the row itself, so that the insert below can keep it as the
            // source ID.
            if (value.IsNumber()) row->SetId(value.AsInt64());
            continue;
          }
          const bool is_date = fields[field].type == FieldType::kDate;
          // A number in a date field is milliseconds since 1970 and must be converted to an OLE
          // date; other values, including dates given as text, go through the general conversion.
          row->Set(field, is_date && value.IsNumber() ? Variant(OleDate::FromUnixMilliseconds(value.AsInt64()))
                                                      : VariantFromJson(value));
        }
      }
      // Item IDs have to survive in this table where possible, because the lines name their points
      // by them. A missing or repeated ID makes the row take a new one.
      if (row->Id() > 0 && !rows->FindRow(row->Id())) {
        rows->InsertKeepingId(*row);
      } else {
        rows->Insert(*row);
      }
    }
    return rows;
  }

  AnalysisMapLayer& layer_;
  const Json& layers_;
  IRZContext& context_;
  Ref<NetworkDescription> network_;
  Ref<IRZSolver> solver_;
  Ref<IRZRouteSolver> route_solver_;
  // Starts as the network's default mode and may be replaced by the item's before it is applied.
  Ref<TravelMode> travel_mode_;
  // Filled at the end of ReadSettings; the rules of every class refer to this one object.
  TravelModeAttributes attributes_;
};

}  // namespace

// The reader exists only for this call, so the references it keeps to the layer and the JSON stay
// valid throughout.
void LoadRouteLayerItem(AnalysisMapLayer& layer, const Json& layers) { RouteLayerItemReader(layer, layers).Load(); }

}  // namespace kovu
