#pragma once

#include "travexor/solvers/framework/vrp/messages.h"
#include "travexor/vrp/model/violations.h"

namespace kovu {

/// A constraint that a pre-assigned order breaks on its route alone, and the warning that names the two.
struct PreassignedOrderWarning {
  VRP::Violation_flags bit;
  const ResourceString& message;  ///< Of the route's class and name, then the order's.
};

/// In the order in which an order's warnings are given. An order outside the route's hard zone has a warning of its
/// own, which names only the order.
inline constexpr PreassignedOrderWarning kPreassignedOrderWarnings[] = {
    {VRP::Violation::kCapacities, Message::VrpPreassignedOrderCapacity},
    {VRP::Violation::kInboundOutbound, Message::VrpPreassignedOrderInboundOutbound},
    {VRP::Violation::kSpecialty, Message::VrpPreassignedOrderSpecialties},
    {VRP::Violation::kMaxTotalTime, Message::VrpPreassignedOrderMaxTotalTime},
    {VRP::Violation::kMaxTotalTravelTime, Message::VrpPreassignedOrderMaxTravelTime},
    {VRP::Violation::kMaxTotalDistance, Message::VrpPreassignedOrderMaxDistance},
    {VRP::Violation::kHardTimeWindow, Message::VrpPreassignedOrderHardWindow},
    {VRP::Violation::kUnreachable, Message::VrpPreassignedOrderUnreachable},
};

}  // namespace kovu
