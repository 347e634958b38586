/*
 * Checks and stores the order fields that have limits. Each setter that can refuse its arguments
 * tests them before its first write, which is what rules out half a change.
 */
#include "travexor/vrp/model/order.h"

#include "travexor/vrp/model/out_of_memory.h"

namespace VRP {

Status Order::SetNodeID(int32_t new_node) {
  // `no_node` itself passes, so a node can be taken away again.
  if (new_node < no_node) return Status::kInvalidArgument;
  node = new_node;
  return Status::kOk;
}

Status Order::set_location(int32_t new_node) {
  const Status status = SetNodeID(new_node);
  // The second curb node keeps its value.
  if (status == Status::kOk) curb_nodes[0] = new_node;
  return status;
}

Status Order::set_curb_location(int32_t first, int32_t second) {
  if (first < no_node) return Status::kInvalidArgument;
  curb_nodes = {first, second};
  return Status::kOk;
}

Status Order::SetSvcTime(Duration time) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(time.value >= 0 && time.value < kInfinity)) return Status::kInvalidArgument;
  service_time = time.value;
  return Status::kOk;
}

Status Order::set_inbound_arrive_outbound_depart_time(Duration inbound, Duration outbound) {
  // Minus infinity for `inbound` and infinity for `outbound` pass as open ends; the opposite
  // infinities could never be met.
  if (!(inbound.value < kInfinity && outbound.value > -kInfinity && inbound <= outbound))
    return Status::kInvalidArgument;
  inbound_arrive_time = inbound.value;
  outbound_depart_time = outbound.value;
  return Status::kOk;
}

Status Order::set_assignment_rule(Assignment_rule rule, std::optional<int32_t> route, std::optional<int32_t> sequence) {
  const bool needs_sequence = rule == Assignment_rule::kPreserveRouteAndSequence;
  const bool needs_route = needs_sequence || rule == Assignment_rule::kPreserveRoute;
  // `value_or(-1)` makes a missing number fail just as a negative one does. Numbers that the rule
  // does not need are stored unchecked.
  if ((needs_route && route.value_or(-1) < 0) || (needs_sequence && sequence.value_or(-1) < 0)) {
    return Status::kInvalidArgument;
  }
  assignment_rule = rule;
  assigned_route = route;
  assigned_sequence = sequence;
  return Status::kOk;
}

Status Order::add_specialty(int32_t specialty) {
  // The set may allocate, hence the guard. Adding a specialty twice changes nothing and still
  // answers `kOk`.
  return catch_out_of_memory([&] {
    specialties.insert(specialty);
    return Status::kOk;
  });
}

}  // namespace VRP
