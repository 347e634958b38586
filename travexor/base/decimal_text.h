#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers for timing and count records: cut to a number of decimals, written with a fixed number of them.
namespace kovu {

/// Rounded down (towards minus infinity) to `decimals` places: 2.71828 gives 2.718, -2.71828 gives -2.719.
double TruncateToDecimals(double value, uint64_t decimals);

/// Fixed-point text with exactly `decimals` places, rounded correctly from the value's exact binary form, without
/// exponent, separators or plus sign. Empty when it takes more than 63 characters.
std::string FormatFixedDecimals(double value, int32_t decimals);

/// "label: value".
std::string JoinLabelAndValue(std::string_view label, std::string_view value);

}  // namespace kovu
