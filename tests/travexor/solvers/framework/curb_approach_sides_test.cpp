/*
 * Holds ResolveCurbApproachOrders to the answers of an exhaustive search. RandomRun makes short
 * runs of stops, BruteForce tries both sides of each kNoUTurn stop, CostOf tries each whole start
 * time, and Drive adds up waiting, lateness and legs. The sides written into the stops are costed
 * by the same CostOf, so another choice of equal cost passes too. The second test fixes which side
 * wins when two costs nearly tie.
 */
#include "travexor/solvers/framework/curb_approach_sides.h"

#include <gtest/gtest.h>

#include <random>

namespace kovu {
namespace {

using Entries = std::vector<SideTableEntry>;
using enum CurbApproach;

constexpr double kFactor = 10;
constexpr double kInfeasible = std::numeric_limits<double>::infinity();

/// Drives the run with fixed sides from one stop on, trying each window.
double Drive(const Entries& stops, const std::vector<bool>& on_right, size_t at, double time) {
  if (at == stops.size()) return 0;
  const SideTableEntry& stop = stops[at];
  // The last stop has no next side, so its leg is read from a_to_a or b_to_a.
  const bool to_right = at + 1 < stops.size() && on_right[at + 1];
  const double leg = on_right[at] ? (to_right ? stop.b_to_b : stop.b_to_a) : (to_right ? stop.a_to_b : stop.a_to_a);
  if (leg < 0) return kInfeasible;
  if (stop.window_count == 0) return leg + Drive(stops, on_right, at + 1, time + leg);
  double best = kInfeasible;
  for (const auto& window : std::span(stop.windows, stop.window_count)) {
    // Arrival between end and limit is allowed at ten per unit: at 112 in a window that ends at
    // 110, lateness adds 20. If the limit of every window has passed, the cost stays infinite.
    if (time > window.limit) continue;
    const double wait = std::max(0.0, window.start - time);
    const double lateness = kFactor * std::max(0.0, time - window.end);
    best = std::min(best, wait + lateness + leg + Drive(stops, on_right, at + 1, time + wait + leg));
  }
  return best;
}

/// All times are whole, so a whole start is among the best.
double CostOf(const Entries& stops, const std::vector<bool>& on_right, int earliest, int latest) {
  double best = kInfeasible;
  for (int start = earliest; start <= latest; ++start) best = std::min(best, Drive(stops, on_right, 0, start));
  return best;
}

double BruteForce(const Entries& stops, std::vector<bool> on_right, int earliest, int latest) {
  if (on_right.size() == stops.size()) return CostOf(stops, on_right, earliest, latest);
  const CurbApproach approach = stops[on_right.size()].curb_approach;
  on_right.push_back(approach == kRightSide);
  const double cost = BruteForce(stops, on_right, earliest, latest);
  if (approach != kNoUTurn) return cost;
  on_right.back() = true;
  return std::min(cost, BruteForce(stops, on_right, earliest, latest));
}

Entries RandomRun(std::mt19937& random) {
  const auto upto = [&](int most) { return std::uniform_int_distribution(0, most)(random); };
  const auto leg = [&] { return upto(11) == 0 ? -1.0 : upto(16); };
  Entries stops(1 + upto(5));
  for (int i = 0; SideTableEntry & stop : stops) {
    stop = {.curb_approach = upto(2) ? kNoUTurn : CurbApproach{upto(2)},
            .window_count = upto(2),
            .a_to_a = leg(),
            .a_to_b = leg(),
            .b_to_a = leg(),
            .b_to_b = leg()};
    // The running time carries over, so a window starts no earlier than the one before it ends.
    for (double time = 101 + 8 * i++; SideTableEntry::Window & window : stop.windows) {
      window.start = time + upto(14);
      window.end = time = window.start + upto(8);
      window.limit = upto(2) ? SideTableEntry::kUnlimited : window.end + upto(6);
    }
  }
  return stops;
}

TEST(CurbApproachSides, AgreeWithBruteForceUnderRandomTimeWindows) {
  std::mt19937 random(7);
  int feasible = 0;
  for (int round = 0; round < 3000; ++round) {
    Entries stops = RandomRun(random);
    // One start time, a span of them, or any.
    const bool any_start = round % 10 == 0;
    // Round 3 searches starts 98 to 113, round 4 only 99. For any start, 0 to 200 is enough: five
    // legs of at most 16 end before a window can open at 101, and no window in use ends after 185.
    const int earliest = any_start ? 0 : 95 + round % 20;
    const int latest = any_start ? 200 : earliest + (round % 3 == 0 ? 15 : 0);
    const double best = BruteForce(stops, {}, earliest, latest);

    ASSERT_EQ(ResolveCurbApproachOrders(kFactor, any_start ? -1 : earliest, latest, stops), best < kInfeasible)
        << round;
    std::vector<bool> on_right;
    for (const SideTableEntry& stop : stops) {
      // A side is chosen just for the kNoUTurn stops of a feasible run; elsewhere kEitherSide must
      // remain.
      ASSERT_EQ(stop.chosen_side != kEitherSide, stop.curb_approach == kNoUTurn && best < kInfeasible) << round;
      on_right.push_back(stop.curb_approach == kRightSide || stop.chosen_side == kRightSide);
    }
    ASSERT_EQ(CostOf(stops, on_right, earliest, latest), best) << round;
    feasible += best < kInfeasible;
  }
  EXPECT_GT(feasible, 1500);
  EXPECT_LT(feasible, 2900);
}

TEST(CurbApproachSides, TakeTheLeftWhenTheRoundedCostsTie) {
  // The left totals 2.1. The right is cheaper by 1e-9, which counts as a tie, or by 1e-5, which
  // does not. Near 6.5e7 neighbouring doubles lie about 7.5e-9 apart, so a time there cannot show
  // the smaller gap.
  for (const auto& [to_right, expected] : {std::pair(0.1 - 1e-9, kLeftSide), std::pair(0.1 - 1e-5, kRightSide)}) {
    Entries stops{{.a_to_a = 0.1, .a_to_b = to_right}, {.curb_approach = kNoUTurn, .a_to_a = 2, .b_to_a = 2}};
    ASSERT_TRUE(ResolveCurbApproachOrders(kFactor, 6.5e7, 6.5e7, stops));
    EXPECT_EQ(stops[1].chosen_side, expected);
  }
}

}  // namespace
}  // namespace kovu
