/*
 * Turns break values, given as text or numbers, into a positive, ascending list without repeats.
 * Text is split by BreakValueItems, checked by ParseBreakValues and put in order by SortedBreaks;
 * the built-in defaults for a unit take the same path.
 */
#include "travexor/solvers/service_area/break_values.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/com/error.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "travexor/solvers/service_area/errors.h"
#include "travexor/solvers/service_area/messages.h"

namespace kovu::sa {
namespace {

struct UnitBreaks {
  int32_t unit;
  std::wstring_view text;
};

// Each row holds the same distances or times in its own unit: 63360 inches is one mile, and
// 0.083333 hours is 5 minutes, rounded.
constexpr UnitBreaks kDefaultBreaks[] = {
    {1, L"63360 126720 316800"},                 // inches
    {3, L"5280 10560 26400"},                    // feet
    {4, L"1760 3520 8800"},                      // yards
    {7, L"1000000 2000000 5000000"},             // millimetres
    {8, L"100000 200000 500000"},                // centimetres
    {9, L"1000 2000 5000"},                      // metres
    {11, L"0.01 0.02 0.05"},                     // decimal degrees
    {12, L"10000 20000 50000"},                  // decimetres
    {20, L"300 600 900"},                        // seconds
    {21, L"5 10 15"},                            // minutes
    {22, L"0.083333 0.166666 0.25"},             // hours
    {23, L"0.003472222 0.006944444 0.0104167"},  // days
};
constexpr std::wstring_view kOtherUnits = L"1 2 5";

}  // namespace

std::vector<std::wstring> BreakValueItems(std::wstring_view text) {
  std::wstring numbers(Trim(text));
  // Brackets come off only when something stands between them, and only then do commas separate:
  // "[5,10,15]" becomes "5 10 15".
  if (numbers.size() > 2 && numbers.front() == L'[' && numbers.back() == L']') {
    numbers = numbers.substr(1, numbers.size() - 2);
    std::ranges::replace(numbers, L',', L' ');
  }
  std::vector<std::wstring> items;
  for (std::wstring& token : Split(numbers, L' ')) {
    // Neighbouring blanks, as "[5, 10]" leaves once its comma is replaced, yield empty tokens that
    // are dropped here.
    if (!Trim(token).empty()) items.push_back(std::move(token));
  }
  return items;
}

std::optional<BreakValues> ParseBreakValues(std::wstring_view text) {
  std::vector<double> values;
  bool any = false;
  for (const std::wstring& token : BreakValueItems(text)) {
    // "nan" and "inf" read as numbers, but neither is a break.
    const std::optional<double> value = ParseDouble(token);
    // One bad token rejects the whole list, not just itself.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    // Set for zero and negative numbers too, so "0 -5" gives an empty list with largest 0, while
    // blank text gives nothing.
    any = true;
    if (*value > 0) values.push_back(*value);
  }
  if (!any) return std::nullopt;
  return SortedBreaks(values);
}

BreakValues SortedBreaks(std::span<const double> given) {
  std::vector<double> values;
  for (const double value : given) {
    if (value > 0) values.push_back(value);
  }
  // Sorting must come first, since unique removes only adjacent repeats: 10, 5, 10 becomes 5, 10.
  std::ranges::sort(values);
  values.erase(std::unique(values.begin(), values.end()), values.end());
  BreakValues breaks;
  // Read before the move below empties the local vector.
  breaks.largest = values.empty() ? 0 : values.back();
  breaks.values = std::move(values);
  return breaks;
}

double GetLargestDefaultBreak(std::span<const double> default_breaks) {
  if (default_breaks.empty()) throw HrException(sa_error::kInvalidBreaks, Message::InvalidBreakValues);
  // Starting from 0 makes a list with only negative values return 0.
  double largest = 0;
  for (const double value : default_breaks) largest = std::max(largest, value);
  return largest;
}

std::vector<double> GetDefaultBreaksForUnits(int32_t unit) {
  std::wstring_view text = kOtherUnits;
  for (const UnitBreaks& row : kDefaultBreaks) {
    if (row.unit == unit) text = row.text;
  }
  const std::optional<BreakValues> breaks = ParseBreakValues(text);
  // The caller gets at least one break, even if a table text yields none.
  if (!breaks || breaks->values.empty()) return {1.0};
  return breaks->values;
}

}  // namespace kovu::sa
