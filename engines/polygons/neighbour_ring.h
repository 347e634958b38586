#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engines/polygons/cell_set.h"

namespace kovu {

/// Cell offsets of four neighbours in a window of some width: west, east, north, south, or the four diagonals.
using NeighbourOffsets = std::array<int64_t, 4>;

/// The next layer of cells round a collection of cells, one step away by four offsets: as a front of a trim wavefront,
/// the cells that one side reaches at one distance by one kind of step.
struct NeighbourRing {
  std::vector<int64_t> cells;  ///< Ascending, distinct.
  bool reached = false;        ///< Grown from the reached cells, not from the network that blocks them.
  bool diagonal = false;       ///< Reached by diagonal steps.
};

/// Appends to `out.cells` the cells one step from a member of `members` by an offset that lie in the window and are
/// neither in `excluded` nor members themselves, ascending and each once.
void CollectNeighbours(NeighbourRing& out, const CellSet& members, bool reached, bool diagonal, const CellSet& excluded,
                       const NeighbourOffsets& offsets);
/// Replaces `out.cells` with the cells one step from an entry of `members` (ascending) by an offset that lie in the
/// window and are not in `excluded`, ascending and each once. An entry that is another's neighbour stays in the ring.
void CollectNeighboursOfList(NeighbourRing& out, const std::vector<int64_t>& members, bool reached, bool diagonal,
                             const CellSet& excluded, const NeighbourOffsets& offsets);

/// The union of two ascending lists, each value once.
std::vector<int64_t> SortedUnion(const std::vector<int64_t>& a, const std::vector<int64_t>& b);
/// Leaves in `a` the values that `b` does not hold; both ascending.
void SortedDifference(std::vector<int64_t>& a, const std::vector<int64_t>& b);

}  // namespace kovu
