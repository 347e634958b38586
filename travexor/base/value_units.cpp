/*
 * Converts single numbers, lists in text form and tool time spans between units, with ConvertUnits
 * doing the arithmetic. ConvertVariantUnits sends numbers and list items alike through
 * ConvertNumber, so both follow the same rule for times.
 */
#include "travexor/base/value_units.h"

#include "platform/com/calls.h"
#include "platform/framework/delimited_list.h"
#include "platform/framework/text.h"
#include "travexor/base/conversions.h"

namespace kovu {
namespace {

double ConvertNumber(double value, Units from, Units to) {
  if (!IsTimeUnit(from)) return ConvertUnits(value, from, to);
  // A time cannot become a length, so 2 hours converted to a unit of length give 120, the minutes.
  return ConvertUnits(value, from, IsTimeUnit(to) ? to : Units::kMinutes);
}

std::wstring ConvertList(std::wstring_view list, Units from, Units to) {
  std::vector<std::wstring> items = DelimitedList(list, L" ");
  for (std::wstring& item : items) {
    Variant number;
    const bool is_number = Succeeded(ChangeVariantTypeInvariant(number, item, VT_R8));
    // The emptied item keeps its place in the list: from minutes to seconds, "1 x 2" becomes 60
    // and 120 with two blanks between them.
    item = is_number ? Variant(ConvertNumber(number.ToDouble(), from, to)).ToString() : L"";
  }
  return Join(items, L" ");
}

}  // namespace

double ConvertMinutesFromUnits(const Variant& value, Units units) {
  const double number = value.TryDouble().value_or(0);
  return IsTimeUnit(units) ? ConvertUnits(number, units, Units::kMinutes) : number;
}

HRESULT ConvertVariantUnits(const Variant& value, Units from, Units to, Variant* converted) {
  if (!converted) return E_POINTER;
  if (from == to) return E_UNEXPECTED;
  return Guard([&] {
    // Text is tested first, so that even a text with a single number comes back as text.
    if (value.IsText()) return Give(converted, ConvertList(value.Text(), from, to));
    const std::optional<double> number = value.TryDouble();
    return number ? Give(converted, ConvertNumber(*number, from, to)) : E_FAIL;
  });
}

double ConvertTimeValue(double value, TimeSpanUnits from, Units to) {
  if (!IsTimeUnit(to)) return value;
  switch (from) {
    case TimeSpanUnits::kSeconds:
      return ConvertUnits(value, Units::kSeconds, to);
    case TimeSpanUnits::kMinutes:
      return ConvertUnits(value, Units::kMinutes, to);
    case TimeSpanUnits::kHours:
      return ConvertUnits(value, Units::kHours, to);
    case TimeSpanUnits::kDays:
      return ConvertUnits(value, Units::kDays, to);
    default:
      return value;
  }
}

}  // namespace kovu
