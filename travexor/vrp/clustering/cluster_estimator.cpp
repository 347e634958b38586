/*
 * Estimates a route's time as the service time of the clusters plus the travel time of a tour
 * through their locations. Each head stands for itself and its merged nodes, so no head may be
 * merged into another one passed with it.
 */
#include "travexor/vrp/clustering/cluster_estimator.h"

#include <array>

#include "travexor/vrp/tsp/insertion_tour.h"

namespace VRP::General {
namespace {

std::vector<int32_t> locations_of(Cluster_estimator::Heads heads) {
  std::vector<int32_t> locations;
  for (const Cluster_node* head : heads) {
    locations.push_back(head->id);
    for (const Cluster_node* member : head->merged) locations.push_back(member->id);
  }
  return locations;
}

double service_time_of(Cluster_estimator::Heads heads) {
  double total = 0;
  // The load of a head already includes its merged nodes.
  for (const Cluster_node* head : heads) total += head->load.service_time;
  return total;
}

std::vector<int32_t> without_depots(const Tour& tour) { return {tour.begin() + 1, tour.end() - 1}; }

}  // namespace

Cluster_estimate Cluster_estimator::cheapest_insertion_time(Heads heads) const {
  Insertion_tour growing(context_);
  std::vector<int32_t> unplaced;
  for (const int32_t location : locations_of(heads)) {
    if (!growing.insert(location)) unplaced.push_back(location);
  }
  Cluster_estimate estimate{unplaced.empty() ? service_time_of(heads) + growing.travel_time() : kInfinity,
                            without_depots(growing.tour())};
  // Locations without a place still go at the end, so that a route made from this tour loses none
  // of them.
  estimate.tour.insert(estimate.tour.end(), unplaced.begin(), unplaced.end());
  return estimate;
}

Cluster_estimate Cluster_estimator::estimate_cluster_time(Heads heads) {
  if (context_.settings->use_simple_tsp_in_insertion) {
    const double service_time = service_time_of(heads);
    // The solver gets what service leaves of the limit: 480 less 300 of service gives 180.
    const double budget = context_.settings->three_opt_use_max_time ? limits_.max_time - service_time : 0;
    const std::vector<int32_t> locations = locations_of(heads);
    Tour tour;
    const double travel_time = solver_.solve(locations, tour, budget);
    // The time of a tour that leaves locations out says nothing about the cluster.
    if (tour.size() == locations.size() + 2) return {service_time + travel_time, without_depots(tour), true};
  }
  Cluster_estimate estimate = cheapest_insertion_time(heads);
  // Marked precise even though it comes from insertion, so that make_precise() does not repeat the
  // work.
  estimate.precise = true;
  return estimate;
}

void Cluster_estimator::make_precise(Cluster_node& head) {
  if (!head.estimate.precise) head.estimate = estimate_cluster_time(std::array{&head});
}

}  // namespace VRP::General
