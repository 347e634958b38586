/*
 * Builds a tour in passes: each one starts from the bare route ends and takes on the nodes that
 * the passes before it refused.
 */
#include "travexor/vrp/tsp/sequential_insertion_algo.h"

#include <utility>

#include "travexor/vrp/tsp/insertion_tour.h"

namespace VRP::General::Simple_TSP {

double Sequential_insertion_algo::build_tour(std::span<const int32_t> nodes, Tour& tour) const {
  std::vector<int32_t> remaining(nodes.begin(), nodes.end());
  double travel_time = 0;
  // Three refused nodes make a tour of five at most, so against a tour of five or more no further
  // pass is tried.
  while (remaining.size() + 2 > tour.size()) {
    Insertion_tour pass(context());
    std::vector<int32_t> refused;
    for (const int32_t node : remaining) {
      if (!pass.insert(node)) refused.push_back(node);
    }
    if (pass.tour().size() > tour.size()) {
      tour = pass.tour();
      travel_time = pass.travel_time();
    }
    if (refused.size() == remaining.size()) break;
    remaining = std::move(refused);
  }
  return travel_time;
}

}  // namespace VRP::General::Simple_TSP
