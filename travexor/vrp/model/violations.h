#pragma once

#include <cstdint>

namespace VRP {

/// The constraints that a route or an order breaks, as a set of `Violation` bits; 0 means feasible.
using Violation_flags = uint32_t;

namespace Violation {
inline constexpr Violation_flags kMaxOrderCount = 0x1;
inline constexpr Violation_flags kCapacities = 0x2;
inline constexpr Violation_flags kMaxTotalTime = 0x4;
inline constexpr Violation_flags kMaxTotalTravelTime = 0x8;
inline constexpr Violation_flags kMaxTotalDistance = 0x10;
inline constexpr Violation_flags kHardTimeWindow = 0x20;
inline constexpr Violation_flags kSpecialty = 0x40;
inline constexpr Violation_flags kHardZone = 0x80;
inline constexpr Violation_flags kMaxTransitTime = 0x100;
inline constexpr Violation_flags kUnreachable = 0x200;
inline constexpr Violation_flags kCannotInsertBreak = 0x400;
inline constexpr Violation_flags kCannotInsertRenewal = 0x800;
inline constexpr Violation_flags kMaxTravelTimeBetweenBreaks = 0x1000;
inline constexpr Violation_flags kMaxCumulWorkTime = 0x2000;
inline constexpr Violation_flags kInboundOutbound = 0x4000;
inline constexpr Violation_flags kAnchor = 0x8000;
inline constexpr Violation_flags kAssignment = 0x10000;  ///< Pre-assignments keep the order off the route.
inline constexpr Violation_flags kRejected = 0x20000;    ///< Refused for a reason that is no constraint.
}  // namespace Violation

}  // namespace VRP
