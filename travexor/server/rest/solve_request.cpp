#include "travexor/server/rest/solve_request.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/number_text.h"
#include "platform/framework/property_set.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_keywords.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/scripting/messages.h"
#include "travexor/server/enumeration_names.h"
#include "travexor/server/rest/messages.h"

namespace kovu {
namespace {

/// A keyword's number; a word outside the table is refused here, where the setting is applied.
template <class Value>
Value KeywordValue(EnumerationNames names, std::wstring_view member, std::wstring_view word) {
  const int32_t value = ValueOfName(names, word);
  if (value == kUnlistedName) {
    throw HrException(E_INVALIDARG, Format(L"The value [{}] of \"{}\" is not one of its keywords.", word, member));
  }
  return static_cast<Value>(value);
}

std::wstring Text(const Json& input, std::wstring_view member) {
  const Json& value = input[member];
  return value.IsString() ? value.AsString() : std::wstring();
}

std::optional<bool> Flag(const Json& input, std::wstring_view member) {
  const Json& value = input[member];
  if (value.IsBool()) return value.AsBool();
  if (value.IsNumber()) return value.AsDouble() != 0;
  if (value.IsString()) {
    if (EqualsNoCase(value.AsString(), L"true")) return true;
    if (EqualsNoCase(value.AsString(), L"false")) return false;
  }
  return std::nullopt;
}

void ReadFlag(const Json& input, std::wstring_view member, bool& target) {
  if (const std::optional<bool> value = Flag(input, member)) target = *value;
}

template <class Setter>
void ApplyFlag(const Json& input, std::wstring_view member, Setter&& set) {
  if (const std::optional<bool> value = Flag(input, member)) Check(set(*value));
}

/// A comma-separated list of names; "none" is the empty list.
Ref<StringArray> NameList(const std::wstring& text) {
  Ref<StringArray> names = Make<StringArray>();
  if (EqualsNoCase(text, L"none")) return names;
  for (const std::wstring& name : Split(text, L',')) {
    if (!Trim(name).empty()) names->push_back(std::wstring(Trim(name)));
  }
  return names;
}

Variant AttributeParameterValue(const Json& value) {
  if (value.IsString() && !value.AsString().empty()) {
    if (const auto factor = FindKeywordValue(kRestrictionUsageKeywords, value.AsString())) return Variant(*factor);
  }
  return VariantFromJson(value);
}

void ReadAttributeParameterValues(const Json& input, IRZSolverDefinition& definition) {
  const Json* values = input.Find(L"attributeParameterValues");
  if (!values) return;
  if (!values->IsArray()) throw HrException(E_INVALIDARG, Message::AttributeParameterValuesNotArray);
  for (const Json& element : values->items()) {
    if (!element.IsObject()) throw HrException(E_INVALIDARG, Message::AttributeParameterValuesNotArray);
    const Json* attribute = element.Find(L"attributeName");
    if (!attribute || !attribute->IsString()) {
      throw HrException(E_INVALIDARG, Message::AttributeParameterValueWithoutAttribute);
    }
    const Json* parameter = element.Find(L"parameterName");
    if (!parameter || !parameter->IsString()) {
      throw HrException(E_INVALIDARG, Message::AttributeParameterValueWithoutParameter(attribute->AsString()));
    }
    const Json* value = element.Find(L"value");
    if (!value) {
      throw HrException(E_INVALIDARG,
                        Message::AttributeParameterValueWithoutValue(attribute->AsString(), parameter->AsString()));
    }
    Check(definition.put_AttributeParameterValue(attribute->AsString(), parameter->AsString(),
                                                 AttributeParameterValue(*value)));
  }
}

Json DefaultLocateSettings() {
  Json settings = Json::Object();
  settings.Set(L"tolerance", 0.0)
      .Set(L"toleranceUnits", L"kovuMeters")
      .Set(L"allowAutoRelocate", false)
      .Set(L"sources", Json::Array());
  return Json::Object().Set(L"default", std::move(settings));
}

std::optional<Json> LocateSettings(const Json& value) {
  if (value.IsObject()) return value;
  if (value.IsString() && EqualsNoCase(value.AsString(), L"none")) return DefaultLocateSettings();
  throw HrException(E_INVALIDARG, Message::UnexpectedLocateSettingsError);
}

Ref<PropertySet> OverridesOf(const Json& object) {
  Ref<PropertySet> overrides = Make<PropertySet>();
  for (const auto& [name, value] : object.members()) overrides->SetProperty(name, VariantFromJson(value));
  return overrides;
}

double NowUtc() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return OleDate::FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count()).days;
}

/// Milliseconds since 1970, or a text. A text's offset from UTC names its moment where the time is UTC; as a local
/// time the text keeps its clock time, as the dates of the inputs do.
std::optional<double> DateOf(const Json& value, bool utc) {
  if (value.IsInteger()) return OleDate::FromUnixMilliseconds(value.AsInt64()).days;
  if (value.IsString()) {
    if (const std::optional<OleDate> date = RestDateOfText(value.AsString(), utc)) return date->days;
    if (const std::optional<OleDate> date = OleDate::Parse(value.AsString())) return date->days;
  }
  return std::nullopt;
}

/// A number member that also takes "none", which stands for no limit.
std::optional<Variant> NumberOrNone(const Json& input, std::wstring_view member) {
  const Json* value = input.Find(member);
  if (!value) return std::nullopt;
  if (value->IsNull()) return Variant::Null();
  if (value->IsNumber()) return Variant(value->AsDouble());
  if (!value->IsString()) throw HrException(E_INVALIDARG, Message::NotAValidNumber(value->ToString()));
  const std::wstring& text = value->AsString();
  if (EqualsNoCase(text, L"none")) return Variant::Null();
  if (const std::optional<double> number = ParseDouble(Trim(text))) return Variant(*number);
  throw HrException(E_INVALIDARG, Message::NotAValidNumber(text));
}

/// Stores a member's value through `put`. The parameters refuse a value out of range only as an invalid argument,
/// which would leave the client to guess which member it gave wrongly.
template <class Put>
void PutMember(const Json& input, std::wstring_view member, Put&& put) {
  if (const HRESULT result = put(); result == E_INVALIDARG) {
    const Json& given = input[member];
    throw HrException(E_INVALIDARG,
                      Format(L"\"{}\" cannot be {}.", member, given.IsString() ? given.AsString() : given.ToString()));
  } else {
    Check(result);
  }
}

void ReadInput(const Json& input, std::wstring_view member, std::wstring_view class_name,
               const LocationReading& reading, RestSolveRequest& request) {
  request.inputs.emplace_back(std::wstring(class_name), ReadRestLocations(input, member, reading));
}

void ReadBarriers(const Json& input, const LocationReading& reading, RestSolveRequest& request) {
  const LocationReading plain{reading.fetch, nullptr};
  ReadInput(input, L"barriers", L"Barriers", plain, request);
  ReadInput(input, L"polylineBarriers", L"PolylineBarriers", plain, request);
  ReadInput(input, L"polygonBarriers", L"PolygonBarriers", plain, request);
}

void ReadBarrierAnswers(const Json& input, AnswerMembers& answer) {
  ReadFlag(input, L"returnBarriers", answer.barriers);
  ReadFlag(input, L"returnPolylineBarriers", answer.polyline_barriers);
  ReadFlag(input, L"returnPolygonBarriers", answer.polygon_barriers);
}

void ReadOutputSpatialReference(const Json& input, RestSolveRequest& request) {
  const Json& value = input[L"outSR"];
  Json reference = value;
  if (value.IsInteger()) reference = Json::Object().Set(L"wkid", value.AsInt64());
  if (!reference.IsObject()) return;
  try {
    // A reference that names no known system keeps the network's.
    if (Ref<SpatialReference> parsed = SpatialReferenceFromJson(reference); parsed && !parsed->IsUnknown()) {
      request.output_spatial_reference = parsed;
    }
  } catch (const HrException&) {
    // An output spatial reference that cannot be read keeps the network's.
  }
}

/// "returnDirections", "directionsOutputType" and the other directions members of routes and closest facilities.
void ReadDirections(const Json& input, RestSolveRequest& request) {
  ReadFlag(input, L"returnDirections", request.answer.directions);
  DirectionsRequest& directions = request.directions;
  if (const std::wstring text = Text(input, L"directionsLanguage"); !text.empty()) directions.language = text;
  if (const std::wstring text = Text(input, L"directionsStyleName"); !text.empty()) directions.style_name = text;
  if (const std::wstring text = Text(input, L"directionsTimeAttributeName"); !text.empty()) {
    directions.time_attribute = text;
  }
  if (const std::wstring text = Text(input, L"directionsLengthUnits"); !text.empty()) {
    directions.length_units = KeywordValue<int32_t>(kServerUnitsNames, L"directionsLengthUnits", text);
  }
  const std::wstring type = Text(input, L"directionsOutputType");
  if (EqualsNoCase(type, L"kovuDOTFeatureSets")) {
    request.answer.direction_feature_sets = true;
  } else {
    directions.output_type =
        type.empty() ? 0 : KeywordValue<int32_t>(kServerDirectionsOutputTypeNames, L"directionsOutputType", type);
  }
  ReadFlag(input, L"returnTraversedEdges", request.answer.traversed_edges);
  ReadFlag(input, L"returnTraversedJunctions", request.answer.traversed_junctions);
  ReadFlag(input, L"returnTraversedTurns", request.answer.traversed_turns);
}

template <class Solver>
void ReadOutputLines(const Json& input, Solver& solver) {
  if (const std::wstring text = Text(input, L"outputLines"); !text.empty()) {
    Check(solver.put_OutputLines(KeywordValue<OutputLineType>(kServerOutputLineNames, L"outputLines", text)));
  }
}

/// "startTime" or else "arriveTime", with "Now" for the start.
void ReadRouteTimes(const Json& input, IRZRouteSolver& route, IRZTimeAwareSolverSettings& time) {
  const auto use = [&](double date) {
    Check(route.put_UseStartTime(true));
    Check(time.put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
    Check(time.put_TimeOfDay(date));
  };
  // Whether a time is UTC: by its flag, else as the layer's time is.
  const auto utc_by = [&](std::wstring_view flag) {
    return Flag(input, flag).value_or(Get(&time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC));
  };
  const Json& start = input[L"startTime"];
  if (!start.IsNull() && !(start.IsString() && start.AsString().empty())) {
    if (const std::optional<double> date = DateOf(start, utc_by(L"startTimeIsUTC"))) {
      use(*date);
      ApplyFlag(input, L"startTimeIsUTC", [&](bool utc) { return time.put_TimeOfDayIsUTC(utc); });
    } else if (start.IsString() && EqualsNoCase(start.AsString(), L"now")) {
      use(NowUtc());
      Check(time.put_TimeOfDayIsUTC(true));
    }
    return;
  }
  const std::optional<double> arrive = DateOf(input[L"arriveTime"], utc_by(L"arriveTimeIsUTC"));
  if (!arrive) return;
  use(*arrive);
  ApplyFlag(input, L"arriveTimeIsUTC", [&](bool utc) { return time.put_TimeOfDayIsUTC(utc); });
  const auto overrides_holder = Require<IRZSolverOverrides>(&route);
  Ref<PropertySet> overrides;
  Check(overrides_holder->get_SolverOverrides(&overrides));
  if (!overrides) overrides = Make<PropertySet>();
  overrides->SetProperty(L"StartTimeIsArriveTime", Variant(int32_t{1}));
  Check(overrides_holder->put_SolverOverrides(overrides));
}

void ReadRouteParams(const Json& input, const LocationReading& reading, IRZRouteSolver& route,
                     RestSolveRequest& request) {
  const auto time = Require<IRZTimeAwareSolverSettings>(&route);
  ApplyFlag(input, L"timeWindowsAreUTC", [&](bool utc) { return time->put_InputDateTimeFieldsAreUTC(utc); });
  DateTimeFields dates;
  dates.names.insert({L"TimeWindowStart", L"TimeWindowEnd"});
  Check(time->get_InputDateTimeFieldsAreUTC(&dates.utc));
  ReadInput(input, L"stops", L"Stops", {reading.fetch, &dates}, request);
  ReadBarriers(input, reading, request);
  ReadOutputSpatialReference(input, request);
  AnswerMembers& answer = request.answer;
  ReadFlag(input, L"returnRoutes", answer.routes);
  ReadFlag(input, L"returnStops", answer.stops);
  ReadBarrierAnswers(input, answer);
  ReadDirections(input, request);
  ReadOutputLines(input, route);
  ApplyFlag(input, L"findBestSequence", [&](bool find) { return route.put_FindBestSequence(find); });
  ApplyFlag(input, L"preserveFirstStop", [&](bool keep) { return route.put_PreserveFirstStop(keep); });
  ApplyFlag(input, L"preserveLastStop", [&](bool keep) { return route.put_PreserveLastStop(keep); });
  ApplyFlag(input, L"useTimeWindows", [&](bool use) { return route.put_UseTimeWindows(use); });
  ReadRouteTimes(input, route, *time);
  ReadFlag(input, L"preserveObjectID", request.preserve_object_id);
}

/// How "timeOfDay" came out: whether it set a time, "none" and an absent time on a layer that uses none leave it
/// unused.
enum class TimeOfDayOutcome { kNotUsed, kSet, kUnchanged };

/// "timeOfDay" and "timeOfDayIsUTC" of service areas, closest facilities and cost matrices. An absent time keeps the
/// layer's, unless the layer uses none (then none) or uses one that is unset (then now). `layer_usage` is the usage
/// of the layer before the request's members were read.
TimeOfDayOutcome ReadTimeOfDay(const Json& input, IRZTimeAwareSolverSettings& time, TimeOfDayUsage layer_usage) {
  ApplyFlag(input, L"timeOfDayIsUTC", [&](bool utc) { return time.put_TimeOfDayIsUTC(utc); });
  double previous_time = 0;
  Check(time.get_TimeOfDay(&previous_time));
  const Json& value = input[L"timeOfDay"];
  const std::wstring text = value.IsString() ? value.AsString() : value.IsNumber() ? value.ToString() : std::wstring();
  if (EqualsNoCase(text, L"none") || (text.empty() && layer_usage == TimeOfDayUsage::kNotUsed)) {
    Check(time.put_TimeOfDay(0.0));
    Check(time.put_TimeOfDayUsage(TimeOfDayUsage::kNotUsed));
    return TimeOfDayOutcome::kNotUsed;
  }
  if (EqualsNoCase(text, L"now") || (text.empty() && previous_time == 0.0)) {
    Check(time.put_TimeOfDay(NowUtc()));
    Check(time.put_TimeOfDayIsUTC(true));
    return TimeOfDayOutcome::kSet;
  }
  if (text.empty()) return TimeOfDayOutcome::kUnchanged;
  if (const std::optional<double> date = DateOf(value, Get(&time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC))) {
    Check(time.put_TimeOfDay(*date));
    return TimeOfDayOutcome::kSet;
  }
  return TimeOfDayOutcome::kUnchanged;
}

void ReadClosestFacilityParams(const Json& input, const LocationReading& reading, IRZClosestFacilitySolver& solver,
                               RestSolveRequest& request) {
  const LocationReading plain{reading.fetch, nullptr};
  ReadInput(input, L"facilities", L"Facilities", plain, request);
  ReadInput(input, L"incidents", L"Incidents", plain, request);
  ReadBarriers(input, reading, request);
  ReadOutputSpatialReference(input, request);
  AnswerMembers& answer = request.answer;
  ReadFlag(input, L"returnCFRoutes", answer.routes);
  ReadFlag(input, L"returnFacilities", answer.facilities);
  ReadFlag(input, L"returnIncidents", answer.incidents);
  ReadBarrierAnswers(input, answer);
  ReadDirections(input, request);
  ReadOutputLines(input, solver);
  if (const std::wstring text = Text(input, L"travelDirection"); !text.empty()) {
    Check(solver.put_TravelDirection(
        KeywordValue<TravelDirection>(kServerTravelDirectionNames, L"travelDirection", text)));
  }
  if (const std::optional<Variant> cutoff = NumberOrNone(input, L"defaultCutoff")) {
    PutMember(input, L"defaultCutoff", [&] { return solver.put_DefaultCutoff(*cutoff); });
  }
  if (const Json& count = input[L"defaultTargetFacilityCount"]; count.IsNumber() || count.IsString()) {
    // A number in text counts as the cutoff's does; a count that is no number would leave the layer's own count in
    // place without a word, and one beyond 32 bits would wrap round to another count.
    const std::wstring text = count.IsString() ? count.AsString() : count.ToString();
    const std::optional<double> number = count.IsString() ? ParseDouble(Trim(text)) : count.AsDouble();
    if (!number || *number != std::trunc(*number) || std::abs(*number) > std::numeric_limits<int32_t>::max()) {
      throw HrException(E_INVALIDARG, Message::NotAValidNumber(text));
    }
    PutMember(input, L"defaultTargetFacilityCount",
              [&] { return solver.put_DefaultTargetFacilityCount(static_cast<int32_t>(*number)); });
  }
  const auto time = Require<IRZTimeAwareSolverSettings>(&solver);
  // The time-of-day rule looks at the layer's usage, not at the one that the request stores first.
  const TimeOfDayUsage layer_usage = Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage);
  TimeOfDayUsage usage = TimeOfDayUsage::kStartTime;
  if (const std::wstring text = Text(input, L"timeOfDayUsage"); !text.empty()) {
    usage = KeywordValue<TimeOfDayUsage>(kServerTimeOfDayUsageNames, L"timeOfDayUsage", text);
  }
  Check(time->put_TimeOfDayUsage(usage));
  ReadTimeOfDay(input, *time, layer_usage);
  ReadFlag(input, L"preserveObjectID", request.preserve_object_id);
}

/// "defaultBreaks" as a text of numbers, or as an array of numbers or of one such text. A lone number is one break:
/// a form's "defaultBreaks=5" arrives as a number, and ignoring it would answer the layer's breaks as if asked for.
void ReadDefaultBreaks(const Json& input, IRZServiceAreaSolver& solver) {
  const auto numbers_of = [](std::wstring_view text) {
    std::vector<double> numbers;
    for (const std::wstring& part : Split(ReplaceAll(text, L" ", L","), L',')) {
      if (Trim(part).empty()) continue;
      const std::optional<double> value = ParseDouble(Trim(part));
      if (!value) throw HrException(E_INVALIDARG, Message::NotAValidNumber(part));
      numbers.push_back(*value);
    }
    return numbers;
  };
  const Json& value = input[L"defaultBreaks"];
  std::vector<double> breaks;
  if (value.IsString() && !value.AsString().empty()) {
    breaks = numbers_of(value.AsString());
  } else if (value.IsNumber()) {
    breaks.push_back(value.AsDouble());
  } else if (value.IsArray()) {
    if (value.size() == 1 && value[0].IsString() && value[0].AsString().find(L' ') != std::wstring::npos) {
      breaks = numbers_of(value[0].AsString());
    } else {
      for (const Json& item : value.items()) {
        if (item.IsNumber()) breaks.push_back(item.AsDouble());
      }
    }
    if (breaks.empty()) return;
  } else {
    return;
  }
  const auto list = Make<DoubleArray>();
  for (const double value : breaks) list->push_back(value);
  Check(solver.put_DefaultBreaks(list));
}

/// How the polygons and lines are drawn: which sources they leave out, what they merge, overlap, split and trim.
void ReadServiceAreaDrawing(const Json& input, IRZServiceAreaSolver& solver) {
  if (const std::wstring text = Text(input, L"excludeSourcesFromPolygons"); !text.empty()) {
    Check(solver.put_ExcludeSourcesFromPolygons(NameList(text)));
  }
  ApplyFlag(input, L"mergeSimilarPolygonRanges",
            [&](bool value) { return solver.put_MergeSimilarPolygonRanges(value); });
  ApplyFlag(input, L"overlapLines", [&](bool value) { return solver.put_OverlapLines(value); });
  ApplyFlag(input, L"overlapPolygons", [&](bool value) { return solver.put_OverlapPolygons(value); });
  ApplyFlag(input, L"includeSourceInformationOnLines",
            [&](bool value) { return solver.put_IncludeSourceInformationOnLines(value); });
  ApplyFlag(input, L"splitLinesAtBreaks", [&](bool value) { return solver.put_SplitLinesAtBreaks(value); });
  ApplyFlag(input, L"splitPolygonsAtBreaks", [&](bool value) { return solver.put_SplitPolygonsAtBreaks(value); });
  ApplyFlag(input, L"trimOuterPolygon", [&](bool value) { return solver.put_TrimOuterPolygon(value); });
  if (const Json& distance = input[L"trimPolygonDistance"]; distance.IsNumber()) {
    PutMember(input, L"trimPolygonDistance", [&] { return solver.put_TrimPolygonDistance(distance.AsDouble()); });
  }
  if (const std::wstring text = Text(input, L"trimPolygonDistanceUnits"); !text.empty()) {
    Check(solver.put_TrimPolygonDistanceUnits(
        KeywordValue<Units>(kServerLinearUnitsNames, L"trimPolygonDistanceUnits", text)));
  }
}

/// Which polygons and lines the solver draws, and so which of them the answer holds.
void ReadServiceAreaShapes(const Json& input, IRZServiceAreaSolver& solver, AnswerMembers& answer) {
  if (const std::wstring text = Text(input, L"outputLines"); !text.empty()) {
    const auto lines = KeywordValue<OutputLineType>(kServerOutputLineNames, L"outputLines", text);
    // Service areas draw no straight lines: the solver keeps its shape, and the answer its choice.
    if (Succeeded(solver.put_OutputLines(lines)) && lines != OutputLineType::kStraight) {
      answer.sa_lines = lines != OutputLineType::kNone;
    }
  }
  if (const std::wstring text = Text(input, L"outputPolygons"); !text.empty()) {
    const auto polygons = KeywordValue<OutputPolygonType>(kServerOutputPolygonNames, L"outputPolygons", text);
    Check(solver.put_OutputPolygons(polygons));
    answer.sa_polygons = polygons != OutputPolygonType::kNone;
  }
}

void ReadServiceAreaDirectionAndTime(const Json& input, IRZServiceAreaSolver& solver) {
  if (const std::wstring text = Text(input, L"travelDirection"); !text.empty()) {
    Check(solver.put_TravelDirection(
        KeywordValue<TravelDirection>(kServerTravelDirectionNames, L"travelDirection", text)));
  }
  // A time toward the facilities is when the travel ends.
  const auto time = Require<IRZTimeAwareSolverSettings>(&solver);
  TravelDirection direction = TravelDirection::kFromFacility;
  Check(solver.get_TravelDirection(&direction));
  if (ReadTimeOfDay(input, *time, Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage)) ==
      TimeOfDayOutcome::kSet) {
    Check(time->put_TimeOfDayUsage(direction == TravelDirection::kFromFacility ? TimeOfDayUsage::kStartTime
                                                                               : TimeOfDayUsage::kEndTime));
  }
}

void ReadServiceAreaParams(const Json& input, const LocationReading& reading, IRZServiceAreaSolver& solver,
                           RestSolveRequest& request) {
  AnswerMembers& answer = request.answer;
  Check(solver.put_OutputPolygons(OutputPolygonType::kSimplified));
  Check(solver.put_OutputLines(OutputLineType::kNone));
  answer.sa_polygons = true;
  answer.sa_lines = false;
  ReadInput(input, L"facilities", L"Facilities", {reading.fetch, nullptr}, request);
  ReadBarriers(input, reading, request);
  ReadOutputSpatialReference(input, request);
  ReadFlag(input, L"returnFacilities", answer.facilities);
  ReadBarrierAnswers(input, answer);
  ReadDefaultBreaks(input, solver);
  ReadServiceAreaDrawing(input, solver);
  ReadServiceAreaShapes(input, solver, answer);
  ReadServiceAreaDirectionAndTime(input, solver);
  ReadFlag(input, L"preserveObjectID", request.preserve_object_id);
}

/// "outputType" decides between the sparse matrix and OD lines, and how the lines look.
void ReadODOutputType(const Json& input, IRZODCostMatrixSolver& solver, AnswerMembers& answer) {
  const std::wstring text = Text(input, L"outputType");
  // Another word is refused, as the other keywords are: the answer would otherwise hold neither matrix nor lines.
  const int32_t type = text.empty() ? 0 : KeywordValue<int32_t>(kServerODOutputTypeNames, L"outputType", text);
  const bool lines = type != 0;
  Check(solver.put_MatrixResultType(lines ? ODCostMatrixType::kNone : ODCostMatrixType::kFull));
  Check(solver.put_PopulateODLines(lines));
  Check(solver.put_OutputLines(type == 2 ? OutputLineType::kStraight : OutputLineType::kNone));
  (lines ? answer.od_lines : answer.od_matrix) = true;
}

void ReadODCostMatrixParams(const Json& input, const LocationReading& reading, IRZODCostMatrixSolver& solver,
                            RestSolveRequest& request) {
  const LocationReading plain{reading.fetch, nullptr};
  ReadInput(input, L"origins", L"Origins", plain, request);
  ReadInput(input, L"destinations", L"Destinations", plain, request);
  ReadBarriers(input, reading, request);
  ReadOutputSpatialReference(input, request);
  AnswerMembers& answer = request.answer;
  ReadFlag(input, L"returnOrigins", answer.origins);
  ReadFlag(input, L"returnDestinations", answer.destinations);
  ReadBarrierAnswers(input, answer);
  if (const std::optional<Variant> cutoff = NumberOrNone(input, L"defaultCutoff")) {
    PutMember(input, L"defaultCutoff", [&] { return solver.put_DefaultCutoff(*cutoff); });
  }
  if (const std::optional<Variant> count = NumberOrNone(input, L"defaultTargetDestinationCount")) {
    PutMember(input, L"defaultTargetDestinationCount",
              [&] { return solver.put_DefaultTargetDestinationCount(*count); });
  }
  ReadODOutputType(input, solver, answer);
  const auto time = Require<IRZTimeAwareSolverSettings>(&solver);
  ReadTimeOfDay(input, *time, Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage));
  double stored = 0;
  Check(time->get_TimeOfDay(&stored));
  Check(time->put_TimeOfDayUsage(stored == 0.0 ? TimeOfDayUsage::kNotUsed : TimeOfDayUsage::kStartTime));
  request.preserve_object_id = true;
}

/// The members of the solver's definition: which locations it skips, the attributes it accumulates, is costed by and
/// is restricted by with their parameters, the U-turn policy and the hierarchy.
void ReadDefinitionParams(const Json& input, const Ref<IRZSolverDefinition>& definition) {
  ApplyFlag(input, L"ignoreInvalidLocations",
            [&](bool ignore) { return definition->put_IgnoreInvalidLocations(ignore); });
  if (const std::wstring text = Text(input, L"accumulateAttributeNames"); !text.empty()) {
    Check(definition->put_AccumulateAttributeNames(NameList(text)));
  }
  if (const std::wstring text = Text(input, L"impedanceAttributeName"); !text.empty()) {
    Check(definition->put_ImpedanceAttributeName(text));
  }
  if (const std::wstring text = Text(input, L"restrictionAttributeNames"); !text.empty()) {
    Check(definition->put_RestrictionAttributeNames(NameList(text)));
  }
  ReadAttributeParameterValues(input, *definition);
  if (const std::wstring text = Text(input, L"restrictUTurns"); !text.empty()) {
    Check(definition->put_RestrictUTurns(KeywordValue<UTurnPolicy>(kServerUTurnPolicyNames, L"restrictUTurns", text)));
  }
  ApplyFlag(input, L"useHierarchy", [&](bool use) { return definition->put_UseHierarchy(use); });
}

// A cost matrix draws no lines of its own to generalize.
void ReadOutputGeneralization(const Json& input, const Ref<IUnknown>& parameters) {
  if (As<IRZODCostMatrixSolver>(parameters)) return;
  const auto generalization = As<IRZSolverOutputGeneralization>(parameters);
  if (!generalization) return;
  if (const Json* precision = input.Find(L"outputGeometryPrecision")) {
    PutMember(input, L"outputGeometryPrecision",
              [&] { return generalization->put_OutputGeometryPrecision(VariantFromJson(*precision)); });
  }
  // Units that are not linear keep the layer's, as the parameters refuse them.
  const int32_t units = ValueOfName(kServerLinearUnitsNames, Text(input, L"outputGeometryPrecisionUnits"));
  if (units != kUnlistedName) Check(generalization->put_OutputGeometryPrecisionUnits(static_cast<Units>(units)));
}

void ReadTravelMode(const Json& input, RestSolveRequest& request) {
  // A form's travelMode=4 arrives as a number; it names the network's fourth travel mode as the text "4" would. A
  // number that is not whole is written by its whole part in digits, as the text would be read, so that one too
  // large for any travel mode is refused rather than read from its exponent form "1e+20" as the first.
  if (const Json& mode = input[L"travelMode"]; mode.IsObject() || mode.IsInteger()) {
    request.travel_mode = mode.ToString();
  } else if (mode.IsNumber()) {
    request.travel_mode = Format(L"{:.0f}", std::trunc(mode.AsDouble()));
  } else if (mode.IsString() && !mode.AsString().empty()) {
    request.travel_mode = mode.AsString();
  }
}

/// The decimals of x and y, z and m that the answer's geometries keep, kAllDecimals where the request gives none.
void ReadGeometryDecimals(const Json& input, RestSolveRequest& request) {
  const auto decimals = [&](std::wstring_view member) {
    const Json& value = input[member];
    if (!value.IsInteger()) return kAllDecimals;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value.AsInt64(), kAllDecimals, std::numeric_limits<int32_t>::max()));
  };
  request.precision = {decimals(L"geometryPrecision"), decimals(L"geometryPrecisionZ"),
                       decimals(L"geometryPrecisionM")};
}

}  // namespace

void ReadRestCommonParams(const Json& input, RestSolveRequest& request) {
  const auto definition = Require<IRZSolverDefinition>(request.parameters);
  ReadDefinitionParams(input, definition);
  ReadOutputGeneralization(input, request.parameters);
  ReadFlag(input, L"returnEmptyResults", request.return_empty_results);
  ReadTravelMode(input, request);
  if (const Json& overrides = input[L"overrides"]; overrides.IsObject()) {
    Check(Require<IRZSolverOverrides>(request.parameters)->put_SolverOverrides(OverridesOf(overrides)));
  }
  if (const std::wstring text = Text(input, L"checksum"); !text.empty()) request.checksum = text;
  if (const Json* settings = input.Find(L"locateSettings")) request.locate_settings = LocateSettings(*settings);
  ReadFlag(input, L"returnLayerPackage", request.return_layer_package);
  ReadFlag(input, L"returnZ", request.return_z);
  ReadGeometryDecimals(input, request);
}

void ReadRestKindParams(const Json& input, const LocationReading& reading, RestSolveRequest& request) {
  const Ref<IUnknown>& parameters = request.parameters;
  if (const auto route = As<IRZRouteSolver>(parameters)) return ReadRouteParams(input, reading, *route, request);
  if (const auto area = As<IRZServiceAreaSolver>(parameters)) {
    return ReadServiceAreaParams(input, reading, *area, request);
  }
  if (const auto facility = As<IRZClosestFacilitySolver>(parameters)) {
    return ReadClosestFacilityParams(input, reading, *facility, request);
  }
  if (const auto matrix = As<IRZODCostMatrixSolver>(parameters)) {
    return ReadODCostMatrixParams(input, reading, *matrix, request);
  }
  throw HrException(E_UNEXPECTED, L"The layer's parameters are of no solver kind that the service publishes.");
}

}  // namespace kovu
