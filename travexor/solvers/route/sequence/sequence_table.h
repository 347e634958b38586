#pragma once

#include <unordered_map>

#include "travexor/solvers/route/route_job.h"

namespace kovu::route {

/// The new places of the stops, which are written when all routes have had their turn.
class SequenceTable {
 public:
  explicit SequenceTable(const RouteJob& job) : job_(job) {}

  void SetPlace(const Stop& stop, size_t sequence, bool reached) {
    places_[stop.object_id] = {static_cast<int32_t>(sequence), reached};
  }
  /// The stops of a solved route that took no part in it are numbered after all others.
  void NoteSolved(const RouteRequest& route);

  void Write();

 private:
  struct Place {
    int32_t sequence;
    bool reached;
  };

  std::wstring KeyOf(std::wstring_view route_name) const;

  const RouteJob& job_;
  std::unordered_map<int32_t, Place> places_;
  std::unordered_map<std::wstring, int32_t> last_numbers_;
};

}  // namespace kovu::route
