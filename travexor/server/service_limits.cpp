/*
 * Checks a request against what the service and its network allow, and prepares the settings that
 * the solve runs with. The distance check measures the box around the inputs, compares it with how
 * far the cutoff can reach, and throws when the smaller of the two is over the service's limit.
 * Other functions resolve the travel mode, carry directions settings between request, stream and
 * solver, and parse ISO dates. Throughout the limit code DBL_MAX stands for "no limit", so an
 * absent property or cutoff passes the comparisons without a case of its own. Refusals are thrown
 * as HrException.
 */
#include "travexor/server/service_limits.h"

#include <algorithm>
#include <cfloat>
#include <cwchar>
#include <map>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "platform/com/class_registry.h"
#include "platform/com/ole_date.h"
#include "platform/com/utf8.h"
#include "platform/framework/arrays.h"
#include "platform/framework/json.h"
#include "platform/framework/json_writer.h"
#include "platform/framework/number_text.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/geometry/geodesic.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geometry/projection.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "platform/network/travel_mode.h"
#include "platform/store/cursor.h"
#include "platform/store/random_access_cursor.h"
#include "platform/store/table.h"
#include "travexor/base/walking.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/interfaces/street_directions.h"
#include "travexor/locating/location_row.h"
#include "travexor/locating/source_geometry.h"
#include "travexor/schema/field_names.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/result_record_sets.h"
#include "travexor/server/solver_params.h"
#include "travexor/server/travel_mode_json.h"

namespace kovu {
namespace {

// The names are given by position: the general limit and its units, then the walking limit and its
// units. ValidateMaxGeodesicDistance reads one pair or the other.
constexpr DistanceLimitNames kRouteLimits{
    L"Route_ForceHierarchyBeyondDistance", L"Route_ForceHierarchyBeyondDistanceUnits",
    L"Route_MaxGeodesicDistanceWhenWalking", L"Route_MaxGeodesicDistanceUnitsWhenWalking"};
constexpr DistanceLimitNames kClosestFacilityLimits{
    L"ClosestFacility_ForceHierarchyBeyondDistance", L"ClosestFacility_ForceHierarchyBeyondDistanceUnits",
    L"ClosestFacility_MaxGeodesicDistanceWhenWalking", L"ClosestFacility_MaxGeodesicDistanceUnitsWhenWalking"};
constexpr DistanceLimitNames kODCostMatrixLimits{
    L"ODCostMatrix_ForceHierarchyBeyondDistance", L"ODCostMatrix_ForceHierarchyBeyondDistanceUnits",
    L"ODCostMatrix_MaxGeodesicDistanceWhenWalking", L"ODCostMatrix_MaxGeodesicDistanceUnitsWhenWalking"};

struct UnitsName {
  int32_t units;
  std::wstring_view name;
};
// The numbers have gaps, such as 2 and 13 to 19, so the table is searched and not indexed. It also
// defines which units count as known: CheckDirectionsKeywords refuses a number that has no row
// here.
constexpr UnitsName kNetworkUnitsNames[] = {
    {0, L"kovuRZUUnknown"},     {1, L"kovuRZUInches"},          {3, L"kovuRZUFeet"},
    {4, L"kovuRZUYards"},       {5, L"kovuRZUMiles"},           {6, L"kovuRZUNauticalMiles"},
    {7, L"kovuRZUMillimeters"}, {8, L"kovuRZUCentimeters"},     {9, L"kovuRZUMeters"},
    {10, L"kovuRZUKilometers"}, {11, L"kovuRZUDecimalDegrees"}, {12, L"kovuRZUDecimeters"},
    {20, L"kovuRZUSeconds"},    {21, L"kovuRZUMinutes"},        {22, L"kovuRZUHours"},
    {23, L"kovuRZUDays"},       {30, L"kovuRZUMilesPerHour"},   {31, L"kovuRZUKilometersPerHour"},
};

/// The points on the network of locations, reading each source's features through one cursor, since a request may
/// hold many inputs.
class NetworkPoints {
 public:
  explicit NetworkPoints(const NetworkDataset& network) : network_(network), metric_(PositionMetric(network)) {}

  /// Null for a location on no feature of the network.
  Ref<Geometry> At(const NetworkLocation& location) {
    auto [source, added] = sources_.try_emplace(location.source_id);
    if (added) {
      const Ref<Table> features = network_.SourceTable(location.source_id);
      source->second.emplace(*features, features->ShapeFieldName());
    }
    const Ref<Row> feature = source->second->Find(location.source_oid);
    // A feature that is not found leads to a null shape and from there to a null answer.
    const Ref<Geometry> shape = feature ? feature->Shape() : nullptr;
    // On a line, the position is measured with the network's own metric. A point feature is its
    // own place, so the position is ignored there; a shape of another type gives null.
    if (shape && shape->IsPolyline()) return shape->PointAt(location.position, metric_);
    return shape && shape->IsPoint() ? shape : nullptr;
  }

 private:
  // Held by reference, so the network has to outlive this object.
  const NetworkDataset& network_;
  const Metric metric_;
  std::map<int32_t, std::optional<RandomAccessCursor>> sources_;
};

/// The extent of a class's rows and of their points on the network. A row given by its network location has the
/// shape that came with it, or none, and the search starts at its location wherever that shape lies: its point on the
/// network counts, so that inputs given so are held to the limits of their distance as those given by points are.
Envelope ClassExtent(Table& table, const NetworkDataset* network) {
  // The result starts from the shapes of the rows. The network points below can widen it but do
  // not shrink it.
  Envelope extent = table.Extent();
  LocationFieldIndexes fields{};
  std::ranges::transform(kNetworkLocationFields, fields.begin(), [&](auto name) { return table.FieldIndex(name); });
  // Without a network, or when one of the location fields is missing, no row can be placed, so the
  // extent of the shapes stands.
  if (!network || std::ranges::any_of(fields, [](int field) { return field < 0; })) return extent;
  NetworkPoints points(*network);
  const Ref<Cursor> rows = table.Search();
  for (Ref<Row> row = rows->Next(); row; row = rows->Next()) {
    const NetworkLocation location = ReadLocationFields(*row, fields);
    // A row that has no network location counts by its shape alone, which the table's extent
    // already covers.
    if (!location.IsLocated()) continue;
    try {
      if (const Ref<Geometry> point = points.At(location); point && !point->IsEmpty()) extent.Add(point->Bounds());
    } catch (const HrException&) {
      // A location on no source of the network is no place; the solve reports it.
    }
  }
  return extent;
}

/// The union of the extents of the named classes, and the spatial reference of the first.
std::pair<Envelope, Ref<SpatialReference>> InputsExtent(IRZContext& context, std::wstring_view first_class,
                                                        std::wstring_view second_class) {
  const Ref<NetworkDataset> network = Get(&context, &IRZContext::get_NetworkDataset);
  const Ref<Table> first = GetContextClassTable(context, first_class);
  Envelope extent = ClassExtent(*first, network.get());
  // An empty second name means that there is one class of inputs. The second extent is added as it
  // stands, without projection, so both classes have to share the reference of the first.
  if (!second_class.empty()) extent.Add(ClassExtent(*GetContextClassTable(context, second_class), network.get()));
  return {extent, first->GetSpatialReference()};
}

/// A copy of the request's travel mode object, so that applying it leaves the request as it was. The object is the
/// platform's travel mode or one as the server hands them out, which is what a SOAP request's XML holds; that one is
/// read as its JSON would be.
Ref<TravelMode> TravelModeOfObject(const Ref<IUnknown>& object) {
  // The platform's own travel mode is tried first, since its settings can be copied directly. An
  // object of neither kind gives null, which ApplyTravelMode reports as false.
  if (const auto mode = As<TravelMode>(object)) return Make<TravelMode>(mode->settings());
  if (const auto served = As<IRZServerTravelMode>(object)) {
    return Make<TravelMode>(TravelModeSettings::FromJson(WriteTravelModeJson(*served, {}, false)));
  }
  return nullptr;
}

// A text wins over a travel mode object: the object is looked at only when the text is empty. A
// text that starts with a number above 0 is an index into the network's modes, and other text,
// such as "{...}", is parsed as JSON. The result is a new object, so callers may change it without
// touching the network's modes or the request.
Ref<TravelMode> ResolveTravelMode(RZServerSolverParams& params, const NetworkDescription& network) {
  const std::wstring text = Get(&params, &IRZServerSolverParams::get_TravelMode);
  try {
    if (text.empty()) return TravelModeOfObject(Get(&params, &IRZServerSolverParams::get_TravelModeObject));
    // The n-th travel mode of the network, counted from 1, for a text that begins with a number above 0.
    if (const long index = std::wcstol(text.c_str(), nullptr, 10); index >= 1) {
      // With three modes in the network, "3" takes the element at index 2, while "4" throws here,
      // and the handler below turns that into the invalid travel mode error.
      if (static_cast<size_t>(index) > network.travel_modes.size()) throw HrException(E_INVALIDARG);
      return Make<TravelMode>(network.travel_modes[static_cast<size_t>(index) - 1]);
    }
    // A mode is held to the form of those that the server hands out, which always give their parameter values.
    const Json json = Json::Parse(text);
    // Called for the errors it throws; its result is dropped, and the next line builds the mode
    // from the same JSON.
    TravelModeFromJson(json, network);
    return Make<TravelMode>(TravelModeSettings::FromJson(json));
  } catch (const HrException&) {
    // Failures from the steps above come out with this one code and the request's text. When the
    // mode was given as an object, that text is empty.
    throw HrException(kInvalidTravelMode, Message::InvalidTravelMode(text));
  }
}

}  // namespace

void LogToHost(IRZServerHost* host, ServerLogLevel level, std::wstring_view source, int32_t code,
               std::wstring_view text, double elapsed_seconds) {
  // Logging is optional: without a host the message is dropped.
  if (host) host->Log(level, source, code, text, elapsed_seconds);
}

// Gives no value for an empty, null or unreadable variant, so callers can tell "nothing given"
// from a real 0.
std::optional<double> NumberOf(const Variant& value) {
  if (value.IsEmpty() || value.IsNull()) return std::nullopt;
  try {
    return value.ToDouble();
  } catch (const HrException&) {
    return std::nullopt;
  }
}

// The view points into the constant table, so it stays valid after the call. Empty means an
// unknown number; 0 is known and has a name.
std::wstring_view NetworkUnitsName(int32_t units) {
  for (const UnitsName& row : kNetworkUnitsNames) {
    if (row.units == units) return row.name;
  }
  return {};
}

void ValidateGeometryOutputChoice(bool geometries, bool records) {
  // One of the two forms, or neither, is accepted; the request fails only when both are asked for.
  if (geometries && records) throw HrException(kConflictingOutputs, Message::GeometriesAndRecordSet);
}

void ValidateDirectionsSupport(bool wanted, IRZContext& context) {
  // Comes first, so a request without directions passes on networks that cannot give them.
  if (!wanted) return;
  const Ref<NetworkDescription> network = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_NetworkElement);
  if (!network) throw HrException(E_UNEXPECTED);
  if (!network->directions) throw HrException(kNoDirectionsSupport, Message::NoDrivingDirections);
}

void SaveDirectionsSettings(ObjectStream& stream, const RequestDirections& directions) {
  stream.Write(directions.language, directions.length_units, directions.time_attribute, directions.output_type,
               directions.style);
  // The on/off choice goes only into the stream of an internal copy. LoadDirectionsSettings makes
  // the same test on the stream's name; if the two differed, the values that follow would be read
  // from the wrong place.
  if (EqualsNoCase(stream.Name(), kInternalCopyStream)) stream.Write(directions.enabled);
}

void LoadDirectionsSettings(ObjectStream& stream, RequestDirections& directions) {
  stream.Read(directions.language, directions.length_units, directions.time_attribute, directions.output_type,
              directions.style);
  // Other streams do not hold the choice, so directions count as enabled after loading from them.
  // Directions that were off stay off through an internal copy but come back on from another
  // stream.
  directions.enabled = true;
  if (EqualsNoCase(stream.Name(), kInternalCopyStream)) stream.Read(directions.enabled);
}

void ReadDirectionsSettings(IRZSolver& solver, RequestDirections& directions) {
  const auto definition = As<IRZSolverDirectionsDefinition>(&solver);
  // A solver without directions settings leaves the request's values as they were.
  if (!definition) return;
  directions.language = Get(definition, &IRZSolverDirectionsDefinition::get_DirectionsLanguage);
  directions.time_attribute = Get(definition, &IRZSolverDirectionsDefinition::get_DirectionsTimeAttributeName);
  directions.style = Get(definition, &IRZSolverDirectionsDefinition::get_DirectionsStyle);
  // The enum is kept as a plain number, since a request may bring a number that the enum does not
  // name; CheckDirectionsKeywords finds it later.
  directions.length_units =
      static_cast<int32_t>(Get(definition, &IRZSolverDirectionsDefinition::get_DirectionsLengthUnits));
  directions.output_type =
      static_cast<int32_t>(Get(definition, &IRZSolverDirectionsDefinition::get_DirectionsOutputType));
  directions.enabled = Get(definition, &IRZSolverDirectionsDefinition::get_DirectionsEnabled);
}

// A keyword that the request's reader did not know reaches here as a number outside its table.
void CheckDirectionsKeywords(const RequestDirections& directions) {
  // This asks whether the number is known at all. Seconds, 20, pass here because they have a name,
  // and are refused by CheckDirectionsLengthUnits when directions are wanted.
  if (NetworkUnitsName(directions.length_units).empty()) {
    throw HrException(E_INVALIDARG, Message::UnknownKeyword(directions.length_units, L"DirectionsLengthUnits"));
  }
  if (directions.output_type < 0 || directions.output_type > 4) {
    throw HrException(E_INVALIDARG, Message::UnknownKeyword(directions.output_type, L"DirectionsOutputType"));
  }
}

void CheckDirectionsLengthUnits(const RequestDirections& directions, bool wanted) {
  // The lengths that directions are written in; with any other units the directions fail once the route is found.
  constexpr Units kDirectionsLengthUnits[] = {Units::kUnknown,       Units::kFeet,   Units::kYards,     Units::kMiles,
                                              Units::kNauticalMiles, Units::kMeters, Units::kKilometers};
  // Unwanted directions are not checked, so unsuitable units do no harm there. Centimeters, 8, are
  // not in the list, and the error then shows "[kovuRZUCentimeters]".
  if (!wanted || std::ranges::count(kDirectionsLengthUnits, static_cast<Units>(directions.length_units)) > 0) return;
  throw HrException(E_INVALIDARG, Message::NotADirectionsLengthUnit(
                                      L"[" + std::wstring(NetworkUnitsName(directions.length_units)) + L"]"));
}

// Takes the settings by a changeable reference because a valid style name is rewritten below. The
// style is checked first and needs no network; the time attribute does.
void CheckDirectionsChoices(RequestDirections& directions, IRZContext& context) {
  if (!directions.style.empty()) {
    const std::wstring_view styles[] = {kDesktopDirectionsStyle, kNavigationDirectionsStyle, kCampusDirectionsStyle};
    const auto style =
        std::ranges::find_if(styles, [&](std::wstring_view name) { return EqualsNoCase(name, directions.style); });
    if (style == std::end(styles)) {
      throw HrException(E_INVALIDARG, Message::UnknownKeyword(L"[" + directions.style + L"]", L"DirectionsStyleName"));
    }
    // The comparison ignores case, and the listed spelling replaces the one that the request gave.
    directions.style = *style;
  }
  const Ref<NetworkDescription> network = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_NetworkElement);
  // No attribute named, or no network to look it up in, ends the check without an error.
  if (directions.time_attribute.empty() || !network) return;
  const NetworkAttribute* time = network->FindAttribute(directions.time_attribute);
  // The attribute has to exist, be a cost and be measured in time. A cost in meters fails on the
  // last test.
  if (!time || time->usage != AttributeUsage::kCost || !IsTimeUnit(time->units)) {
    throw HrException(E_INVALIDARG, Message::NotADirectionsTimeAttribute(L"[" + directions.time_attribute + L"]"));
  }
}

void CheckOutputLinesKeyword(OutputLineType lines) {
  // The enum may hold a number outside its named values after a cast, so the range 0 to 3 is
  // tested on the number itself.
  const auto code = static_cast<int32_t>(lines);
  if (code < 0 || code > 3) throw HrException(E_INVALIDARG, Message::UnknownKeyword(code, L"OutputLines"));
}

void ApplyDirectionsSettings(const RequestDirections& directions, IRZSolver& solver, SpatialReference* output) {
  const auto definition = As<IRZSolverDirectionsDefinition>(&solver);
  if (!definition) return;
  // An empty text means that the request made no choice, so the solver keeps its own value. The
  // output type, the length units and the spatial reference have no such mark and are written each
  // time.
  if (!directions.time_attribute.empty()) Check(definition->put_DirectionsTimeAttributeName(directions.time_attribute));
  if (!directions.language.empty()) Check(definition->put_DirectionsLanguage(directions.language));
  if (!directions.style.empty()) Check(definition->put_DirectionsStyle(directions.style));
  // The numbers are cast without a test here, so CheckDirectionsKeywords has to come earlier to
  // keep unknown ones out.
  Check(definition->put_DirectionsOutputType(static_cast<DirectionsOutputType>(directions.output_type)));
  Check(definition->put_DirectionsLengthUnits(static_cast<Units>(directions.length_units)));
  Check(definition->putref_DirectionsOutputSpatialReference(output));
}

Ref<IUnknown> CreateDirectionsOutput(bool text, bool compact, bool feature_sets) {
  if (text && compact) throw HrException(E_INVALIDARG, Message::DirectionsAndCompactDirections);
  // With neither form wanted the answer is null, even if feature sets were requested.
  if (!text && !compact) return nullptr;
  const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  // The two writers belong to this output alone, since new ones are made on each call.
  if (feature_sets) {
    Check(output->putref_DirectionPointsJsonWriter(Make<JsonWriter>()));
    Check(output->putref_DirectionLinesJsonWriter(Make<JsonWriter>()));
  }
  // One container is attached, for the compact form or for the full one. The clash of both was
  // refused at the top.
  if (compact) {
    Check(output->putref_CompactStreetDirectionsContainer(
        Create<IRZCompactStreetDirectionsContainer>(CLSID_RZCompactStreetDirectionsContainer)));
  } else {
    Check(output->putref_StreetDirectionsContainer(
        Create<IRZStreetDirectionsContainer>(CLSID_RZStreetDirectionsContainer)));
  }
  return output;
}

// The answer points to a constant, so the caller does not own it. Null means that the solver is of
// a kind without such limits, and callers have to test for it.
const DistanceLimitNames* DistanceLimitNamesOf(IRZSolver& solver) {
  if (As<IRZRouteSolver>(&solver)) return &kRouteLimits;
  if (As<IRZClosestFacilitySolver>(&solver)) return &kClosestFacilityLimits;
  if (As<IRZODCostMatrixSolver>(&solver)) return &kODCostMatrixLimits;
  return nullptr;
}

// Takes the limit that fits the analysis, walking or not, and compares it with the smaller of two
// distances: the diagonal of the inputs and the reach of the cutoff. A search that stops at its
// cutoff does not go farther than that, however widely the inputs are spread.
void ValidateMaxGeodesicDistance(const RZServerSolverParams& params, const DistanceLimitNames& names,
                                 IRZServerProperties& properties, IRZContext& context, std::wstring_view first_class,
                                 std::wstring_view second_class, const Variant& cutoff) {
  const bool walking = params.IsWalkingAnalysis();
  double limit = DBL_MAX;
  // Meters in the table of units above, used when the service gives a limit without units.
  int32_t units = 9;
  if (properties.GetDoubleProperty(walking ? names.walking_limit : names.limit, DBL_MAX, &limit) == S_OK) {
    properties.GetUnitsProperty(walking ? names.walking_units : names.units, 9, &units);
  }
  // Leaves before the extents are computed, which may mean reading all rows of both classes.
  if (limit == DBL_MAX) return;
  const double extent = InputsGeodesicDiagonal(context, first_class, second_class, static_cast<Units>(units));
  const double reach = CutoffToDistance(params, cutoff, static_cast<Units>(units));
  // With a limit of 100 miles, inputs 500 miles apart and a cutoff that reaches 60, the smaller
  // value 60 passes. Without a cutoff the reach is DBL_MAX, so 500 counts and the request fails. A
  // distance equal to the limit is accepted.
  if (std::min(extent, reach) <= limit) return;
  // The message states the limit in both units whatever units the service uses: 50 miles reads
  // "50.00 miles (80.47 kilometers)".
  const double miles = ConvertUnits(limit, static_cast<Units>(units), Units::kMiles);
  const double kilometers = ConvertUnits(limit, static_cast<Units>(units), Units::kKilometers);
  const std::string text =
      walking ? fmt::format(
                    "The distance between any inputs must be less than {:.2f} miles ({:.2f} kilometers) when "
                    "walking.",
                    miles, kilometers)
              : fmt::format("The distance between any inputs must be less than {:.2f} miles ({:.2f} kilometers).",
                            miles, kilometers);
  throw HrException(kInputsTooFarApart, FromUtf8(text));
}

// Measures from the lower left to the upper right corner of the box around the inputs, not between
// pairs of them. That takes one distance however many inputs there are.
double InputsGeodesicDiagonal(IRZContext& context, std::wstring_view first_class, std::wstring_view second_class,
                              Units units) {
  const auto [extent, reference] = InputsExtent(context, first_class, second_class);
  // Without inputs or a spatial reference there is nothing to measure, and 0 passes a limit of 0
  // or more.
  if (!reference || extent.IsEmpty()) return 0;
  try {
    // The distance comes in meters and is converted to the units of the caller's limit.
    const double meters = GeodesicDistance(extent.LowerLeft(), extent.UpperRight(), *reference);
    return ConvertUnits(meters, Units::kMeters, units);
  } catch (const HrException&) {
    // Inputs that reach beyond the area of the coordinate system are farther apart than any distance.
    return DBL_MAX;
  }
}

// Finds the largest cutoff in force among the rows, since one far-reaching row decides how far the
// solve may go. The result is meant for CutoffToDistance, which reads an empty variant as
// unlimited.
Variant ReachingCutoff(IRZContext& context, std::wstring_view class_name, const Variant& default_cutoff) {
  const Ref<Table> table = GetContextClassTable(context, class_name);
  const Ref<IRZSolver> solver = Get(&context, &IRZContext::get_Solver);
  const std::wstring impedance =
      Get(Require<IRZSolverDefinition>(solver), &IRZSolverDefinition::get_ImpedanceAttributeName);
  // A row can override the default in a field named after the impedance, such as "Cutoff_Minutes".
  // Without that field the default holds for the whole class.
  const int field = table->FieldIndex(L"Cutoff_" + impedance);
  if (field < 0) return default_cutoff;
  const std::optional<double> fallback = NumberOf(default_cutoff);
  double largest = 0;
  const Ref<Cursor> rows = table->Search();
  for (Ref<Row> row = rows->Next(); row; row = rows->Next()) {
    // A row's own cutoff counts when it is a number above 0; otherwise the row falls back to the
    // default. With a default of 10 and rows of 5, null and 20, the values used are 5, 10 and 20,
    // and the answer is 20.
    if (const std::optional<double> own = NumberOf(row->Value(field)); own && *own > 0) {
      largest = std::max(largest, *own);
    } else if (fallback && *fallback > 0) {
      largest = std::max(largest, *fallback);
    } else {
      // This row has neither its own cutoff nor a default, so its search is unbounded. One such
      // row makes the answer unlimited, and the remaining rows need not be read.
      return Variant();
    }
  }
  // The largest value is still 0 when the table has no rows, and the default is then handed back.
  return largest > 0 ? Variant(largest) : default_cutoff;
}

double CutoffToDistance(const RZServerSolverParams& params, const Variant& cutoff, Units units) {
  const std::optional<double> value = NumberOf(cutoff);
  // A missing, unreadable, zero or negative cutoff sets no bound.
  if (!value || *value <= 0) return DBL_MAX;
  const auto impedance_units = static_cast<Units>(params.ImpedanceUnits());
  // A cutoff in a length unit is a distance already. A time has to be turned into one below, and
  // an impedance in neither kind of unit says nothing about distance.
  if (IsLengthUnit(impedance_units)) return ConvertUnits(*value, impedance_units, units);
  if (!IsTimeUnit(impedance_units)) return DBL_MAX;
  // TravelTimeToMeters is given minutes, so the cutoff goes through seconds: 1.5 hours are 5400
  // seconds, or 90 minutes.
  const double minutes = *value * SecondsPerUnit(impedance_units) / 60;
  IRZSolver& settings = params.Settings();
  const std::wstring impedance =
      Get(Require<IRZSolverDefinition>(&settings), &IRZSolverDefinition::get_ImpedanceAttributeName);
  const auto impl = Require<IRZSolverDefinitionImpl>(&settings);
  // The attribute parameter values of the request go in too, so the conversion works with the
  // settings of this solve and not with the network's defaults alone.
  const double meters = TravelTimeToMeters(
      minutes, impedance, ParameterValuesOf(Get(impl, &IRZSolverDefinitionImpl::get_AttributeParameterValues)));
  return ConvertUnits(meters, Units::kMeters, units);
}

double ServiceLimitInUnits(IRZServerProperties& properties, std::wstring_view limit_name, std::wstring_view units_name,
                           Units target) {
  double limit = DBL_MAX;
  // DBL_MAX is both the default passed in and the sign for "no limit", so a property that is not
  // set ends here.
  if (properties.GetDoubleProperty(limit_name, DBL_MAX, &limit) != S_OK || limit == DBL_MAX) return DBL_MAX;
  // Lengths are taken up to 12, the last length in the table above, and points are left out.
  // Targets that are neither such a length nor a time end at the bottom as unlimited.
  if (IsLengthUnit(target) && target != Units::kPoints && static_cast<int32_t>(target) <= 12) {
    int32_t units = static_cast<int32_t>(Units::kMiles);
    if (properties.GetUnitsProperty(units_name, units, &units) != S_OK) return DBL_MAX;
    return ConvertUnits(limit, static_cast<Units>(units), target);
  }
  if (IsTimeUnit(target)) {
    // Code 3 is minutes, by the table in ConvertTimeUnits. Time limits use that numbering, not the
    // one of Units, where minutes are 21.
    int32_t units = 3;
    if (properties.GetTimeUnitsProperty(units_name, units, &units) != S_OK) return DBL_MAX;
    return ConvertTimeUnits(limit, units, target);
  }
  return DBL_MAX;
}

double ConvertTimeUnits(double value, int32_t time_units, Units target) {
  // Indexed by the code itself; the zeros at 0 and 1 fill places that the range test below keeps
  // from being used.
  constexpr double kSecondsOfTimeUnits[] = {0, 0, 1, 60, 3600, 86400};
  // An unknown code or a target that is no time returns the value unchanged. Otherwise 90 with
  // code 3 becomes 90 * 60 / 3600 = 1.5 hours.
  if (time_units < 2 || time_units > 5 || !IsTimeUnit(target)) return value;
  return value * kSecondsOfTimeUnits[time_units] / SecondsPerUnit(target);
}

void RecordInputExtentMetrics(IRZContext& context, std::wstring_view first_class, std::wstring_view second_class) {
  try {
    const auto [extent, reference] = InputsExtent(context, first_class, second_class);
    // Without inputs there is nothing to record, and the metrics are left alone.
    if (extent.IsEmpty()) return;
    const Ref<SpatialReference> wgs84 = SpatialReference::Wgs84();
    // Projected to WGS84 first, so that recorded extents can be compared between requests with
    // different spatial references.
    const Envelope geographic = Projected(extent, reference.get(), wgs84.get());
    GetPerformanceMetrics().SetInputExtent({geographic.xmin, geographic.ymin, geographic.xmax, geographic.ymax},
                                           GeodesicDistance(geographic.LowerLeft(), geographic.UpperRight(), *wgs84));
  } catch (const HrException&) {
    // The figures are for the log; a request does not fail for them.
  }
}

// Tries three sources in turn: the property as a number, the same property as JSON text, then the
// reference of the context. A number or text that cannot be used does not fail the request but
// passes on to the next source.
Ref<SpatialReference> DefaultOutputSpatialReference(IRZServerProperties* properties, IRZContext& context) {
  if (properties) {
    int32_t code = -1;
    // -1 is passed as the default and so means that no number was given.
    if (Succeeded(properties->GetLongProperty(L"defaultOutSR", -1, &code)) && code != -1) {
      try {
        return SpatialReference::FromCode(code);
      } catch (const HrException&) {
      }
    }
    std::wstring text;
    if (properties->GetStringProperty(L"defaultOutSR", L"", &text) == S_OK && !text.empty()) {
      // Text that is no JSON gives no value here, while JSON that describes no usable reference
      // throws or gives null below. In these cases the context's reference is used.
      if (const std::optional<Json> json = Json::TryParse(text)) {
        try {
          if (Ref<SpatialReference> reference = SpatialReferenceFromJson(*json)) return reference;
        } catch (const HrException&) {
        }
      }
    }
  }
  return Get(&context, &IRZContext::get_SpatialReference);
}

// Resolves the mode against the network and applies it to the solver settings that the request
// holds. True means that a mode was applied.
bool ApplyTravelMode(RZServerSolverParams& params, IRZContext& context) {
  const Ref<NetworkDescription> network = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_NetworkElement);
  const Ref<TravelMode> mode = ResolveTravelMode(params, *network);
  // The request names no travel mode, so its own settings stay as they are.
  if (!mode) return false;
  // Has to come before the mode is applied, because it changes the settings that the solver then
  // takes over. The mode is a copy made by ResolveTravelMode, so the change stays in this request.
  TakeUsageWordsAsFactors(mode->settings());
  const auto definition = Require<IRZSolverTravelModeDefinition>(&params.Settings());
  Check(definition->ApplyTravelMode(&context, mode));
  return true;
}

namespace {

/// Reads a date and time as XML writes it, "2026-03-02T07:00:00" with a fraction of the second and a zone when given,
/// from the front of its text.
class IsoDateTimeReader {
 public:
  // The white space around it is none of the date's, as in any date of an XML document.
  explicit IsoDateTimeReader(std::wstring_view written) : written_(written), text_(Trim(written)) {}

  /// Throws unless the text opens with the date and the time to the second.
  void RequireDateAndTime() const {
    // The size is tested first, which makes the fixed positions after it valid to read;
    // "2026-03-02T07:00:00" has exactly 19 characters. Only the form is checked: a month of 13
    // passes here and is caught by Date.
    if (text_.size() < 19 || text_[4] != '-' || text_[7] != '-' || text_[10] != 'T' || text_[13] != ':' ||
        text_[16] != ':' || !Digits(0, 4) || !Digits(5, 2) || !Digits(8, 2) || !Digits(11, 2) || !Digits(14, 2) ||
        !Digits(17, 2)) {
      throw Invalid();
    }
  }

  /// The fraction of the second written after the seconds, 0 when none is.
  double ReadFraction() {
    // A missing fraction is no error. A comma is not taken for the point either: it is left
    // unread, and RequireEnd refuses it.
    if (at_ >= text_.size() || text_[at_] != '.') return 0;
    size_t end = at_ + 1;
    while (Digits(end, 1)) ++end;
    // A point needs at least one digit after it, so "07:00:00." is refused.
    if (end == at_ + 1) throw Invalid();
    // Read alike in any locale, whose decimal sign may be another than the date's point.
    const double fraction = ParseDouble(L"0" + std::wstring(text_.substr(at_, end - at_))).value_or(0);
    // Moves past the fraction, so that ReadZone starts at the character after it.
    at_ = end;
    return fraction;
  }

  /// Reads "Z" or an offset from UTC such as "+01:00", "+0100" or "+01", when one follows; answers whether one did,
  /// and the offset in minutes.
  std::pair<bool, int> ReadZone() {
    if (at_ < text_.size() && (text_[at_] == 'Z' || text_[at_] == 'z')) {
      ++at_;
      // UTC is written explicitly here, so the answer is true with offset 0. A text without a zone
      // gives false with 0, and callers need the flag to tell them apart.
      return {true, 0};
    }
    if (at_ >= text_.size() || (text_[at_] != '+' && text_[at_] != '-')) return {false, 0};
    const int sign = text_[at_] == '-' ? -1 : 1;
    if (!Digits(at_ + 1, 2)) throw Invalid();
    const int hours = Integer(at_ + 1, 2);
    int minutes = 0;
    // Skips the sign and the two digits of the hours.
    at_ += 3;
    // Whatever follows the hours has to be minutes, with or without the colon. "+01" ends before
    // this, while "+01:" fails on the digits.
    if (at_ < text_.size()) {
      if (text_[at_] == ':') ++at_;
      if (!Digits(at_, 2)) throw Invalid();
      minutes = Integer(at_, 2);
      at_ += 2;
    }
    if (hours > 23 || minutes > 59) throw Invalid();
    // The sign applies to hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
    return {true, sign * (hours * 60 + minutes)};
  }

  // Called after the fraction and the zone, so that trailing text is refused instead of ignored.
  void RequireEnd() const {
    if (at_ != text_.size()) throw Invalid();
  }

  /// The date and time to the second; none where the calendar has no such day.
  std::optional<OleDate> Date() const {
    // Reads the fixed positions that RequireDateAndTime has checked, so that call has to come
    // first. A day such as February 30 has the right form but gives no value.
    return OleDate::FromCivil(
        {Integer(0, 4), Integer(5, 2), Integer(8, 2), Integer(11, 2), Integer(14, 2), Integer(17, 2)});
  }

 private:
  // Builds the exception and leaves the throwing to the caller. It quotes the text as it was
  // given, white space included.
  HrException Invalid() const {
    return HrException(E_INVALIDARG, L"\"" + std::wstring(written_) + L"\" is no ISO date.");
  }
  bool Digits(size_t at, size_t count) const {
    // The bounds are tested before the characters, so asking beyond the end answers false.
    // ReadFraction and ReadZone rely on this when the text stops early.
    return at + count <= text_.size() && std::all_of(text_.begin() + at, text_.begin() + at + count,
                                                     [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  }
  int Integer(size_t at, size_t count) const {
    int value = 0;
    // Expects positions that Digits has accepted. The longest number read is the four-digit year,
    // so the value cannot overflow.
    for (size_t i = at; i < at + count; ++i) value = value * 10 + (text_[i] - L'0');
    return value;
  }

  // Both views refer to the caller's text, which has to outlive the reader. This one serves the
  // error message; the trimmed one is read.
  std::wstring_view written_;
  std::wstring_view text_;
  size_t at_ = 19;  ///< Where the reading goes on, once the date and time to the second are checked.
};

}  // namespace

// The steps go from left to right and share one reading position, so their order is that of the
// text. The form is checked completely before the calendar, so a malformed text and a day that
// does not exist get different messages.
IsoDateTime ParseIsoDateTime(std::wstring_view written) {
  IsoDateTimeReader reader(written);
  reader.RequireDateAndTime();
  // Then a fraction of the second and the zone, each when given, and nothing else.
  const double fraction = reader.ReadFraction();
  const auto [zoned, offset_minutes] = reader.ReadZone();
  reader.RequireEnd();
  const std::optional<OleDate> date = reader.Date();
  if (!date) {
    throw HrException(E_INVALIDARG,
                      L"\"" + std::wstring(written) + L"\" is no date and time of the years 100 to 9999 that exists.");
  }
  // The fraction of a second is added as a part of a day. The zone is reported and not applied:
  // "2026-03-02T12:00:00+01:00" keeps 12:00 as its time and gives true and 60 beside it.
  return {date->days + fraction / kSecondsPerDay, zoned, offset_minutes};
}

}  // namespace kovu
