/*
 * Runs preprocessing and construction on towns small enough to predict the routes by hand, and
 * looks at the order IDs and the diagnostics. construct_routes() takes a prepared town, finalizes
 * its problem and carries it through a fresh engine, so all changes to the town have to come
 * before that call.
 */
#include <gmock/gmock.h>

#include "tests/travexor/vrp/tsp/one_route.h"
#include "travexor/vrp/general/engine.h"

namespace VRP::General {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

struct Local_orders final : Environment::Solver_overrides {
  bool get_int(std::wstring_view name, int32_t& value, int32_t, int32_t) override {
    // False leaves every other setting at the engine's own value.
    if (name != L"OptimizeForLocalOrders") return false;
    value = 1;
    return true;
  }
};

struct Constructed {
  std::vector<std::vector<int32_t>> routes;  ///< Order IDs.
  std::vector<std::wstring> diagnostics;
};

Constructed construct_routes(One_route& town, Environment::Solver_overrides&& overrides = {}) {
  town.problem.set_impedance_calc_config(
      {.largest_node = static_cast<int32_t>(town.times.size()) - 1, .has_distance = true});
  town.problem.FinalizeProblem();
  Engine engine(std::pmr::get_default_resource());
  const auto environment = engine.create_environment(town.problem, nullptr).object;
  EXPECT_EQ(environment->initialize(overrides).status, Status::kOk);
  const auto solution = engine.create_solution(*environment);
  EXPECT_EQ(engine.create_preprocess(*environment)->execute(*solution), Status::kOk);
  EXPECT_EQ(engine.create_construction(*environment)->execute(*solution), Status::kOk);

  Constructed result{.diagnostics = solution->diagnostics()};
  for (const Route_export& route : solution->export_routes().routes) {
    // A route without orders still gets an entry, an empty one.
    auto& ids = result.routes.emplace_back();
    for (const Stop_export& stop : route.stops) {
      if (stop.kind == Stop_kind::kOrder) ids.push_back(stop.id);
    }
  }
  return result;
}

TEST(SimpleTspCandidateList, KeepsOrdersOfOneNodeTogetherAndThoseAtDepotsAtTheEnds) {
  One_route town({{0, 0}, {9, 0}, {6, 0}, {3, 0}});
  // The end depot moves to the node of order 1. Orders 3 and 4 then share node 3, and order 5
  // stands at the start depot, so the way from x = 0 to x = 9 gives 5, 3, 4, 2, 1.
  town.end.node = 1;
  town.add_order(3);
  town.add_order(0);
  const Constructed result = construct_routes(town);
  EXPECT_THAT(result.routes, ElementsAre(ElementsAre(5, 3, 4, 2, 1)));
  EXPECT_THAT(result.diagnostics, ElementsAre(HasSubstr(L"Simple_TSP_candidate_list")));
}

TEST(SimpleTsptwCandidateList, FollowsTheWindowsAndLeavesOutWhatCannotFit) {
  One_route town({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {-40, 0}});
  // From a start at 100, order 2 is reached at 120, order 1 at 130 and order 3 at 150, all in
  // time. Order 4 can be reached at 140 only by driving there directly, after which the other
  // windows are missed.
  town.route.workday.earliest_start = town.route.workday.latest_start = Duration{100};
  town.order(2).time_window.set(Duration{100}, Duration{120}, Duration{120});
  town.order(1).time_window.set(Duration{130}, Duration{135}, Duration{135});
  town.order(3).time_window.set(Duration{150}, Duration{160}, Duration{160});
  town.order(4).time_window.set(Duration{140}, Duration{140}, Duration{140});
  EXPECT_THAT(construct_routes(town).routes, ElementsAre(ElementsAre(2, 1, 3)));
}

TEST(MstClusteringCandidateList, GivesEachRouteOneVillage) {
  One_route town({{0, 0}, {600, 0}, {-500, 0}, {610, 0}, {-510, 0}});
  Route& second = *town.problem.add_route(1, town);
  for (Route* route : {&town.route, &second}) {
    route->start_depot = route->end_depot = &town.start;
    // A limit of 3 would allow an uneven split, so it is not the limit that puts two orders on
    // each route.
    route->max_order_count = 3;
  }
  town.problem.set_objective_params({.spatial_clustering = true});
  const Constructed result = construct_routes(town, Local_orders());
  EXPECT_THAT(result.routes, UnorderedElementsAre(UnorderedElementsAre(1, 3), UnorderedElementsAre(2, 4)));
  EXPECT_THAT(result.diagnostics, Contains(HasSubstr(L"MST_Clustering")));
}

}  // namespace
}  // namespace VRP::General
