/*
 * Checks the places that pre-assigned orders, renewal visits and breaks claim on their routes,
 * lists the stops of each route in order, and loads them into a solution. The calls build on each
 * other: SortSequenceCheckLists makes the sorted lists in `inputs` that CheckPreAssigned and
 * ConstructPreassignedStops scan by comparing neighbours and moving cursors, and the map from the
 * latter is what LoadSolution takes. Broken constraints become warnings and codes in the rows,
 * with a bool for the caller. Failed lookups and engine errors throw HrException instead.
 */
#include "travexor/solvers/vehicle_routing/preassigned_stops.h"

#include <algorithm>
#include <source_location>
#include <tuple>

#include "platform/store/table.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/vrp/preassigned_warnings.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/vehicle_routing/errors.h"
#include "travexor/solvers/vehicle_routing/messages.h"
#include "travexor/solvers/vehicle_routing/vrp_output.h"

namespace kovu::vrp {
namespace {

constexpr VrpSolverReports kReports(L"SolversLib\\RZVRPSolver");

/// The code of an unreachable stop, which has no engine flag of its own here.
constexpr uint32_t kUnreachableCode = 1u << 10;
// Walk sets this bit and the one above itself; the other bits of its mask come from the engine's
// flags by way of ViolatedConstraintMask. A route with too many orders, an unreachable stop and
// nothing else wrong gets 1 + 1024 = 1025.
constexpr uint32_t kOrderCountCode = 1u << 0;

// The default argument is evaluated where the call stands, so the report carries the caller's
// line. A wrapper that leaves `where` out reports its own line.
[[noreturn]] void FailInternally(std::wstring_view text, std::source_location where = std::source_location::current()) {
  throw HrException(E_UNEXPECTED, kReports.InternalErrorText(text, where.line()));
}

/// A loader status other than 0 ends the solve: out of memory, or an engine error of the step.
void CheckLoader(VRP::Status status, std::wstring_view step,
                 std::source_location where = std::source_location::current()) {
  if (status == VRP::Status::kOk) return;
  if (status == VRP::Status::kOutOfMemory) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
  throw HrException(vrp_error::kEngineError, kReports.EngineErrorText(status, step, where.line()));
}

RouteInput& RouteOf(Inputs& inputs, int32_t route_id, std::wstring_view failure) {
  RouteInput* route = inputs.RouteById(route_id);
  if (!route) FailInternally(failure);
  return *route;
}

std::wstring RenewalDepotName(const SolveSession& session, int32_t renewal_row) {
  const Ref<Row> row = session.GetInputClass(kRouteRenewalsClass)->GetRow(renewal_row);
  return row->Text(row->FindField(L"DepotName"));
}

/// The RouteName of an order as its row gives it; names match without regard to case, so it may differ from the
/// route's Name.
std::wstring GivenRouteName(const Inputs& inputs, const OrderInput& order) {
  const Ref<Row> row = inputs.orders_table->GetRow(order.object_id);
  return row->Text(row->FindField(kRouteNameField));
}

void Warn(SolveSession& session, const std::wstring& text) { session.messages().AddWarning(text, E_FAIL); }

/// Orders against orders and against the breaks of their route, on each route that has routed orders.
bool CheckOrderPlaces(SolveSession& session, const Inputs& inputs) {
  bool conflict = false;
  const OrderInput* previous = nullptr;
  // The list is sorted by route and Sequence, so orders that claim one place stand next to each
  // other and a look at the previous one is enough. Three orders with Sequence 4 on one route give
  // two warnings, each naming a neighbour.
  for (const OrderInput* order : inputs.orders_by_route) {
    if (order->route_id < 0) continue;
    const RouteInput* route = inputs.RouteById(order->route_id);
    if (!route) FailInternally(L"CheckPreAssigned: routes hash table failure");
    const bool same_route = previous && previous->route_id == order->route_id;
    // -1 stands for no Sequence; several orders of a route may share it without a conflict.
    if (order->sequence != -1 && same_route && previous->sequence == order->sequence) {
      conflict = true;
      Warn(session, Message::VrpDuplicateSequence(kOrdersClass, order->name, previous->name));
    }
    previous = order;
    if (order->sequence == -1) continue;
    for (size_t k = 0; k < route->breaks.size(); ++k) {
      if (route->breaks[k].sequence != order->sequence) continue;
      conflict = true;
      Warn(session,
           Message::VRPSequenceOfBreak(kOrdersClass, order->name, kBreaksClass, GivenRouteName(inputs, *order), k + 1));
      break;
    }
  }
  return conflict;
}

/// Renewal visits against each other and against the breaks of their route.
bool CheckRenewalPlaces(SolveSession& session, const Inputs& inputs) {
  bool conflict = false;
  const RenewalVisit* previous = nullptr;
  for (const RenewalVisit& visit : inputs.renewal_visits) {
    const RouteInput* route = inputs.RouteById(visit.route_id);
    if (!route) FailInternally(L"CheckPreAssigned: routes hash table failure");
    if (previous && previous->route_id == visit.route_id && previous->sequence == visit.sequence) {
      conflict = true;
      Warn(session, Message::VRPRenewalSequencesOfRenewal(kRouteRenewalsClass, route->name,
                                                          RenewalDepotName(session, visit.renewal_row), route->name,
                                                          RenewalDepotName(session, previous->renewal_row)));
    }
    previous = &visit;
    for (size_t k = 0; k < route->breaks.size(); ++k) {
      if (route->breaks[k].sequence != visit.sequence) continue;
      conflict = true;
      Warn(session, Message::VRPRenewalSequencesOfBreak(kRouteRenewalsClass, route->name,
                                                        RenewalDepotName(session, visit.renewal_row), kBreaksClass,
                                                        route->name, k + 1));
      break;
    }
  }
  return conflict;
}

/// Orders against renewal visits of their route; both lists are sorted by route and then by place.
bool CheckOrdersAgainstRenewals(SolveSession& session, const Inputs& inputs) {
  bool conflict = false;
  auto order = std::ranges::find_if(inputs.orders_by_route, [](const OrderInput* o) { return o->route_id >= 0; });
  auto visit = inputs.renewal_visits.begin();
  // Walks both lists like a merge and moves the cursor at the smaller place. With orders at (3, 1)
  // and (3, 4) and a visit at (3, 4), the first order is passed and the second is warned of. Both
  // cursors may move on after a match because CheckPreAssigned comes here only when neither list
  // holds a numbered place twice.
  while (order != inputs.orders_by_route.end() && visit != inputs.renewal_visits.end()) {
    const auto order_place = std::tie((*order)->route_id, (*order)->sequence);
    const auto visit_place = std::tie(visit->route_id, visit->sequence);
    if (order_place < visit_place) {
      ++order;
    } else if (visit_place < order_place) {
      ++visit;
    } else {
      conflict = true;
      Warn(session, Message::VRPRenewalSequencesOfOrder(kRouteRenewalsClass, GivenRouteName(inputs, **order),
                                                        RenewalDepotName(session, visit->renewal_row), kOrdersClass,
                                                        (*order)->name));
      ++order;
      ++visit;
    }
  }
  return conflict;
}

/// On a route where some PreserveRoute order has no Sequence, the Sequences of the others say nothing.
void DropIncompleteSequences(SolveSession& session, const Inputs& inputs) {
  int32_t route_id = -1;
  bool without_sequence = false;
  bool warned = false;
  for (const OrderInput* order : inputs.orders_by_route) {
    if (order->route_id < 0) continue;
    if (order->route_id != route_id) {
      route_id = order->route_id;
      without_sequence = warned = false;
    }
    if (!order->preserves_route_only) continue;
    if (order->sequence == -1) {
      without_sequence = true;
      continue;
    }
    // Relies on -1 sorting ahead of the higher Sequences: orders without one have been seen by the
    // time the others come. With -1, 2, 5 on a route, the orders at 2 and 5 are both reset and the
    // warning comes once, at 2; with 1, 2, 5 nothing changes.
    if (!without_sequence) continue;
    if (!warned) {
      session.messages().AddWarning(
          Message::VrpIncompleteSequence(kRoutesClass, GivenRouteName(inputs, *order), kOrdersClass));
      warned = true;
    }
    VRP::Order* engine_order = inputs.problem->find_order(order->object_id);
    if (!engine_order) FailInternally(L"CheckPreAssigned: orders hash table failure");
    // The rule keeps the order on its route but passes no sequence. Only the engine's order
    // changes; `order->sequence` stays as it was.
    const VRP::Status status = engine_order->set_assignment_rule(VRP::Assignment_rule::kPreserveRoute, route_id, {});
    if (status != VRP::Status::kOk) {
      throw HrException(vrp_error::kEngineError,
                        kReports.EngineErrorText(status, L"CheckPreAssigned: reset preassignment sequence failure.",
                                                 std::source_location::current().line()));
    }
  }
}

const VRP::Route& EngineRoute(const Inputs& inputs, const RouteInput& route) {
  const VRP::Route* found = inputs.problem->find_route(route.object_id);
  if (!found) FailInternally(L"ConstructPreassignedStops: routes hash table failure");
  return *found;
}

/// What one route's list holds besides the IDs: the renewal visit that each renewal stop stands for, in order.
struct ListedRoute {
  // These point into `inputs.renewal_visits`, so that vector must not be sorted again or resized
  // until the check of the route is done.
  std::vector<const RenewalVisit*> renewal_visits;
};

// Follows one route stop by stop, keeping the node it stands at, the orders taken and the
// violations so far. Walk adds to that state without resetting it, so each object serves for one
// walk.
class PreassignedRouteCheck {
 public:
  PreassignedRouteCheck(SolveSession& session, Inputs& inputs, RouteInput& route)
      : session_(session),
        inputs_(inputs),
        input_(route),
        route_(EngineRoute(inputs, route)),
        previous_(route_.start_depot->node) {}

  /// The violated constraints of the route once its stops are taken in order; 0 when it can take them.
  uint32_t Walk(const std::vector<StopToLoad>& stops, const ListedRoute& listed) {
    // Counts the renewal stops only, which pairs the n-th of them with the n-th visit in `listed`;
    // `at` throws if there are fewer visits than renewal stops. Breaks are passed over, so the leg
    // is checked from the stop before a break to the one after it.
    size_t renewal = 0;
    for (const StopToLoad& stop : stops) {
      if (stop.kind == VRP::Stop_kind::kOrder) TakeOrder(stop.id);
      if (stop.kind == VRP::Stop_kind::kRenewal) TakeRenewal(stop.id, *listed.renewal_visits.at(renewal++));
    }
    if (!Reaches(route_.end_depot->node)) {
      mask_ |= kUnreachableCode;
      Warn(session_, Message::VrpPreassignedEndDepotUnreachable(kRoutesClass, input_.name));
    }
    // The limit itself is allowed: with a maximum of 3, three orders pass and a fourth sets the
    // code.
    if (order_count_ > route_.max_order_count) {
      mask_ |= kOrderCountCode;
      Warn(session_, Message::VrpPreassignedMaxOrderCount(kRoutesClass, input_.name));
    }
    return mask_;
  }

 private:
  // The answer depends on `previous_`, so it must be asked before the stop in question becomes the
  // new `previous_`.
  bool Reaches(int32_t node) const { return route_.impedance_calc->leg(previous_, node).time < VRP::kInfinity; }

  void TakeOrder(int32_t id) {
    const OrderInput* input = inputs_.OrderById(id);
    const VRP::Order* order = inputs_.problem->find_order(id);
    if (!input || !order) FailInternally(L"ConstructPreassignedStops: orders hash table failure");
    const VRP::Violation_flags flags = inputs_.problem->route_order_flags(route_, *order);
    uint32_t order_mask = ViolatedConstraintMask(flags);
    if (flags != 0) WarnOfOrder(*input, flags);
    if (!Reaches(order->node)) {
      order_mask |= kUnreachableCode;
      Warn(session_, Message::VrpPreassignedOrderUnreachable(kRoutesClass, input_.name, kOrdersClass, input->name));
    }
    mask_ |= order_mask;
    // The order's row gets only the codes of this order, while the route's mask gathers those of
    // all its stops. An order without violations leaves its row unwritten.
    if (order_mask != 0) {
      const Ref<Row> row = inputs_.orders_table->GetRow(id);
      WriteViolatedConstraints(*row, order_mask);
      row->Store();
    }
    // Moves on even when the order could not be reached, so the next leg is measured from this
    // order and one bad leg does not hide the following ones.
    previous_ = order->node;
    ++order_count_;
  }

  void TakeRenewal(int32_t depot_id, const RenewalVisit& visit) {
    const VRP::Renewal* renewal = route_.get_renewal(depot_id);
    if (!renewal) FailInternally(L"ConstructPreassignedStops: renewals hash table failure");
    const int32_t node = renewal->depot->node;
    if (!Reaches(node)) {
      mask_ |= kUnreachableCode;
      Warn(session_,
           Message::VRPPreassignedRenewalUnreachable(kRoutesClass, input_.name, kRouteRenewalsClass, input_.name,
                                                     RenewalDepotName(session_, visit.renewal_row), visit.sequence));
    }
    previous_ = node;
  }

  void WarnOfOrder(const OrderInput& order, VRP::Violation_flags flags) const {
    for (const PreassignedOrderWarning& warning : kPreassignedOrderWarnings) {
      if (flags & warning.bit) Warn(session_, warning.message(kRoutesClass, input_.name, kOrdersClass, order.name));
    }
    if (flags & VRP::Violation::kHardZone) {
      Warn(session_, Message::VrpPreassignedOrderOutsideZone(kOrdersClass, L"Name = \"" + order.name + L"\""));
    }
  }

  SolveSession& session_;
  Inputs& inputs_;
  const RouteInput& input_;
  const VRP::Route& route_;
  // Must stay declared after `route_`: members are initialised in the order of declaration, and
  // this one starts at the node of the route's start depot.
  int32_t previous_;
  int32_t order_count_ = 0;
  uint32_t mask_ = 0;
};

/// A route whose pre-assignment cannot be kept: its row and record keep the violated constraints.
void FlagRoute(const Inputs& inputs, RouteInput& route, uint32_t mask) {
  // Replaces what the record held and does not add to it, so `mask` has to carry all the
  // violations to be kept.
  route.violations = mask;
  const Ref<Row> row = inputs.routes_table->GetRow(route.object_id);
  WriteViolatedConstraints(*row, mask);
  row->Store();
}

/// The warnings of a loaded route's violations, in the order in which they are given.
void WarnOfLoadedRoute(SolveSession& session, const RouteInput& route, VRP::Violation_flags flags) {
  using namespace VRP::Violation;
  const std::wstring& name = route.name;
  const auto warn = [&](VRP::Violation_flags bit, const std::wstring& text) {
    if (flags & bit) Warn(session, text);
  };
  warn(kCapacities, Message::VrpPreassignedCapacity(kRoutesClass, name));
  warn(kMaxTotalTime, Message::VrpPreassignedMaxTotalTime(kRoutesClass, name));
  warn(kMaxTotalTravelTime, Message::VrpPreassignedMaxTravelTime(kRoutesClass, name));
  warn(kMaxTotalDistance, Message::VrpPreassignedMaxDistance(kRoutesClass, name));
  warn(kHardTimeWindow, Message::VRPPreassignedHardWindows(kRoutesClass, name, kDepotsClass, kOrdersClass, kBreaksClass,
                                                           kRouteRenewalsClass));
  warn(kInboundOutbound, Message::VrpPreassignmentOutsideInboundOutbound(kRoutesClass, name, kOrdersClass));
  warn(kMaxTransitTime, Message::VRPPreassignedTransitTime(kRoutesClass, name, kOrderPairsClass));
  warn(kCannotInsertBreak, Message::VRPPreassignedBreaksNotInserted(kRoutesClass, name, kBreaksClass));
  warn(kCannotInsertRenewal, Message::VRPPreassignedRenewalsNotInserted(kRoutesClass, name, kRouteRenewalsClass));
  warn(kMaxTravelTimeBetweenBreaks, Message::VRPPreassignedTravelBetweenBreaks(kRoutesClass, name, kBreaksClass));
  warn(kMaxCumulWorkTime, Message::VRPPreassignedWorkBeforeBreak(kRoutesClass, name, kBreaksClass));
}

/// Where the listing of pre-assigned stops has got to in the orders and the renewal visits, both sorted by route and
/// Sequence.
struct StopCursors {
  std::vector<const OrderInput*>::const_iterator order;
  std::vector<const OrderInput*>::const_iterator orders_end;
  std::vector<RenewalVisit>::const_iterator visit;
  std::vector<RenewalVisit>::const_iterator visits_end;

  bool AtOrderOf(int32_t route_id) const { return order != orders_end && (*order)->route_id == route_id; }
  bool AtVisitOf(int32_t route_id) const { return visit != visits_end && visit->route_id == route_id; }
};

/// Lists a route's orders and renewal visits by Sequence, the renewal first on a place they share, and moves the
/// cursors past them. Breaks with a Sequence go in before the first stop that comes after them, in the order of
/// their Precedence; the rest of them at the end.
void ListRouteStops(const RouteInput& route, int32_t route_id, StopCursors& at, std::vector<StopToLoad>& list,
                    ListedRoute& extra) {
  size_t next_break = 0;
  // `next_break` lives outside the lambda, so each break is listed at most once. A break goes in
  // only when its Sequence is below that of the coming stop: orders at 1 and 3 with breaks at 2
  // and 5 give order, break, order, and the last break after the loop. A Sequence below 1 ends the
  // scan, so such a break and those behind it are not listed.
  const auto breaks_before = [&](int32_t sequence) {
    for (; next_break < route.breaks.size(); ++next_break) {
      const SequencedBreak& rest = route.breaks[next_break];
      if (rest.sequence < 1 || rest.sequence >= sequence) return;
      list.push_back({VRP::Stop_kind::kBreak, rest.id});
    }
  };
  for (;;) {
    const bool has_order = at.AtOrderOf(route_id);
    const bool has_visit = at.AtVisitOf(route_id);
    if (!has_order && !has_visit) break;
    if (has_order && (!has_visit || (*at.order)->sequence < at.visit->sequence)) {
      breaks_before((*at.order)->sequence);
      list.push_back({VRP::Stop_kind::kOrder, (*at.order)->object_id});
      ++at.order;
    } else {
      breaks_before(at.visit->sequence);
      list.push_back({VRP::Stop_kind::kRenewal, at.visit->depot_id});
      // Appended together with the stop, since Walk matches the two by their position among the
      // renewals.
      extra.renewal_visits.push_back(&*at.visit);
      ++at.visit;
    }
  }
  breaks_before(INT32_MAX);
}

/// Walks each route's listed stops through the checks of a pre-assignment, and flags and drops the routes that fail
/// them. Whether any did.
bool DropRoutesFailingChecks(SolveSession& session, Inputs& inputs, StopsToLoadMap& stops,
                             std::map<int32_t, ListedRoute>& listed) {
  bool violations = false;
  // The loop header has no increment because `erase` already returns the next route; advancing
  // after it as well would skip one. A route with an empty list counts as passed.
  for (auto route = stops.begin(); route != stops.end();) {
    RouteInput& input = RouteOf(inputs, route->first, L"ConstructPreassignedStops: routes hash table failure");
    const uint32_t mask =
        route->second.empty()
            ? 0
            : PreassignedRouteCheck(session, inputs, input).Walk(route->second, listed[input.object_id]);
    if (mask == 0) {
      ++route;
      continue;
    }
    FlagRoute(inputs, input, mask);
    violations = true;
    route = stops.erase(route);
  }
  return violations;
}

}  // namespace

void SortSequenceCheckLists(Inputs& inputs) {
  // Cleared first, so a second call does not list orders twice. The list holds pointers into
  // `inputs.orders`, which must not be reallocated while they are in use.
  inputs.orders_by_route.clear();
  for (const OrderInput& order : inputs.orders) {
    if (inputs.problem->find_order(order.object_id)) inputs.orders_by_route.push_back(&order);
  }
  // Orders with a negative route ID, which the checks skip, come first, and -1 puts orders without
  // Sequence at the head of their route. The object ID settles ties, so equal places come out in a
  // fixed order.
  std::ranges::sort(inputs.orders_by_route, {},
                    [](const OrderInput* o) { return std::tuple(o->route_id, o->sequence, o->object_id); });
  std::ranges::sort(inputs.renewal_visits);
}

bool CheckPreAssigned(SolveSession& session, Inputs& inputs) {
  bool conflict = CheckRenewalPlaces(session, inputs);
  // `|=` calls this check even after a conflict among the renewals, so one run reports both kinds.
  // An incomplete Sequence, looked for next, is only warned of and does not make the result true.
  conflict |= CheckOrderPlaces(session, inputs);
  DropIncompleteSequences(session, inputs);
  // Orders and renewals that claim one place are told of only when nothing else was.
  if (!conflict) conflict = CheckOrdersAgainstRenewals(session, inputs);
  return conflict;
}

StopsToLoadMap ConstructPreassignedStops(SolveSession& session, Inputs& inputs, bool& violations) {
  StopsToLoadMap stops;
  std::map<int32_t, ListedRoute> listed;
  const std::vector<const OrderInput*>& orders = inputs.orders_by_route;
  StopCursors at{std::ranges::find_if(orders, [](const OrderInput* o) { return o->route_id >= 0; }), orders.end(),
                 inputs.renewal_visits.begin(), inputs.renewal_visits.end()};
  // When no order has a route, the map is empty and `violations` keeps the caller's value.
  if (at.order == orders.end()) return stops;
  // Each round moves past all orders of one route, so the loop ends and routes come in ascending
  // ID. Visits on routes without orders are passed over: with orders on routes 2 and 5, a visit on
  // route 3 is skipped when 5 starts.
  while (at.order != orders.end()) {
    const int32_t route_id = (*at.order)->route_id;
    const RouteInput& route = RouteOf(inputs, route_id, L"ConstructPreassignedStops: routes hash table failure");
    while (at.visit != at.visits_end && at.visit->route_id < route_id) ++at.visit;
    std::vector<StopToLoad>& list = stops[route_id];
    ListRouteStops(route, route_id, at, list, listed[route_id]);
  }
  violations = DropRoutesFailingChecks(session, inputs, stops, listed);
  return stops;
}

bool LoadSolution(SolveSession& session, Inputs& inputs, VRP::Engine& engine, VRP::Environment& environment,
                  VRP::Solution& solution, const StopsToLoadMap& stops) {
  const VRP::Handle<VRP::Loader> loader = engine.create_loader(environment);
  if (!loader) {
    throw HrException(E_OUTOFMEMORY, kReports.InternalErrorText(L"LoadSolution: Loader construction out of memory",
                                                                std::source_location::current().line()));
  }
  // The loader is emptied before the stops are handed to it, and `execute` comes last since it
  // puts them into `solution`.
  CheckLoader(loader->reset(), L"LoadSolution: loader->clear_environment");
  for (const auto& [route_id, list] : stops) {
    if (!list.empty())
      CheckLoader(loader->set_route_stops(route_id, list), L"LoadSolution: setting stops to load fails");
  }
  CheckLoader(loader->execute(solution), L"LoadSolution: loading fails");
  bool violations = false;
  for (const auto& [route_id, list] : stops) {
    if (list.empty()) continue;
    RouteInput& route = RouteOf(inputs, route_id, L"LoadSolution: routes hash table failure");
    // Read only after the load, because these violations belong to the route as a whole with its
    // stops in place. A route that has some is flagged but not taken out here; the caller learns
    // of it through the return value.
    const VRP::Violation_flags flags = solution.route_violations(route_id);
    if (flags == 0) continue;
    violations = true;
    FlagRoute(inputs, route, ViolatedConstraintMask(flags));
    WarnOfLoadedRoute(session, route, flags);
  }
  return violations;
}

}  // namespace kovu::vrp
