#pragma once

#include "platform/framework/amount.h"

// The engine's amounts where a solver hands it a problem. A problem counts time in one unit and distance in another,
// both chosen by the solver that builds it (the route solver's time is its impedance); adding one to the other does
// not compile.

namespace VRP {

/// A time or a moment in the problem's time unit: travel, service, windows, the workday.
using Duration = kovu::Amount<struct DurationKind>;
/// A distance in the problem's distance unit.
using Distance = kovu::Amount<struct DistanceKind>;

}  // namespace VRP
