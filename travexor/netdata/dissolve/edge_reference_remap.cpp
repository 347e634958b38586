#include "travexor/netdata/dissolve/edge_reference_remap.h"

#include <fmt/xchar.h>

#include <algorithm>

#include "platform/com/error.h"
#include "platform/store/insert_cursor.h"

namespace kovu {
namespace {

struct ReferenceFields {
  int fcid = -1;
  int fid = -1;
  int from = -1;
  int to = -1;
};

Variant SwapEdgeEnd(const Variant& value) {
  if (value.IsText() && value.Text() == L"Y") return L"N";
  if (value.IsText() && value.Text() == L"N") return L"Y";
  return value;
}

Variant SwapSide(const Variant& value) {
  if (!value.IsNumber()) return value;
  const int64_t side = value.ToInt64();
  if (side != 1 && side != 2) return value;
  return Variant(static_cast<int64_t>(3 - side)).ChangeType(value.Type());
}

/// A position on the member turned into one on the dissolved edge; null stays null and a negative code stays.
Variant Convert(const Variant& position, const EdgeMapping& mapping) {
  if (position.IsNull() || position.IsEmpty()) return Variant::Null();
  const double p = position.ToDouble();
  if (p < 0) return p;
  return (mapping.to - mapping.from) * p + mapping.from;
}

}  // namespace

EdgeReferenceTable TurnReferences(const Table& turns) {
  EdgeReferenceTable kind{.directed_field = L"Edge1End", .directed_kind = DirectedField::kEdgeEnd};
  for (int n = 1;; ++n) {
    EdgeReferenceNames names{fmt::format(L"Edge{}FCID", n), fmt::format(L"Edge{}FID", n), fmt::format(L"Edge{}Pos", n),
                             fmt::format(L"Edge{}Pos", n)};
    if (turns.FindField(names.fcid) < 0 || turns.FindField(names.fid) < 0 || turns.FindField(names.from_position) < 0) {
      break;
    }
    kind.references.push_back(std::move(names));
  }
  return kind;
}

void CopyRowsWithEdgeRemapping(Table& input, Table& output, int32_t output_edge_class, const EdgeReferenceTable& kind,
                               const EdgeMappings& mappings) {
  const Fields& in_fields = *input.GetFields();
  const Fields& out_fields = *output.GetFields();
  const auto out_index = [&](int in) { return in < 0 ? -1 : out_fields.Find(in_fields[in].name); };
  std::vector<ReferenceFields> references;
  std::vector<uint8_t> marked(static_cast<size_t>(in_fields.Count()), 0);
  for (const EdgeReferenceNames& names : kind.references) {
    const ReferenceFields fields{in_fields.Find(names.fcid), in_fields.Find(names.fid),
                                 in_fields.Find(names.from_position), in_fields.Find(names.to_position)};
    for (const int field : {fields.fcid, fields.fid, fields.from, fields.to}) {
      if (field >= 0) marked[static_cast<size_t>(field)] = 1;
    }
    references.push_back(fields);
  }
  const int directed = kind.directed_field.empty() ? -1 : in_fields.Find(kind.directed_field);
  const int left_out = kind.left_out.empty() ? -1 : in_fields.Find(kind.left_out);

  InsertCursor insert(output);
  Row& buffer = insert.buffer();
  const auto copy = [&](const Row& row, int field) {
    const int target = out_index(field);
    if (field >= 0 && target >= 0) buffer.Set(target, row.Value(field));
  };
  for (Row& row : input.Search()) {
    buffer.Reset();
    bool empty_from_here = false;
    bool directed_written = false;
    for (size_t r = 0; r < references.size(); ++r) {
      const ReferenceFields& reference = references[r];
      if (reference.fid < 0 || out_index(reference.fid) < 0) continue;
      const bool first = r == 0;
      const Variant fcid = reference.fcid >= 0 ? row.Value(reference.fcid) : Variant(1);
      const bool empty = empty_from_here || !fcid.HasValue() || (fcid.IsNumber() && fcid.ToInt64() == 0);
      const EdgeMapping* mapping = empty ? nullptr : mappings.Find(row.Int64(reference.fid, -1));
      if (empty || !mapping) {
        for (const int field : {reference.fcid, reference.fid, reference.from, reference.to}) copy(row, field);
        if (empty) {
          empty_from_here = true;
        } else {
          buffer.Set(out_index(reference.fid),
                     Variant(int32_t{0}).ChangeType(out_fields[out_index(reference.fid)].ValueType()));
          if (const int target = out_index(reference.fcid); target >= 0) buffer.Set(target, output_edge_class);
        }
        continue;
      }
      const bool reversed = mapping->from > mapping->to;
      if (first && directed >= 0 && out_index(directed) >= 0) {
        const Variant& value = row.Value(directed);
        const Variant turned = !reversed                                       ? value
                               : kind.directed_kind == DirectedField::kSide    ? SwapSide(value)
                               : kind.directed_kind == DirectedField::kEdgeEnd ? SwapEdgeEnd(value)
                                                                               : value;
        buffer.Set(out_index(directed), turned);
        directed_written = true;
      }
      buffer.Set(out_index(reference.fid), Variant(mapping->dissolved));
      if (const int target = out_index(reference.fcid); target >= 0) buffer.Set(target, output_edge_class);
      const Variant p = reference.from >= 0 ? row.Value(reference.from) : Variant::Null();
      const Variant q = reference.to >= 0 ? row.Value(reference.to) : Variant::Null();
      Variant from_value = Convert(p, *mapping);
      Variant to_value = Convert(q, *mapping);
      // Two positions keep their order: from-to says the direction of travel, which the conversion turns with the
      // member. A single position on a reversed member moves to the other end's field.
      const bool both = from_value.IsNumber() && to_value.IsNumber() && p.ToDouble() >= 0 && q.ToDouble() >= 0;
      if (!both && reversed) std::swap(from_value, to_value);
      if (const int target = out_index(reference.from); target >= 0) buffer.Set(target, from_value);
      if (const int target = out_index(reference.to); target >= 0 && reference.to != reference.from) {
        buffer.Set(target, to_value);
      }
    }
    for (int field = 0; field < in_fields.Count(); ++field) {
      if (marked[static_cast<size_t>(field)] || field == left_out || field == in_fields.IdIndex() ||
          field == in_fields.ShapeIndex() || (field == directed && directed_written)) {
        continue;
      }
      copy(row, field);
    }
    if (in_fields.ShapeIndex() >= 0 && out_fields.ShapeIndex() >= 0) buffer.SetShape(row.Shape());
    buffer.SetId(row.Id());
    insert.InsertKeepingId(buffer);
  }
  insert.Flush();
}

}  // namespace kovu
