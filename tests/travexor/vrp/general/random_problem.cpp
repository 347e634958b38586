/*
 * Draws random routing problems from a seeded Mersenne Twister and hands them over as a
 * Test_problem. Generator keeps the problem under construction in input_; mixed(), tour() and
 * local() fill it in and move it out, so one Generator serves one such call. Steps build on
 * earlier ones: pre-assignment needs a route, and the odd legs are spread over the nodes that
 * exist by then. The draws share one sequence, so adding, dropping or reordering one changes what
 * follows it for the same seed, including the seeds that tests name.
 */
#include "tests/travexor/vrp/general/random_problem.h"

#include <random>

namespace VRP::Testing {
namespace {

// kSoft sets no hard end, kHard puts it at latest, and kMixed decides window by window, at times
// up to 30 after latest.
enum class Windows { kNone, kSoft, kHard, kMixed };

/// All numbers are whole, so that sums are exact.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed), windows_(static_cast<Windows>(seed % 4)) {}

  std::unique_ptr<Test_problem> mixed() {
    depots_ = {&input_->depot(point()), &input_->depot(point())};
    if (windows_ != Windows::kNone && chance(30)) depots_[1]->time_window = window(10, 900);
    for (int i = pick(1, 4); i > 0; --i) add_route();
    for (int i = pick(8, 18); i > 0; --i) add_order();
    for (int i = pick(0, 3); i > 0; --i) add_pair();
    preassign();
    add_odd_legs();
    const bool clustering = input_->zones.empty() && chance(40);
    input_->problem.set_objective_params({clustering, number(1, 3), 1, clustering || chance(50) ? 0.5 : 0});
    return std::move(input_);
  }

  std::unique_ptr<Test_problem> tour() {
    Route& route = input_->route(input_->depot(point()));
    if (chance(40))
      route.SetEndDepot(chance(50) ? input_->problem.virtual_depot() : input_->depot(point()), Duration{0});
    const double start = number(0, 20);
    route.SetWorkday({Duration{start}, Duration{start + (chance(50) ? number(1, 80) : 0)}, Duration{limit(50, 200)},
                      Duration{limit(300, 450)}, Duration{limit(150, 300)}, Distance{limit(150, 300)}});
    for (int i = pick(6, 24); i > 0; --i) {
      Order& order = input_->order(point());
      order.SetSvcTime(Duration{number(0, 8)});
      const double earliest = number(0, 220);
      if (windows_ != Windows::kNone && chance(55)) order.time_window = window(earliest, earliest + number(30, 120));
      if (chance(3)) order.set_inbound_arrive_outbound_depart_time(Duration{number(0, 40)}, Duration{limit(200, 350)});
      // order.node is the upper bound, so the draw hits a node that exists, perhaps the order's
      // own. This gives stops that share a node.
      if (chance(15)) order.set_location(pick(0, order.node));
    }
    add_odd_legs();
    return std::move(input_);
  }

  std::unique_ptr<Test_problem> local(int order_count) {
    const Depot& depot = input_->depot({300, 300});
    // 90 orders get 90 / 12 + 1 = 8 routes with 16 places each, 128 in total, so the order limit
    // never leaves too few places.
    for (int i = 0; i < order_count / 12 + 1; ++i) input_->route(depot, 60).set_max_num_orders(16);
    for (int i = 0; i < order_count; ++i) {
      Order& order = input_->order({number(0, 600), number(0, 600)}, number(1, 6));
      order.SetSvcTime(Duration{number(0, 5)});
      // The first order has no predecessor to join. Later ones pick among ids 1 to i, the orders
      // made so far without the new one.
      if (i == 0 || !chance(25)) continue;
      const Order& neighbor = *input_->problem.find_order(pick(1, i));
      order.set_location(neighbor.node);
      order.location = neighbor.location;
    }
    input_->problem.set_objective_params({.spatial_clustering = true, .zone_weight = 3});
    return std::move(input_);
  }

 private:
  // Both ends are included, and high must not be below low. A raw number of 10 gives pick(1, 4) =
  // 1 + 10 % 4 = 3. Taking the remainder keeps the draws the same across standard libraries, which
  // std::uniform_int_distribution does not promise.
  int pick(int low, int high) { return low + static_cast<int>(random_() % (high - low + 1)); }
  double number(int low, int high) { return pick(low, high); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  double limit(int low, int high) { return chance(35) ? number(low, high) : kInfinity; }
  Point point() { return {number(0, 40), number(0, 40)}; }

  // A split window loses its middle: 50 to 80 gets a gap from 60 to 70. This needs more than 20
  // between the ends, and the caller that allows splitting gives at least 30. classify() comes
  // last, when the fields have their final values.
  Time_window window(double earliest, double latest, bool may_split = false) {
    Time_window result{.earliest = earliest, .latest = latest};
    if (windows_ == Windows::kHard) result.hard_latest = latest;
    if (windows_ == Windows::kMixed && chance(70)) result.hard_latest = latest + (chance(50) ? 0 : number(1, 30));
    if (windows_ != Windows::kSoft && may_split && chance(35)) {
      result.gap_start = earliest + 10;
      result.gap_end = latest - 10;
    }
    result.classify();
    return result;
  }

  void add_route() {
    Route& route = input_->route(*depots_[0], number(12, 40));
    route.SetStartDepot(chance(10) ? input_->problem.virtual_depot() : *depots_[chance(25)], Duration{number(0, 5)});
    route.SetEndDepot(chance(10) ? input_->problem.virtual_depot() : *depots_[chance(25)], Duration{number(0, 5)});
    const double start = number(0, 20);
    route.SetWorkday({Duration{start}, Duration{start + (chance(50) ? number(1, 80) : 0)}, Duration{limit(50, 200)},
                      Duration{limit(300, 450)}, Duration{limit(150, 300)}, Distance{limit(150, 300)}});
    route.SetCostParams({number(0, 50), number(1, 2), number(2, 4), number(0, 2)});
    if (chance(40)) route.set_max_num_orders(pick(4, 9));
    if (chance(50)) route.add_specialty(1);
    if (chance(15)) route.zone = &input_->zones.emplace_back(number(20, 35), chance(50));
    for (const Depot* depot : depots_) {
      if (chance(35)) route.add_renewal(*depot, Duration{number(0, 8)});
    }
    if (chance(55)) add_breaks(route);
  }

  void add_breaks(Route& route) {
    const auto kind = static_cast<Break_kind>(pick(windows_ == Windows::kNone ? 1 : 0, 2));
    const int count = pick(1, 3);
    for (int i = 0; i < count; ++i) {
      Break rest{.id = i, .kind = kind, .duration = Duration{number(3, 10)}, .is_paid = chance(50)};
      if (kind == Break_kind::kTimeWindow) rest.time_window = window(60 + 70 * i, 105 + 70 * i);
      if (kind == Break_kind::kMaxTravelTime) rest.limit = Duration{number(45, 90)};
      // Work time runs on through breaks, so the limits rise: 70 to 90, 140 to 160, 210 to 230.
      // Travel time starts again after a break and needs no such rise.
      if (kind == Break_kind::kMaxWorkTime) rest.limit = Duration{70 * (i + 1) + number(0, 20)};
      if (kind != Break_kind::kTimeWindow && i == count - 1) rest.final_limit = rest.limit;
      route.add_break(rest);
    }
  }

  Order& add_visit() {
    Order& order = input_->order(point());
    order.SetSvcTime(Duration{number(0, 8)});
    if (windows_ != Windows::kNone && chance(55)) {
      const double earliest = number(0, 220);
      order.time_window = window(earliest, earliest + number(30, 120), /*may_split=*/true);
    }
    if (chance(10)) order.set_revenue(number(1, 20));
    return order;
  }

  void add_order() {
    Order& order = add_visit();
    if (chance(75)) order.set_dropoff_qty({number(0, 9), number(0, 9)});
    if (chance(40)) order.set_pickup_qty({number(0, 9), number(0, 9)});
    if (chance(10)) order.add_specialty(1);
    if (chance(10)) order.anchor_rule = chance(50) ? Anchor_rule::kFirst : Anchor_rule::kLast;
    if (chance(10)) order.set_inbound_arrive_outbound_depart_time(Duration{number(0, 40)}, Duration{limit(200, 350)});
    if (chance(7)) order.set_assignment_rule(Assignment_rule::kPreserveRoute, 1, std::nullopt);
  }

  /// Sometimes twice, as interchangeable pairs.
  void add_pair() {
    Order& first = add_visit();
    Order& second = add_visit();
    first.pickup = second.dropoff = {number(1, 8), number(0, 8)};
    const double max_transit = chance(60) ? number(50, 130) : kInfinity;
    // The twins are copied before the originals are paired, so they do not inherit a pair that
    // belongs to the originals.
    if (chance(30)) input_->problem.add_order_pair(&twin_of(first), &twin_of(second), Duration{max_transit});
    input_->problem.add_order_pair(&first, &second, Duration{max_transit});
  }

  // The copy overwrites the new order's id as well, so the id is saved first and put back; two
  // orders with one id could not be told apart.
  Order& twin_of(const Order& order) {
    Order& twin = input_->order(order.location);
    const int32_t id = twin.id;
    twin = order;
    twin.id = id;
    return twin;
  }

  /// Two light orders next to the depot, which any route can take.
  void preassign() {
    // mixed() builds at least one route, so route 1 exists. The two orders are forced onto it, so
    // a zone, which might bar their location, rules them out.
    const Route& route = *input_->problem.find_route(1);
    if (!chance(40) || route.zone) return;
    const Point near = route.start_depot->is_virtual() ? route.end_depot->location : route.start_depot->location;
    input_->preassign(input_->order({near.x + 2, near.y}, 1), route);
    input_->preassign(input_->order({near.x + 1, near.y}, 1), route);
  }

  /// Slow legs and missing ones between orders, so that neither symmetry nor the triangle inequality holds.
  void add_odd_legs() {
    // The two highest nodes and nodes 0 and 1 keep their regular legs: with 20 nodes the draw runs
    // from 2 to 17. Legs are directed, so changing 3 to 7 leaves 7 to 3 as it is.
    const int last = static_cast<int>(input_->calc.nodes.size()) - 3;
    for (int i = 0; i < 25; ++i) {
      const std::pair leg{pick(2, last), pick(2, last)};
      if (leg.first == leg.second) continue;
      input_->calc.odd_legs[leg] =
          chance(30) ? Impedance::unreachable() : Impedance{Duration{number(1, 90)}, Distance{number(1, 90)}};
    }
  }

  std::mt19937 random_;
  Windows windows_;
  std::unique_ptr<Test_problem> input_ = std::make_unique<Test_problem>(2);
  std::vector<Depot*> depots_;
};

}  // namespace

std::unique_ptr<Test_problem> random_problem(unsigned seed) { return Generator(seed).mixed(); }

std::unique_ptr<Test_problem> random_tour_problem(unsigned seed) { return Generator(seed).tour(); }

std::unique_ptr<Test_problem> random_local_problem(unsigned seed, int order_count) {
  return Generator(seed).local(order_count);
}

}  // namespace VRP::Testing
