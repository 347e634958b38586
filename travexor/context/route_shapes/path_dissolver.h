#pragma once

#include <optional>
#include <string_view>
#include <unordered_set>

#include "platform/framework/track_cancel.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/context/traversal/traversal_result.h"

namespace kovu {

/// Reads the edges of a traversal result route by route, and joins their shapes.
class PathDissolver {
 public:
  struct Options {
    /// Successive edges with equal values in it are one route.
    std::wstring_view key_field;
    bool with_measures = true;
    /// False to read from the last row to the first.
    bool forward = true;
  };

  struct Path {
    Variant key;
    Ref<Geometry> line;
    /// False, with an empty line, when an edge of the network has no shape.
    bool is_complete = true;
  };

  /// For the bound context of a route or closest-facility solver. Gives the result's rows their shapes.
  PathDissolver(IRZContext& context, RZTraversalResult& result, const Options& options, TrackCancel* cancel);

  /// Nothing after the last route.
  std::optional<Path> Next(TrackCancel* cancel);

 private:
  void FindFields(const Table& edges, std::wstring_view key_field, const std::wstring& impedance);

  bool with_measures_;
  bool accepts_shapeless_edges_ = false;
  bool has_z_ = false;
  Ref<SpatialReference> reference_;
  /// The junction rows at which a leg ends.
  std::unordered_set<int64_t> leg_ends_;

  std::optional<RandomAccessCursor> edges_;
  int64_t next_edge_ = 1;
  int64_t step_;
  int key_field_ = -1;
  int cumul_field_ = -1;
  int attr_field_ = -1;
  int to_junction_field_ = -1;
  int source_field_ = -1;
};

}  // namespace kovu
