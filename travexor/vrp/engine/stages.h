#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "travexor/vrp/engine/solution.h"
#include "travexor/vrp/model/problem.h"

namespace VRP {

/// One stage of a solve. The stages run in the order in which they are declared here.
class Algorithm : public Disposable_base {
 public:
  virtual Status execute(Solution& solution) = 0;
};

/// Evaluates every route without orders, so that the solution shows which ones are infeasible in themselves.
class Preprocess : public Algorithm {};

struct Load_item {
  Stop_kind kind = Stop_kind::kOrder;
  int32_t id = 0;  ///< For a renewal, its depot's ID.
};

/// Puts pre-assigned stops into their routes.
class Loader : public Algorithm {
 public:
  explicit Loader(const Problem& problem) : problem_(problem) {}

  /// Empties every route.
  virtual Status reset() = 0;

  /// Gives the stops between a route's depots, once per route, before `execute`.
  Status set_route_stops(int32_t route_id, std::vector<Load_item> items);

 protected:
  const std::map<int32_t, std::vector<Load_item>>& route_stops() const { return route_stops_; }

 private:
  const Problem& problem_;
  std::map<int32_t, std::vector<Load_item>> route_stops_;
};

/// Inserts the orders that are in no route yet.
class Construction : public Algorithm {};

/// Moves orders within and between routes.
class Improvement : public Algorithm {};

/// Gives the routes their final order.
class Postprocess : public Algorithm {};

}  // namespace VRP
