#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/network/network_dataset.h"
#include "travexor/netdata/turns/turn_edges.h"

namespace kovu {

/// Finds the edges that a turn passes from its line and the current shapes of the edge features of its network, so
/// that turns can follow edits that renumbered or split their streets.
///
/// A turn's line runs along its first edge into a junction, along any further edges from junction to junction, and
/// out along its last edge. An edge is a stretch of an edge feature between the points where it connects: its ends,
/// and with the connectivity `anyVertex` also each vertex that another feature shares. Lines that merely cross, as at
/// an overpass, do not connect. Of the ways to follow the line, the one with the fewest edges counts, and of those the
/// one that keeps most of the features that the turn names already, as where two streets lie along one line.
class TurnGeometryUpdater {
 public:
  /// For the turns of a turn source of a network in the class's own workspace. Throws E_INVALIDARG when the class is
  /// the source of no network.
  explicit TurnGeometryUpdater(const Table& turns);

  struct Match {
    bool leaves_first_edge_by_end = false;
    std::vector<TurnEdgeRef> edges;
  };
  /// The edges along the line, preferring the features of `named`; without a value, with `reason` set, when no way
  /// along the edges follows it.
  std::optional<Match> Find(const Geometry& line, std::span<const TurnEdgeRef> named, std::wstring& reason) const;

  /// Writes the edges that the turn's line passes into the turn's fields, and returns an empty text; or returns why
  /// it cannot, and leaves the turn as it was. The row is not stored.
  std::wstring Update(Row& turn) const;

 private:
  struct EdgeSource {
    Ref<Table> table;
    bool at_any_vertex;
  };

  TurnFeatureReader reader_;
  std::vector<EdgeSource> sources_;
  double tolerance_;
};

}  // namespace kovu
