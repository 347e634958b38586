/*
 * Reads what one network source says of the edges on it: names, shields, country, area, floors and
 * levels, and the landmarks nearby. The constructor copies the field names from the source's
 * directions settings into the schema and then binds them to the table. After that,
 * FetchSourceFeature gets a feature, ReadFeatureProperties writes its values to a run of edges,
 * and SearchRunLandmarks looks around the measured shape of the run. Texts are stored through the
 * route, which the edges belong to.
 */
#include "travexor/directions/data/readers/source_reader.h"

#include <algorithm>

#include "platform/store/sql_query.h"
#include "travexor/directions/data/field_binding.h"

namespace kovu::DirectionsX {
namespace {

// Sets names only; the indexes come when the constructor binds the table.
street_name_fields NameFields(const StreetNameFields& names) {
  street_name_fields fields;
  fields.prefix.name = names.prefix_direction;
  fields.prefix_type.name = names.prefix_type;
  fields.name.name = names.base;
  fields.suffix_type.name = names.suffix_type;
  fields.suffix.name = names.suffix_direction;
  fields.full_name.name = names.full_name;
  fields.compass_direction.name = names.highway_direction;
  fields.language.name = names.language;
  fields.name_class.name = names.name_class;
  fields.priority = names.priority;
  return fields;
}

// A known key given twice ends up in the same mapping, where the later one wins. An unknown key
// gets a new entry each time, and the reference to it is good only until the next entry is added.
field_mapping& MappingFor(std::wstring_view key, source_schema& fields) {
  if (key == L"Level") return fields.level;
  if (key == L"FloorName") return fields.floor_name;
  if (key == L"FromFloorName") return fields.from_floor_name;
  if (key == L"ToFloorName") return fields.to_floor_name;
  if (key == L"CountryRegion") return fields.country_region;
  return fields.other_mappings.emplace_back();
}

/// The field for the feature's first or last point.
const field& FieldAtEnd(const field_mapping& mapping, bool at_first_point) {
  const field& own = at_first_point ? mapping.from : mapping.to;
  // A mapping may name a field for each end or a single one for both; the field of the end goes
  // first when the table has it.
  return IsValidFieldIndex(own) ? own : mapping.single;
}

/// The floor at which a traversal of the feature arrives.
std::wstring_view ReadFloorName(const Row& feature, const source_schema& fields, bool forward,
                                directions_route& route) {
  // A forward traversal arrives at the last point and so reads the "to" field, a backward one the
  // "from" field.
  if (fields.floor_name.is_mapped()) return ReadRowName(feature, FieldAtEnd(fields.floor_name, !forward), route);
  if (!fields.from_floor_name.is_mapped() || !fields.to_floor_name.is_mapped()) return {};
  // Here the two ends are two mappings, so the direction picks the mapping. The `true` only makes
  // FieldAtEnd try the "from" field of that mapping before its single field.
  return ReadRowName(feature, FieldAtEnd(forward ? fields.to_floor_name : fields.from_floor_name, true), route);
}

name_record ReadName(const Row& feature, const street_name_fields& fields, directions_route& route) {
  name_record name;
  name.prefix = ReadRowName(feature, fields.prefix, route);
  name.prefix_type = ReadRowName(feature, fields.prefix_type, route);
  name.name = ReadRowName(feature, fields.name, route);
  name.suffix_type = ReadRowName(feature, fields.suffix_type, route);
  name.suffix = ReadRowName(feature, fields.suffix, route);
  name.display = ReadRowName(feature, fields.full_name, route);
  name.compass_direction = ReadRowName(feature, fields.compass_direction, route);
  name.language = ParseLanguageTag(ReadRowText(feature, fields.language));
  name.name_class = ReadRowInt32(feature, fields.name_class);
  return name;
}

/// None for a feature without a shape.
std::optional<Vertex> LandmarkPoint(const Row& feature, const Ref<SpatialReference>& reference) {
  const Ref<Geometry> shape = feature.ShapeCopy();
  if (!shape || shape->IsEmpty()) return std::nullopt;
  if (!shape->IsPoint()) {
    throw HrException(E_UNEXPECTED, Format(L"The landmarks in {} are not points.", feature.GetTable()->Name()));
  }
  // The shape is a copy, so projecting it leaves the feature as it was. The point must be in the
  // source's spatial reference before MeasuredShape can place it beside the line.
  shape->Project(reference);
  return shape->Position();
}

}  // namespace

SourceReader::SourceReader(const NetworkDataset& network, const NetworkSource& source, source_schema& fields)
    : table_(network.SourceTable(source.id)), fields_(fields) {
  if (source.directions) {
    ReadSourceDirections(*source.directions);
    ReadSourceLandmarks(*network.GetWorkspace(), *source.directions);
  }
  // Must follow the two calls above, which fill in the field names that are bound here.
  BindTable(*table_, fields_);
  fields_.id = source.id;
  fields_.class_id = table_->ClassId();
}

void SourceReader::ReadSourceDirections(const SourceDirections& directions) {
  fields_.administrative_area.name = directions.administrative_area_field;
  std::ranges::transform(directions.street_names, std::back_inserter(fields_.street_names), NameFields);
  // The name with the lowest priority number comes first and is the one that a shield is applied
  // to. Names of equal priority keep their given order.
  std::ranges::stable_sort(fields_.street_names, {}, &street_name_fields::priority);
  for (const DirectionsFieldMapping& given : directions.field_mappings) {
    field_mapping& mapping = MappingFor(given.key, fields_);
    mapping.key = given.key;
    mapping.from.name = given.from_field;
    mapping.to.name = given.to_field;
    mapping.single.name = given.field;
  }
  // Without descriptions `shields_` stays null, and names are read without a look at shields.
  if (directions.shields.descriptions.empty()) return;
  shields_ = &directions.shields;
  shield_type_.name = shields_->type_field;
  shield_number_ =
      field(field_type::any, shields_->number_field.empty() ? shields_->combined_field : shields_->number_field);
  // The shield fields are not part of the schema, so the constructor's binding does not reach them
  // and they are looked up here.
  LookupFieldDescriptors(*table_->GetFields(), {&shield_type_, &shield_number_});
}

void SourceReader::ReadSourceLandmarks(Workspace& workspace, const SourceDirections& directions) {
  for (const LandmarkSource& source : directions.landmarks) {
    if (!source.enabled) continue;
    SourceLandmarkEntry entry;
    entry.name.name = source.label_field;
    entry.level.name = source.level_field;
    entry.search_distance = ConvertUnits(source.tolerance, source.tolerance_units, Units::kMeters);
    // The entry is bound before it is copied into the two lists, so both copies have their field
    // indexes. A source that is not enabled is skipped before anything is appended, which keeps
    // the classes and both lists in step.
    BindTable(*landmark_classes_.emplace_back(workspace.OpenTable(source.table)), entry);
    fields_.turn_landmarks.push_back(entry);
    fields_.confirmation_landmarks.push_back(entry);
  }
}

// Keeps the last feature found, so that asking for the same one again costs no fetch. An ID that
// is not found leaves nothing behind and is looked up anew each time.
Ref<Row> SourceReader::FetchSourceFeature(int64_t object_id) {
  if (last_feature_ && last_feature_->Id() == object_id) return last_feature_;
  if (!features_) {
    // The cursor is opened at the first fetch, when the fields are bound, and fetches only columns
    // that the table has. The shield fields are added because the schema does not list them.
    field_list wanted = fields_.Fields();
    wanted.insert(wanted.end(), {&shield_type_, &shield_number_});
    features_.emplace(*table_, JoinFilteredFieldNames(*table_->GetFields(), wanted, IsValidFieldIndex));
  }
  last_feature_.reset();  // So that the cursor can use the row again.
  return last_feature_ = features_->Find(object_id);
}

name_list SourceReader::ReadNameItems(const Row& feature, directions_route& route) const {
  name_list names;
  for (const street_name_fields& fields : fields_.street_names) names.push_back(ReadName(feature, fields, route));
  if (shields_ && !names.empty()) ApplyShield(feature, route, names.front());
  return names;
}

/// A road that has a shield goes by the shield's type and number.
void SourceReader::ApplyShield(const Row& feature, directions_route& route, name_record& name) const {
  const auto text = [&](const field& of) { return IsValidFieldIndex(of) ? feature.Text(of.index) : std::wstring(); };
  const std::wstring_view number = route.InternTrimmedName(text(shield_number_));
  // Without a number the name stays as it was read, even if there is a shield type.
  if (number.empty()) return;
  const std::wstring type = text(shield_type_);
  // With "I" described as "Interstate", type "I" and number "90" give the prefix type "Interstate"
  // and the name "90". A type without a description is used as it stands.
  const auto described = std::ranges::find(shields_->descriptions, type, [](const auto& pair) { return pair.first; });
  name.name = number;
  name.prefix_type = route.InternTrimmedName(described == shields_->descriptions.end() ? type : described->second);
}

std::optional<CountryRegion> SourceReader::ReadCountryRegion(const Row& feature) const {
  if (!fields_.country_region.is_mapped()) return std::nullopt;
  return ParseCountryRegion(ReadRowText(feature, FieldAtEnd(fields_.country_region, true)));
}

// The run must not be empty, and its edges must lie on this feature in one direction: the
// direction of the first edge decides the floor and the levels for all of them.
void SourceReader::ReadFeatureProperties(const Row& feature, position_range edges) const {
  directions_route& route = edges.front().route();
  const bool forward = IsForwardTraversal(edges.front().edge());
  shared_name_list names = ReadNameItems(feature, route);
  // The edges of one street share the list of its names, however many features the street is made of.
  if (const position before = edges.front().previous_edge(); before && before.edge().names == names)
    names = before.edge().names;
  const std::wstring_view area = ReadRowName(feature, fields_.administrative_area, route);
  const std::wstring_view floor = ReadFloorName(feature, fields_, forward, route);
  for (position at : edges) {
    at.edge().names = names;
    element_properties& properties = at.edge().properties;
    properties.country_region = ReadCountryRegion(feature);
    sparse_properties values = properties.sparse();
    values.administrative_area = area;
    values.floor_name = floor;
    if (fields_.level.is_mapped()) {
      // Levels follow the travel: a forward edge starts at the level of the first point, a
      // backward edge at that of the last.
      values.from_level = ReadRowInt32(feature, FieldAtEnd(fields_.level, forward));
      values.to_level = ReadRowInt32(feature, FieldAtEnd(fields_.level, !forward));
    }
    properties.set_sparse(std::move(values));
  }
}

void SourceReader::SearchRunLandmarks(const MeasuredShape& shape, position_range edges) const {
  // Surroundings divides by the meters per unit, so a shape with unknown units cannot be searched
  // around.
  if (shape.line().empty() || shape.meters_per_unit() == 0) return;
  for (size_t i = 0; i < landmark_classes_.size(); ++i) {
    Table& table = *landmark_classes_[i];
    // Each class is searched twice, since landmarks for turns and for confirmation have their own
    // entries, each with its own distance, and are attached in different ways.
    CollectLandmarkCandidates(table, fields_.turn_landmarks[i], shape, edges, AttachJunctionLandmark);
    CollectLandmarkCandidates(table, fields_.confirmation_landmarks[i], shape, edges, AttachEdgeLandmark);
  }
}

void SourceReader::CollectLandmarkCandidates(Table& table, const SourceLandmarkEntry& entry, const MeasuredShape& shape,
                                             position_range edges, AttachLandmark attach) const {
  if (!IsValidFieldIndex(entry.name)) return;
  const Ref<SpatialReference> reference = table_->GetSpatialReference();
  // The envelope is only a coarse filter and lets in points beyond the distance, so `attach` is
  // given the distance as well.
  QueryFilter filter{.fields = entry.shape.name + L"," + entry.name.name,
                     .shape = MakeEnvelope(shape.Surroundings(entry.distance()), reference),
                     .relation = SpatialRelation::kEnvelopeIntersects};
  // The level where the first edge starts stands for the whole run. If the edge has no level or
  // the entry names no level field, landmarks of all levels are taken.
  const std::optional<int32_t> level = edges.front().edge().properties.sparse().from_level;
  if (level && !entry.level.name.empty()) filter.where = Format(L"{} = {}", SqlName(entry.level.name), *level);

  const landmark_search_context context{shape.line(), edges, shape.meters_per_unit()};
  for (const Row& feature : table.Search(filter)) {
    if (const std::optional<Vertex> place = LandmarkPoint(feature, reference)) {
      // The point is placed with the same x scale as the line, so that the two can be measured
      // against each other.
      attach(context, {feature.Id(), entry.id, shape.Place(*place), feature.Text(entry.name.index)}, entry.distance());
    }
  }
}

}  // namespace kovu::DirectionsX
