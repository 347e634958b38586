#pragma once

#include "travexor/vrp/tsp/construction_algo.h"

namespace VRP::General::Simple_TSP {

/// Takes the quickest edges first, as long as they join up into one path from the route's start to its end.
class Greedy_algo final : public Construction_algo {
 public:
  using Construction_algo::Construction_algo;
  std::wstring_view get_name() const override { return L"Greedy_algo"; }

 private:
  double build_tour(std::span<const int32_t> nodes, Tour& tour) const override;
};

}  // namespace VRP::General::Simple_TSP
