/*
 * Writes the JSON that describes an analysis layer or a network dataset layer to REST clients.
 * AnalysisLayerDescription takes the network's description once, writes the members common to the
 * layer types, then those of the layer's own type and its service limits. The solver settings are
 * one object that is asked for a different interface for each group of members. Most values pass
 * through Read, which puts a default in place of a missing interface or a failed getter, so one
 * unreadable setting does not cost the whole description. NetworkDatasetLayerDescription works
 * from the dataset itself and can therefore also list source fields and default locate settings.
 */
#include "travexor/server/rest/layer_description.h"

#include <array>

#include "platform/com/class_registry.h"
#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/text.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "platform/network/travel_mode.h"
#include "platform/store/table.h"
#include "travexor/interfaces/attribute_parameter.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/server_arrays.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/server/enumeration_names.h"
#include "travexor/server/network_values.h"
#include "travexor/server/rest/service_limits.h"
#include "travexor/server/travel_mode_json.h"

namespace kovu {
namespace {

/// Web Mercator is written by the code that clients of the service know it by.
constexpr int32_t kWebMercatorCode = 3857;
// SpatialReferenceDescription puts this code in place of 3857 when it writes a reference; other
// codes pass unchanged.
constexpr int32_t kWebMercatorServiceCode = 102100;
/// Directions lengths of "unknown" are written as kilometres.
constexpr int32_t kKilometersCode = 10;

// Searched by value, so the order of the pairs is free. A layer type without a pair would be
// written with an empty "layerType"; a new type also needs a case in AnalysisLayerDescription.
constexpr std::array kLayerTypeWords{
    std::pair{ServerLayerType::kRoute, std::wstring_view(L"kovuRZServerRouteLayer")},
    std::pair{ServerLayerType::kClosestFacility, std::wstring_view(L"kovuRZServerClosestFacilityLayer")},
    std::pair{ServerLayerType::kServiceArea, std::wstring_view(L"kovuRZServerServiceAreaLayer")},
    std::pair{ServerLayerType::kODCostMatrix, std::wstring_view(L"kovuRZServerODCostMatrixLayer")},
};

std::wstring_view LayerTypeWord(ServerLayerType type) {
  for (const auto& [listed, word] : kLayerTypeWords) {
    if (listed == type) return word;
  }
  return {};
}

/// A getter's value, or the fallback when the object lacks the interface or the getter fails.
template <class T, class Interface>
T Read(const Ref<Interface>& object, HRESULT (Interface::*getter)(T*), T fallback = T()) {
  // After a failure the fallback is returned instead of `value`, since the getter may have written
  // to it before it failed. A null object skips the call and leaves the fallback in place.
  T value = fallback;
  if (object && Failed((object.get()->*getter)(&value))) return fallback;
  return value;
}

// A null array and an empty one both become [], so clients can rely on a list.
Json Names(const Ref<StringArray>& names) {
  return names ? Json(std::vector<std::wstring>(names->begin(), names->end())) : Json::Array();
}

Json Word(EnumerationNames names, int32_t value) { return Json(std::wstring(NameOfValue(names, value))); }

/// The word of an enumerated setting.
template <class T, class Interface>
Json WordOf(EnumerationNames names, const Ref<Interface>& object, HRESULT (Interface::*getter)(T*)) {
  // Without the interface, or after a failed getter, Read gives T(), so the setting is written
  // with the word for 0.
  return Word(names, static_cast<int32_t>(Read(object, getter)));
}

// JSON null marks a date that is not in use. OLE dates count days and 25569 is the Unix epoch, so
// 25570.5 is written as 129600000, one and a half days in milliseconds.
Json DateOrNull(bool used, double date) { return used ? Json(OleDate{date}.ToUnixMilliseconds()) : Json(); }

// Integer widths share one word, as do the two floating-point types. A type not listed gives an
// empty word, upon which AttributeParameterValuesJson leaves out "parameterType".
std::wstring_view ParameterTypeWord(VarType type) {
  switch (type) {
    case VT_I2:
    case VT_I4:
    case VT_I8:
      return L"integer";
    case VT_R4:
    case VT_R8:
      return L"float";
    case VT_DATE:
      return L"date";
    case VT_BSTR:
      return L"string";
    case VT_BOOL:
      return L"boolean";
    default:
      return {};
  }
}

/// The name of each attribute's restriction usage parameter, by attribute name.
NoCaseMap<std::wstring> RestrictionUsageParameters(const NetworkDescription& network) {
  // The inner loop stops at the first parameter with this usage, so an attribute has at most one
  // entry. Attributes without such a parameter are absent, and callers must look them up with find
  // rather than expect an entry.
  NoCaseMap<std::wstring> map;
  for (const NetworkAttribute& attribute : network.attributes) {
    for (const AttributeParameter& parameter : attribute.parameters) {
      if (parameter.usage == ParameterUsage::kRestrictionUsage) {
        map.emplace(attribute.name, parameter.name);
        break;
      }
    }
  }
  return map;
}

/// A restriction usage factor that is one of the seven keywords is written as its word.
Json ParameterValueJson(const Variant& value, bool is_restriction_usage) {
  return is_restriction_usage && value.IsNumber() ? RestrictionUsageJson(value) : ToJson(value);
}

// The result is an empty list, not null, when the settings lack the interface or hold no values.
Json AttributeParameterValuesJson(const Ref<IUnknown>& settings, const NetworkDescription& network) {
  Json values = Json::Array();
  const auto definition = As<IRZSolverDefinitionImpl>(settings);
  if (!definition) return values;
  const Ref<IRZAttributeParameterValueArray> list =
      Read(definition, &IRZSolverDefinitionImpl::get_AttributeParameterValues);
  if (!list) return values;
  const NoCaseMap<std::wstring> usage = RestrictionUsageParameters(network);
  for (int32_t i = 0, count = Get(list, &IRZAttributeParameterValueArray::get_Count); i < count; ++i) {
    Ref<IRZAttributeParameterValue> value;
    if (Failed(list->get_Element(i, &value)) || !value) continue;
    std::wstring attribute, parameter;
    VarType type = VT_EMPTY;
    Variant held;
    // An entry is written only if all four parts can be read. Others are skipped, so the list may
    // be shorter than `count`.
    if (Failed(value->get_AttributeName(&attribute)) || Failed(value->get_ParameterName(&parameter)) ||
        Failed(value->get_VarType(&type)) || Failed(value->get_Value(&held))) {
      continue;
    }
    Json entry = Json::Object();
    entry.Set(L"attributeName", attribute).Set(L"parameterName", parameter);
    if (const std::wstring_view word = ParameterTypeWord(type); !word.empty()) entry.Set(L"parameterType", word);
    const auto found = usage.find(attribute);
    // Only the parameter that the map names for this attribute may be written as a keyword.
    // Another numeric parameter of the same attribute keeps its number.
    entry.Set(L"value", ParameterValueJson(held, found != usage.end() && EqualsNoCase(found->second, parameter)));
    values.Add(std::move(entry));
  }
  return values;
}

/// An attribute reports the network's traffic support where its values come from traffic, with the attribute that
/// holds its values without a time of day.
Json NetworkAttributeJson(const NetworkAttribute& attribute, const NetworkDescription& network,
                          const NoCaseMap<std::wstring>& usage) {
  Json json = Json::Object();
  json.Set(L"name", attribute.name)
      .Set(L"dataType", Word(kServerAttributeDataTypeNames, static_cast<int32_t>(attribute.data_type)))
      .Set(L"units", Word(kServerUnitsNames, static_cast<int32_t>(attribute.units)))
      .Set(L"usageType", Word(kServerAttributeUsageNames, static_cast<int32_t>(attribute.usage)));
  Json parameters = Json::Array();
  for (const AttributeParameter& parameter : attribute.parameters) parameters.Add(parameter.name);
  json.Set(L"parameterNames", std::move(parameters));
  const auto found = usage.find(attribute.name);
  // The key is present for every attribute, with null where there is no such parameter.
  json.Set(L"restrictionUsageParameterName", found != usage.end() ? Json(found->second) : Json());
  // An empty name means that the values do not come from traffic. The attribute then gets the word
  // for 0 even on a network that supports traffic.
  const std::wstring time_neutral = TimeNeutralAttributeOf(attribute, network);
  json.Set(L"trafficSupport", Word(kServerTrafficSupportNames, time_neutral.empty() ? 0 : TrafficSupportOf(network)));
  if (!time_neutral.empty()) json.Set(L"timeNeutralAttributeName", time_neutral);
  return json;
}

/// With `network`, each source also lists the fields of its feature class, up to the first that cannot be opened.
Json NetworkDatasetJson(const NetworkDescription& description, const NetworkDataset* network) {
  Json json = Json::Object();
  json.Set(L"name", description.name)
      .Set(L"buildTime", description.build_time * 1000)
      .Set(L"state", Word(kServerNetworkStateNames, static_cast<int32_t>(description.state)));
  const NoCaseMap<std::wstring> usage = RestrictionUsageParameters(description);
  Json attributes = Json::Array();
  for (const NetworkAttribute& attribute : description.attributes)
    attributes.Add(NetworkAttributeJson(attribute, description, usage));
  json.Set(L"networkAttributes", std::move(attributes));
  Json sources = Json::Array();
  // Starts false without a dataset, and the first table that fails clears it for the rest of the
  // loop.
  bool with_fields = network != nullptr;
  for (const NetworkSource& source : description.sources) {
    Json entry = Json::Object();
    entry.Set(L"name", source.name)
        .Set(L"elementType", Word(kServerElementTypeNames, static_cast<int32_t>(source.element_type())))
        .Set(L"sourceType", Word(kServerSourceTypeNames, static_cast<int32_t>(source.type)))
        .Set(L"id", source.id);
    if (with_fields) {
      try {
        entry.Set(L"fields", gp::FieldsToJson(*network->SourceTable(source.id)->GetFields()));
      } catch (const HrException&) {
        // The failure comes before "fields" is set, so this source is still listed, only without
        // that member. Later sources are not tried.
        with_fields = false;
      }
    }
    sources.Add(std::move(entry));
  }
  json.Set(L"networkSources", std::move(sources));
  return json;
}

void PutTravelModes(Json& description, const NetworkDescription& network) {
  // A statement of its own, because TravelModesJson fills default_id, which the next line reads.
  // If no mode has the network's default name, the id is written as empty text.
  std::wstring default_id;
  Json modes = TravelModesJson(network, L"itemId", &default_id);
  description.Set(L"defaultTravelMode", default_id).Set(L"supportedTravelModes", std::move(modes));
}

void PutHierarchy(Json& description, const Ref<IRZSolverDefinition>& definition) {
  description.Set(L"useHierarchy", Read(definition, &IRZSolverDefinition::get_UseHierarchy));
  description.Set(L"hierarchyAttributeName", Read(definition, &IRZSolverDefinition::get_HierarchyAttributeName));
  const int32_t levels = Read(definition, &IRZSolverDefinition::get_HierarchyLevelCount);
  description.Set(L"hierarchyLevelCount", levels);
  Json max_values = Json::Array();
  Json transitions = Json::Array();
  // Levels are separated by boundaries, one fewer than there are levels: 3 levels give entries for
  // 1 and 2, while 0 or 1 level gives two empty lists. A null definition reads as 0 levels, so the
  // direct calls in the loop are not reached with it.
  for (int32_t level = 1; level < levels; ++level) {
    // Both start at 0 for each level because the results of the getters are not checked; a getter
    // that fails without writing adds 0, and the two lists keep the same length.
    int32_t value = 0;
    int32_t count = 0;
    definition->get_HierarchyMaxValue(level, &value);
    definition->get_HierarchyNumTransitions(level, &count);
    max_values.Add(value);
    transitions.Add(count);
  }
  description.Set(L"hierarchyMaxValues", std::move(max_values)).Set(L"hierarchyNumTransitions", std::move(transitions));
}

/// The input fields of each input class of the layer, with their defaults and the other names that they take, as the
/// layer's parameters tell them.
Json NetworkClassesJson(const Ref<IRZServerSolverParams>& params) {
  // Goes through two nested lists, classes and then their fields. An element that cannot be read
  // is skipped, and without the outer list the answer is an empty array.
  Json classes = Json::Array();
  const auto maps =
      As<IRZClassCandidateFieldMapArray>(Read(params, &IRZServerSolverParams::get_RZClassCandidateFieldMaps));
  int32_t count = 0;
  if (!maps || Failed(maps->get_Count(&count))) return classes;
  for (int32_t i = 0; i < count; ++i) {
    Ref<IRZClassCandidateFieldMap> class_map;
    if (Failed(maps->get_Element(i, &class_map)) || !class_map) continue;
    Json fields = Json::Array();
    const Ref<IRZCandidateFieldMapArray> field_maps =
        Read(class_map, &IRZClassCandidateFieldMap::get_CandidateFieldMaps);
    int32_t field_count = 0;
    // Reset because a failed getter may already have written a count, which the loop below would
    // then trust.
    if (field_maps && Failed(field_maps->get_Count(&field_count))) field_count = 0;
    for (int32_t f = 0; f < field_count; ++f) {
      Ref<IRZCandidateFieldMap> map;
      if (Failed(field_maps->get_Element(f, &map)) || !map) continue;
      // A missing list of candidates is written as null, not as the [] that Names alone would
      // give, so it stays distinct from an empty list.
      const Ref<StringArray> candidates = Read(map, &IRZCandidateFieldMap::get_CandidateFieldNames);
      Json field = Json::Object();
      field.Set(L"fieldName", Read(map, &IRZCandidateFieldMap::get_FieldName))
          .Set(L"defaultValue", ToJson(Read(map, &IRZCandidateFieldMap::get_DefaultValue)))
          .Set(L"candidateFields", candidates ? Names(candidates) : Json(nullptr));
      fields.Add(std::move(field));
    }
    Json one = Json::Object();
    one.Set(L"className", Read(class_map, &IRZClassCandidateFieldMap::get_RZClassName))
        .Set(L"fields", std::move(fields));
    classes.Add(std::move(one));
  }
  return classes;
}

void PutOutputGeneralization(Json& description, const AnalysisLayerSource& layer) {
  // Decided by type before the settings are asked, so a cost matrix layer never shows these
  // members, even if its settings carry the interface.
  if (layer.type == ServerLayerType::kODCostMatrix) return;
  const auto generalization = As<IRZSolverOutputGeneralization>(layer.settings);
  if (!generalization) return;
  Variant tolerance;
  Units units = Units::kUnknown;
  // Tolerance and units are both read before either is written, so a precision does not appear
  // without its units. A tolerance without a value leaves out both members.
  if (Failed(generalization->get_OutputGeometryPrecision(&tolerance)) || !tolerance.HasValue() ||
      Failed(generalization->get_OutputGeometryPrecisionUnits(&units))) {
    return;
  }
  description.Set(L"outputGeometryPrecision", tolerance.ToDouble())
      .Set(L"outputGeometryPrecisionUnits", Word(kServerLinearUnitsNames, static_cast<int32_t>(units)));
}

Json CommonMembers(const AnalysisLayerSource& layer, const NetworkDescription& network) {
  // The solver definition is required, whereas the server parameters are optional: without them
  // the values below fall back to their defaults.
  const auto definition = Require<IRZSolverDefinition>(layer.settings);
  const auto server = As<IRZServerSolverParams>(layer.settings);
  Json description = Json::Object();
  description.Set(L"currentVersion", kRestVersion).Set(L"currentBuild", kCurrentBuild).Set(L"layerName", layer.name);
  description.Set(L"layerType", LayerTypeWord(layer.type));
  description.Set(L"impedance", Read(definition, &IRZSolverDefinition::get_ImpedanceAttributeName));
  description.Set(L"restrictions", Names(Read(definition, &IRZSolverDefinition::get_RestrictionAttributeNames)));
  // The fallbacks 50.0, 5000.0 and 9 belong together: the third selects the units in which the two
  // distances are read. Change one only with the others in mind.
  description.Set(L"snapTolerance", Read(server, &IRZServerSolverParams::get_SnapTolerance, 50.0));
  description.Set(L"maxSnapTolerance", Read(server, &IRZServerSolverParams::get_MaxSnapTolerance, 5000.0));
  description.Set(L"snapToleranceUnits",
                  Word(kServerLinearUnitsNames, Read(server, &IRZServerSolverParams::get_SnapToleranceUnits, 9)));
  // Comes from a different interface than the members above. The key is left out unless the
  // settings are a JSON object, so null does not reach clients.
  if (const Json settings =
          Read(As<IRZServerSolverParamsImpl>(layer.settings), &IRZServerSolverParamsImpl::get_LocateSettings);
      settings.IsObject()) {
    description.Set(L"locateSettings", settings);
  }
  description.Set(L"ignoreInvalidLocations", Read(definition, &IRZSolverDefinition::get_IgnoreInvalidLocations));
  description.Set(L"restrictUTurns",
                  WordOf(kServerUTurnPolicyNames, definition, &IRZSolverDefinition::get_RestrictUTurns));
  description.Set(L"accumulateAttributeNames",
                  Names(Read(definition, &IRZSolverDefinition::get_AccumulateAttributeNames)));
  description.Set(L"attributeParameterValues", AttributeParameterValuesJson(layer.settings, network));
  const Ref<SpatialReference> output = Read(server, &IRZServerSolverParams::get_OutputSpatialReference);
  description.Set(L"outputSpatialReference", SpatialReferenceDescription(output.get()));
  PutHierarchy(description, definition);
  description.Set(L"networkClasses", NetworkClassesJson(server));
  // Without the dataset the sources are listed without their fields; only
  // NetworkDatasetLayerDescription passes one.
  description.Set(L"networkDataset", NetworkDatasetJson(network, nullptr));
  // "hasM" is fixed, while "hasZ" follows the network: only the elevation model with Z coordinates
  // makes it true.
  description.Set(L"hasM", true).Set(L"hasZ", network.elevation_model == ElevationModel::kZCoordinates);
  PutTravelModes(description, network);
  // This is the support of the network as a whole; the entries under "networkAttributes" tell it
  // for each attribute.
  description.Set(L"trafficSupport", Word(kServerTrafficSupportNames, TrafficSupportOf(network)));
  PutOutputGeneralization(description, layer);
  return description;
}

/// The directions members of a route or closest-facility layer, whose parameter interfaces carry the same settings.
template <class Params>
void PutDirectionsMembers(Json& description, const Ref<Params>& params, const NetworkDescription& network) {
  description.Set(L"directionsLanguage", Read(params, &Params::get_DirectionsLanguage));
  // Decided by the network alone. Without directions the lists of languages and styles are left
  // out, but the remaining members are still written.
  const bool supported = network.directions.has_value();
  if (supported) {
    // The engine is created only to ask for its languages and styles. If none is obtained, both
    // lists are left out and the description goes on.
    if (const auto engine = As<IRZDirectionsEngine>(ZfCreateInstance(CLSID_RZDirectionsXEngine))) {
      description.Set(L"directionsSupportedLanguages",
                      Names(Read(engine, &IRZDirectionsEngine::get_SupportedLanguages)));
      description.Set(L"directionsStyleNames", Names(Read(engine, &IRZDirectionsEngine::get_SupportedStyles)));
    }
  }
  int32_t units = Read(params, &Params::get_DirectionsLengthUnits);
  // Read also gives 0 when the interface is missing or the getter fails, so those cases end as
  // kilometres too.
  if (units == 0) units = kKilometersCode;
  description.Set(L"directionsLengthUnits", Word(kServerUnitsNames, units));
  description.Set(L"directionsTimeAttribute", Read(params, &Params::get_DirectionsTimeAttributeName));
  description.Set(L"supportsDirections", supported);
  // A layer may be set to return directions on a network that has none; the result is then false,
  // in step with "supportsDirections".
  description.Set(L"returnDirections", supported && Read(params, &Params::get_ReturnDirections));
}

// An unused time of day is written as null, whatever date the settings still hold. `with_usage` is
// false for the cost matrix, whose description has no "timeOfDayUsage".
void PutTimeOfDay(Json& description, const Ref<IUnknown>& settings, bool with_usage) {
  const auto time = As<IRZTimeAwareSolverSettings>(settings);
  const TimeOfDayUsage usage = Read(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage);
  description.Set(L"timeOfDay", DateOrNull(usage != TimeOfDayUsage::kNotUsed,
                                           Read(time, &IRZTimeAwareSolverSettings::get_TimeOfDay)));
  description.Set(L"timeOfDayIsUTC", Read(time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC));
  if (with_usage) description.Set(L"timeOfDayUsage", Word(kServerTimeOfDayUsageNames, static_cast<int32_t>(usage)));
}

// Routes do not use PutTimeOfDay: their start time and its switch come from the route solver,
// while the two UTC flags come from the time-aware settings. Both interfaces are asked of the same
// settings object.
void PutRouteMembers(Json& description, const AnalysisLayerSource& layer, const NetworkDescription& network) {
  const auto route = As<IRZRouteSolver>(layer.settings);
  const auto time = As<IRZTimeAwareSolverSettings>(layer.settings);
  const bool use_start_time = Read(route, &IRZRouteSolver::get_UseStartTime);
  description.Set(L"findBestSequence", Read(route, &IRZRouteSolver::get_FindBestSequence));
  description.Set(L"useStartTime", use_start_time);
  // Written as null unless the start time is in use, so a date left in the settings does not show.
  description.Set(L"startTime", DateOrNull(use_start_time, Read(route, &IRZRouteSolver::get_StartTime)));
  description.Set(L"startTimeIsUTC", Read(time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC));
  description.Set(L"timeWindowsAreUTC", Read(time, &IRZTimeAwareSolverSettings::get_InputDateTimeFieldsAreUTC));
  description.Set(L"useTimeWindows", Read(route, &IRZRouteSolver::get_UseTimeWindows));
  description.Set(L"preserveFirstStop", Read(route, &IRZRouteSolver::get_PreserveFirstStop));
  description.Set(L"preserveLastStop", Read(route, &IRZRouteSolver::get_PreserveLastStop));
  description.Set(L"outputLineType", WordOf(kServerOutputLineNames, route, &IRZRouteSolver::get_OutputLines));
  PutDirectionsMembers(description, As<IRZServerRouteParams>(layer.settings), network);
}

void PutServiceAreaMembers(Json& description, const AnalysisLayerSource& layer) {
  const auto area = As<IRZServiceAreaSolver>(layer.settings);
  // The array may be null when the getter fails or the interface is missing, so it is tested
  // before its range is copied.
  const Ref<DoubleArray> breaks = Read(area, &IRZServiceAreaSolver::get_DefaultBreaks);
  description.Set(L"defaultBreaks", breaks ? Json(std::vector<double>(breaks->begin(), breaks->end())) : Json::Array());
  description.Set(L"splitPolygonsAtBreaks", Read(area, &IRZServiceAreaSolver::get_SplitPolygonsAtBreaks));
  description.Set(L"mergeSimilarPolygonRanges", Read(area, &IRZServiceAreaSolver::get_MergeSimilarPolygonRanges));
  description.Set(L"excludeSourcesFromPolygons",
                  Names(Read(area, &IRZServiceAreaSolver::get_ExcludeSourcesFromPolygons)));
  description.Set(L"splitLinesAtBreaks", Read(area, &IRZServiceAreaSolver::get_SplitLinesAtBreaks));
  description.Set(L"overlapLines", Read(area, &IRZServiceAreaSolver::get_OverlapLines));
  description.Set(L"outputPolygons",
                  WordOf(kServerOutputPolygonNames, area, &IRZServiceAreaSolver::get_OutputPolygons));
  description.Set(L"outputLines", WordOf(kServerOutputLineNames, area, &IRZServiceAreaSolver::get_OutputLines));
  description.Set(L"includeSourceInformationOnLines",
                  Read(area, &IRZServiceAreaSolver::get_IncludeSourceInformationOnLines));
  description.Set(L"overlapPolygons", Read(area, &IRZServiceAreaSolver::get_OverlapPolygons));
  description.Set(L"trimOuterPolygon", Read(area, &IRZServiceAreaSolver::get_TrimOuterPolygon));
  description.Set(L"trimPolygonDistance", Read(area, &IRZServiceAreaSolver::get_TrimPolygonDistance));
  description.Set(L"trimPolygonDistanceUnits",
                  WordOf(kServerLinearUnitsNames, area, &IRZServiceAreaSolver::get_TrimPolygonDistanceUnits));
  description.Set(L"travelDirection",
                  WordOf(kServerTravelDirectionNames, area, &IRZServiceAreaSolver::get_TravelDirection));
  PutTimeOfDay(description, layer.settings, true);
}

void PutClosestFacilityMembers(Json& description, const AnalysisLayerSource& layer, const NetworkDescription& network) {
  const auto facility = As<IRZClosestFacilitySolver>(layer.settings);
  description.Set(L"defaultCutoffValue", ToJson(Read(facility, &IRZClosestFacilitySolver::get_DefaultCutoff)));
  description.Set(L"facilityCount", Read(facility, &IRZClosestFacilitySolver::get_DefaultTargetFacilityCount));
  description.Set(L"travelDirection",
                  WordOf(kServerTravelDirectionNames, facility, &IRZClosestFacilitySolver::get_TravelDirection));
  description.Set(L"outputLineType",
                  WordOf(kServerOutputLineNames, facility, &IRZClosestFacilitySolver::get_OutputLines));
  // The template takes its getters from the interface given here, so this must be the
  // closest-facility one and not that of routes.
  PutDirectionsMembers(description, As<IRZServerClosestFacilityParams>(layer.settings), network);
  PutTimeOfDay(description, layer.settings, true);
}

void PutODCostMatrixMembers(Json& description, const AnalysisLayerSource& layer) {
  const auto matrix = As<IRZODCostMatrixSolver>(layer.settings);
  description.Set(L"defaultCutoffValue", ToJson(Read(matrix, &IRZODCostMatrixSolver::get_DefaultCutoff)));
  description.Set(L"defaultTargetDestinationCount",
                  ToJson(Read(matrix, &IRZODCostMatrixSolver::get_DefaultTargetDestinationCount)));
  // Always the word for 0: the type of output is not read from the layer's settings.
  description.Set(L"outputType", Word(kServerODOutputTypeNames, 0));
  PutTimeOfDay(description, layer.settings, false);
}

// The locator gets its network before it is asked for the settings. Results go to Check here
// instead of being replaced by a default as in Read, so a failure is not hidden in the
// description.
Json DefaultLocateSettings(NetworkDataset& network) {
  const auto locator = Create<IRZLocator>(CLSID_RZLocator);
  Check(locator->putref_NetworkDataset(&network, nullptr));
  Json settings;
  Check(locator->WriteLocateSettings(nullptr, true, &settings));
  return settings;
}

}  // namespace

// Ids are positions counted from 1, so the first mode is "1" and a change in the order of the
// modes changes their ids. `default_id` may be null, and it is left untouched if no name matches,
// so callers pass in an empty string.
Json TravelModesJson(const NetworkDescription& network, std::wstring_view id_key, std::wstring* default_id) {
  Json modes = Json::Array();
  const NoCaseMap<std::wstring> usage = RestrictionUsageParameters(network);
  for (size_t i = 0; i < network.travel_modes.size(); ++i) {
    const std::wstring id = std::to_wstring(i + 1);
    const Ref<RZServerTravelMode> mode =
        RZServerTravelMode::FromNetworkTravelMode(network.travel_modes[i], network, id);
    // The key is passed on only as a flag that tells whether it is "itemId"; other texts are not
    // told apart.
    modes.Add(WriteTravelModeJson(*mode, usage, id_key == L"itemId"));
    // Names are compared without regard to case. The loop does not stop at a match, so the last of
    // several modes with the default name would win.
    if (default_id && EqualsNoCase(network.travel_modes[i].name, network.default_travel_mode)) *default_id = id;
  }
  return modes;
}

Json SpatialReferenceDescription(const SpatialReference* reference) {
  Json json = Json::Object();
  // A missing or unknown reference is written as {}, not as null.
  if (!reference || reference->IsUnknown()) return json;
  // A positive code is enough to name the reference: 4326 gives {"wkid": 4326}, and 3857 gives
  // {"wkid": 102100}. The well-known text is written only without such a code.
  if (const int32_t code = reference->FactoryCode(); code > 0) {
    return json.Set(L"wkid", code == kWebMercatorCode ? kWebMercatorServiceCode : code);
  }
  return json.Set(L"wkt", FromUtf8(reference->Wkt()));
}

Json AnalysisLayerDescription(const AnalysisLayerSource& layer, IRZServerProperties& properties) {
  // Held for the whole function, since the helpers below receive plain references to this
  // description.
  const Ref<NetworkDescription> network = layer.network->Describe();
  Json description = CommonMembers(layer, *network);
  description.Set(L"supportsPreservingObjectID", true);
  // A cost matrix layer lacks this key altogether, though it has "supportsPreservingObjectID".
  if (layer.type != ServerLayerType::kODCostMatrix) description.Set(L"preserveObjectID", false);
  // There is no default case: a type not listed would get the common members and the limits only.
  switch (layer.type) {
    case ServerLayerType::kRoute:
      PutRouteMembers(description, layer, *network);
      break;
    case ServerLayerType::kServiceArea:
      PutServiceAreaMembers(description, layer);
      break;
    case ServerLayerType::kClosestFacility:
      PutClosestFacilityMembers(description, layer, *network);
      break;
    case ServerLayerType::kODCostMatrix:
      PutODCostMatrixMembers(description, layer);
      break;
  }
  description.Set(L"serviceLimits", ServiceLimits(properties, layer.type));
  return description;
}

// Unlike an analysis layer, this passes the dataset on, so the sources can list the fields of
// their tables.
Json NetworkDatasetLayerDescription(std::wstring_view name, NetworkDataset& network) {
  const Ref<NetworkDescription> description = network.Describe();
  Json json = Json::Object();
  json.Set(L"layerName", name).Set(L"layerType", L"kovuRZServerNetworkDatasetLayer");
  json.Set(L"networkDataset", NetworkDatasetJson(*description, &network));
  json.Set(L"hasZ", description->elevation_model == ElevationModel::kZCoordinates);
  json.Set(L"outputSpatialReference", SpatialReferenceDescription(description->spatial_reference.get()));
  json.Set(L"locateSettings", Json::Object().Set(L"default", DefaultLocateSettings(network)));
  std::wstring default_id;
  const Json modes = TravelModesJson(*description, L"itemId", &default_id);
  // Here "defaultTravelMode" is the whole mode, where an analysis layer writes only its id. Ids
  // start at "1", so an empty default_id matches no mode and the member is left out. The full list
  // of modes is not written.
  for (const Json& mode : modes.items()) {
    if (mode[L"itemId"].AsString() == default_id) json.Set(L"defaultTravelMode", mode);
  }
  return json;
}

}  // namespace kovu
