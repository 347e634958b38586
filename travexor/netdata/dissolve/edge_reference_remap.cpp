/*
 * Rewrites rows that point at original edges so that they point at the dissolved ones. For each
 * row, every reference is classed as empty, unknown or mapped, and a mapped one gets the new edge
 * ID with its positions rescaled to the stretch that the member covers. The remaining fields are
 * copied last, leaving out those that the references own. A mapping whose `from` exceeds its `to`
 * marks a reversed member, which also turns the side or end field of the first reference.
 */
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
  // Values other than exactly "Y" or "N" pass through unchanged.
  if (value.IsText() && value.Text() == L"N") return L"Y";
  return value;
}

Variant SwapSide(const Variant& value) {
  if (!value.IsNumber()) return value;
  const int64_t side = value.ToInt64();
  if (side != 1 && side != 2) return value;
  // 3 - side turns 1 into 2 and 2 into 1; the result goes back to the type of the input value.
  return Variant(static_cast<int64_t>(3 - side)).ChangeType(value.Type());
}

/// A position on the member turned into one on the dissolved edge; null stays null and a negative code stays.
Variant Convert(const Variant& position, const EdgeMapping& mapping) {
  if (position.IsNull() || position.IsEmpty()) return Variant::Null();
  const double p = position.ToDouble();
  if (p < 0) return p;
  // Linear along the member's stretch, which also handles reversal: with from 0.75 and to 0.25,
  // position 0.2 becomes -0.5 * 0.2 + 0.75 = 0.65.
  return (mapping.to - mapping.from) * p + mapping.from;
}

}  // namespace

EdgeReferenceTable TurnReferences(const Table& turns) {
  EdgeReferenceTable kind{.directed_field = L"Edge1End", .directed_kind = DirectedField::kEdgeEnd};
  for (int n = 1;; ++n) {
    // A turn has one position field per edge, so it is named as both the from and the to position.
    EdgeReferenceNames names{fmt::format(L"Edge{}FCID", n), fmt::format(L"Edge{}FID", n), fmt::format(L"Edge{}Pos", n),
                             fmt::format(L"Edge{}Pos", n)};
    // The first gap in the numbering ends the list, even if higher numbers exist.
    if (turns.FindField(names.fcid) < 0 || turns.FindField(names.fid) < 0 || turns.FindField(names.from_position) < 0) {
      break;
    }
    kind.references.push_back(std::move(names));
  }
  return kind;
}

namespace {

/// The copy of the rows of one table that refers to edges, each reference turned to the dissolved edge that its
/// member became.
class EdgeReferenceCopy {
 public:
  // Looks up all field positions once for the whole table; -1 stands for a field that the input
  // lacks. The kind and the mappings are held by reference and must outlive the copy.
  EdgeReferenceCopy(Table& input, Table& output, int32_t output_edge_class, const EdgeReferenceTable& kind,
                    const EdgeMappings& mappings)
      : in_fields_(*input.GetFields()),
        out_fields_(*output.GetFields()),
        output_edge_class_(output_edge_class),
        kind_(kind),
        mappings_(mappings),
        marked_(static_cast<size_t>(in_fields_.Count()), 0),
        directed_(kind.directed_field.empty() ? -1 : in_fields_.Find(kind.directed_field)),
        left_out_(kind.left_out.empty() ? -1 : in_fields_.Find(kind.left_out)) {
    for (const EdgeReferenceNames& names : kind.references) {
      const ReferenceFields fields{in_fields_.Find(names.fcid), in_fields_.Find(names.fid),
                                   in_fields_.Find(names.from_position), in_fields_.Find(names.to_position)};
      for (const int field : {fields.fcid, fields.fid, fields.from, fields.to}) {
        // Marked fields belong to a reference, so CopyOtherFields passes over them and cannot
        // overwrite remapped values with the original ones.
        if (field >= 0) marked_[static_cast<size_t>(field)] = 1;
      }
      references_.push_back(fields);
    }
  }

  void CopyRow(const Row& row, Row& buffer) {
    // The same buffer serves every row, so values of the previous row must go first.
    buffer.Reset();
    // From the first empty reference on, the row refers to no more edges.
    bool empty_from_here = false;
    bool directed_written = false;
    for (size_t r = 0; r < references_.size(); ++r) {
      const ReferenceFields& reference = references_[r];
      if (reference.fid < 0 || OutIndex(reference.fid) < 0) continue;
      // A table without an FCID field counts as having one that is set, so its references are
      // looked up by FID alone.
      const Variant fcid = reference.fcid >= 0 ? row.Value(reference.fcid) : Variant(1);
      const bool empty = empty_from_here || !fcid.HasValue() || (fcid.IsNumber() && fcid.ToInt64() == 0);
      // A null FID reads as -1.
      const EdgeMapping* mapping = empty ? nullptr : mappings_.Find(row.Int64(reference.fid, -1));
      if (empty) {
        CopyReference(row, reference, buffer);
        empty_from_here = true;
      } else if (!mapping) {
        CopyReference(row, reference, buffer);
        // Runs after the plain copy because it replaces only the FID and FCID; the positions stay
        // as they were.
        KeepOutOfEdges(reference, buffer);
      } else {
        // Only the first reference decides the direction. If it is empty or unknown, the flag
        // stays false and CopyOtherFields copies the directed field unchanged.
        if (r == 0 && WriteDirection(row, *mapping, buffer)) directed_written = true;
        WriteMapped(row, reference, *mapping, buffer);
      }
    }
    CopyOtherFields(row, directed_written, buffer);
    if (in_fields_.ShapeIndex() >= 0 && out_fields_.ShapeIndex() >= 0) buffer.SetShape(row.Shape());
    buffer.SetId(row.Id());
  }

 private:
  // Fields are matched by name, since the two tables may order them differently; -1 when either
  // side lacks the field.
  int OutIndex(int in) const { return in < 0 ? -1 : out_fields_.Find(in_fields_[in].name); }

  void Copy(const Row& row, int field, Row& buffer) const {
    const int target = OutIndex(field);
    if (field >= 0 && target >= 0) buffer.Set(target, row.Value(field));
  }

  void CopyReference(const Row& row, const ReferenceFields& reference, Row& buffer) const {
    for (const int field : {reference.fcid, reference.fid, reference.from, reference.to}) Copy(row, field, buffer);
  }

  /// A reference to an edge that no mapping knows names edge 0 of the output's edge class.
  void KeepOutOfEdges(const ReferenceFields& reference, Row& buffer) const {
    // The zero is converted to the output field's own type. CopyRow has already checked that this
    // field exists in the output.
    buffer.Set(OutIndex(reference.fid),
               Variant(int32_t{0}).ChangeType(out_fields_[OutIndex(reference.fid)].ValueType()));
    if (const int target = OutIndex(reference.fcid); target >= 0) buffer.Set(target, output_edge_class_);
  }

  /// The side or end of the first reference turns with a member that the dissolved edge runs against. Whether it was
  /// written.
  bool WriteDirection(const Row& row, const EdgeMapping& mapping, Row& buffer) const {
    if (directed_ < 0 || OutIndex(directed_) < 0) return false;
    const bool reversed = mapping.from > mapping.to;
    const Variant& value = row.Value(directed_);
    // On a member that runs along the dissolved edge the value stays as it is.
    const Variant turned = !reversed                                        ? value
                           : kind_.directed_kind == DirectedField::kSide    ? SwapSide(value)
                           : kind_.directed_kind == DirectedField::kEdgeEnd ? SwapEdgeEnd(value)
                                                                            : value;
    buffer.Set(OutIndex(directed_), turned);
    return true;
  }

  void WriteMapped(const Row& row, const ReferenceFields& reference, const EdgeMapping& mapping, Row& buffer) const {
    const bool reversed = mapping.from > mapping.to;
    buffer.Set(OutIndex(reference.fid), Variant(mapping.dissolved));
    if (const int target = OutIndex(reference.fcid); target >= 0) buffer.Set(target, output_edge_class_);
    const Variant p = reference.from >= 0 ? row.Value(reference.from) : Variant::Null();
    const Variant q = reference.to >= 0 ? row.Value(reference.to) : Variant::Null();
    Variant from_value = Convert(p, mapping);
    Variant to_value = Convert(q, mapping);
    // Two positions keep their order: from-to says the direction of travel, which the conversion turns with the
    // member. A single position on a reversed member moves to the other end's field.
    const bool both = from_value.IsNumber() && to_value.IsNumber() && p.ToDouble() >= 0 && q.ToDouble() >= 0;
    // On a member from 0.75 to 0.25, positions 0.2 and 0.6 become 0.65 and 0.45 and stay in their
    // fields. With only 0.2 in the from field, 0.65 goes to the to field and the from field
    // becomes null.
    if (!both && reversed) std::swap(from_value, to_value);
    if (const int target = OutIndex(reference.from); target >= 0) buffer.Set(target, from_value);
    // A shared position field is already written by the line above. Both values come from the same
    // input there, so the swap makes no difference to it.
    if (const int target = OutIndex(reference.to); target >= 0 && reference.to != reference.from) {
      buffer.Set(target, to_value);
    }
  }

  void CopyOtherFields(const Row& row, bool directed_written, Row& buffer) const {
    for (int field = 0; field < in_fields_.Count(); ++field) {
      // The ID and the shape are set separately in CopyRow, and a directed field already written
      // must not fall back to its unturned value.
      if (marked_[static_cast<size_t>(field)] || field == left_out_ || field == in_fields_.IdIndex() ||
          field == in_fields_.ShapeIndex() || (field == directed_ && directed_written)) {
        continue;
      }
      Copy(row, field, buffer);
    }
  }

  // Members are initialized in the order declared here, and the initializers of `marked_`,
  // `directed_` and `left_out_` read `in_fields_`, so it has to stay ahead of them.
  const Fields& in_fields_;
  const Fields& out_fields_;
  const int32_t output_edge_class_;
  const EdgeReferenceTable& kind_;
  const EdgeMappings& mappings_;
  std::vector<ReferenceFields> references_;
  std::vector<uint8_t> marked_;
  const int directed_;
  const int left_out_;
};

}  // namespace

void CopyRowsWithEdgeRemapping(Table& input, Table& output, int32_t output_edge_class, const EdgeReferenceTable& kind,
                               const EdgeMappings& mappings) {
  EdgeReferenceCopy copy(input, output, output_edge_class, kind, mappings);
  InsertCursor insert(output);
  Row& buffer = insert.buffer();
  for (Row& row : input.Search()) {
    copy.CopyRow(row, buffer);
    // Keeps the OID that CopyRow put in the buffer, so whatever names these rows by OID still
    // finds them.
    insert.InsertKeepingId(buffer);
  }
  insert.Flush();
}

}  // namespace kovu
