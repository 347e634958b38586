/*
 * Steps the members by each of four offsets and merges the results into one ascending ring. Adding
 * one offset to an ascending list keeps it ascending, so each offset has its own list and no sort
 * is needed. With offsets -10, -1, 1 and 10, members 11 and 12 give 1, 2, 10, 11, 12, 13, 21 and
 * 22; CollectNeighbours then drops 11 and 12, while CollectNeighboursOfList keeps them.
 */
#include "engines/polygons/neighbour_ring.h"

#include <algorithm>
#include <iterator>

namespace kovu {
namespace {

/// One ascending list of candidates per offset makes the ring by three linear merges.
std::vector<int64_t> MergeCandidates(const std::array<std::vector<int64_t>, 4>& candidates) {
  return SortedUnion(SortedUnion(candidates[0], candidates[1]), SortedUnion(candidates[2], candidates[3]));
}

}  // namespace

std::vector<int64_t> SortedUnion(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  std::vector<int64_t> out;
  out.reserve(a.size() + b.size());
  // A value in both lists is written once, provided that neither list repeats it.
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

void SortedDifference(std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  std::vector<int64_t> out;
  out.reserve(a.size());
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  // set_difference may not write over its own input, so the result is built apart and swapped in.
  a.swap(out);
}

void CollectNeighbours(NeighbourRing& out, const CellSet& members, bool reached, bool diagonal, const CellSet& excluded,
                       const NeighbourOffsets& offsets) {
  out.reached = reached;
  out.diagonal = diagonal;
  std::array<std::vector<int64_t>, 4> candidates;
  CellSetIterator walk;
  walk.Start(members, -1);
  for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) {
    for (size_t k = 0; k < offsets.size(); ++k) {
      const int64_t n = cell + offsets[k];
      if (n >= 0 && n < members.Size() && !excluded.Contains(n)) candidates[k].push_back(n);
    }
  }
  const std::vector<int64_t> ring = MergeCandidates(candidates);
  out.cells.reserve(out.cells.size() + ring.size());
  // Members are dropped after the merge, so each distinct cell is looked up once rather than up to
  // four times.
  for (int64_t cell : ring) {
    if (!members.Contains(cell)) out.cells.push_back(cell);
  }
}

void CollectNeighboursOfList(NeighbourRing& out, const std::vector<int64_t>& members, bool reached, bool diagonal,
                             const CellSet& excluded, const NeighbourOffsets& offsets) {
  out.reached = reached;
  out.diagonal = diagonal;
  std::array<std::vector<int64_t>, 4> candidates;
  for (size_t k = 0; k < offsets.size(); ++k) {
    candidates[k].reserve(members.size());
    for (int64_t cell : members) {
      const int64_t n = cell + offsets[k];
      // A plain list knows no window, so `excluded` must span it: its size is the upper bound.
      if (n >= 0 && n < excluded.Size() && !excluded.Contains(n)) candidates[k].push_back(n);
    }
  }
  out.cells = MergeCandidates(candidates);
}

}  // namespace kovu
