/*
 * Maps the numbered edge fields of a turn row to a list of edge references and back. The
 * constructor looks up the field indexes once, in travel order, and the other methods reach the
 * row through them, so a reader fits only rows with the same field layout as its table.
 */
#include "travexor/netdata/turns/turn_edges.h"

#include "platform/framework/text.h"
#include "platform/network/turn_class.h"

namespace kovu {

std::wstring AlternateIdFieldName(int32_t edge) { return Format(L"AltID{}", edge); }

TurnFeatureReader::TurnFeatureReader(const Table& turns) : end_field_(turns.FindField(L"Edge1End")) {
  const int32_t maximum = MaximumTurnEdges(*turns.GetFields());
  if (maximum == 0) throw HrException(E_INVALIDARG, Format(L"\"{}\" is not a turn feature class.", turns.Name()));
  for (int32_t edge = 1; edge <= maximum; ++edge) {
    // The three fields are taken by place: class ID, feature ID, position.
    const std::vector<Field> fields = TurnEdgeFields(edge);
    edges_.push_back(
        {turns.FieldIndex(fields[0].name), turns.FieldIndex(fields[1].name), turns.FieldIndex(fields[2].name)});
  }
}

std::vector<TurnEdgeRef> TurnFeatureReader::EdgesOf(const Row& turn) const {
  std::vector<TurnEdgeRef> edges;
  for (const EdgeFields& fields : edges_) {
    const int32_t class_id = turn.Int(fields.class_id);
    // Edges after a gap are not read: class IDs 3, 3, 0, 5 give two edges.
    if (class_id <= 0) break;
    const int64_t feature_id = turn.Int64(fields.feature_id, -1);
    // A value that changes when narrowed does not fit: 4294967301 would become 5. The default -1
    // passes.
    if (feature_id != static_cast<int32_t>(feature_id)) {
      throw HrException(store_error::kIdTooLarge, Format(L"The object ID {} does not fit in 32 bits.", feature_id));
    }
    edges.push_back({class_id, static_cast<int32_t>(feature_id), turn.Double(fields.position, 0.5)});
  }
  return edges;
}

bool TurnFeatureReader::LeavesFirstEdgeByEnd(const Row& turn) const {
  return EqualsNoCase(turn.Text(end_field_), L"Y");
}

void TurnFeatureReader::Write(Row& turn, bool leaves_first_edge_by_end, std::span<const TurnEdgeRef> edges) const {
  // Checked before the first Set, so a list that is too long leaves the row as it was.
  if (edges.size() > edges_.size()) {
    throw HrException(E_INVALIDARG, Format(L"A turn of this class has at most {} edges.", edges_.size()));
  }
  turn.Set(end_field_, leaves_first_edge_by_end ? L"Y" : L"N");
  // Runs over every edge the class has, not just those given, so a turn cut from four edges to two
  // keeps no stale third or fourth.
  for (size_t index = 0; index < edges_.size(); ++index) {
    const EdgeFields& fields = edges_[index];
    if (index < edges.size()) {
      turn.Set(fields.class_id, edges[index].class_id);
      turn.Set(fields.feature_id, edges[index].feature_id);
      turn.Set(fields.position, edges[index].position);
    } else {
      turn.SetNull(fields.class_id);
      turn.SetNull(fields.feature_id);
      turn.SetNull(fields.position);
    }
  }
}

}  // namespace kovu
