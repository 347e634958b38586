#pragma once

#include <cstdint>
#include <string_view>

#include "travexor/solvers/vehicle_routing/vrp_inputs.h"
#include "travexor/vrp/engine/solution.h"

namespace kovu::vrp {

/// The sides from which orders without U-turns are served. Such an order enters the engine at a node that stands for
/// either way of passing it; between passes of the engine these choose a side for each routed one, give it the node of
/// that side and so make the next pass route it that way. A side once chosen stays for the rest of the solve, so the
/// passes end.
///
///     for (;;) {
///       solve;
///       if (!CheckHasNoUTurnAssignedOrders(...)) break;
///       if (LockDown(..., false) == 0 && !Resolve(...) && LockDown(..., true) == 0) fail;
///     }
class NoUTurnSides {
 public:
  /// `lateness_factor` weighs late arrival against travel when the sides of a route are chosen together.
  NoUTurnSides(Inputs& inputs, double lateness_factor) : inputs_(inputs), lateness_factor_(lateness_factor) {}

  /// Takes over the sides that the routes already pass routed orders on; true while a routed one has none.
  bool CheckHasNoUTurnAssignedOrders(const VRP::Routes_export& routes);
  /// Chooses at once the sides of the open orders of each route without violations; true when it chose any.
  bool ResolveNoUTurnAssignedOrders(const VRP::Routes_export& routes);
  /// Gives each open order the cheaper side between its neighbours in the route, where that side is clearly cheaper
  /// (or, with `force`, in any case; the right side wins a tie). The number of orders it gave a side.
  int32_t LockDownNoUTurnAssignedOrders(const VRP::Routes_export& routes, bool force);

 private:
  bool ResolveNoUTurnOrdersOnRoute(const VRP::Route_export& route);
  OrderInput& Order(int32_t id, std::wstring_view step) const;
  const VRP::Route& Route(int32_t id, std::wstring_view step) const;
  void Choose(OrderInput& order, CurbApproach side, int32_t node) const;

  Inputs& inputs_;
  double lateness_factor_;
};

}  // namespace kovu::vrp
