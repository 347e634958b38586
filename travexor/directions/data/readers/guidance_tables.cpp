/*
 * Reads the tables that tie signposts, road splits and landmarks to network edges, in two stages.
 * ReadRouteSignposts gathers the rows whose edges lie on the route in a record cache and, at the
 * end, attaches them to the route's elements. The texts come later and one row at a time, through
 * LoadSignpost and ReadLandmarkTexts, which look a row up by its ID. Both stages read through the
 * schema blocks that the constructor has bound.
 */
#include "travexor/directions/data/readers/guidance_tables.h"

#include <algorithm>

#include "travexor/directions/core/access/street_names.h"
#include "travexor/directions/data/field_binding.h"

namespace kovu::DirectionsX {
namespace {

/// Null for an empty name.
template <class Schema>
Ref<Table> OpenTableByName(Workspace& workspace, std::wstring_view name, Schema& schema) {
  // The schema block stays unbound in this case, so a caller must test the table before it reads
  // rows through the block.
  if (name.empty()) return nullptr;
  Ref<Table> table = workspace.OpenTable(name);
  BindTable(*table, schema);
  return table;
}

template <class Schema>
Ref<Cursor> SearchWithoutShape(Table& table, Schema& schema, const std::wstring& where) {
  return table.Search({.where = where, .fields = JoinFilteredFieldNames(*table.GetFields(), schema.Fields())});
}

// Keeps the groups in front of the first one without a text field. With text fields in groups 0, 1
// and 3 but none in 2, groups 0 and 1 stay, and group 3 goes along with group 2.
void DropFromFirstMissing(std::vector<sign_name_fields>& names) {
  const auto missing = [](const sign_name_fields& name) { return !IsValidFieldIndex(name.text); };
  names.erase(std::ranges::find_if(names, missing), names.end());
}

// A null position becomes the end that it stands for, 0 or 1, so a row without positions covers
// the whole edge in its digitized direction. The class ID is turned into a source ID by way of the
// classes that ReadRouteSignposts adds to the cache before it reads a row.
edge_reference ReadEdgeReference(const Row& row, const EdgeReferenceFields& fields, const route_record_cache& records) {
  return {.soid = ReadRowInt64(row, fields.feature_id).value_or(kNoId),
          .sid = records.SourceIdForClassId(ReadRowInt32(row, fields.class_id).value_or(kNoId)),
          .from_position = ReadRowDouble(row, fields.from_position).value_or(0),
          .to_position = ReadRowDouble(row, fields.to_position).value_or(1)};
}

// Leaves out the name and the phrase. The table ID and object ID kept here are what
// ReadLandmarkTexts needs to fetch them later.
landmark_record ReadLandmarkRow(const Row& row, const LandmarkTableFields& fields, const route_record_cache& records) {
  return {.table_id = fields.id,
          .object_id = row.Id(),
          .landmark_id = ReadRowInt32(row, fields.landmark_id).value_or(0),
          .side = ReadRowInt32(row, fields.side).value_or(0),
          .importance = ReadRowInt32(row, fields.importance).value_or(0),
          .guidance = guidance_type(ReadRowInt32(row, fields.guidance_type).value_or(0)),
          .first_edge = ReadEdgeReference(row, fields.first_edge, records),
          .second_edge = ReadEdgeReference(row, fields.second_edge, records),
          .language = ParseLanguageTag(ReadRowText(row, fields.name_language)),
          .confirmation_position = ReadRowDouble(row, fields.confirmation_position).value_or(0)};
}

// Makes an entry for each group even when its texts are null, so entry i belongs to group i.
name_list ReadSignpostNames(const Row& row, const std::vector<sign_name_fields>& groups, directions_route& route) {
  name_list names;
  for (const sign_name_fields& fields : groups) {
    name_record& name = names.emplace_back();
    name.name = ReadRowName(row, fields.text, route);
    name.compass_direction = ReadRowName(row, fields.direction, route);
    name.language = ParseLanguageTag(ReadRowText(row, fields.language));
    name.name_class = ReadRowInt32(row, fields.name_class);
  }
  return names;
}

}  // namespace

GuidanceTables::GuidanceTables(const NetworkDataset& network, DirectionsSchema& schema) : schema_(schema) {
  if (!network.schema().directions) return;
  const NetworkDirections& directions = *network.schema().directions;
  Workspace& workspace = *network.GetWorkspace();
  if (const Ref<Table> signposts = OpenTableByName(workspace, directions.signpost_class, schema.signposts)) {
    // Must follow the binding, which sets the field indexes tested here, and precede the opening
    // of the cursor, whose column list is made from the groups that are left.
    DropFromFirstMissing(schema.signposts.branches);
    DropFromFirstMissing(schema.signposts.towards);
    signposts_.emplace(*signposts, JoinFilteredFieldNames(*signposts->GetFields(), schema.signposts.Fields()));
  }
  signpost_streets_ = OpenTableByName(workspace, directions.signpost_streets_table, schema.signpost_streets);
  road_splits_ = OpenTableByName(workspace, directions.road_splits_table, schema.road_splits);
  for (const std::wstring& name : directions.landmark_tables) {
    const Ref<Table> table = workspace.OpenTable(name);
    // A table listed twice is kept once, or its rows would be added twice. The skip comes before a
    // table or a schema block is appended, so table i and block i stay a pair.
    if (std::ranges::count(landmark_tables_, table) > 0) continue;
    BindTable(*landmark_tables_.emplace_back(table), schema.landmark_tables.emplace_back());
  }
}

void GuidanceTables::ReadRouteSignposts(LanguageTag language, directions_route& route) const {
  // Signposts alone are no reason to go on, since only the signpost streets table links them to
  // edges.
  if (!route.first_edge() || (!signpost_streets_ && !road_splits_ && landmark_tables_.empty())) return;
  route_record_cache records(language, route);
  // The class IDs are filled in by the constructor of SourceReader, so the readers of the sources
  // must have been made by now.
  for (const source_schema& source : schema_.sources) records.AddSourceClass(source.id, source.class_id);
  if (signposts_ && signpost_streets_) ReadSignpostStreetRows(records.BuildEdgeFidWhereClause(), records);
  if (road_splits_) ReadRoadSplitRows(records.BuildEdgeFidWhereClause(), records);
  if (!landmark_tables_.empty()) ReadLandmarkRows(records.BuildEdge1FidWhereClause(), records);
  // Comes last, when the rows of all the tables are in the cache.
  records.AttachRouteRecords();
}

void GuidanceTables::ReadSignpostStreetRows(const std::wstring& where, route_record_cache& records) const {
  signpost_street_schema& fields = schema_.signpost_streets;
  for (const Row& row : SearchWithoutShape(*signpost_streets_, fields, where)) {
    records.AddSignpostStreetRecord({ReadRowInt64(row, fields.signpost_id).value_or(kNoId),
                                     ReadEdgeReference(row, fields.edge, records),
                                     ReadRowInt32(row, fields.sequence).value_or(0)});
  }
}

void GuidanceTables::ReadRoadSplitRows(const std::wstring& where, route_record_cache& records) const {
  road_split_schema& fields = schema_.road_splits;
  for (const Row& row : SearchWithoutShape(*road_splits_, fields, where)) {
    road_split_record split{.id = row.Id(), .edge = ReadEdgeReference(row, fields.edge, records)};
    // A branch with null columns still takes its place in the array, with kNoId as its feature.
    for (size_t i = 0; i < split.branches.size(); ++i) {
      split.branches[i] = ReadEdgeReference(row, fields.branches[i], records);
    }
    records.AddRoadSplitRecord(split);
  }
}

void GuidanceTables::ReadLandmarkRows(const std::wstring& where, route_record_cache& records) const {
  for (size_t i = 0; i < landmark_tables_.size(); ++i) {
    LandmarkTableFields& fields = schema_.landmark_tables[i];
    for (const Row& row : SearchWithoutShape(*landmark_tables_[i], fields, where)) {
      records.AddLandmarkRecord(ReadLandmarkRow(row, fields, records));
    }
  }
}

signpost_record GuidanceTables::LoadSignpost(int64_t signpost_id, directions_route& route) {
  const Ref<Row> row = signposts_ ? signposts_->Find(signpost_id) : nullptr;
  // Also thrown when the network has no signpost class at all.
  if (!row) throw HrException(E_UNEXPECTED, Format(L"Signpost {} does not exist.", signpost_id));
  const signpost_schema& fields = schema_.signposts;
  signpost_record signpost{ReadRowName(*row, fields.exit_name, route), ReadSignpostNames(*row, fields.branches, route),
                           ReadSignpostNames(*row, fields.towards, route)};
  ComposeSignpostNames(route, signpost);
  return signpost;
}

void GuidanceTables::ReadLandmarkTexts(landmark_item& landmark, directions_route& route) const {
  // The position of the block found is also the position of its table: a match in the third block
  // fetches the row from the third table.
  const auto fields = std::ranges::find(schema_.landmark_tables, landmark.table_id, &LandmarkTableFields::id);
  if (fields == schema_.landmark_tables.end()) return;
  const Ref<Row> row = landmark_tables_[fields - schema_.landmark_tables.begin()]->GetRow(landmark.object_id);
  landmark.name.name = ReadRowName(*row, fields->name, route);
  landmark.name.phrase = ReadRowName(*row, fields->phrase, route);
  ComposeNames(route, landmark.name);
}

}  // namespace kovu::DirectionsX
