#pragma once

// Copies the rows of tables that refer to edges, such as turns, signposts and landmarks, with each reference moved to
// the dissolved edge that now holds the original edge.

#include <string>
#include <vector>

#include "platform/store/table.h"
#include "travexor/netdata/dissolve/edge_mappings.h"

namespace kovu {

/// The fields of one edge reference; a position field may serve both ends.
struct EdgeReferenceNames {
  std::wstring fcid;
  std::wstring fid;
  std::wstring from_position;
  std::wstring to_position;
};

/// A field whose value depends on the direction of the row's first edge.
enum class DirectedField {
  kNone,
  /// "Edge1End" of a turn: "Y" and "N" swap when the first edge was reversed.
  kEdgeEnd,
  /// "Side" of a landmark: 1 and 2 swap.
  kSide,
};

struct EdgeReferenceTable {
  std::vector<EdgeReferenceNames> references;
  std::wstring directed_field;
  DirectedField directed_kind = DirectedField::kNone;
  /// A field of the input that is not copied, such as a stored length that the output works out itself.
  std::wstring left_out;
};

/// Copies every row of `input` into `output`, under its own OID, with its references remapped. Every input row gives
/// one output row, also when two of its references now name one dissolved edge. A reference whose FCID is null or 0 is
/// empty and copied as it is, and so is every later reference of the row; one to an edge in no mapping gets FID 0.
void CopyRowsWithEdgeRemapping(Table& input, Table& output, int32_t output_edge_class, const EdgeReferenceTable& kind,
                               const EdgeMappings& mappings);

/// The references of a turn class: Edge1 to the last edge whose three fields are all there.
EdgeReferenceTable TurnReferences(const Table& turns);

}  // namespace kovu
