#pragma once

#include "travexor/vrp/tsp/construction_algo.h"

namespace VRP::General::Simple_TSP {

/// Inserts the nodes in the given order, each at its cheapest place. Where the nodes fall into groups that cannot
/// reach each other, the largest group becomes the tour.
class Sequential_insertion_algo final : public Construction_algo {
 public:
  using Construction_algo::Construction_algo;
  std::wstring_view get_name() const override { return L"Sequential_insertion_algo"; }

 private:
  double build_tour(std::span<const int32_t> nodes, Tour& tour) const override;
};

}  // namespace VRP::General::Simple_TSP
