#include "travexor/vrp/stages/loader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "travexor/vrp/general/break_planning.h"
#include "travexor/vrp/general/renewal_planning.h"
#include "travexor/vrp/model/out_of_memory.h"

namespace VRP::General {
namespace {

/// Collects the stops of one route and completes it.
class Route_builder {
 public:
  explicit Route_builder(Route_record& route) : route_(route), definition_(route.definition()) {}

  /// False for a stop that the route does not have or cannot serve.
  bool append_loaded(const Load_item& item) {
    if (item.kind == Stop_kind::kOrder) return append_order(route_.folder().find_order(item.id));
    only_orders_ = false;
    if (item.kind == Stop_kind::kBreak) {
      return has_further_break() && definition_.breaks[next_break_].id == item.id && append_break();
    }
    const Renewal* renewal = item.kind == Stop_kind::kRenewal ? definition_.get_renewal(item.id) : nullptr;
    if (renewal) stops_.push_back(Stop::of_renewal(*renewal));
    return renewal != nullptr;
  }

  Violation_flags finish_route() {
    while (next_break_ > 0 && has_further_break()) append_break();
    Route_sequence sequence(route_.folder(), definition_);
    sequence.assign(stops_);
    const Violation_flags flags = complete(sequence);
    route_.commit(std::move(sequence), flags);
    return flags;
  }

 private:
  bool has_further_break() const { return next_break_ < std::ssize(definition_.breaks); }

  bool append_break() {
    stops_.push_back(Stop::of_break(definition_, next_break_++));
    return true;
  }

  bool append_order(Order_record* order) {
    if (!order || order->is_routed() || std::ranges::count(stops_, order, &Stop::order)) return false;
    // Without a sequence, construction finds the order's place on its route.
    const Order& definition = *order->definition;
    if (definition.assignment_rule == Assignment_rule::kPreserveRoute && !definition.assigned_sequence) return true;
    stops_.push_back(Stop::of_order(*order));
    return route_.route_capacity_flags(*order) == 0;
  }

  Violation_flags complete(Route_sequence& sequence) const {
    Violation_flags flags = sequence.evaluate() | (sequence.anchors_hold() ? 0 : Violation::kAnchor);
    const int order_count = sequence.order_stats().order_count;
    if (flags == Violation::kCapacities && only_orders_ && !definition_.renewals.empty() && order_count > 1) {
      flags = insert_renewals(route_, sequence, order_count - 1) ? 0 : Violation::kCannotInsertRenewal;
    }
    if (order_count > definition_.max_order_count) flags |= Violation::kMaxOrderCount;
    // A route given none of its breaks has them placed where they fall due, also between given renewals; one given
    // some has had the rest appended.
    if (flags || !has_further_break()) return flags;
    return place_breaks(route_, sequence) ? 0 : Violation::kCannotInsertBreak;
  }

  Route_record& route_;
  const Route& definition_;
  std::vector<Stop> stops_;
  int next_break_ = 0;
  bool only_orders_ = true;
};

/// A route that already holds stops, as when the solution was not reset, is refused as it stands.
Status load_route(Route_record& route, const std::vector<Load_item>& items) {
  if (!route.sequence().empty()) return Status::kRefused;
  Route_builder builder(route);
  for (const Load_item& item : items) {
    if (!builder.append_loaded(item)) return Status::kRefused;
  }
  return builder.finish_route() == Violation::kRejected ? Status::kRefused : Status::kOk;
}

}  // namespace

Status Loader::reset() {
  return catch_out_of_memory([this] {
    folder_.reset_solution();
    return Status::kOk;
  });
}

Status Loader::execute(VRP::Solution&) {
  return catch_out_of_memory([this] {
    Status status = Status::kOk;
    for (const auto& [route_id, items] : route_stops()) {
      if (status == Status::kOk) status = load_route(*folder_.find_route(route_id), items);
    }
    folder_.summarize_solution();
    return status;
  });
}

}  // namespace VRP::General
