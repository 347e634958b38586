/*
 * Finds the cheapest place by trying the node in every leg, then splits that leg in two.
 */
#include "travexor/vrp/tsp/insertion_tour.h"

#include <cmath>

namespace VRP::General {

bool Insertion_tour::insert(int32_t node) {
  struct Place {
    int leg = -1;
    double increase = kInfinity;
    double in = 0;
    double out = 0;
  } best;
  for (int leg = 0; leg < std::ssize(legs_); ++leg) {
    const double in = context_.time(tour_[leg], node);
    const double out = context_.time(node, tour_[leg + 1]);
    const double increase = (in - legs_[leg]) + out;
    if (std::isfinite(increase) && increase < best.increase) best = {leg, increase, in, out};
  }
  if (best.leg < 0) return false;

  legs_[best.leg] = best.in;
  // The old leg's entry now holds the way in, so `legs_` stays one shorter than `tour_` and
  // `legs_[i]` still starts at `tour_[i]`.
  legs_.insert(legs_.begin() + best.leg + 1, best.out);
  tour_.insert(tour_.begin() + best.leg + 1, node);
  travel_time_ += best.increase;
  return true;
}

}  // namespace VRP::General
