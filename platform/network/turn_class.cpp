/*
 * Recognizes a turn feature class by its fields and widens it to more edges. The maximum is kept
 * nowhere else: MaximumTurnEdges counts it from the fields, and IncreaseMaximumTurnEdges goes on
 * from that count. Both take names and types from TurnEdgeFields, so what one adds the other
 * recognizes.
 */
#include "platform/network/turn_class.h"

#include "platform/framework/text.h"
#include "platform/store/edit_scope.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

constexpr int32_t kFewestEdges = 2;

bool HasField(const Fields& fields, const Field& wanted) {
  const int index = fields.Find(wanted.name);
  if (index < 0) return false;
  // Other programs write every whole number of a GeoPackage in 64 bits.
  const FieldType type = fields[index].type;
  return type == wanted.type || (wanted.type == FieldType::kInteger && type == FieldType::kBigInteger);
}

}  // namespace

std::vector<Field> TurnEdgeFields(int32_t edge) {
  return {{Format(L"Edge{}FCID", edge), FieldType::kInteger},
          {Format(L"Edge{}FID", edge), FieldType::kInteger},
          {Format(L"Edge{}Pos", edge), FieldType::kDouble}};
}

int32_t MaximumTurnEdges(const Fields& fields) {
  const GeometryDef* geometry = fields.GetGeometryDef();
  if (!geometry || geometry->type != GeometryType::kPolyline) return 0;
  if (!HasField(fields, {L"Edge1End", FieldType::kString})) return 0;

  // Edges count from 1 up to the first gap: complete fields for edges 1, 2 and 4 give 2, and those
  // for edge 1 alone give 0.
  int32_t edges = 0;
  const auto is_there = [&](const Field& field) { return HasField(fields, field); };
  while (std::ranges::all_of(TurnEdgeFields(edges + 1), is_there)) ++edges;
  return edges >= kFewestEdges ? edges : 0;
}

void IncreaseMaximumTurnEdges(Table& turns, int32_t maximum) {
  const int32_t current = MaximumTurnEdges(*turns.GetFields());
  if (current == 0) throw HrException(E_INVALIDARG, Format(L"\"{}\" is not a turn feature class.", turns.Name()));
  EditScope edit(turns.GetWorkspace());
  for (int32_t edge = current + 1; edge <= maximum; ++edge) {
    for (const Field& field : TurnEdgeFields(edge)) {
      // The count stops at an edge that has only some of its fields, so those it has are skipped
      // here.
      if (!HasField(*turns.GetFields(), field)) turns.AddField(field);
    }
  }
  edit.Commit();
}

}  // namespace kovu
