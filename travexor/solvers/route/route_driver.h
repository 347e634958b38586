#pragma once

#include <memory>
#include <span>

#include "platform/framework/track_cancel.h"
#include "travexor/solvers/route/output/route_output.h"
#include "travexor/solvers/route/search/leg_search.h"

namespace kovu::route {

/// Searches and writes routes whose stops are in order, and shows the progress.
class RouteDriver {
 public:
  /// The progressor gets `steps`, and one more for true shapes. `legs` is the number of legs that the driver will
  /// search, or of all plain searches of the solve where it makes more than its legs; 0 where it is not known.
  RouteDriver(const RouteJob& job, int64_t steps, size_t legs);

  LegSearch& search() { return *search_; }
  void Announce(const RouteRequest& route);
  void Step() { progressor_->Step(); }

  /// False, with a warning and nothing written, when a leg has no path.
  bool SolveRoutes(const RouteRequest& route);
  /// Writes the lines. Throws when no route was solved.
  void Finish();

 private:
  /// Keeps those of the `priced` legs that leave when they were priced for.
  std::vector<Leg> FindLegs(const RouteRequest& route, std::optional<TimeOfDay> start,
                            std::span<const Leg> priced = {});
  /// Each leg leaves as late as it can to reach its stop when the next leg must leave from there, less the stop's
  /// service, and the last by the end of the last stop's window. Where no way back from a stop is found, as FindLegs
  /// without a start.
  std::vector<Leg> FindLegsBack(const RouteRequest& route);
  /// From the start of the `earlier` schedule of the route where one is given.
  std::vector<Visit> Schedule(const RouteRequest& route, std::span<const Leg> legs,
                              std::span<const Visit> earlier) const;
  void WarnOfLaterDays(const RouteRequest& route, std::span<const Visit> visits) const;
  void WriteRouteShapes();

  const RouteJob& job_;
  SolveSession& session_;
  DetachedProgressor progressor_;
  std::unique_ptr<LegSearch> search_;
  Ref<Table> routes_;
  RZRouteOutput output_;
  int64_t solved_count_ = 0;
};

/// Solves each route through its stops as they are.
void SolveAllRoutes(const RouteJob& job, std::span<RouteRequest> routes);

}  // namespace kovu::route
