#pragma once

#include <chrono>
#include <cstdint>

namespace kovu::rz {

/// The work that a search object has done since it was made.
struct Metrics {
  double milliseconds = 0;
  int64_t adjacency_queries = 0;
  /// Searches that a contraction hierarchy answered: one for each leg, and one for each row of a matrix.
  int64_t hierarchy_searches = 0;
  /// Of those rows, the ones answered by a sweep down over the ancestors of the destinations, not by their buckets.
  int64_t hierarchy_target_sweeps = 0;
  /// Runs that took the plain searches where the hierarchy would have served, because their costs depend on the time
  /// of day, or because roads are closed.
  int64_t plain_for_time_of_day = 0;
  int64_t plain_for_road_closures = 0;

  Metrics& operator+=(const Metrics& other) {
    milliseconds += other.milliseconds;
    adjacency_queries += other.adjacency_queries;
    hierarchy_searches += other.hierarchy_searches;
    hierarchy_target_sweeps += other.hierarchy_target_sweeps;
    plain_for_time_of_day += other.plain_for_time_of_day;
    plain_for_road_closures += other.plain_for_road_closures;
    return *this;
  }
};

/// Adds its own lifetime to the metrics.
class Search_timer {
 public:
  explicit Search_timer(Metrics& metrics) : metrics_(metrics) {}
  Search_timer(const Search_timer&) = delete;
  ~Search_timer() { metrics_.milliseconds += std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }

 private:
  using Clock = std::chrono::steady_clock;

  Metrics& metrics_;
  Clock::time_point start_ = Clock::now();
};

}  // namespace kovu::rz
