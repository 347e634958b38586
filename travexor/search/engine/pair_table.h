#pragma once

#include <vector>

#include "travexor/search/engine/search_run.h"
#include "travexor/search/path_element.h"

namespace kovu::astar {

/// The impedance and the path of every pair of a run that keeps them. It outlives the run.
class PairTable {
 public:
  explicit PairTable(const SearchRun& run);

  const PathLink* NewLink(Arc arc, const PathLink* next) { return links_.New<PathLink>(arc, next); }
  /// The path of an origin's search to its record, and from there on along a destination's search, if any.
  const PathLink* ChainOf(const SearchRecord* found_record, const SearchRecord* meeting_record);
  void Set(size_t origin, size_t destination, double cost, const PathLink* path);

  double CostOf(size_t origin, size_t destination) const { return pairs_[IndexOf(origin, destination)].cost; }
  std::vector<PathElement> PathOf(size_t origin, size_t destination) const;

 private:
  struct Pair {
    double cost = kNoCost;
    const PathLink* path = nullptr;
  };

  size_t IndexOf(size_t origin, size_t destination) const;
  std::vector<PathElement> WholeEdges(const std::vector<Arc>& arcs) const;

  const SearchNetwork& network_;
  bool travel_from_origins_;
  std::vector<SearchLocation> origins_;
  std::vector<SearchLocation> destinations_;
  std::vector<Pair> pairs_;
  BlockPool links_;
};

}  // namespace kovu::astar
