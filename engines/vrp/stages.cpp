#include "engines/vrp/stages.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <optional>
#include <set>

#include "engines/vrp/local_search.h"
#include "engines/vrp/ruin_recreate.h"
#include "engines/vrp/schedule.h"
#include "engines/vrp/search.h"

namespace VRP::Medium_density {
namespace {

/// Runs `work`, turning a lack of memory, or of a thread, into its status.
template <typename Work>
Status guarded(Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return Status::kOutOfMemory;
  } catch (const Thread_not_started&) {
    return Status::kThreadNotStarted;
  }
}

Status ready(Environment& environment) { return environment.is_prepared() ? Status::kOk : environment.prepare(); }

/// Inserts every order left out that some route can still take without breaking a constraint, where that costs least.
/// The search puts orders back only on the routes of their neighbours, at the place that costs least with its
/// penalties, and one cut short by its time limit may not have tried them again since room was made for them.
/// Orders that must keep their routes go first, then those of more revenue, before others take their room. Answers how
/// many it inserted, none when `cancelled` stopped it.
std::optional<int> put_back_what_fits(Plan& plan, const std::function<bool()>& cancelled) {
  const Instance& instance = plan.instance();
  std::vector<int> all_routes(instance.vehicle_count());
  for (int r = 0; r < static_cast<int>(all_routes.size()); ++r) all_routes[r] = r;
  std::vector<int> waiting = plan.unassigned();
  instance.put_first_what_matters(waiting);
  int inserted = 0;
  for (int client : waiting) {
    if (cancelled()) return std::nullopt;
    const Insertion best = best_insertion(plan, client, all_routes, nullptr, 0, true);
    if (best.route < 0) continue;
    plan.insert(best.route, best.position, client);
    ++inserted;
  }
  return inserted;
}

}  // namespace

Status Preprocess::execute(Solution&) { return environment_.prepare(); }

Status Loader::reset() { return environment_.clear(); }

Status Loader::execute(Solution&) {
  return guarded([&] {
    if (const Status status = ready(environment_); status != Status::kOk) return status;
    const Instance& instance = environment_.instance();
    Plan& plan = environment_.plan();
    std::set<int> placed;
    for (const auto& [route_id, items] : route_stops()) {
      const int v = instance.vehicle_of(route_id);
      std::vector<int> clients;
      for (const Load_item& item : items) {
        const int client = item.kind == Stop_kind::kOrder ? instance.client_of(item.id) : -1;
        if (v < 0 || client < 0 || !placed.insert(client).second) return Status::kInvalidArgument;
        // An order that keeps only its route, without a place, is left for construction to insert.
        const Client& order = instance.clients[client];
        if (order.rule == Assignment_rule::kPreserveRoute && !order.has_sequence) continue;
        clients.push_back(client);
      }
      for (int client : clients) {
        if (instance.clients[client].rule == Assignment_rule::kPreserveRouteAndSequence) plan.lock(client);
      }
      plan.set_clients(v, clients);
      const Violation_flags flags = schedule_route(instance, v, clients).flags | instance.vehicles[v].empty_flags;
      environment_.set_loaded_flags(route_id, flags);
      if (flags) plan.freeze(v);
    }
    return Status::kOk;
  });
}

Status Construction::execute(Solution&) {
  return guarded([&] {
    if (const Status status = ready(environment_); status != Status::kOk) return status;
    const Instance& instance = environment_.instance();
    Plan& plan = environment_.plan();
    std::vector<int> waiting = plan.unassigned();
    // Pre-assigned orders first, then those of more revenue, before others take their room; then anchored orders, and
    // the others from the farthest in: they have the fewest good places.
    const auto far = [&](int c) {
      const Vehicle& vehicle = instance.vehicles.empty() ? Vehicle{} : instance.vehicles.front();
      return instance.vehicles.empty() ? 0
                                       : instance.matrix_of(0).distance(vehicle.start_place, instance.clients[c].place);
    };
    std::ranges::stable_sort(waiting, [&](int a, int b) {
      const auto rank = [&](int c) {
        return std::tuple(instance.clients[c].assigned_route < 0, -instance.clients[c].revenue,
                          instance.clients[c].anchor == Anchor_rule::kNone);
      };
      if (rank(a) != rank(b)) return rank(a) < rank(b);
      return far(a) > far(b);
    });
    std::vector<int> all_routes(instance.vehicle_count());
    for (int r = 0; r < instance.vehicle_count(); ++r) all_routes[r] = r;
    auto last_poll = std::chrono::steady_clock::now();
    for (int client : waiting) {
      if (std::chrono::steady_clock::now() - last_poll > std::chrono::milliseconds(2)) {
        if (environment_.is_interrupted()) return Status::kInterrupted;
        last_poll = std::chrono::steady_clock::now();
      }
      // Only places that break nothing count: a cheaper one that breaks a constraint must not keep the order out of
      // one that breaks none.
      const Insertion best = best_insertion(plan, client, all_routes, nullptr, 0, true);
      if (best.route >= 0) plan.insert(best.route, best.position, client);
    }
    if (environment_.is_interrupted()) return Status::kInterrupted;
    for (int client : plan.unassigned()) {
      if (instance.clients[client].assigned_route >= 0) return Status::kRouteFixedOrderLeft;
    }
    return Status::kOk;
  });
}

Status Improvement::execute(Solution&) {
  return guarded([&] {
    if (!environment_.is_prepared()) return Status::kOk;
    const Search_report report = improve_plan(environment_.plan(), environment_.settings(), environment_.interrupt());
    environment_.iterations_run += report.iterations;
    return report.end == Search_end::kInterrupted ? Status::kInterrupted : Status::kOk;
  });
}

Status Postprocess::execute(Solution&) {
  return guarded([&] {
    if (!environment_.is_prepared()) return Status::kOk;
    // A plan from construction alone may still gain from moves that keep it feasible, and a move can make room for an
    // order left out: the routes are polished and filled until they have room for none.
    Plan& plan = environment_.plan();
    Plan polished = plan;
    const Penalties normal = polished.penalties();
    auto last_poll = std::chrono::steady_clock::now();
    const auto cancelled = [&] {
      if (std::chrono::steady_clock::now() - last_poll < std::chrono::milliseconds(2)) return false;
      last_poll = std::chrono::steady_clock::now();
      return environment_.is_interrupted();
    };
    std::vector<int> clients(environment_.instance().client_count());
    for (int c = 0; c < static_cast<int>(clients.size()); ++c) clients[c] = c;
    for (;;) {
      polished.set_penalties({kInfiniteCost, kInfiniteCost, kInfiniteCost});
      Local_search search(polished, environment_.settings().verify, cancelled);
      search.run(clients);
      if (search.stopped()) return Status::kInterrupted;
      polished.set_penalties(normal);
      const std::optional<int> inserted = put_back_what_fits(polished, cancelled);
      if (!inserted) return Status::kInterrupted;
      if (*inserted == 0) break;
    }
    const bool serves_more = polished.unassigned_count() < plan.unassigned_count();
    if (polished.feasible() && (serves_more || (polished.unassigned_count() == plan.unassigned_count() &&
                                                CompareWithTolerance(polished.cost(), plan.cost()) < 0))) {
      plan = polished;
    }
    return Status::kOk;
  });
}

}  // namespace VRP::Medium_density
