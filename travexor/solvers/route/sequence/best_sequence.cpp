/*
 * Puts the stops of each route into their best order, solves the legs in that order and numbers
 * the stops by it. For one route the cost matrix comes first, then a check that preserved ends
 * connect, then the order, then the sides on a reordered copy, and last the legs. One matrix
 * solver, one driver and one sequence table serve all routes: the matrix holds one route at a
 * time, while the table gathers places until Finish writes them.
 */
#include "travexor/solvers/route/sequence/best_sequence.h"

#include "travexor/solvers/route/errors.h"
#include "travexor/solvers/route/messages.h"
#include "travexor/solvers/route/route_driver.h"
#include "travexor/solvers/route/search/side_choice.h"
#include "travexor/solvers/route/sequence/internal_matrix.h"
#include "travexor/solvers/route/sequence/sequence_table.h"
#include "travexor/solvers/route/sequence/side_rounds.h"

namespace kovu::route {
namespace {

/// The matrix, the order and the search.
constexpr int64_t kStepsPerRoute = 3;

/// A tour's matrix searches from each of its nodes, and then its legs are searched.
size_t SearchesOf(std::span<const RouteRequest> routes) {
  size_t searches = 0;
  for (const RouteRequest& route : routes) {
    const auto sides = static_cast<size_t>(std::ranges::count_if(route.stops, &Stop::NeedsSide));
    // For 5 stops of which 2 need a side, this adds 5 + 4 nodes and 4 legs, 13 in all. The maximum
    // keeps a route without stops from wrapping the unsigned subtraction.
    searches += route.stops.size() + 2 * sides + std::max<size_t>(route.stops.size(), 1) - 1;
  }
  return searches;
}

class TourSolver {
 public:
  /// `searches` is the number of plain searches that all the tours stand for: enough of them customize the hierarchy
  /// before the first matrix, and the matrices and legs then take it.
  TourSolver(const RouteJob& job, TourEngine& engine, int64_t route_count, size_t searches)
      : job_(job),
        session_(job.session()),
        settings_(job.settings()),
        engine_(engine),
        driver_(job, kStepsPerRoute * route_count, searches),
        matrix_(job),
        sequence_(job) {}

  void SolveOneTour(RouteRequest& route) {
    driver_.Announce(route);
    // An end of the tour is not passed through, so a preserved one needs no side. This comes
    // before the matrix, which loads extra nodes for stops that still need one.
    if (settings_.preserve_first_stop) route.stops.front().AllowUTurn();
    if (settings_.preserve_last_stop) route.stops.back().AllowUTurn();
    route.AllowUTurnsAtJunctions();
    matrix_.Solve(route.stops);
    driver_.Step();

    const std::optional<RouteRequest> tour = CheckPreservedStopsReachable(route) ? Reorder(route) : std::nullopt;
    driver_.Step();

    // Reorder has already entered the places, so they are written even when the legs then fail.
    if (tour && driver_.SolveRoutes(*tour)) {
      sequence_.NoteSolved(route);
    } else {
      session_.MarkPartial();
    }
    driver_.Step();
  }

  void Finish() {
    sequence_.Write();
    driver_.Finish();
  }

 private:
  std::wstring NameOf(const Stop& stop) const { return job_.GetStopName(stop.object_id); }

  bool Connects(const Stop& from, const Stop& to) const {
    return matrix_.GetMatrixCost(matrix_.NodeOf(from), matrix_.NodeOf(to)) >= 0;
  }

  bool Refuse(HRESULT code, std::wstring_view warning) const {
    session_.Warn(code, warning);
    return false;
  }

  // With both ends kept, the direct path between them decides; with one kept, a path to or from
  // any other stop is enough. The ranges leave out the kept stop itself, so a route of a single
  // stop with one end kept is refused.
  bool CheckPreservedStopsReachable(const RouteRequest& route) const {
    const Stop& first = route.stops.front();
    const Stop& last = route.stops.back();
    if (settings_.preserve_first_stop && settings_.preserve_last_stop) {
      return Connects(first, last) || Refuse(route_error::kNoPathFirstToLast,
                                             route.Text(Message::NoRouteFirstToLast, Message::NoRouteFirstToLastFor,
                                                        NameOf(first), NameOf(last)));
    }
    if (settings_.preserve_first_stop) {
      return std::any_of(&first + 1, &last + 1, [&](const Stop& stop) { return Connects(first, stop); }) ||
             Refuse(route_error::kPreservedStopCutOff,
                    route.Text(Message::NoRouteFromFirst, Message::NoRouteFromFirstFor, NameOf(first)));
    }
    return !settings_.preserve_last_stop ||
           std::any_of(&first, &last, [&](const Stop& stop) { return Connects(stop, last); }) ||
           Refuse(route_error::kPreservedStopCutOff,
                  route.Text(Message::NoRouteToLast, Message::NoRouteToLastFor, NameOf(last)));
  }

  VisitOrder FindOrder(const RouteRequest& route) {
    if (route.NeedsSides()) return OrderInRegretRounds(engine_, matrix_, route);
    std::vector<int32_t> nodes;
    for (const Stop& stop : route.stops) nodes.push_back(matrix_.NodeOf(stop));
    const std::wstring caller =
        route.name.empty() ? L"SolveOneTour" : Format(L"SolveOneTour (RouteName = \"{}\")", route.name);
    return engine_.FindBestSeqVRP(route, matrix_, nodes, caller);
  }

  /// The stops that can be reached, in their best order and with their sides chosen.
  std::optional<RouteRequest> Reorder(const RouteRequest& route) {
    const VisitOrder order = FindOrder(route);
    if (order.size() < 2) {
      session_.Warn(solver_error::kNoSolution,
                    route.Text(Message::NoRouteBetweenStops, Message::NoRouteBetweenStopsFor));
      return {};
    }

    RouteRequest tour{.name = route.name, .has_dated_windows = route.has_dated_windows};
    // The tour is a copy, because the places in the order index the original route, which
    // NumberStops still reads.
    for (const size_t place : order) tour.stops.push_back(route.stops[place]);
    tour.stops.front().AllowUTurn();
    tour.stops.back().AllowUTurn();
    // The matrix supplies the leg costs, so no new search is made here. A dead end returns before
    // any stop of the route is numbered.
    if (!ChooseSides(job_, matrix_, job_.StartInImpedanceUnits(route), tour)) return {};
    NumberStops(route, order);
    return tour;
  }

  // Numbers the visited stops from 1 and the rest after them in input order. For 5 stops and the
  // order 2, 0, 4, those get 1, 2 and 3, and the unreached 1 and 3 get 4 and 5, each with a
  // warning.
  void NumberStops(const RouteRequest& route, const VisitOrder& order) {
    std::vector<bool> visited(route.stops.size());
    size_t count = 0;
    for (const size_t place : order) {
      visited[place] = true;
      sequence_.SetPlace(route.stops[place], ++count, /*reached=*/true);
    }
    for (size_t place = 0; place < route.stops.size(); ++place) {
      if (visited[place]) continue;
      sequence_.SetPlace(route.stops[place], ++count, /*reached=*/false);
      session_.MarkPartial();
      session_.Warn(route_error::kNoPath,
                    route.Text(Message::StopUnreached, Message::StopUnreachedFor, NameOf(route.stops[place])));
    }
  }

  const RouteJob& job_;
  SolveSession& session_;
  const RouteSettings& settings_;
  TourEngine& engine_;
  // Declared ahead of matrix_ and therefore built before it, as the constructor's comment
  // requires.
  RouteDriver driver_;
  InternalODCostMatrixProblem matrix_;
  SequenceTable sequence_;
};

}  // namespace

void FindBestSequence(const RouteJob& job, TourEngine& engine, std::span<RouteRequest> routes) {
  TourSolver solver(job, engine, std::ssize(routes), SearchesOf(routes));
  for (RouteRequest& route : routes) solver.SolveOneTour(route);
  solver.Finish();
}

}  // namespace kovu::route
