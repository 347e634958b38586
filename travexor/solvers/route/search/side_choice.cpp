/*
 * Settles on which side of the street each stop that allows no U-turn is met, for stops whose
 * order is fixed. ChooseSides hands them to a chooser that changes them in place: without windows,
 * by a cheapest-path pass over each run of undecided stops; with windows, by a table of leg costs
 * that ResolveCurbApproachOrders resolves against the clock. Both take their costs by leaving and
 * arriving side, and both report a break as the place of the stop that cannot be reached, which is
 * at least 1.
 */
#include "travexor/solvers/route/search/side_choice.h"

#include <array>

#include "travexor/solvers/framework/curb_approach_sides.h"

namespace kovu::route {
namespace {

/// Side A is the left side, or the only one of a stop that may be visited from either. Side B is the right side.
enum Side : size_t { kA, kB };
// Left comes first, and ResolveRunAfter replaces a best only with a strictly cheaper one, which is
// how left wins ties there.
constexpr Side kSides[] = {kA, kB};

constexpr CurbApproach CurbOf(Side side) { return side == kA ? CurbApproach::kLeftSide : CurbApproach::kRightSide; }
Side OwnSide(const Stop& stop) { return stop.curb_approach == CurbApproach::kRightSide ? kB : kA; }

/// From each side of a stop to each side of the next, the first stop's service included.
struct Transitions {
  // Indexed by leaving side, then arriving side. A negative entry means no path; a leg that costs
  // 0 still counts as one.
  std::array<std::array<double, 2>, 2> cost{{{kNoPath.value, kNoPath.value}, {kNoPath.value, kNoPath.value}}};

  bool Leaves(Side side) const { return cost[side][kA] >= 0 || cost[side][kB] >= 0; }
  bool Reaches(Side side) const { return cost[kA][side] >= 0 || cost[kB][side] >= 0; }
  bool Any() const { return Leaves(kA) || Leaves(kB); }
};

/// The ways in which a stop can be visited.
struct Variants {
  explicit Variants(const Stop& stop) {
    for (const Side side : kSides) {
      if (!stop.NeedsSide() && side != OwnSide(stop)) continue;
      sides.push_back(side);
      places.push_back(stop);
      if (stop.NeedsSide()) places.back().ApproachBy(CurbOf(side));
    }
  }

  std::vector<Side> sides;
  std::vector<LocationRecord> places;
};

/// The place of the first stop that cannot be reached from the one before it, if any.
using DeadEnd = std::optional<size_t>;

class SideChooser {
 public:
  SideChooser(const RouteJob& job, LegCosts& costs, std::span<Stop> stops) : job_(job), costs_(costs), stops_(stops) {}

  /// By travel alone. Runs of stops that need a side are independent of each other.
  DeadEnd ResolveCurbApproachAlongPath() {
    for (size_t place = 1; place + 1 < stops_.size(); ++place) {
      if (!stops_[place].NeedsSide()) continue;
      if (const DeadEnd dead_end = ResolveRunAfter(place - 1)) return dead_end;
    }
    return {};
  }

  /// By travel, waiting and lateness.
  DeadEnd ResolveCurbApproachForPath(double start) {
    // Nothing beyond the last choice or window can sway the result: with six stops, a side needed
    // at place 2 and a window at place 3, last becomes 3. The walk back relies on ChooseSides
    // having checked that the route needs sides.
    size_t last = stops_.size() - 1;
    while (!stops_[last].NeedsSide() && stops_[last].window.IsOpen()) --last;

    // Up to the first choice or window there is only the clock to keep.
    size_t first = 0;
    for (; first < last && stops_[first].window.IsOpen(); ++first) {
      Stop& next = stops_[first + 1];
      if (!next.NeedsSide() && start == kNoTime) continue;
      const Transitions leg = TransitionsFrom(first);
      if (!leg.Any()) return first + 1;
      KeepReachedSide(leg, next);
      if (next.NeedsSide()) break;
      if (start == kNoTime) continue;
      // A start of 100, a leg of 20 with service and a window that opens at 150 give 150, since an
      // early vehicle waits.
      start = std::max(start + leg.cost[OwnSide(stops_[first])][OwnSide(next)], WindowOf(next).start);
    }
    return first == last ? DeadEnd() : ResolveTable(first, last, start);
  }

 private:
  TimeWindow WindowOf(const Stop& stop) const { return job_.InImpedanceUnits(stop.window); }

  Transitions TransitionsFrom(size_t place) const {
    const Variants from(stops_[place]);
    const Variants to(stops_[place + 1]);
    const std::vector<ImpedanceUnits> costs = costs_.SearchLegCosts(from.places, to.places);

    Transitions leg;
    // The costs come in one row per leaving side, so the loops must follow the order in which
    // Variants listed the sides. From both sides to a right-side stop there are two costs, for A
    // to B and B to B; the other entries keep no path.
    auto cost = costs.begin();
    for (const Side leaving : from.sides) {
      for (const Side arriving : to.sides) {
        if (const ImpedanceUnits travel = *cost++; travel >= ImpedanceUnits{})
          leg.cost[leaving][arriving] = travel.value + stops_[place].ServiceTime();
      }
    }
    return leg;
  }

  // Keeps the cheapest way to either side of each stop in the run, with the side it came from, up
  // to the first stop that needs none, and then walks back. If stop 1 is reached for 5 on the left
  // and 3 on the right, and stop 2 from there for 4 and 7, left wins with 9 against 10.
  DeadEnd ResolveRunAfter(size_t fixed) {
    struct Best {
      double cost = std::numeric_limits<double>::infinity();
      Side previous = kA;
    };
    std::vector<std::array<Best, 2>> best(1);
    best[0][OwnSide(stops_[fixed])].cost = 0;

    size_t place = fixed;
    do {
      const Transitions leg = TransitionsFrom(place++);
      std::array<Best, 2> next;
      for (const Side to : kSides) {
        for (const Side from : kSides) {
          const double cost = best.back()[from].cost + leg.cost[from][to];
          if (leg.cost[from][to] >= 0 && cost < next[to].cost) next[to] = {cost, from};
        }
      }
      if (std::isinf(next[kA].cost) && std::isinf(next[kB].cost)) return place;
      best.push_back(next);
    } while (stops_[place].NeedsSide());

    for (Side side = OwnSide(stops_[place]); place > fixed + 1; --place) {
      side = best[place - fixed][side].previous;
      stops_[place - 1].ApproachBy(CurbOf(side));
    }
    return {};
  }

  static void KeepReachedSide(const Transitions& leg, Stop& stop) {
    if (stop.NeedsSide() && leg.Reaches(kA) != leg.Reaches(kB)) stop.ApproachBy(CurbOf(leg.Reaches(kA) ? kA : kB));
  }

  static void KeepLeavingSide(const Transitions& leg, Stop& stop) {
    if (stop.NeedsSide() && leg.Leaves(kA) != leg.Leaves(kB)) stop.ApproachBy(CurbOf(leg.Leaves(kA) ? kA : kB));
  }

  /// What follows the table counts as side A.
  Transitions ExitFrom(size_t last) const {
    Transitions exit;
    if (last + 1 == stops_.size()) {
      exit.cost[OwnSide(stops_[last])][kA] = 0;
      return exit;
    }
    const Transitions leg = TransitionsFrom(last);
    // The stop after the table needs no side, so only the column of its own side can hold a path;
    // that column becomes A even if the side is the right one.
    for (const Side side : kSides) exit.cost[side][kA] = leg.cost[side][OwnSide(stops_[last + 1])];
    return exit;
  }

  SideTableEntry EntryOf(const Stop& stop, const Transitions& leg) const {
    const TimeWindow window = WindowOf(stop);
    return {.curb_approach = stop.curb_approach,
            .chosen_side = stop.curb_approach,
            .window_count = window.IsOpen() ? 0 : 1,
            .windows = {{window.start, window.end}, {}},
            .a_to_a = leg.cost[kA][kA],
            .a_to_b = leg.cost[kA][kB],
            .b_to_a = leg.cost[kB][kA],
            .b_to_b = leg.cost[kB][kB]};
  }

  DeadEnd ResolveTable(size_t first, size_t last, double start) {
    std::vector<SideTableEntry> table;
    for (size_t place = first; place <= last; ++place) {
      const Transitions leg = place < last ? TransitionsFrom(place) : ExitFrom(last);
      if (!leg.Any()) return place + 1;
      // Both calls come before the entry and the next search: EntryOf copies the curb approach,
      // and a next stop settled here is then searched from one side only.
      KeepLeavingSide(leg, stops_[place]);
      if (place < last) KeepReachedSide(leg, stops_[place + 1]);
      table.push_back(EntryOf(stops_[place], leg));
    }

    ResolveCurbApproachOrders(kLatenessPenalty, start, start, table);
    for (size_t place = first; place <= last; ++place) {
      if (stops_[place].NeedsSide()) stops_[place].ApproachBy(table[place - first].chosen_side);
    }
    return {};
  }

  const RouteJob& job_;
  LegCosts& costs_;
  std::span<Stop> stops_;
};

}  // namespace

bool ChooseSides(const RouteJob& job, LegCosts& costs, double start, RouteRequest& route) {
  if (!route.NeedsSides()) return true;
  SideChooser chooser(job, costs, route.stops);
  const DeadEnd dead_end =
      route.HasWindows() ? chooser.ResolveCurbApproachForPath(start) : chooser.ResolveCurbApproachAlongPath();
  if (dead_end) job.ReportNoPath(route, route.stops[*dead_end - 1], route.stops[*dead_end]);
  return !dead_end;
}

}  // namespace kovu::route
