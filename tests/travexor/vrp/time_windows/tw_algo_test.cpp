/*
 * Tests the time window algorithms on thousands of small random routes, once for each mode.
 * Random_day draws a whole problem from a seed and initializes a folder on it, and its drive() is
 * an independent simulation of one start time. The first test compares evaluate() with the best of
 * all whole starts. The second changes some stops, inserts one, and compares evaluate_insertion()
 * with a full evaluation of the resulting route. Costs are compared for equality, which whole
 * times and weights in quarters allow.
 */
#include "travexor/vrp/general/tw_algo.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/travexor/vrp/tsp/one_route.h"
#include "travexor/vrp/general/folder.h"

namespace VRP::General {
namespace {

constexpr int kOrderCount = 5;
constexpr int kRounds = 3000;

/// A random route for one of the algorithms. All times are whole numbers, so that trying every whole start finds the
/// best one, and results can be compared exactly.
class Random_day {
 public:
  Random_day(Time_window_mode mode, int seed) : mode_(mode), random_(seed) {
    town_.randomize_times(random_, 8);
    // Multiples of a quarter are exact in binary, so weighted sums of whole times carry no
    // rounding.
    weight = mode == Time_window_mode::kGeneral ? 0.25 * draw(1, 10) : 2;
    Workday& workday = town_.route.workday;
    workday.earliest_start = Duration{double(draw(0, 10))};
    workday.latest_start = workday.earliest_start + Duration{one_in(4) ? 0.0 : draw(1, 60)};
    if (one_in(3)) workday.max_total_time = Duration{double(draw(50, 110))};
    town_.route.start_depot_service_time = draw(0, 2);
    town_.route.end_depot_service_time = draw(0, 2);
    if (one_in(3)) town_.start.time_window = start_depot_window(workday.latest_start.value);
    // At least one typical window is needed for the folder to choose the wanted mode, which the
    // check at the end of the constructor confirms.
    town_.end.time_window = window_at(kOrderCount + 1, true);
    for (int id = 1; id <= kOrderCount; ++id) randomize_order(town_.order(id));

    town_.problem.set_objective_params({.violation_weight = weight});
    town_.problem.FinalizeProblem();
    Environment::Solver_overrides defaults;
    folder_.initialize(defaults);
    EXPECT_EQ(folder_.time_window_mode(), mode);
  }

  // Both ends are included, and most must not be below least.
  int draw(int least, int most) { return least + static_cast<int>(random_() % (most - least + 1)); }
  bool one_in(int count) { return draw(1, count) == 1; }

  /// A window of a kind that the algorithm takes. A typical one is such that only this algorithm takes it.
  Time_window window_at(int position, bool typical = false) {
    Time_window window;
    if (!typical && one_in(5)) return window;
    // Openings move 12 later with each position, so that visiting the stops in order is often
    // feasible: position 3 opens between 36 and 66.
    window.earliest = 12 * position + draw(0, 30);
    window.latest = window.earliest + draw(0, 35);
    // Each side of the gap moves in by at most 5, so a window longer than 10 leaves a gap of at
    // least 1.
    if (mode_ != Time_window_mode::kSoft && window.latest - window.earliest > 10 && one_in(2)) {
      window.gap_start = window.earliest + draw(0, 5);
      window.gap_end = window.latest - draw(0, 5);
    }
    if (mode_ == Time_window_mode::kHard) window.hard_latest = window.latest;
    if (mode_ == Time_window_mode::kGeneral && (typical || !one_in(3))) {
      // As a number, typical is 0 or 1, so a typical window closes hard at least 1 after its
      // latest time and is neither purely soft nor purely hard.
      window.hard_latest = window.latest + draw(typical, 20);
    }
    // This has to follow the gap, whose end is counted back from a finite latest time.
    if (!typical && one_in(8)) window.latest = window.hard_latest = kInfinity;
    // The kind depends on all the bounds, so it is set last.
    window.classify();
    return window;
  }

  std::vector<Stop> order_stops() {
    std::vector<Stop> stops;
    for (Order_record& order : folder_.orders()) stops.push_back(Stop::of_order(order));
    return stops;
  }

  /// Not yet evaluated.
  Route_sequence route_of(const std::vector<Stop>& stops) const {
    Route_sequence sequence(folder_, town_.route);
    sequence.assign(stops);
    return sequence;
  }

  /// Wait plus weighted violation of a route from one start; nothing if that breaks a rule.
  std::optional<double> drive(const Route_sequence& sequence, double start) const {
    // The route must end within the longest total time from its start; outbound times of the stops
    // can only tighten this. Node 0 is the start depot, so the first leg takes no time.
    double time = start, cost = 0, must_end = start + town_.route.workday.max_total_time.value;
    int32_t node = 0;
    for (const Stop& stop : sequence.stops()) {
      const Time_window& window = stop.time_window;
      time += town_.times[node][stop.node];
      // The inbound time limits the start of the whole route, not the arrival at the stop.
      if (time > window.hard_latest || start < stop.inbound_arrive_time()) return std::nullopt;
      double begin = std::max(time, window.earliest);
      // Beginning exactly at either edge of the gap is allowed. With a gap from 15 to 20, an
      // arrival at 17 begins at 20 and waits 3, while one at 15 begins at once.
      if (window.gap_start < begin && begin < window.gap_end) begin = window.gap_end;
      // Lateness is counted from the arrival: 33 against a latest time of 30 costs 3 times the
      // weight.
      cost += begin - time + weight * std::max(0.0, time - window.latest);
      time = begin + stop.service_time;
      must_end = std::min(must_end, stop.outbound_depart_time());
      node = stop.node;
    }
    return time <= must_end ? std::optional(cost) : std::nullopt;
  }

  double weight;

 private:
  Time_window start_depot_window(double latest_start) {
    const Time_window window = window_at(-1);
    // The window is kept only if its opening, or the end of its gap, is no later than the latest
    // start. With a gap ending at 12 and a latest start of 11, the depot gets an open window
    // instead.
    const bool opens_in_time = (window.has_gap() ? window.gap_end : window.earliest) <= latest_start;
    return opens_in_time ? window : Time_window{};
  }

  void randomize_order(Order& order) {
    order.time_window = window_at(order.id);
    order.service_time = draw(0, 6);
    if (one_in(12)) order.inbound_arrive_time = draw(0, 40);
    if (one_in(12)) order.outbound_depart_time = draw(80, 130);
  }

  Time_window_mode mode_;
  std::mt19937 random_;
  One_route town_{kOrderCount};
  // Built on the town's problem, so it has to be declared after the town; members are constructed
  // in the order of declaration.
  Folder folder_{town_.problem, nullptr};
};

class TwAlgo : public testing::TestWithParam<Time_window_mode> {};

// Test names end in /0 for soft, /1 for hard and /2 for general.
INSTANTIATE_TEST_SUITE_P(, TwAlgo,
                         testing::Values(Time_window_mode::kSoft, Time_window_mode::kHard, Time_window_mode::kGeneral));

TEST_P(TwAlgo, TakesTheEarliestBestOfAllStarts) {
  int feasible = 0;
  for (int seed = 0; seed < kRounds; ++seed) {
    SCOPED_TRACE(seed);
    Random_day day(GetParam(), seed);
    Route_sequence route = day.route_of(day.order_stops());
    const Workday& workday = route.definition().workday;
    double best_cost = kInfinity, best_start = 0;
    for (double start = workday.earliest_start.value; start <= workday.latest_start.value; ++start) {
      const double cost = day.drive(route, start).value_or(kInfinity);
      // The strict comparison keeps the earliest of equally good starts, and it has to run before
      // the best cost is lowered.
      if (cost < best_cost) best_start = start;
      best_cost = std::min(best_cost, cost);
    }

    // No violation flags must mean that some whole start is feasible, and the other way round.
    ASSERT_EQ(route.evaluate() == 0, best_cost < kInfinity);
    if (best_cost == kInfinity) continue;
    ++feasible;
    ASSERT_EQ(route.totals().wait_time + day.weight * route.totals().violation_time, best_cost);
    ASSERT_EQ(route[0].arrival(), best_start);
    ASSERT_EQ(route.stops().back().departure() - best_start, route.totals().total_time);
  }
  // Both outcomes have to occur, or the comparison above would prove little: more than 600
  // feasible routes, but not all 3000.
  EXPECT_GT(feasible, kRounds / 5);
  EXPECT_LT(feasible, kRounds);
}

TEST_P(TwAlgo, AnInsertionWithChangedStopsAgreesWithSchedulingAfresh) {
  int feasible = 0;
  for (int seed = 0; seed < kRounds; ++seed) {
    SCOPED_TRACE(seed);
    Random_day day(GetParam(), seed);
    std::vector<Stop> stops = day.order_stops();
    const int position = day.draw(1, kOrderCount);
    const Stop added = stops[position - 1];
    stops.erase(stops.begin() + position - 1);
    Route_sequence current = day.route_of(stops);
    if (current.evaluate() != 0) continue;
    // The insertion is evaluated against the schedule of the route as it is before any change, so
    // schedule() comes before the changes below.
    const auto algo = make_tw_algo(GetParam(), day.weight);
    algo->schedule(current);

    std::vector<Changed_stop> before, after;
    // Positions count in the route without the added stop, where 0 is the start depot; the list
    // holds orders only, hence at - 1.
    for (int at = 1; at < kOrderCount; ++at) {
      if (!day.one_in(4)) continue;
      stops[at - 1].time_window = day.window_at(at);
      stops[at - 1].service_time = day.draw(0, 6);
      (at < position ? before : after).push_back({at, stops[at - 1].time_window, stops[at - 1].service_time});
    }
    // Inserted after the changes, since their positions are those of the shorter route.
    stops.insert(stops.begin() + position - 1, added);
    Route_sequence changed = day.route_of(stops);
    const bool fits = changed.evaluate() == 0;

    // The caller of evaluate_insertion() supplies the running time and the inbound and outbound
    // limits of the new route, while the algorithm has to work out waits, violations and total
    // time.
    Route_totals totals = current.totals();
    totals.running_time = 0;
    for (const Stop& stop : changed.stops()) totals.running_time += stop.leg_travel_time + stop.service_time;
    totals.inbound_limit = std::max(totals.inbound_limit, added.inbound_arrive_time());
    totals.outbound_limit = std::min(totals.outbound_limit, added.outbound_depart_time());
    // Insertions whose totals already break a limit are left out, so the algorithm is asked only
    // about totals that pass.
    if (limit_flags(changed.definition().workday, totals) != 0) continue;
    std::vector<double> arrivals(current.size()), departures(current.size());
    Tw_insertion insertion{
        added,    position,  changed[position].leg_travel_time, changed[position + 1].leg_travel_time, before, after,
        arrivals, departures};
    // The clone must bring the schedule with it, as schedule() ran on the original only.
    ASSERT_EQ(algo->clone()->evaluate_insertion(current, insertion, totals) == 0, fits);
    if (!fits) continue;

    ++feasible;
    ASSERT_EQ(totals.total_time, changed.totals().total_time);
    ASSERT_EQ(totals.wait_time, changed.totals().wait_time);
    ASSERT_EQ(totals.violation_time, changed.totals().violation_time);
    ASSERT_EQ(totals.violation_count, changed.totals().violation_count);
    // The algorithm fills in times for the stops of the current route; with those of the added
    // stop put in place, both lists line up with the changed route.
    arrivals.insert(arrivals.begin() + position, insertion.arrival);
    departures.insert(departures.begin() + position, insertion.departure);
    for (int at = 0; at < changed.size(); ++at) {
      ASSERT_EQ(arrivals[at], changed[at].arrival());
      ASSERT_EQ(departures[at], changed[at].departure());
    }
  }
  EXPECT_GT(feasible, kRounds / 10);
}

}  // namespace
}  // namespace VRP::General
