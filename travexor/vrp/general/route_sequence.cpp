// The stop list of a route sequence: its construction, queries and edits.

#include "travexor/vrp/general/route_sequence.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "travexor/vrp/general/folder.h"

namespace VRP::General {
namespace {

// Expresses lateness in units of route time, so that both can be weighed together. A penalty cost
// of 2, a weight of 3 and a time cost of 0.5 give 12: one unit late counts as much as 12 units of
// route time.
double lateness_in_route_time(const Objective_params& objective, const Route& route) {
  return objective.time_penalty_cost * objective.violation_weight / route.costs.cost_per_unit_time;
}

}  // namespace

// Ignoring capacities means a load profile with zero dimensions. The helper for time windows may
// be null, which `schedule` tests for.
Route_sequence::Route_sequence(const Folder& folder, const Route& definition)
    : definition_(&definition),
      loads_(definition, folder.no_capacities() ? 0 : folder.problem().capacity_count()),
      tw_algo_(make_tw_algo(folder.time_window_mode(), lateness_in_route_time(folder.objective(), definition))),
      zone_(make_zone_evaluator(definition, folder.problem().distance_calc(), folder.cluster_mode())) {}

std::vector<Order_record*> Route_sequence::orders() const {
  std::vector<Order_record*> records;
  for (const Stop& stop : stops_) {
    if (stop.order) records.push_back(stop.order);
  }
  return records;
}

int Route_sequence::first_order() const {
  for (int i = 1; i < size(); ++i) {
    if (stops_[i].is_order()) return i;
  }
  return kNone;
}

int Route_sequence::last_order() const {
  for (int i = size() - 1; i > 0; --i) {
    if (stops_[i].is_order()) return i;
  }
  return kNone;
}

int Route_sequence::position_of(const Order_record& order) const {
  const auto found = std::ranges::find(stops_, &order, &Stop::order);
  return found == stops_.end() ? kNone : static_cast<int>(found - stops_.begin());
}

// There is no bounds check: the depots at both ends stop the scan, here and in the forward
// variant.
int Route_sequence::non_break_at_or_before(int position) const {
  while (stops_[position].is_break()) --position;
  return position;
}

int Route_sequence::non_break_at_or_after(int position) const {
  while (stops_[position].is_break()) ++position;
  return position;
}

// When a break comes directly before, the whole leg is stored with that break. `position` must be
// at least 1.
Impedance Route_sequence::leg_into(int position) const {
  const Stop& previous = stops_[position - 1];
  return previous.is_break() ? breaks_[previous.break_slot].carried_leg : stops_[position].leg();
}

int Route_sequence::renewal_count() const { return static_cast<int>(std::ranges::count_if(stops_, &Stop::is_renewal)); }

// Compares with the first and last order, so breaks and renewals outside them do not matter. Two
// orders anchored first can never both hold.
bool Route_sequence::anchors_hold() const {
  const int first = first_order();
  const int last = last_order();
  for (int i = 1; i < size(); ++i) {
    if (stops_[i].is_anchored(Anchor_rule::kFirst) && i != first) return false;
    if (stops_[i].is_anchored(Anchor_rule::kLast) && i != last) return false;
  }
  return true;
}

void Route_sequence::assign(std::span<const Stop> inner) {
  stops_.assign({Stop::of_depot(*definition_->start_depot, definition_->start_depot_service_time)});
  stops_.insert(stops_.end(), inner.begin(), inner.end());
  stops_.push_back(Stop::of_depot(*definition_->end_depot, definition_->end_depot_service_time));
  // Starts at 1 because no leg leads into the start depot.
  for (int i = 1; i < size(); ++i) invalidate_leg(i);
}

void Route_sequence::assign_orders(std::span<Order_record* const> orders) {
  std::vector<Stop> inner;
  for (Order_record* order : orders) inner.push_back(Stop::of_order(*order));
  assign(inner);
}

// The new stop and its follower both get a new predecessor. `position` must lie after the start
// depot and at most at the end depot, so that a follower exists.
void Route_sequence::insert_stop(int position, const Stop& stop) {
  stops_.insert(stops_.begin() + position, stop);
  invalidate_leg(position);
  invalidate_leg(position + 1);
}

// Since positions are those of the finished route, the stops go in from front to back. With the
// partner at 1, the renewal at 3 and the order at 5, each lands where it stays; inserting the
// order first would let the other two push it to 7.
void Route_sequence::insert_order(Order_record& order, const Placement& placement) {
  const bool renews_first = placement.renewal && placement.renewal_position < placement.position;
  if (placement.partner_position != kNone) insert_stop(placement.partner_position, Stop::of_order(*order.pair_first));
  if (renews_first) insert_stop(placement.renewal_position, Stop::of_renewal(*placement.renewal));
  insert_stop(placement.position, Stop::of_order(order));
  if (placement.renewal && !renews_first) insert_stop(placement.renewal_position, Stop::of_renewal(*placement.renewal));
}

void Route_sequence::remove_stop(int position) {
  stops_.erase(stops_.begin() + position);
  // The stop that moved up has a new predecessor. It exists because the end depot is not removed.
  invalidate_leg(position);
}

int Route_sequence::remove_order(int position) {
  const Order_record* partner = stops_[position].pair_first();
  remove_stop(position);
  // Looked up after the first removal, so the index already fits the shortened list. With the
  // partner at 2 and the order at 5, the answer is 2.
  const int partner_at = partner ? position_of(*partner) : kNone;
  if (partner_at == kNone) return position;
  remove_stop(partner_at);
  return std::min(partner_at, position);
}

// `to` counts after the removal. In depot, A, B, C, depot, moving 1 to 3 gives depot, B, C, A,
// depot.
void Route_sequence::move_stop(int from, int to) {
  const Stop stop = stops_[from];
  remove_stop(from);
  insert_stop(to, stop);
}

void Route_sequence::swap_stops(int a, int b) {
  std::swap(stops_[a], stops_[b]);
  // Each stop carries its incoming leg along, so both legs and those of the followers are
  // outdated. For neighbours one position is marked twice, which changes nothing.
  for (const int position : {a, a + 1, b, b + 1}) invalidate_leg(position);
}

void Route_sequence::remove_renewals() {
  // Goes backwards so that a removal does not shift positions still to be visited.
  for (int i = size() - 2; i > 0; --i) {
    if (stops_[i].is_renewal()) remove_stop(i);
  }
}

std::vector<Stop> Route_sequence::drop_redundant_renewals(int position, int* tracked) {
  std::vector<Stop> dropped;
  if (definition_->renewals.empty()) return dropped;
  const auto drop = [&](int at) {
    dropped.push_back(stops_[at]);
    remove_stop(at);
    if (tracked && at < *tracked) --*tracked;
  };
  for (int i = position; i < size() - 1; ++i) {
    // A renewal directly after a depot visit, apart from breaks, renews nothing. `i--` makes the
    // loop look again at the stop that moved up, so that several in a row all go.
    if (stops_[i].is_renewal() && stops_[non_break_at_or_before(i - 1)].is_at_depot()) drop(i--);
  }
  // The loop only looks at what comes before, so a renewal right before the end depot is handled
  // separately.
  if (const int last = non_break_at_or_before(size() - 2); stops_[last].is_renewal()) drop(last);
  return dropped;
}

void Route_sequence::invalidate_leg(int position) {
  // The time alone is the mark; `compute_legs` refreshes the distance together with it.
  stops_[position].leg_travel_time = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace VRP::General
