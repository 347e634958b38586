#pragma once

#include <cstdint>
#include <vector>

#include "travexor/schema/messages.h"

// The constraints that an order or a route of a fleet can violate, by code. The engines report them as a bit mask in
// which bit k stands for code k.

namespace kovu {

/// Indexed by code.
inline constexpr ResourceString kViolatedConstraintTexts[] = {
    Message::ViolatedOrderCount,      Message::ViolatedCapacities,
    Message::ViolatedTotalTime,       Message::ViolatedTotalTravelTime,
    Message::ViolatedTotalDistance,   Message::ViolatedTimeWindow,
    Message::ViolatedSpecialty,       Message::ViolatedRouteZone,
    Message::ViolatedTransitTime,     Message::ViolatedOrderPair,
    Message::ViolatedReachability,    Message::ViolatedBreaks,
    Message::ViolatedRenewals,        Message::ViolatedTravelBetweenBreaks,
    Message::ViolatedWorkBeforeBreak, Message::ViolatedDepotDeadline,
    Message::ViolatedAnchor,
};

/// The codes whose bits are set, the most important first. Unknown bits are ignored.
std::vector<int32_t> DecodeViolatedConstraintMask(uint32_t mask);

}  // namespace kovu
