#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovu::sa {

/// The impedance limits at which service areas are cut: positive, ascending, each once.
struct BreakValues {
  std::vector<double> values;
  double largest = 0;  ///< 0 when no value was positive.
};

/// The items of a list of break values as a facility's field or the default settings hold them: between blanks, or
/// in brackets between commas.
std::vector<std::wstring> BreakValueItems(std::wstring_view text);
/// Reads break values as a facility's field or the default settings hold them (`BreakValueItems`). Values that are
/// not positive are left out; their order and repeats do not matter. Nothing for text without a number or with a word
/// among the numbers.
std::optional<BreakValues> ParseBreakValues(std::wstring_view text);
/// The positive values among those given, ascending, each once.
BreakValues SortedBreaks(std::span<const double> values);

/// The largest of the solver's default breaks, as given; 0 where none is positive. Throws sa_error::kInvalidBreaks
/// where there are none at all.
double GetLargestDefaultBreak(std::span<const double> default_breaks);

/// The breaks for an impedance in the given unit (the network attribute's unit code): 1, 2 and 5 miles or
/// kilometres, 0.01, 0.02 and 0.05 degrees, or 5, 10 and 15 minutes, each in that unit; 1, 2 and 5 of any other unit.
std::vector<double> GetDefaultBreaksForUnits(int32_t unit);

}  // namespace kovu::sa
