#include "travexor/snap/road_property_values.h"

#include <map>
#include <set>

#include "platform/store/cursor.h"

namespace kovu::snap {
namespace {

/// The fields to read from each source, and the features to read them from.
struct SourceQuery {
  std::set<std::wstring> fields;
  std::set<int64_t> oids;
};

void AddFieldsOf(const std::vector<ResolvedRoadProperty>& properties, std::map<int32_t, SourceQuery>& plan) {
  for (const ResolvedRoadProperty& property : properties) {
    for (const auto& [sid, fields] : property.sources) {
      plan[sid].fields.insert(fields.from_to_name);
      plan[sid].fields.insert(fields.to_from_name);
    }
  }
}

std::wstring Joined(const std::set<std::wstring>& names) {
  std::wstring joined;
  for (const std::wstring& name : names) {
    if (name.empty()) continue;
    if (!joined.empty()) joined += L",";
    joined += name;
  }
  return joined;
}

/// The sources' rows that were read, by source and object ID.
using SourceRows = std::map<std::pair<int32_t, int64_t>, Ref<Row>>;

/// What to read of each source: the shape field where lines run over it, the fields of the lines' and the points'
/// properties, and the features that the lines run over. The features that points were matched to are added later.
std::map<int32_t, SourceQuery> PlanSourceQueries(const SnapToRoadsResultBuilder& builder,
                                                 const NetworkDataset& network) {
  std::map<int32_t, SourceQuery> plan;
  for (const MatchedLinePiece& piece : builder.line_pieces) {
    plan[piece.sid].fields.insert(network.SourceTable(piece.sid)->ShapeFieldName());
    plan[piece.sid].oids.insert(piece.oid);
  }
  if (!builder.line_pieces.empty()) AddFieldsOf(builder.line_properties, plan);
  AddFieldsOf(builder.point_properties, plan);
  return plan;
}

SourceRows ReadSourceRows(const NetworkDataset& network, const std::map<int32_t, SourceQuery>& plan) {
  SourceRows rows;
  for (const auto& [sid, query] : plan) {
    if (query.oids.empty()) continue;
    const Ref<Table> table = network.SourceTable(sid);
    if (!table) throw HrException(E_UNEXPECTED);
    const Ref<Cursor> cursor = table->Search(
        {.fields = Joined(query.fields), .ids = std::vector<int64_t>(query.oids.begin(), query.oids.end())});
    while (Ref<Row> row = cursor->Next()) rows[{sid, row->Id()}] = row;
  }
  return rows;
}

const Row& RowOf(const SourceRows& rows, int32_t sid, int32_t oid) {
  const auto found = rows.find({sid, oid});
  if (found == rows.end()) throw HrException(E_UNEXPECTED);
  return *found->second;
}

/// The property values of each feature that a point was matched to, once for each way along it.
void KeepPointValues(SnapToRoadsResultBuilder& builder, const SourceRows& rows) {
  for (const SnappedPointResult& result : builder.point_results) {
    if (!result.matched) continue;
    FeatureValues& values = result.travels_along ? builder.point_values_along : builder.point_values_against;
    const CandidateLocation& location = result.location;
    if (values[location.sid].contains(location.oid)) continue;
    values[location.sid][location.oid] = ReadRowValues(RowOf(rows, location.sid, location.oid),
                                                       builder.point_properties, location.sid, result.travels_along);
  }
}

/// The property values and the shape of each feature that a line runs over.
void KeepLineValuesAndShapes(SnapToRoadsResultBuilder& builder, const SourceRows& rows) {
  for (const MatchedLinePiece& piece : builder.line_pieces) {
    const Row& row = RowOf(rows, piece.sid, piece.oid);
    if (!builder.line_properties.empty()) {
      FeatureValues& values = piece.RunsAlong() ? builder.line_values_along : builder.line_values_against;
      if (!values[piece.sid].contains(piece.oid)) {
        values[piece.sid][piece.oid] = ReadRowValues(row, builder.line_properties, piece.sid, piece.RunsAlong());
      }
    }
    if (!builder.line_shapes[piece.sid].contains(piece.oid)) {
      if (!row.IsFeature()) throw HrException(E_UNEXPECTED);
      builder.line_shapes[piece.sid][piece.oid] = row.ShapeCopy();
    }
  }
}

}  // namespace

void ReadRoadPropertyValues(SnapToRoadsResultBuilder& builder, const NetworkDataset& network,
                            SnapToRoadsTimings& timings) {
  std::map<int32_t, SourceQuery> plan = PlanSourceQueries(builder, network);
  if (plan.empty()) return;
  const SnapTimer::Lap lap(timings.source_query);
  if (!builder.point_properties.empty()) {
    for (const SnappedPointResult& result : builder.point_results) {
      if (result.matched) plan[result.location.sid].oids.insert(result.location.oid);
    }
  }
  const SourceRows rows = ReadSourceRows(network, plan);
  if (!builder.point_properties.empty()) KeepPointValues(builder, rows);
  KeepLineValuesAndShapes(builder, rows);
}

}  // namespace kovu::snap
