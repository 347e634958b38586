#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "engines/search/sa_search.h"

namespace kovu::sa {

/// The parts of one search, handed from the thread that searches to the one that stores their lines while the search
/// goes on, a batch at a time and in their order. The parts of an edge come in one batch.
class PartStream {
 public:
  explicit PartStream(const Graph& graph) : graph_(graph) {}

  /// On the searching thread.
  void Put(std::vector<rz::ServiceAreaEdge> parts);
  /// Once the search has given all its parts, or has failed.
  void Close();

  /// The next batch; waits for one, and answers none once the stream is closed and all are taken.
  std::optional<std::vector<rz::ServiceAreaEdge>> Next();
  /// The next batch if one has come.
  std::optional<std::vector<rz::ServiceAreaEdge>> NextIfCome();
  /// The edges that the parts put so far lie on.
  size_t EdgesPut() const;

 private:
  std::optional<std::vector<rz::ServiceAreaEdge>> TakeFront();

  const Graph& graph_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<rz::ServiceAreaEdge>> waiting_;
  size_t edges_ = 0;
  bool closed_ = false;
};

}  // namespace kovu::sa
