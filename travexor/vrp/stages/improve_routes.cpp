/*
 * Works through a list of searches chosen by the folder's kind and settings, some over each route
 * alone and others over all routes in scope together. Each entry starts from the routes that the
 * one before it left. Searches that walk a neighbourhood set up their own heuristic and limits,
 * then rebuild the renewals and the solution's summary. If vehicles are swapped between routes
 * afterwards, the whole list runs again.
 */
#include "travexor/vrp/stages/improve_routes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "travexor/vrp/general/renewal_planning.h"
#include "travexor/vrp/search/greedy_nbr_hood.h"
#include "travexor/vrp/stages/special_algo.h"
#include "travexor/vrp/stages/vehicle_swap.h"

namespace VRP::General {
namespace {

using Routes = std::span<Route_record* const>;

constexpr int kTabuPatience = 50;

// Both group kinds search the same routes, but the balanced one also moves the overtime knee while
// it runs.
enum class Reach { kPerRoute, kGroup, kBalancedGroup };
enum class Search { kTabu, kLocal };

// With local orders, entries per route go to a resequencer instead, which uses neither the search
// nor the categories given here.
struct Schedule_entry {
  Reach reach;
  Search search;
  std::vector<Move_category_id> categories;
};

std::vector<Schedule_entry> make_schedule(const Folder& folder) {
  using enum Reach;
  using enum Search;
  using enum Move_category_id;
  // With an empty schedule, only the vehicle swaps of the main loop remain.
  if (folder.is_simple_tsp() || folder.is_simple_tsptw()) return {};
  if (folder.settings().local_orders) {
    return {
        {kPerRoute, kTabu, {kSingleIntra, kTwoOpt}}, {kBalancedGroup, kTabu, {kTransferFromPool}},
        {kBalancedGroup, kTabu, {kTransfer}},        {kPerRoute, kTabu, {kSingleIntra, kTwoOpt}},
        {kBalancedGroup, kLocal, {kTransfer}},       {kPerRoute, kLocal, {kSingleIntra}},
    };
  }
  return {
      {kPerRoute, kTabu, {kSingleIntra, kTwoOpt}}, {kGroup, kTabu, {kTransferFromPool, kExchangeWithPool}},
      {kGroup, kTabu, {kTransfer, kExchange}},     {kPerRoute, kTabu, {kSingleIntra, kTwoOpt}},
      {kGroup, kLocal, {kTransfer, kExchange}},    {kPerRoute, kLocal, {kSingleIntra}},
  };
}

/// The neighbour count of the settings and a cutoff of `factor` mean legs between orders; no limits without such legs.
Neighbor_limits limits_for(const Folder& folder, Routes routes, double factor) {
  double sum = 0;
  int count = 0;
  for (const Route_record* route : routes) {
    const Route_sequence& sequence = route->sequence();
    // The loop starts at 2 because the leg into stop 1 comes from the start of the route, not from
    // an order.
    for (int i = 2; i < sequence.size() - 1; ++i) {
      // An order after a break is paired with the stop before that break, so the leg still counts.
      if (!sequence[i].is_order() || !sequence[sequence.non_break_at_or_before(i - 1)].is_order()) continue;
      sum += sequence.leg_into(i).time;
      ++count;
    }
  }
  // Legs of 10, 20 and 30 with a factor of 1.5 have a mean of 20 and give a cutoff of 30.
  return count > 0 ? Neighbor_limits{folder.settings().nlist_min_count, sum / count * factor} : Neighbor_limits{};
}

/// Makes time beyond one standard deviation below the mean route duration dearer, for as long as it lives.
class Balanced_durations {
 public:
  explicit Balanced_durations(Folder& folder) : folder_(folder) {
    double sum = 0;
    double squares = 0;
    int count = 0;
    for (const Route_record& route : folder.routes()) {
      // Empty routes would pull the mean down.
      if (!route.has_orders()) continue;
      const double time = route.sequence().totals().paid_time();
      sum += time;
      squares += time * time;
      ++count;
    }
    if (count == 0) return;
    const double mean = sum / count;
    // Durations of 6 and 10 have mean 8 and mean square 68, so the deviation is the root of 68 -
    // 64, which is 2, and the knee lies at 6. Rounding can push the difference just below zero for
    // equal durations, hence the maximum.
    folder.set_overtime_knee(mean - std::sqrt(std::max(squares / count - mean * mean, 0.0)));
  }
  // The destructor of a copy would reset the knee while the first object still needs it.
  Balanced_durations(const Balanced_durations&) = delete;
  ~Balanced_durations() { folder_.set_overtime_knee(Objective_params{}.overtime_knee); }

 private:
  Folder& folder_;
};

void run_search(Folder& folder, Routes routes, const Schedule_entry& entry, const Neighbor_limits& limits) {
  Tabu_search tabu(folder, kTabuPatience);
  Local_search local;
  Search_heuristic& search = entry.search == Search::kTabu ? static_cast<Search_heuristic&>(tabu) : local;
  // The heuristic is declared first and so outlives the neighbourhood, which receives a reference
  // to it.
  Greedy_nbr_hood neighborhood(folder, routes, entry.categories, search, limits);
  search.run_heuristic(neighborhood);
  // Rebuilding can change routes after the search has summed them up, so the solution is
  // summarised again.
  for (Route_record* route : routes) rebuild_renewals(*route);
  folder.summarize_solution();
}

void run_search_on_routes(Folder& folder, Routes routes, const Schedule_entry& entry) {
  // The object lives to the end of this function, so the changed knee applies to the whole search
  // below.
  std::optional<Balanced_durations> balance;
  if (entry.reach == Reach::kBalancedGroup) balance.emplace(folder);
  const Engine_settings& settings = folder.settings();
  const bool limited = settings.nlist_min_count < kUnlimited;
  run_search(folder, routes, entry,
             limited ? limits_for(folder, routes, settings.nlist_trav_time_factor) : Neighbor_limits{});
}

Status improve_each_route(Folder& folder, Routes routes, const Schedule_entry& entry) {
  const double factor = folder.settings().nlist_intra_trav_time_factor;
  for (Route_record* route : routes) {
    // After an interruption the remaining routes are skipped and the result is still kOk; the
    // caller then turns it into kInterrupted.
    if (!route->has_orders() || folder.is_interrupted()) continue;
    if (folder.settings().local_orders) {
      const Status status = Sequence::Vorpa_algo().resequence(*route, /*full=*/false);
      // The summary comes before the status check, so that it is brought up to date on failure
      // too.
      folder.summarize_solution();
      if (status != Status::kOk) return status;
    } else {
      // The cutoff is measured on this route alone, so a route with short legs gets a tight one.
      const std::array alone{route};
      run_search(folder, alone, entry, factor < kInfiniteCost ? limits_for(folder, alone, factor) : Neighbor_limits{});
    }
  }
  return Status::kOk;
}

}  // namespace

Status improve_routes(Folder& folder) {
  std::vector<Route_record*> routes;
  for (Route_record& route : folder.routes()) {
    if (route.in_scope) routes.push_back(&route);
  }
  const std::vector<Schedule_entry> schedule = make_schedule(folder);
  do {
    for (const Schedule_entry& entry : schedule) {
      if (entry.reach != Reach::kPerRoute) {
        run_search_on_routes(folder, routes, entry);
      } else if (const Status status = improve_each_route(folder, routes, entry); status != Status::kOk) {
        return status;
      }
      // Checking after each entry keeps an interruption noticed here from leading into another
      // search or a vehicle swap.
      if (folder.is_interrupted()) return Status::kInterrupted;
    }
  } while (!folder.no_capacities() && swap_route_vehicles(folder, routes));
  return Status::kOk;
}

}  // namespace VRP::General
