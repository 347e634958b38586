#pragma once

/// What the core knows of the network and of the solve result: which tables and fields they have.
///
/// The data access fills in names and indexes. In each table `Fields()` lists every descriptor, and `RequiredFields()`
/// those whose absence is an error.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "travexor/directions/core/model/field.h"
#include "travexor/directions/core/model/route_element.h"
#include "travexor/directions/core/model/unit_factors.h"

namespace kovu::travexor::directions {

struct DirectionsTableSchema {
  bool is_bound() const { return id != kNoId; }

  /// Not `kNoId` once bound. For a network source its source ID; for a location class the `sid` that its stops carry on
  /// a route; otherwise the class ID.
  int32_t id = kNoId;
  std::wstring table_name;
  field object_id{field_type::object_id};
  field shape{field_type::shape};
};

/// The stops, facilities or incidents at which routes start or end.
struct location_class_schema : DirectionsTableSchema {
  field_list Fields();
  field_list RequiredFields() { return {&object_id, &name}; }

  field origin_id{field_type::integer};  ///< "StopOID", "FacilityOID" or "IncidentOID".
  field name{field_type::text};
  field location_type{field_type::integer};
  field time_window_start{field_type::date};
  field time_window_end{field_type::date};
  field depart_time{field_type::date};
  field arrive_time{field_type::date};
  field wait{field_type::real};
  field violation{field_type::real};
  field cumulative_time{field_type::real};
  field cumulative_length{field_type::real};
  field cumulative_impedance{field_type::real};
  field arrive_curb_approach{field_type::integer};
  field source_id{field_type::integer};
  field source_oid{field_type::integer};
};

struct route_class_schema : DirectionsTableSchema {
  field_list Fields();
  field_list RequiredFields() { return {&object_id, &first_stop_id, &last_stop_id}; }

  field name{field_type::text};
  field start_time{field_type::date};
  field end_time{field_type::date};
  field first_stop_id{field_type::integer};
  field last_stop_id{field_type::integer};
  field total_time{field_type::real};
  field total_length{field_type::real};
};

/// The junctions of a traversal result, and what its edges and turns have too.
struct traversal_schema : DirectionsTableSchema {
  field_list Fields();
  field_list RequiredFields() { return {&object_id, &route_id, &source_oid, &source_id, &eid}; }

  field route_id{field_type::integer};
  field source_oid{field_type::integer};
  field source_id{field_type::integer};
  field eid{field_type::integer};
  field cumulative_time{field_type::real};
  field cumulative_length{field_type::real};
  field cumulative_impedance{field_type::real};
  std::vector<field> soft_restrictions;  ///< One "Attr_" field for each; not in `Fields()`.
};

struct traversal_edge_schema : traversal_schema {
  field_list Fields();
  field_list RequiredFields();

  field from_junction_id{field_type::integer, L"FromJunctionID"};
  field to_junction_id{field_type::integer, L"ToJunctionID"};
  field from_position{field_type::real, L"FromPosition"};
  field to_position{field_type::real, L"ToPosition"};
};

struct traversal_turn_schema : traversal_schema {
  field_list Fields();
  field_list RequiredFields();

  field from_edge_id{field_type::integer, L"FromEdgeID"};
  field to_edge_id{field_type::integer, L"ToEdgeID"};
};

/// The fields of one street name of a source.
struct street_name_fields {
  field_list Fields();

  field prefix{field_type::text};
  field prefix_type{field_type::text};
  field name{field_type::text};
  field suffix_type{field_type::text};
  field suffix{field_type::text};
  field full_name{field_type::text};
  field compass_direction{field_type::text};
  field language{field_type::text};
  field name_class{field_type::integer};
  int32_t priority = 0;
};

/// A value that a source holds in one field, or in one for each end of its edges.
struct field_mapping {
  explicit field_mapping(field_type type = field_type::any) : from(type), to(type), single(type) {}

  field_list Fields() { return {&from, &to, &single}; }
  bool is_mapped() const { return IsValidFieldIndex(single) || (IsValidFieldIndex(from) && IsValidFieldIndex(to)); }

  std::wstring key;
  field from;
  field to;
  field single;
};

/// A point class that is searched for landmarks near a source's edges.
struct SourceLandmarkEntry : DirectionsTableSchema {
  field_list Fields() { return {&object_id, &shape, &name, &level}; }
  double distance() const { return search_distance > 0 ? search_distance : default_search_distance; }

  field name{field_type::text};
  field level{field_type::integer};
  double search_distance = 0;          ///< Meters, as configured.
  double default_search_distance = 0;  ///< Meters; the run sets it.
};

/// An edge source or a junction source of the network. `shape.type` tells which.
struct source_schema : DirectionsTableSchema {
  field_list Fields();
  field_list RequiredFields() { return {&object_id}; }

  int32_t class_id = kNoId;
  field administrative_area{field_type::text};
  std::vector<street_name_fields> street_names;
  std::vector<field_mapping> other_mappings;
  field_mapping level{field_type::integer};
  field_mapping floor_name{field_type::text};
  field_mapping from_floor_name{field_type::text};
  field_mapping to_floor_name{field_type::text};
  field_mapping country_region{field_type::text};
  std::vector<SourceLandmarkEntry> turn_landmarks;          ///< For `AttachJunctionLandmark`.
  std::vector<SourceLandmarkEntry> confirmation_landmarks;  ///< For `AttachEdgeLandmark`.
};

/// The four fields that refer to a stretch of an edge feature: `prefix` with "FID", "FCID", "FrmPos" and "ToPos".
struct EdgeReferenceFields {
  explicit EdgeReferenceFields(const std::wstring& prefix);
  field_list Fields() { return {&feature_id, &class_id, &from_position, &to_position}; }

  field feature_id;
  field class_id;
  field from_position;
  field to_position;
};

struct signpost_street_schema : DirectionsTableSchema {
  field_list Fields();
  field_list RequiredFields();

  EdgeReferenceFields edge{L"Edge"};
  field signpost_id{field_type::integer, L"SignpostID"};
  field sequence{field_type::integer, L"Sequence"};
};

/// The fields of one branch or one toward name of a signpost. A toward name has no `direction`.
struct sign_name_fields {
  field text;
  field direction;
  field language;
  field name_class;
};

struct signpost_schema : DirectionsTableSchema {
  signpost_schema();
  field_list Fields();
  field_list RequiredFields() { return {&object_id}; }

  field exit_name{field_type::text, L"ExitName"};
  std::vector<sign_name_fields> branches;  ///< "Branch0" to "Branch9"; cut down to those that the table has.
  std::vector<sign_name_fields> towards;   ///< "Toward0" to "Toward9", likewise.
};

struct road_split_schema : DirectionsTableSchema {
  field_list Fields();
  field_list RequiredFields();

  EdgeReferenceFields edge{L"Edge"};
  std::array<EdgeReferenceFields, 3> branches{EdgeReferenceFields(L"Branch0"), EdgeReferenceFields(L"Branch1"),
                                              EdgeReferenceFields(L"Branch2")};
};

/// A table of reference landmarks.
struct LandmarkTableFields : DirectionsTableSchema {
  field_list Fields();
  field_list RequiredFields();

  field landmark_id{field_type::integer, L"LandmarkID"};
  field guidance_type{field_type::integer, L"GuidanceType"};
  field name_language{field_type::text, L"NameLng"};
  field name{field_type::text, L"Name"};
  field phrase{field_type::text, L"Phrase"};
  field importance{field_type::integer, L"Importance"};
  field side{field_type::integer, L"Side"};
  field confirmation_position{field_type::real, L"Edge1ConfirmationPos"};
  EdgeReferenceFields first_edge{L"Edge1"};
  EdgeReferenceFields second_edge{L"Edge2"};
};

/// The table of abbreviations and how they are spoken.
struct name_details_schema : DirectionsTableSchema {
  field_list Fields();
  field_list RequiredFields() { return {&language, &name_class, &name_component, &abbreviation_text, &voice_text}; }

  field language{field_type::text, L"Language"};
  field country_region{field_type::text, L"CountryRegionCode"};
  field name_class{field_type::integer, L"NameClass"};
  field name_component{field_type::integer, L"NameComponent"};
  field abbreviation_text{field_type::text, L"AbbreviationText"};
  field voice_text{field_type::text, L"VoiceText"};
};

struct DirectionsSchema {
  location_class_schema origins;
  location_class_schema destinations;
  route_class_schema routes;
  traversal_edge_schema traversal_edges;
  traversal_schema traversal_junctions;
  traversal_turn_schema traversal_turns;

  std::vector<source_schema> sources;
  signpost_street_schema signpost_streets;
  signpost_schema signposts;
  road_split_schema road_splits;
  std::vector<LandmarkTableFields> landmark_tables;
  name_details_schema name_details;
};

/// Whether some source says on which level its elements lie.
bool HasLevelFields(const DirectionsSchema& schema);

/// The network attributes that directions use. A descriptor's index is the attribute's ID.
struct DirectionsAttributeSettings {
  struct mapping {
    std::wstring key;
    field attribute;
  };

  field_list Fields();

  bool configured = false;  ///< The network has a directions configuration.
  unit_factors units;       ///< Of `length` and `time`.
  field network_length;     ///< As the network names it.
  field length;             ///< As this request uses it.
  field time_zone;
  field network_time;
  field time;
  field road_class{field_type::integer};
  field maneuver_class{field_type::integer};
  field driving_side{field_type::integer};
  std::vector<mapping> mappings;
};

}  // namespace kovu::travexor::directions
