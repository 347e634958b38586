// Legs on the search engine.

#include "engines/search/od_search.h"
#include "engines/search/rt_search.h"
#include "travexor/solvers/framework/solve/engine_solve.h"
#include "travexor/solvers/route/search/leg_search.h"

namespace kovu::route {
namespace {

/// A time of the solve's legs, which tells whether their costs depend on it.
rz::Search_time AnyLegTime(const RouteJob& job) {
  // An empty time means that no leg is priced by the clock. Otherwise the solver's start time
  // stands in for the times of all legs, as the question is only whether they have one.
  if (!job.time().IsUsed() || !job.CostsFollowTimeOfDay()) return {};
  return rz::Search_time::depart_at(TimeOfDay{job.session().ResolveTimeOfDay(job.time().time_of_day)});
}

// Keeps two searches on one engine view: `routes_` for single legs with their paths, and
// `matrices_` for tables of costs. Both hand their metrics to `engine_` when this object is
// destroyed.
class RouteSearchContext final : public LegSearch {
 public:
  RouteSearchContext(const RouteJob& job, size_t legs)
      : job_(job), engine_(job.session()), cutoff_(job.session().tuning().GetRouteCutoff()), legs_(legs) {
    job.session().metrics().top_hierarchy_level = job.session().tuning().GetTopHierarchyLevel(job.session().network());
    // Customized first, so that the searches that the solve makes before its legs take the hierarchy too; not where
    // the legs' time of day keeps it from them.
    routes_.customize_for(legs_, AnyLegTime(job));
  }

  ~RouteSearchContext() override {
    // The members still exist while this body runs, so the metrics can be read before the searches
    // go.
    engine_.AddMetrics(routes_.metrics());
    if (matrices_) engine_.AddMetrics(matrices_->metrics());
  }

  std::optional<Leg> FindLeg(const Stop& from, const Stop& to, std::optional<TimeOfDay> departure) override {
    // A leg without a departure but with a closing window is searched twice: once to arrive as the
    // window ends, and once to price it from the departure that this gives. If the window ends at
    // 10:00 and the first search costs 30 minutes, the leg is priced from 9:30. If the first
    // search finds no path, the departure stays none.
    if (!departure && job_.MeasuresTime() && to.window.HasEnd() && job_.CostsFollowTimeOfDay()) {
      departure = ComputeDepartureForArrival(from, to, TimeOfDay{to.window.end});
    }
    return PriceLeg(from, to, departure);
  }

  std::optional<Leg> FindLegArrivingBy(const Stop& from, const Stop& to, TimeOfDay arrival) override {
    return PriceLeg(from, to, ComputeDepartureForArrival(from, to, arrival));
  }

  bool DependsOnTime() override { return routes_.depends_on_time(); }

  std::vector<ImpedanceUnits> SearchLegCosts(std::span<const LocationRecord> origins,
                                             std::span<const LocationRecord> destinations) override {
    // Made on first use, so a solve that asks for no table does not set one up. The run takes no
    // time of day, so these costs do not depend on the clock.
    if (!matrices_) matrices_.emplace(engine_.view(), engine_.impedance_id(), engine_.cancel());
    const rz::Matrix<ImpedanceUnits> matrix = std::move(
        matrices_->run(BuildRouteSearchLocations(origins), BuildRouteSearchLocations(destinations)).impedance);

    std::vector<ImpedanceUnits> costs;
    for (size_t origin = 0; origin < origins.size(); ++origin) {
      for (size_t destination = 0; destination < destinations.size(); ++destination) {
        costs.push_back(matrix.get_value(origin, destination).value_or(kNoPath));
      }
    }
    return costs;
  }

 private:
  std::optional<Leg> PriceLeg(const Stop& from, const Stop& to, std::optional<TimeOfDay> departure) {
    const std::optional<rz::Traversal_result> path =
        SolveRouteOnRuntime(from, to, rz::Search_time::depart_at(departure.value_or(TimeOfDay{kNoTime})));
    // The cutoff is applied here and not in the arrival search before it, so the cost that counts
    // is that of the final pricing.
    if (!path || path->cost.value > cutoff_) return {};

    Leg leg{.cost = path->cost, .departure = departure};
    for (const rz::Traversal_result::Element& element : path->elements) {
      // Called for each element of the path, with that element's own closed flag.
      engine_.WarnRoadClosuresTraversed(element.is_closed_road);
      leg.steps.push_back({element.turn, element.edge, element.from, element.to});
    }
    return leg;
  }

  std::vector<rz::Search_location> BuildRouteSearchLocations(std::span<const LocationRecord> stops) const {
    std::vector<rz::Search_location> locations = engine_.ToSearchLocations(stops);
    // Cleared for legs and tables alike, so that neither contains the stops' own costs.
    for (rz::Search_location& location : locations) location.added_cost = ImpedanceUnits{};
    return locations;
  }

  std::optional<rz::Traversal_result> SolveRouteOnRuntime(const LocationRecord& from, const LocationRecord& to,
                                                          rz::Search_time time) {
    return routes_.search(BuildRouteSearchLocations({&from, 1}), BuildRouteSearchLocations({&to, 1}), time, legs_);
  }

  // Goes back from the arrival by the cost of the path. A cost of 36 minutes is 36 / 1440 = 0.025
  // days, which is taken off the arrival. This only makes sense for an impedance that is a time,
  // which FindLeg tests first.
  std::optional<TimeOfDay> ComputeDepartureForArrival(const Stop& from, const Stop& to, TimeOfDay arrival) {
    const std::optional<rz::Traversal_result> path = SolveRouteOnRuntime(from, to, rz::Search_time::arrive_by(arrival));
    if (!path) return std::nullopt;
    return arrival - job_.ImpedanceUnitsToDays(path->cost);
  }

  const RouteJob& job_;
  Solve_base engine_;
  double cutoff_;
  // Enough searches in the solve pay for customizing the hierarchy, where it serves.
  size_t legs_;
  // Its initializer reads `engine_`, so it has to stay declared after it.
  rz::Rt_search routes_{engine_.view(), engine_.impedance_id(), engine_.cancel()};
  std::optional<rz::Od_search> matrices_;
};

}  // namespace

std::unique_ptr<LegSearch> MakeRuntimeLegSearch(const RouteJob& job, size_t legs) {
  return std::make_unique<RouteSearchContext>(job, legs);
}

}  // namespace kovu::route
