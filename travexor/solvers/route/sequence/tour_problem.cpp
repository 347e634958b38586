#include "travexor/solvers/route/sequence/tour_problem.h"

#include "travexor/solvers/framework/engine_failures.h"
#include "travexor/solvers/route/messages.h"
#include "travexor/solvers/route/search/side_choice.h"

namespace kovu::route {
namespace {

// The engine takes time 0 for "none", so its times count from well before the first one that matters.
constexpr double kLeadDays = 11;

template <class T>
T& Added(T* record) {
  if (!record) throw std::bad_alloc();
  return *record;
}

class TourProblemBuilder {
 public:
  TourProblemBuilder(const RouteJob& job, const RouteRequest& route, std::span<const int32_t> nodes,
                     VRP::Problem& problem)
      : job_(job), route_(route), nodes_(nodes), problem_(problem), start_(job.StartInImpedanceUnits(route)) {}

  void Build(const TourCosts& costs) {
    AddTourRoute(costs);
    CheckStatus(problem_.set_penalty_cost_params({}));
    CheckStatus(problem_.set_objective_params({.violation_weight = kLatenessPenalty}));
    CheckStatus(problem_.set_impedance_calc_config(
        {.largest_node = costs.NodeCount() - 1, .time_tolerance = costs.Precision()}));
    problem_.FinalizeProblem();
  }

 private:
  double TimeOrigin() const {
    double first = start_ == kNoTime ? TimeWindow::kOpenEnd : start_;
    for (const Stop& stop : route_.stops) {
      const TimeWindow window = job_.InImpedanceUnits(stop.window);
      first = std::min(first, window.HasStart() ? window.start : window.end);
    }
    return first < TimeWindow::kOpenEnd ? first - job_.DaysToImpedanceUnits(Days{kLeadDays}).value : 0;
  }

  void SetWindow(const Stop& stop, VRP::Time_window& target) const {
    const TimeWindow window = job_.InImpedanceUnits(stop.window);
    const VRP::Duration unbounded{VRP::kInfinity};
    CheckStatus(target.set(window.HasStart() ? TourTime(ImpedanceUnits{window.start - origin_}) : -unbounded,
                           window.HasEnd() ? TourTime(ImpedanceUnits{window.end - origin_}) : unbounded, unbounded));
  }

  const VRP::Depot& AddTourDepot(size_t place) {
    VRP::Depot& depot = Added(problem_.add_depot(route_.stops[place].object_id));
    CheckStatus(depot.set_location(nodes_[place]));
    SetWindow(route_.stops[place], depot.time_window);
    return depot;
  }

  void AddTourOrders(size_t first, size_t end) {
    for (size_t place = first; place < end; ++place) {
      const Stop& stop = route_.stops[place];
      VRP::Order& order = Added(problem_.add_order(stop.object_id));
      CheckStatus(order.set_location(nodes_[place]));
      CheckStatus(order.SetSvcTime(TourTime(ImpedanceUnits{stop.ServiceTime()})));
      SetWindow(stop, order.time_window);
    }
  }

  VRP::Workday Workday() const {
    if (start_ != kNoTime) {
      const VRP::Duration start = TourTime(ImpedanceUnits{start_ - origin_});
      return {.earliest_start = start, .latest_start = start};
    }
    return {.latest_start = VRP::Duration{route_.HasWindows() ? VRP::kInfinity : 0}};
  }

  void AddTourRoute(const TourCosts& costs) {
    VRP::Route& vehicle = Added(problem_.add_route(kTourRouteId, costs));
    size_t first = 0;
    size_t end = route_.stops.size();
    if (job_.settings().preserve_first_stop) {
      CheckStatus(
          vehicle.SetStartDepot(AddTourDepot(first++), TourTime(ImpedanceUnits{route_.stops.front().ServiceTime()})));
    }
    if (job_.settings().preserve_last_stop) {
      CheckStatus(
          vehicle.SetEndDepot(AddTourDepot(--end), TourTime(ImpedanceUnits{route_.stops.back().ServiceTime()})));
    }
    AddTourOrders(first, end);
    CheckStatus(vehicle.set_max_num_orders(static_cast<int32_t>(end - first)));
    CheckStatus(vehicle.SetWorkday(Workday()));
  }

  const RouteJob& job_;
  const RouteRequest& route_;
  std::span<const int32_t> nodes_;
  VRP::Problem& problem_;
  double start_;
  double origin_ = TimeOrigin();
};

}  // namespace

void BuildTourProblem(const RouteJob& job, const RouteRequest& route, const TourCosts& costs,
                      std::span<const int32_t> nodes, VRP::Problem& problem) {
  TourProblemBuilder(job, route, nodes, problem).Build(costs);
}

}  // namespace kovu::route
