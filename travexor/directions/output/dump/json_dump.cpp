/*
 * Serializes routes to JSON as they come and writes them out at the end as one array. JsonDump
 * opens the array, a RouteWriter adds one object for each route, and WriteDumpJsonFile closes the
 * array and stores the text as UTF-8, so it has to come last and only once. Inside a route,
 * WriteObject picks a WriteMembers overload by the record's type, and the Put methods leave out
 * absent values. The order of the calls is the order in the file.
 */
#include "travexor/directions/output/dump/json_dump.h"

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/keywords.h"
#include "travexor/directions/output/dump/dump_words.h"

namespace kovu::DirectionsX {
namespace {

constexpr int kIndent = 2;
// For properties and restriction values. Azimuths take their number of decimals from the settings
// instead.
constexpr int kPropertyDecimals = 2;
constexpr int kMeasureDecimals = 4;
constexpr int kCoordinateDecimals = 5;

constexpr Keyword<azimuth_state> kAzimuthTypes[] = {{L"stored", azimuth_state::from_attributes},
                                                    {L"calculated", azimuth_state::from_geometry}};
constexpr Keyword<traffic_side> kTrafficSides[] = {{L"unknown", traffic_side::unknown},
                                                   {L"right_side", traffic_side::right_side},
                                                   {L"left_side", traffic_side::left_side}};
// A value outside this table, such as the 0 used for an absent approach, has no word and is left
// out.
constexpr Keyword<int32_t> kCurbApproaches[] = {{L"right_side", 1}, {L"left_side", 2}};
// The value-initialized side is the one written as "both"; an absent side is not written at all.
constexpr Keyword<side_of_travel> kLandmarkSides[] = {
    {L"both", {}}, {L"left", side_of_travel::left}, {L"right", side_of_travel::right}};
constexpr Keyword<guidance_type> kGuidanceTypes[] = {{L"turn", guidance_type::turn},
                                                     {L"confirmation", guidance_type::confirmation},
                                                     {L"stop_sign", guidance_type::stop_sign},
                                                     {L"traffic_light", guidance_type::traffic_light},
                                                     {L"railway_crossing", guidance_type::railway_crossing}};

/// Empty for a name that says nothing.
Json NameToJson(const name_record& name) {
  // Kept in a local because the table below only views the text.
  const std::wstring language = FormatLanguageTag(name.language);
  const std::pair<std::wstring_view, std::wstring_view> members[] = {
      {L"display", name.display}, {L"base", name.base},
      {L"voice", name.voice},     {L"compass_direction", name.compass_direction},
      {L"language", language},    {L"name", name.name},
      {L"prefix", name.prefix},   {L"prefix_type", name.prefix_type},
      {L"suffix", name.suffix},   {L"suffix_type", name.suffix_type},
      {L"phrase", name.phrase}};
  Json json = Json::Object();
  for (const auto& [member, text] : members) {
    if (!text.empty()) json.Set(member, text);
  }
  return json;
}

/// Writes one route. A member that would say nothing is left out.
class RouteWriter {
 public:
  RouteWriter(JsonWriter& json, const DirectionsDumpInput& input, int azimuth_decimals, directions_route& route)
      : json_(json), input_(input), azimuth_decimals_(azimuth_decimals), route_(route) {}

  void Write() {
    json_.StartObject().Write(L"id", route_.route_id).Write(L"name", route_.name.value_or(L""));
    json_.Write(L"origin_id", route_.origin_id).Write(L"desitnation_id", route_.destination_id);
    // The times are written only as a pair and only if they differ; with one missing or both
    // equal, neither appears.
    if (route_.start_time && route_.end_time && route_.start_time != route_.end_time) {
      PutDate(L"start_time", route_.start_time);
      PutDate(L"end_time", route_.end_time);
    }
    if (!route_.restriction_names.empty()) json_.Write(L"restricition_names", route_.restriction_names);
    if (!route_.restriction_usages.empty()) json_.Write(L"restriction_parameter_values", route_.restriction_usages);
    if (!route_.empty()) {
      json_.StartArray(L"elements");
      // Follows next() until it gives a false position, so junctions and edges share one array in
      // route order.
      for (position at = route_.first_element(); at; at = at.next()) {
        at.is_edge() ? WriteObject(at.edge()) : WriteObject(at.junction());
      }
      json_.EndArray();
    }
    json_.EndObject();
  }

 private:
  using Name = std::wstring_view;

  // Wraps one record in an object. The record's type picks the members, so a new kind of record
  // needs only its own WriteMembers overload.
  template <class Record>
  void WriteObject(const Record& record) {
    json_.StartObject();
    WriteMembers(record);
    json_.EndObject();
  }

  template <class Record>
  void PutList(Name name, const std::vector<Record>& records) {
    // An empty list leaves no trace, not even an empty array.
    if (records.empty()) return;
    json_.StartArray(name);
    for (const Record& record : records) WriteObject(record);
    json_.EndArray();
  }

  void WriteMembers(const edge_element& edge) {
    WriteElementCommon(edge);
    PutPositions(edge);
    PutAzimuth(L"immedaite_azimuth", edge.immedaite_azimuth);
    PutAzimuth(L"generalized_azimuth", edge.generalized_azimuth);
    PutNames(L"names", edge.names);
    PutProperties(edge.properties);
    PutFlags(edge.flags);
    if (edge.driving_side) PutText(L"driving_side", KeywordOf(kTrafficSides, *edge.driving_side));
    PutList(L"spatial_landmarks", edge.spatial_landmarks);
    PutList(L"reference_landmarks", edge.reference_landmarks);
    // Only the two ends of the line are written, in the digitized direction, so an edge traveled
    // backward shows the end of its travel first.
    if (const Ref<Geometry> line = input_.GetDumpEdgeGeometry(edge)) {
      PutCoordinates(L"line", {line->FromPoint(), line->ToPoint()});
    }
  }

  void WriteMembers(const junction_element& junction) {
    WriteElementCommon(junction);
    PutNames(L"names", junction.names);
    PutProperties(junction.properties);
    PutId(L"road_splt_id", junction.road_splt_id);
    // kNoId marks a junction without a signpost, for which there is no record to read.
    if (junction.signpost_id != kNoId) WriteSignpost(junction.signpost_id);
    PutList(L"spatial_landmarks", junction.spatial_landmarks);
    if (junction.reference_landmark) {
      json_.Name(L"reference_landmark");
      WriteObject(*junction.reference_landmark);
    }
    PutList(L"adjacencies", junction.adjacencies);
    PutList(L"turns", junction.turns);
    PutFlags(junction.flags);
    if (const Ref<Geometry> point = input_.GetDumpJunctionPoint(junction))
      PutCoordinates(L"point", {point->Position()});
  }

  void WriteMembers(const adjacency& side) {
    PutText(L"type", ElementTypeWord(side.type));
    PutIds(side);
    PutAzimuth(L"azimuth", side.azimuth);
    // PutMeasure writes zeros as well, so a length of 0 has to be filtered here.
    if (side.length != 0) PutMeasure(L"length", side.length);
    PutPositions(side);
    PutNames(L"names", side.names);
    PutFlags(side.flags);
  }

  void WriteMembers(const turn_element& turn) {
    PutIds(turn);
    PutId(L"from_edge", turn.from_edge_id);
    PutId(L"to_edge", turn.to_edge_id);
    PutRestrictions(turn.restrictions);
  }

  void WriteMembers(const spatial_landmark_item& landmark) {
    // Here the ID is an object made of table and row. A reference landmark has an ID of its own
    // and writes the same two members beside it.
    json_.StartObject(L"landmark_id");
    PutLandmarkRow(landmark);
    json_.EndObject();
    PutLandmarkName(landmark.name);
    PutMeasure(L"position", 0);
    PutMeasure(L"distance_in_meters", landmark.distance);
    PutLandmarkSide(landmark.side);
  }

  void WriteMembers(const landmark_item& landmark) {
    PutId(L"id", landmark.landmark_id);
    PutLandmarkRow(landmark);
    PutLandmarkName(landmark.name);
    PutMeasure(L"position", landmark.position);
    PutMeasure(L"importance", landmark.importance);
    PutLandmarkSide(landmark.side);
    PutText(L"reference_landmark_guidance_type", KeywordOf(kGuidanceTypes, landmark.guidance));
  }

  // Called first for edges and junctions alike, so both kinds of element open with the same
  // members.
  void WriteElementCommon(const element_base& element) {
    PutText(L"type", ElementTypeWord(element.type));
    PutId(L"row_id", element.row_id);
    PutIds(element);
    PutMeasure(L"accumulated_time", element.accumulated_time);
    PutMeasure(L"accumulated_length", element.accumulated_length);
    PutMeasure(L"accumulated_impedance", element.accumulated_impedance);
    PutRestrictions(element.restrictions);
  }

  void WriteSignpost(int64_t id) {
    const signpost_record signpost = input_.ReadSignpost(id);
    json_.Write(L"signpost_id", id).StartObject(L"signpost_data");
    PutText(L"exit_name", signpost.exit_name);
    PutNames(L"branches", signpost.branches);
    PutNames(L"destinations", signpost.towards);
    json_.EndObject();
  }

  // The object is started by the first property that is present, and an element with none gets no
  // "properties" at all. Everything up to EndPendingObject has to be written through Member, or it
  // would land outside the object.
  void PutProperties(const element_properties& properties) {
    pending_object_ = L"properties";
    PutInteger(L"from_level", properties.sparse().from_level);
    PutInteger(L"to_level", properties.sparse().to_level);
    PutInteger(L"level", properties.sparse().level);
    PutText(L"administrative_area", properties.sparse().administrative_area);
    PutText(L"floor_name", properties.sparse().floor_name);
    PutDate(L"time_window_start", properties.stop().time_window_start);
    PutDate(L"time_window_end", properties.stop().time_window_end);
    PutDate(L"depart_time", properties.stop().depart_time);
    PutDate(L"arrive_time", properties.stop().arrive_time);
    PutNumber(L"wait", properties.stop().wait, kPropertyDecimals);
    PutNumber(L"violation", properties.stop().violation, kPropertyDecimals);
    PutNumber(L"utc_offset", properties.utc_offset, kPropertyDecimals);
    // An absent origin becomes kNoId, which PutId leaves out.
    PutId(L"origin_id", properties.stop().origin_id.value_or(kNoId));
    PutInteger(L"timezone_id", properties.timezone_id);
    PutDate(L"estimated_arrival_time", properties.estimated_arrival_time);
    PutDate(L"estimated_depart_time", properties.estimated_depart_time);
    PutText(L"arrive_curb_approach", KeywordOf(kCurbApproaches, properties.stop().arrive_curb_approach.value_or(0)));
    EndPendingObject();
  }

  // Usages are matched to the route's restriction names by index, so usages[i] belongs to
  // restriction_names[i]. Only violated ones are written, each under its restriction's name; with
  // none violated the object is not started.
  void PutRestrictions(const restriction_set& usages) {
    pending_object_ = L"restrictions";
    for (size_t i = 0; i < route_.restriction_names.size(); ++i) {
      if (Violates(usages, i)) PutNumber(route_.restriction_names[i], usages[i], kPropertyDecimals);
    }
    EndPendingObject();
  }

  // The array is built apart from the writer, because names that say nothing are dropped and only
  // then is it known whether any remain.
  void PutNames(Name name, const name_list& names) {
    Json present = Json::Array();
    for (const name_record& record : names) {
      if (Json json = NameToJson(record); !json.empty()) present.Add(std::move(json));
    }
    if (!present.empty()) json_.Write(name, present);
  }

  void PutAzimuth(Name name, const azimuth_pair& azimuth) {
    // An invalid pair is left out whole, so a reader does not meet an object without usable
    // angles.
    if (!azimuth.valid()) return;
    json_.StartObject(name);
    PutText(L"type", KeywordOf(kAzimuthTypes, azimuth.state));
    PutNumber(L"from", azimuth.start, azimuth_decimals_);
    PutNumber(L"to", azimuth.end, azimuth_decimals_);
    json_.EndObject();
  }

  // Writes one flat array of x and y in turn: an edge's line gives four numbers, a junction's
  // point two.
  void PutCoordinates(Name name, std::initializer_list<Vertex> vertices) {
    json_.StartArray(name);
    for (const Vertex& at : vertices) json_.WriteFixed(at.x, kCoordinateDecimals).WriteFixed(at.y, kCoordinateDecimals);
    json_.EndArray();
  }

  void PutIds(const network_identity& identity) {
    PutId(L"eid", identity.eid);
    PutId(L"soid", identity.soid);
    PutId(L"sid", identity.sid);
  }

  void PutPositions(const auto& edge) {
    PutMeasure(L"from_position", edge.from_position);
    PutMeasure(L"to_position", edge.to_position);
  }

  template <class Flag>
  void PutFlags(flag_set<Flag> flags) {
    if (flags.bits() != 0) json_.Write(L"flags", FlagWords(flags));
  }

  void PutLandmarkRow(const auto& landmark) {
    PutId(L"fcid", landmark.table_id);
    PutId(L"oid", landmark.object_id);
  }

  void PutLandmarkName(const name_record& name) {
    if (!IsNameEmpty(name)) json_.Write(L"name", NameToJson(name));
  }

  void PutLandmarkSide(std::optional<side_of_travel> side) {
    if (side) PutText(L"landmark_side", KeywordOf(kLandmarkSides, *side));
  }

  void PutText(Name name, std::wstring_view text) {
    if (!text.empty()) Member(name).Write(text);
  }
  void PutId(Name name, int64_t id) {
    if (id != kNoId) Member(name).Write(id);
  }
  void PutInteger(Name name, std::optional<int32_t> value) {
    if (value) Member(name).Write(*value);
  }
  void PutDate(Name name, std::optional<double> days) {
    // Days of an OLE date become milliseconds since the start of 1970, so 25569.5, half a day
    // after it, is written as 43200000.
    if (days) Member(name).Write(OleDate{*days}.ToUnixMilliseconds());
  }
  void PutNumber(Name name, std::optional<double> value, int decimals) {
    if (value) Member(name).WriteFixed(*value, decimals);
  }
  void PutMeasure(Name name, double value) { PutNumber(name, value, kMeasureDecimals); }

  // The Put methods for single values come here after their own check, so a call means that a
  // member will follow. The exchange clears the pending name as it starts the object, so the
  // second member does not start it again.
  JsonWriter& Member(Name name) {
    if (!pending_object_.empty()) json_.StartObject(std::exchange(pending_object_, {}));
    return json_.Name(name);
  }

  void EndPendingObject() {
    // A name still waiting means that no member was written and there is no object to close. The
    // exchange clears it either way, so it cannot open an object around a later member.
    if (std::exchange(pending_object_, {}).empty()) json_.EndObject();
  }

  JsonWriter& json_;
  const DirectionsDumpInput& input_;
  int azimuth_decimals_;
  directions_route& route_;
  Name pending_object_;  ///< An object that is started only by its first member.
};

}  // namespace

JsonDump::JsonDump(const DirectionsDumpInput& input, int32_t azimuth_precision)
    : input_(input), azimuth_precision_(azimuth_precision), json_(Make<JsonWriter>(kIndent)) {
  json_->StartArray();
}

void JsonDump::DumpRouteJson(directions_route& route) {
  // The route is turned into JSON at once, and the temporary writer that refers to it is gone when
  // this returns.
  RouteWriter(*json_, input_, azimuth_precision_, route).Write();
}

void JsonDump::WriteDumpJsonFile(const std::filesystem::path& path) {
  WriteFile(path, ToUtf8(json_->EndArray().text()));
}

}  // namespace kovu::DirectionsX
