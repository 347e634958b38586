#pragma once

// Distances that rules state in miles, in metres as those rules have always rounded them. Directions texts and cost
// matrices rely on the rounding, so these are not derived from the exact mile of the units table.

namespace kovu {

inline constexpr double kMileMeters = 1609.34;
inline constexpr double kTenthMileMeters = 160.934;
/// About 211 feet.
inline constexpr double kFourHundredthsMileMeters = 64.37;

}  // namespace kovu
