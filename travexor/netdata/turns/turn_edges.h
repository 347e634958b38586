#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/store/table.h"

// The edge references of turn features: "Edge1End", and "EdgeNFCID", "EdgeNFID" and "EdgeNPos" for each edge N from 1,
// in travel order. The alternate ID of edge N, where a tool keeps one beside them, is in "AltIDN".
namespace kovu {

/// One edge of a turn as a turn feature names it: a feature, and a position on it (0 to 1) that picks the edge.
struct TurnEdgeRef {
  int32_t class_id = 0;
  int32_t feature_id = 0;
  double position = 0;

  bool operator==(const TurnEdgeRef&) const = default;
};

/// "AltID1" for the first edge.
std::wstring AlternateIdFieldName(int32_t edge);

/// Reads and writes the edges of the turns of one turn feature class, whose fields it looks up once.
class TurnFeatureReader {
 public:
  /// Throws E_INVALIDARG for a class that is not a turn feature class.
  explicit TurnFeatureReader(const Table& turns);

  /// The number of edges that a turn of the class can have.
  int32_t MaximumEdges() const { return static_cast<int32_t>(edges_.size()); }

  /// The edges that the turn names, up to the first one without a class ID. Throws store_error::kIdTooLarge for a
  /// feature ID beyond 32 bits.
  std::vector<TurnEdgeRef> EdgesOf(const Row& turn) const;

  /// Whether the turn passes the end of its first edge ("Edge1End" is "Y").
  bool LeavesFirstEdgeByEnd(const Row& turn) const;

  /// Writes the turn's edges and clears the fields of those that it does not have. The row is not stored.
  void Write(Row& turn, bool leaves_first_edge_by_end, std::span<const TurnEdgeRef> edges) const;

  /// The field of edge `index`, from 0.
  int FeatureIdField(int32_t index) const { return edges_.at(static_cast<size_t>(index)).feature_id; }

 private:
  struct EdgeFields {
    int class_id;
    int feature_id;
    int position;
  };

  int end_field_;
  std::vector<EdgeFields> edges_;
};

}  // namespace kovu
