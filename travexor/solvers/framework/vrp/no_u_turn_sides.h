#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <vector>

#include "travexor/interfaces/enums.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/vrp/engine/solution.h"
#include "travexor/vrp/model/problem.h"

namespace kovu {

struct SideTableEntry;

/// The sides from which the orders without U-turns of a fleet solve are served. Such an order enters the engine with
/// a node for each way of passing it (its curb nodes, left first); between passes of the engine these choose a side
/// for each routed one and give its engine order the node of that side, so that the next pass routes it that way. A
/// side once chosen stays for the rest of the solve, so the passes end:
///
///     for (;;) {
///       solve;
///       if (!sides.CheckHasNoUTurnAssignedOrders(routes)) break;
///       if (sides.LockDownNoUTurnAssignedOrders(routes, SideChoice::kWhereClear) == 0 &&
///           !sides.ResolveNoUTurnAssignedOrders(routes) &&
///           sides.LockDownNoUTurnAssignedOrders(routes, SideChoice::kEvery) == 0) fail;
///     }
class NoUTurnSides {
 public:
  /// Which open orders get a side between their neighbours.
  enum class SideChoice {
    kWhereClear,  ///< Only those where one side is clearly cheaper.
    kEvery,       ///< All of them; the right side wins a tie.
  };

  /// The side that an order is served from, kNoUTurn while it is open; null for an order the solver does not know.
  using CurbStates = std::function<CurbApproach*(int32_t order_id)>;
  /// Whether a route is left out of the joint choice, as one whose pre-assigned stops failed.
  using RouteFilter = std::function<bool(const VRP::Route_export& route)>;

  /// `lateness_factor` weighs late arrival against travel when the sides of a route are chosen together. Without
  /// `any` orders that allow no U-turn, every operation answers at once.
  NoUTurnSides(VRP::Problem& problem, CurbStates states, RouteFilter skipped, double lateness_factor,
               const VrpSolverReports& reports, bool any)
      : problem_(problem),
        states_(std::move(states)),
        skipped_(std::move(skipped)),
        lateness_factor_(lateness_factor),
        reports_(reports),
        any_(any) {}

  /// Takes over the sides that the routes already pass routed orders on; true while a routed one has none.
  bool CheckHasNoUTurnAssignedOrders(const VRP::Routes_export& routes);
  /// Chooses at once the sides of the open orders of each route that is not skipped; true when it chose any.
  bool ResolveNoUTurnAssignedOrders(const VRP::Routes_export& routes);
  /// Gives open orders the cheaper side between their neighbours in the route. The number of orders it gave a side.
  int32_t LockDownNoUTurnAssignedOrders(const VRP::Routes_export& routes, SideChoice choice);

 private:
  struct Passing;
  struct SideCandidate;

  bool ResolveNoUTurnOrdersOnRoute(const VRP::Route_export& route);
  Passing PassingOf(const VRP::Route& route, const std::vector<VRP::Stop_export>& stops, size_t i,
                    SideTableEntry& entry) const;
  void PassDepot(const VRP::Stop_export& stop, SideTableEntry& entry, Passing& passing) const;
  void PassOrder(const VRP::Stop_export& stop, SideTableEntry& entry, Passing& passing) const;
  void PassBreak(const VRP::Route& route, const std::vector<VRP::Stop_export>& stops, size_t i, SideTableEntry& entry,
                 Passing& passing) const;
  void CostTransitions(const VRP::Route& route, const std::vector<Passing>& passings,
                       std::vector<SideTableEntry>& entries) const;
  void TakeChosenSides(const std::vector<VRP::Stop_export>& stops, const std::vector<Passing>& passings,
                       const std::vector<SideTableEntry>& entries);
  std::optional<SideCandidate> CandidateAt(const VRP::Route& route, const std::vector<VRP::Stop_export>& stops,
                                           size_t i, bool every) const;
  int32_t LockCandidates(const std::vector<SideCandidate>& candidates, bool every) const;
  CurbApproach& State(int32_t order_id, std::wstring_view step) const;
  VRP::Order& EngineOrder(int32_t order_id, std::wstring_view step) const;
  const VRP::Route& Route(int32_t route_id, std::wstring_view step) const;
  [[noreturn]] void FailInternal(std::wstring_view text,
                                 std::source_location where = std::source_location::current()) const;
  [[noreturn]] void FailEngine(std::wstring_view text,
                               std::source_location where = std::source_location::current()) const;
  std::optional<double> Travel(const VRP::Route& route, int32_t from, int32_t to, std::wstring_view step) const;

  VRP::Problem& problem_;
  CurbStates states_;
  RouteFilter skipped_;
  double lateness_factor_;
  const VrpSolverReports& reports_;
  bool any_;
};

}  // namespace kovu
