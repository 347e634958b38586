/*
 * Builds small problems on a street grid and drives one solve through the engine's stages.
 * Test_problem gives each depot and order a node of its own, numbered by its index in the calc's
 * list of points, so that legs can be looked up. Solve finalizes the problem in its constructor,
 * so depots, orders and routes have to be complete by then. Its stages share one environment and
 * one solution, and run() takes them in order and checks each status.
 */
#include "tests/travexor/vrp/general/test_problem.h"

#include <cmath>

#include <gmock/gmock.h>

namespace VRP::Testing {

Impedance Grid_calc::get_impedance(int32_t from, int32_t to) const {
  // An odd leg holds for one direction only; the way back keeps its grid length unless it has an
  // entry too.
  if (const auto odd = odd_legs.find({from, to}); odd != odd_legs.end()) return odd->second;
  const double blocks = std::abs(nodes.at(from).x - nodes.at(to).x) + std::abs(nodes.at(from).y - nodes.at(to).y);
  return {Duration{blocks}, Distance{blocks}};
}

Depot& Test_problem::depot(Point at) {
  Depot& depot = *problem.add_depot(static_cast<int32_t>(problem.depots().size()));
  depot.location = at;
  // The size before the push_back is the index that the new point is about to get.
  depot.set_location(static_cast<int32_t>(calc.nodes.size()));
  calc.nodes.push_back(at);
  return depot;
}

Order& Test_problem::order(Point at, double dropoff) {
  Order& order = *problem.add_order(static_cast<int32_t>(problem.orders().size()) + 1);
  order.location = at;
  order.set_location(static_cast<int32_t>(calc.nodes.size()));
  order.set_dropoff_qty({dropoff});
  calc.nodes.push_back(at);
  return order;
}

Route& Test_problem::route(const Depot& depot, double capacity) {
  Route& route = *problem.add_route(static_cast<int32_t>(problem.routes().size()) + 1, calc);
  route.SetStartDepot(depot, Duration{0});
  route.SetEndDepot(depot, Duration{0});
  route.set_capacity({capacity, capacity});
  return route;
}

void Test_problem::preassign(Order& order, const Route& route, Assignment_rule rule) {
  // The place in the route is the count of items loaded so far, so it has to be read before the
  // push_back: 0 for the first order, 1 for the second.
  order.set_assignment_rule(rule, route.id, static_cast<int32_t>(loads[route.id].size()));
  loads[route.id].push_back({Stop_kind::kOrder, order.id});
}

Solve::Solve(Test_problem& input, const Environment::Interrupt* interrupt) : input_(input) {
  input.problem.set_impedance_calc_config({.largest_node = static_cast<int32_t>(input.calc.nodes.size()) - 1,
                                           .time_tolerance = 0x1p-23,
                                           .has_distance = true});
  input.problem.FinalizeProblem();
  environment_ = engine_.create_environment(input.problem, interrupt).object;
  initialized_ = environment_->initialize(input.overrides);
  solution_ = engine_.create_solution(*environment_);
}

Status Solve::load() {
  EXPECT_EQ(initialized_.status, Status::kOk);
  EXPECT_EQ(engine_.create_preprocess(*environment_)->execute(*solution_), Status::kOk);
  const Handle<Loader> loader = engine_.create_loader(*environment_);
  loader->reset();
  for (const auto& [route_id, items] : input_.loads) EXPECT_EQ(loader->set_route_stops(route_id, items), Status::kOk);
  return loader->execute(*solution_);
}

Solve& Solve::run() {
  EXPECT_EQ(load(), Status::kOk);
  EXPECT_THAT(construct(), testing::AnyOf(Status::kOk, Status::kRouteFixedOrderLeft));
  EXPECT_EQ(improve(), Status::kOk);
  EXPECT_EQ(postprocess(), Status::kOk);
  return *this;
}

// Order 3, a break and order 1 give "3 B 1"; a route with nothing between its depots gives an
// empty text.
std::string Solve::stops(int32_t route_id) const {
  std::string text;
  for (const Stop_export& stop : solution_->export_route(route_id).stops) {
    if (stop.kind == Stop_kind::kDepot) continue;
    if (!text.empty()) text += ' ';
    text += stop.kind == Stop_kind::kOrder ? std::to_string(stop.id) : stop.kind == Stop_kind::kBreak ? "B" : "R";
  }
  return text;
}

}  // namespace VRP::Testing
