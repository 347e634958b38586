#pragma once

#include <optional>
#include <span>
#include <vector>

#include "travexor/search/multi_astar_search.h"
#include "travexor/snap/hidden_markov_model.h"
#include "travexor/snap/snap_engine.h"
#include "travexor/snap/snap_timings.h"

namespace kovu::snap {

/// The many-to-many search between the states of two observations: one search per step serves every pair, each
/// origin bounded by its own cutoff. It measures in the travel mode's distance attribute and keeps to its restrictions
/// and U-turn policy.
class StateSearch {
 public:
  explicit StateSearch(const SnapToRoadsEngine& engine);

  void FindCandidatePaths(std::span<const GPSPointState> origins, std::span<const GPSPointState> destinations,
                          SnapTimer& timer);

  bool solved() const { return solved_; }
  size_t origin_count() const { return origins_.size(); }
  size_t destination_count() const { return destinations_.size(); }
  UTurnPolicy u_turn_policy() const { return u_turn_policy_; }

  /// None without a route.
  std::optional<double> Cost(size_t origin, size_t destination) const;
  /// In the order of travel; empty without a route.
  std::vector<PathElement> Path(size_t origin, size_t destination) const;
  /// The route as segments of edge elements in their digitized direction, from the origin's place to the
  /// destination's; no segments and cost 0 without one.
  StateRoute BuildStateRoute(size_t origin, size_t destination) const;
  /// The search log that the settings ask for and that could not be started, given once.
  std::optional<UnwrittenLog> TakeUnwrittenLog() { return search_.TakeUnwrittenLog(); }

 private:
  MultiAStarSearch search_;
  UTurnPolicy u_turn_policy_;
  std::vector<SearchLocation> origins_;
  std::vector<SearchLocation> destinations_;
  bool solved_ = false;
};

/// Time, speed and distance travelled between two observations, from their timestamps and speeds.
struct TravelAttributes {
  std::optional<double> travel_time;      ///< Seconds.
  std::optional<double> average_speed;    ///< Meters per second.
  std::optional<double> travel_distance;  ///< Meters.
};

TravelAttributes ComputeTravelAttributes(const std::vector<GPSPoint>& observations, size_t a, size_t b);

/// The transition log-probabilities of one step: an exponential distribution, with a mean of 10 m, of how much the
/// route between two states differs from the straight distance between their points, made more negative by heading
/// mismatches, U-turns inside a route and reversals at its start.
class TransitionCalculator {
 public:
  TransitionCalculator(HiddenMarkovModel& hmm, Ref<SpatialReference> reference, StateSearch& search,
                       double units_per_meter, SnapToRoadsTimings& timings);

  /// Row i, column j: from state i of `prev` to state j of `cur`.
  const std::vector<std::vector<double>>& ComputeTransitionProbabilities(size_t prev, size_t cur);

 private:
  void SetArrivalDirections(size_t prev);
  double Transition(size_t prev, size_t cur, size_t i, size_t j, double straight) const;
  void LogStep(size_t prev, size_t cur, double straight, const TravelAttributes& attributes) const;

  HiddenMarkovModel& hmm_;
  Ref<SpatialReference> reference_;
  StateSearch& search_;
  double units_per_meter_;
  SnapToRoadsTimings& timings_;
  std::vector<std::vector<double>> matrix_;
};

}  // namespace kovu::snap
