#include "travexor/solvers/framework/vrp/no_u_turn_sides.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "travexor/solvers/framework/curb_approach_sides.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

double Bound(double time) { return std::isfinite(time) ? time : SideTableEntry::kUnlimited; }

/// The windows of a record in the form of the side table: one, two, or none when it is open.
void SetWindows(SideTableEntry& entry, const VRP::Time_window& window) {
  if (window.has_gap()) {
    entry.window_count = 2;
    entry.windows[0] = {window.earliest, Bound(window.gap_start), Bound(window.gap_start)};
    entry.windows[1] = {window.gap_end, Bound(window.latest), Bound(window.hard_latest)};
  } else if (window.kind != VRP::Time_window::kOpen) {
    entry.window_count = 1;
    entry.windows[0] = {window.earliest, Bound(window.latest), Bound(window.hard_latest)};
  }
}

/// The travel of the leg that the chain of breaks holding stop `i` interrupts: the arriving legs of the chain's breaks
/// and of the stop after them.
double TravelOfBreakChain(const std::vector<VRP::Stop_export>& stops, size_t i) {
  double leg = 0;
  size_t k = i;
  while (k > 0 && stops[k - 1].kind == VRP::Stop_kind::kBreak) --k;
  for (; k < stops.size(); ++k) {
    leg += stops[k].leg_travel_time.value;
    if (stops[k].kind != VRP::Stop_kind::kBreak) break;
  }
  return leg;
}

}  // namespace

/// One stop of a route as the side table sees it: a left (or only) node and a right node, either of which may be
/// missing, and the time spent there before the next leg.
struct NoUTurnSides::Passing {
  std::optional<int32_t> left;
  std::optional<int32_t> right;
  double duration = 0;
};

/// An open order and the side to lock it to, with how much more the other side would cost.
struct NoUTurnSides::SideCandidate {
  CurbApproach* state;
  VRP::Order* order;
  CurbApproach side;
  int32_t node;
  double difference;
};

void NoUTurnSides::FailInternal(std::wstring_view text, std::source_location where) const {
  throw HrException(E_UNEXPECTED, reports_.InternalErrorText(text, where.line()));
}

void NoUTurnSides::FailEngine(std::wstring_view text, std::source_location where) const {
  throw HrException(solver_error::kEngineFailure,
                    reports_.EngineErrorText(VRP::Status::kInvalidArgument, text, where.line()));
}

/// Travel between two nodes as the route's calculator has it; free from or to no node, and nullopt without a path.
std::optional<double> NoUTurnSides::Travel(const VRP::Route& route, int32_t from, int32_t to,
                                           std::wstring_view step) const {
  const VRP::Impedance leg = route.impedance_calc->leg(from, to);
  if (!(leg.time >= 0) || !(leg.distance >= 0)) FailInternal(step);
  if (!(leg.time < VRP::kInfinity)) return std::nullopt;
  return leg.time;
}

CurbApproach& NoUTurnSides::State(int32_t order_id, std::wstring_view step) const {
  CurbApproach* state = states_(order_id);
  if (!state) FailInternal(step);
  return *state;
}

VRP::Order& NoUTurnSides::EngineOrder(int32_t order_id, std::wstring_view step) const {
  VRP::Order* order = problem_.find_order(order_id);
  if (!order) FailInternal(step);
  return *order;
}

const VRP::Route& NoUTurnSides::Route(int32_t route_id, std::wstring_view step) const {
  const VRP::Route* route = problem_.find_route(route_id);
  if (!route) FailInternal(step);
  return *route;
}

bool NoUTurnSides::CheckHasNoUTurnAssignedOrders(const VRP::Routes_export& routes) {
  if (!any_) return false;
  bool open = false;
  for (const VRP::Route_export& route : routes.routes) {
    Route(route.route_id, L"CheckHasNoUTurnAssignedOrders: route hash table lookup failure.");
    for (const VRP::Stop_export& stop : route.stops) {
      if (stop.kind != VRP::Stop_kind::kOrder) continue;
      constexpr std::wstring_view kMissing = L"CheckHasNoUTurnAssignedOrders: order hash table lookup failure.";
      CurbApproach& state = State(stop.id, kMissing);
      if (state != CurbApproach::kNoUTurn) continue;
      const VRP::Order& order = EngineOrder(stop.id, kMissing);
      if (stop.node == order.curb_nodes[0]) {
        state = CurbApproach::kLeftSide;
      } else if (stop.node == order.curb_nodes[1]) {
        state = CurbApproach::kRightSide;
      } else {
        open = true;
        break;
      }
    }
  }
  return open;
}

bool NoUTurnSides::ResolveNoUTurnAssignedOrders(const VRP::Routes_export& routes) {
  if (!any_) return false;
  bool changed = false;
  for (const VRP::Route_export& route : routes.routes) {
    if (route.stops.empty()) continue;
    Route(route.route_id, L"ResolveNoUTurnAssignedOrders: routes hash table failure");
    if (skipped_(route)) continue;
    const bool has_open = std::ranges::any_of(route.stops, [&](const VRP::Stop_export& stop) {
      return stop.kind == VRP::Stop_kind::kOrder &&
             State(stop.id, L"CheckHasNoUTurnOrderOnRoute: orders hash table failure") == CurbApproach::kNoUTurn;
    });
    if (has_open && ResolveNoUTurnOrdersOnRoute(route)) changed = true;
  }
  return changed;
}

bool NoUTurnSides::ResolveNoUTurnOrdersOnRoute(const VRP::Route_export& exported) {
  const VRP::Route& route = Route(exported.route_id, L"ResolveNoUTurnOrdersOnRoute: route hash table lookup failure.");
  const std::vector<VRP::Stop_export>& stops = exported.stops;
  if (stops.empty()) FailInternal(L"ResolveNoTurnOrdersOnRoute: no noUTurn order");

  std::vector<SideTableEntry> entries(stops.size());
  std::vector<Passing> passings(stops.size());
  for (size_t i = 0; i < stops.size(); ++i) passings[i] = PassingOf(route, stops, i, entries[i]);
  const bool has_no_u_turn = std::ranges::any_of(
      entries, [](const SideTableEntry& entry) { return entry.curb_approach == CurbApproach::kNoUTurn; });
  if (!has_no_u_turn) FailInternal(L"ResolveNoTurnOrdersOnRoute: no noUTurn order");

  CostTransitions(route, passings, entries);
  if (!ResolveCurbApproachOrders(lateness_factor_, route.workday.earliest_start.value, route.workday.latest_start.value,
                                 entries))
    return false;
  TakeChosenSides(stops, passings, entries);
  return true;
}

/// How stop `i` of a route is passed, with its windows (and an order's side) in its record of the side table.
NoUTurnSides::Passing NoUTurnSides::PassingOf(const VRP::Route& route, const std::vector<VRP::Stop_export>& stops,
                                              size_t i, SideTableEntry& entry) const {
  const VRP::Stop_export& stop = stops[i];
  Passing passing;
  passing.duration = stop.service_time.value;
  switch (stop.kind) {
    case VRP::Stop_kind::kDepot:
      PassDepot(stop, entry, passing);
      break;
    case VRP::Stop_kind::kOrder:
      PassOrder(stop, entry, passing);
      break;
    case VRP::Stop_kind::kRenewal: {
      const VRP::Renewal* renewal = route.get_renewal(stop.id);
      if (!renewal || !renewal->depot) FailInternal(L"ResolveNoTurnOrdersOnRoute: could not find renewal");
      passing.left = renewal->depot->node;
      SetWindows(entry, renewal->depot->time_window);
      break;
    }
    case VRP::Stop_kind::kBreak:
      PassBreak(route, stops, i, entry, passing);
      break;
    default:
      FailInternal(L"ResolveNoTurnOrdersOnRoute: unexpected stop type");
  }
  return passing;
}

void NoUTurnSides::PassDepot(const VRP::Stop_export& stop, SideTableEntry& entry, Passing& passing) const {
  if (stop.id == VRP::Depot::kVirtualId) {
    passing.left = VRP::no_node;
    return;
  }
  const auto found = problem_.depots().find(stop.id);
  if (found == problem_.depots().end()) FailInternal({});
  passing.left = found->second.node;
  SetWindows(entry, found->second.time_window);
}

/// An order with a side is passed at its node on that side; an open one at either of its curb nodes.
void NoUTurnSides::PassOrder(const VRP::Stop_export& stop, SideTableEntry& entry, Passing& passing) const {
  const CurbApproach state = State(stop.id, {});
  const VRP::Order* engine_order = &EngineOrder(stop.id, {});
  entry.curb_approach = state;
  switch (state) {
    case CurbApproach::kRightSide:
      passing.right = engine_order->node;
      break;
    case CurbApproach::kNoUTurn:
      passing.left = engine_order->curb_nodes[0];
      passing.right = engine_order->curb_nodes[1];
      break;
    default:
      passing.left = engine_order->node;
  }
  SetWindows(entry, engine_order->time_window);
}

/// A break is taken on the leg that its chain of breaks interrupts: the first of the chain carries the travel of the
/// whole leg, so that the time arriving at the next stop is right.
void NoUTurnSides::PassBreak(const VRP::Route& route, const std::vector<VRP::Stop_export>& stops, size_t i,
                             SideTableEntry& entry, Passing& passing) const {
  const VRP::Stop_export& stop = stops[i];
  const auto found = std::ranges::find(route.breaks, stop.id, &VRP::Break::id);
  if (found == route.breaks.end()) FailInternal(L"ResolveNoTurnOrdersOnRoute: cannot find break");
  passing.left = VRP::no_node;
  const double leg = TravelOfBreakChain(stops, i);
  const bool leading = i == 0 || stops[i - 1].kind != VRP::Stop_kind::kBreak;
  passing.duration = leading ? found->duration.value + leg : found->duration.value;
  if (found->kind != VRP::Break_kind::kTimeWindow) return;
  const VRP::Time_window& window = found->time_window;
  const SideTableEntry::Window shifted =
      leading ? SideTableEntry::Window{window.earliest - leg, window.latest, window.hard_latest}
              : SideTableEntry::Window{window.earliest, window.latest + leg, window.hard_latest + leg};
  if (!std::isfinite(shifted.start) || !(shifted.start <= shifted.end && shifted.end <= shifted.limit)) {
    FailEngine(leading ? L"ResolveNoTurnOrdersOnRoute: set_time_window failed for leading break"
                       : L"ResolveNoTurnOrdersOnRoute: set_time_window failed for non-leading break");
  }
  entry.window_count = 1;
  entry.windows[0] = {shifted.start, Bound(shifted.end), Bound(shifted.limit)};
}

/// The four costs of going on from each stop to the next, one way of passing each to one of the other; the last
/// stop goes on nowhere, for nothing.
void NoUTurnSides::CostTransitions(const VRP::Route& route, const std::vector<Passing>& passings,
                                   std::vector<SideTableEntry>& entries) const {
  for (size_t i = 0; i + 1 < passings.size(); ++i) {
    const Passing& here = passings[i];
    const Passing& next = passings[i + 1];
    const auto cost = [&](const std::optional<int32_t>& from, const std::optional<int32_t>& to,
                          std::wstring_view step) {
      if (!from || !to) return SideTableEntry::kNoTransition;
      const std::optional<double> travel = Travel(route, *from, *to, step);
      return travel ? *travel + here.duration : SideTableEntry::kNoTransition;
    };
    entries[i].a_to_a = cost(here.left, next.left, L"ResolveNoUTurnOrdersOnRoute: QueryImpedance1");
    entries[i].a_to_b = cost(here.left, next.right, L"ResolveNoUTurnOrdersOnRoute: QueryImpedance2");
    entries[i].b_to_a = cost(here.right, next.left, L"ResolveNoUTurnOrdersOnRoute: QueryImpedance3");
    entries[i].b_to_b = cost(here.right, next.right, L"ResolveNoUTurnOrdersOnRoute: QueryImpedance4");
  }
  SideTableEntry& last = entries.back();
  last.a_to_a = last.a_to_b = last.b_to_a = last.b_to_b = 0;
}

/// Gives each open order of the route the side the table chose for it, and its engine order the node of that side.
void NoUTurnSides::TakeChosenSides(const std::vector<VRP::Stop_export>& stops, const std::vector<Passing>& passings,
                                   const std::vector<SideTableEntry>& entries) {
  for (size_t i = 1; i + 1 < stops.size(); ++i) {
    if (entries[i].curb_approach != CurbApproach::kNoUTurn) continue;
    if (stops[i].kind != VRP::Stop_kind::kOrder)
      FailInternal(L"ResolveNoUTurnOrdersOnRoute: noUTurn curb approach on non-order stop");
    constexpr std::wstring_view kMissing = L"ResolveNoUTurnOrdersOnRoute: orders hash table failure";
    CurbApproach& state = State(stops[i].id, kMissing);
    const CurbApproach side = entries[i].chosen_side;
    const int32_t node = side == CurbApproach::kLeftSide ? *passings[i].left : *passings[i].right;
    if (EngineOrder(stops[i].id, kMissing).set_location(node) != VRP::Status::kOk)
      FailEngine(L"ResolveNoUTurnOrdersOnRoute: pOrd->SetNodeID");
    state = side;
  }
}

int32_t NoUTurnSides::LockDownNoUTurnAssignedOrders(const VRP::Routes_export& routes, SideChoice choice) {
  const bool every = choice == SideChoice::kEvery;
  if (!any_) return 0;
  std::vector<SideCandidate> candidates;
  for (const VRP::Route_export& exported : routes.routes) {
    const VRP::Route& route =
        Route(exported.route_id, L"LockDownNoUTurnAssignedOrders: route hash table lookup failure.");
    const std::vector<VRP::Stop_export>& stops = exported.stops;
    for (size_t i = 0; i < stops.size(); ++i) {
      if (stops[i].kind != VRP::Stop_kind::kOrder) continue;
      if (const std::optional<SideCandidate> candidate = CandidateAt(route, stops, i, every))
        candidates.push_back(*candidate);
    }
  }
  return LockCandidates(candidates, every);
}

/// The cheaper side of the open order at stop `i` between its neighbours in the route; none for an order with a side,
/// and unless `every`, none where neither side is clearly cheaper.
std::optional<NoUTurnSides::SideCandidate> NoUTurnSides::CandidateAt(const VRP::Route& route,
                                                                     const std::vector<VRP::Stop_export>& stops,
                                                                     size_t i, bool every) const {
  constexpr std::wstring_view kMissing = L"LockDownNoUTurnAssignedOrders: order hash table lookup failure.";
  CurbApproach& state = State(stops[i].id, kMissing);
  if (state != CurbApproach::kNoUTurn) return std::nullopt;
  VRP::Order& order = EngineOrder(stops[i].id, kMissing);
  const int32_t left = order.curb_nodes[0];
  const int32_t right = order.curb_nodes[1];
  // The route's depot stops are always there, so an order has a stop on each side.
  const int32_t previous = i > 0 ? stops[i - 1].node : VRP::no_node;
  const int32_t next = i + 1 < stops.size() ? stops[i + 1].node : VRP::no_node;
  const std::optional<double> to_left =
      Travel(route, previous, left, L"LockDownNoUTurnAssignedOrders: QueryImpedance1");
  const std::optional<double> to_right =
      Travel(route, previous, right, L"LockDownNoUTurnAssignedOrders: QueryImpedance2");
  const std::optional<double> from_left = Travel(route, left, next, L"LockDownNoUTurnAssignedOrders: QueryImpedance3");
  const std::optional<double> from_right =
      Travel(route, right, next, L"LockDownNoUTurnAssignedOrders: QueryImpedance4");
  const double via_left = to_left && from_left ? *to_left + *from_left : kLargest;
  const double via_right = to_right && from_right ? *to_right + *from_right : kLargest;
  if (!every) {
    if (via_left == kLargest && via_right == kLargest) return std::nullopt;
    if (std::abs(via_left - via_right) <= (std::abs(via_left) + std::abs(via_right)) * 0x1p-41) return std::nullopt;
  }
  return via_right <= via_left ? SideCandidate{&state, &order, CurbApproach::kRightSide, right, via_left - via_right}
                               : SideCandidate{&state, &order, CurbApproach::kLeftSide, left, via_right - via_left};
}

/// Locks the candidates whose difference is at least the smaller of half the largest and twice the smallest, or all
/// of them when `every`. The number locked.
int32_t NoUTurnSides::LockCandidates(const std::vector<SideCandidate>& candidates, bool every) const {
  if (candidates.empty()) return 0;
  double smallest = kLargest;
  double largest = 0;
  for (const SideCandidate& candidate : candidates) {
    smallest = std::min(smallest, candidate.difference);
    largest = std::max(largest, candidate.difference);
  }
  const double threshold = std::min(largest / 2, smallest * 2);
  int32_t locked = 0;
  for (const SideCandidate& candidate : candidates) {
    if (!every && candidate.difference < threshold) continue;
    if (candidate.order->set_location(candidate.node) != VRP::Status::kOk)
      FailEngine(L"LockDownNoUTurnAssignedOrders: pOrd->SetNodeID");
    *candidate.state = candidate.side;
    ++locked;
  }
  return locked;
}

}  // namespace kovu
