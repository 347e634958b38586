/*
 * Lists the fields of each table and feature class that directions read or write, both in full and
 * as the part that must be present. The lists hold pointers to the schema's own members, so they
 * are usable only as long as the schema object lives and its vectors do not grow. Larger lists are
 * put together from smaller ones, with the required fields usually forming the start of the full
 * list.
 */
#include "travexor/directions/core/access/schema.h"

#include <algorithm>
#include <initializer_list>

namespace kovu::travexor::directions {
namespace {

// The numbering starts at 0, so the names run from Branch0 to Branch9 and from Toward0 to Toward9.
constexpr int kSignNameCount = 10;

// The two lists must be different objects, since inserting a list into itself would invalidate the
// iterators being read.
void Append(field_list& list, const field_list& more) { list.insert(list.end(), more.begin(), more.end()); }

field_list Concatenate(std::initializer_list<field_list> lists) {
  field_list all;
  // Order is kept and repeats are not removed, so a field named in two of the lists appears twice.
  for (const field_list& list : lists) Append(all, list);
  return all;
}

// "Branch3" gives Branch3, Branch3Dir, Branch3Lng and Branch3Class. The direction field exists
// without `has_direction` too, but `signpost_schema::Fields` leaves it out for the towards.
sign_name_fields SignNameFields(const std::wstring& name, bool has_direction) {
  return {field(field_type::text, name), field(field_type::text, has_direction ? name + L"Dir" : L""),
          field(field_type::text, name + L"Lng"), field(field_type::integer, name + L"Class")};
}

}  // namespace

field_list location_class_schema::Fields() {
  return {&object_id,
          &shape,
          &origin_id,
          &name,
          &location_type,
          &time_window_start,
          &time_window_end,
          &depart_time,
          &arrive_time,
          &wait,
          &violation,
          &cumulative_time,
          &cumulative_length,
          &cumulative_impedance,
          &arrive_curb_approach,
          &source_id,
          &source_oid};
}

field_list route_class_schema::Fields() {
  return {&object_id, &shape, &name, &start_time, &end_time, &first_stop_id, &last_stop_id, &total_time, &total_length};
}

field_list traversal_schema::Fields() {
  // Shape and the cumulative values may be missing from a traversal table in general, though edges
  // are stricter about the length.
  return Concatenate({RequiredFields(), {&shape, &cumulative_time, &cumulative_length, &cumulative_impedance}});
}

field_list traversal_edge_schema::Fields() {
  // The call has to name the base class; without that it would call itself without end.
  return Concatenate({traversal_schema::Fields(), {&from_junction_id, &to_junction_id, &from_position, &to_position}});
}

field_list traversal_edge_schema::RequiredFields() {
  // The cumulative length is optional in the base but required here. The end junction stays
  // optional.
  return Concatenate(
      {traversal_schema::RequiredFields(), {&cumulative_length, &from_junction_id, &from_position, &to_position}});
}

field_list traversal_turn_schema::Fields() {
  return Concatenate({traversal_schema::Fields(), {&from_edge_id, &to_edge_id}});
}

field_list traversal_turn_schema::RequiredFields() {
  return Concatenate({traversal_schema::RequiredFields(), {&from_edge_id, &to_edge_id}});
}

field_list street_name_fields::Fields() {
  return {&prefix, &prefix_type, &name, &suffix_type, &suffix, &full_name, &compass_direction, &language, &name_class};
}

field_list source_schema::Fields() {
  field_list all{&object_id, &shape, &administrative_area};
  // Taken by reference, as the list keeps the addresses of the fields. A copy would be gone after
  // each turn of the loop.
  for (street_name_fields& names : street_names) Append(all, names.Fields());
  for (field_mapping& mapping : other_mappings) Append(all, mapping.Fields());
  // The mappings are listed by pointer for the same reason: an initializer list of values would
  // hold copies.
  for (field_mapping* mapping : {&level, &floor_name, &from_floor_name, &to_floor_name, &country_region}) {
    Append(all, mapping->Fields());
  }
  return all;
}

// The prefix "Edge1" gives Edge1FID, Edge1FCID, Edge1FrmPos and Edge1ToPos. The first of these is
// also the name that the where clause for landmarks uses.
EdgeReferenceFields::EdgeReferenceFields(const std::wstring& prefix)
    : feature_id(field_type::integer, prefix + L"FID"),
      class_id(field_type::integer, prefix + L"FCID"),
      from_position(field_type::real, prefix + L"FrmPos"),
      to_position(field_type::real, prefix + L"ToPos") {}

// The object ID is read when present but is not required, unlike in the road split and landmark
// tables.
field_list signpost_street_schema::Fields() { return Concatenate({{&object_id}, RequiredFields()}); }
field_list signpost_street_schema::RequiredFields() { return Concatenate({edge.Fields(), {&signpost_id, &sequence}}); }

signpost_schema::signpost_schema() {
  // Both vectors get their full size here, before a list of fields can point into them.
  for (int i = 0; i < kSignNameCount; ++i) {
    branches.push_back(SignNameFields(L"Branch" + std::to_wstring(i), /*has_direction=*/true));
    towards.push_back(SignNameFields(L"Toward" + std::to_wstring(i), /*has_direction=*/false));
  }
}

field_list signpost_schema::Fields() {
  field_list all{&object_id, &shape, &exit_name};
  for (sign_name_fields& branch : branches)
    Append(all, {&branch.text, &branch.direction, &branch.language, &branch.name_class});
  // The order of the four name parts is the same as for branches, less the direction.
  for (sign_name_fields& toward : towards) Append(all, {&toward.text, &toward.language, &toward.name_class});
  return all;
}

// A split needs two branches; the fields of the third may be missing from the table.
field_list road_split_schema::Fields() { return Concatenate({RequiredFields(), branches[2].Fields()}); }

field_list road_split_schema::RequiredFields() {
  return Concatenate({{&object_id}, edge.Fields(), branches[0].Fields(), branches[1].Fields()});
}

field_list LandmarkTableFields::Fields() {
  // Name, language, importance, side and confirmation position are optional, so a table without
  // them still passes as a landmark table.
  return Concatenate({RequiredFields(), {&name_language, &name, &phrase, &importance, &side, &confirmation_position}});
}

field_list LandmarkTableFields::RequiredFields() {
  return Concatenate({{&object_id, &landmark_id, &guidance_type}, first_edge.Fields(), second_edge.Fields()});
}

field_list name_details_schema::Fields() { return Concatenate({RequiredFields(), {&country_region, &object_id}}); }

bool HasLevelFields(const DirectionsSchema& schema) {
  // One source with a mapped level is enough; without sources the answer is no.
  return std::ranges::any_of(schema.sources, [](const source_schema& source) { return source.level.is_mapped(); });
}

field_list DirectionsAttributeSettings::Fields() {
  return {&network_length, &length, &time_zone, &network_time, &time, &road_class, &maneuver_class, &driving_side};
}

}  // namespace kovu::travexor::directions
