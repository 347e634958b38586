#pragma once

namespace kovu {

/// What an element adds to the total of a cost attribute that a solve accumulates along the way that its impedance
/// found. Where the attribute says that the element cannot be traversed, as a build gives a value that it cannot
/// store, the element has no cost of it to add.
inline constexpr double AccumulatedValue(double value) { return value < 0 ? 0 : value; }

}  // namespace kovu
