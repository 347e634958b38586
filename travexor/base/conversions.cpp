/*
 * Converts single values between text, numbers, units and IDs. Text bound for a real number is
 * trimmed and brought into the English form before the variant conversion sees it.
 */
#include "travexor/base/conversions.h"

#include <algorithm>
#include <utility>

#include "platform/framework/text.h"

namespace kovu {

void NormalizeNumberSeparators(std::wstring& text) {
  const size_t comma = text.find(L',');
  const size_t period = text.find(L'.');
  const bool has_period = period != text.npos;
  const bool digits_follow_comma = comma != text.npos && comma + 1 < text.size();
  // With both signs present, the comma is decimal if the first period stands before it; without a
  // period, it must be the only comma. Thus "1,5" becomes "1.5", while "1,234,567" stays as it is.
  const bool comma_is_decimal = digits_follow_comma && (has_period ? period < comma : comma == text.rfind(L','));
  // Periods also group when there are several and no digits follow a comma: "1.234.567" becomes
  // "1,234,567".
  const bool periods_group = comma_is_decimal || (!digits_follow_comma && period != text.rfind(L'.'));

  std::ranges::replace(text, L' ', L',');
  if (periods_group) std::ranges::replace(text, L'.', L',');
  // The replacements keep the length, so the index still fits: "1.234,56" is "1,234,56" by now and
  // becomes "1,234.56".
  if (comma_is_decimal) text[comma] = L'.';
}

HRESULT ChangeVariantTypeInvariant(Variant& destination, const Variant& source, VarType type) {
  Variant value = source;
  if (source.IsText() && (type == VT_R4 || type == VT_R8)) {
    // Blanks around the number are not group separators.
    std::wstring text(Trim(source.Text()));
    NormalizeNumberSeparators(text);
    value = std::move(text);
  }
  const HRESULT code = value.TryChangeType(type);
  if (Succeeded(code)) destination = std::move(value);
  return code;
}

bool VariantToString(Variant& value, std::wstring& text) {
  if (Failed(value.TryChangeType(VT_BSTR))) return false;
  text = value.Text();
  return true;
}

double TimeUnitsToDaysFactor(Units units) { return IsTimeUnit(units) ? ConvertUnits(1, units, Units::kDays) : -1; }

int32_t GetOIDAsLong(int64_t object_id) {
  if (std::in_range<int32_t>(object_id)) return static_cast<int32_t>(object_id);
  throw HrException(kOIDOutOfRange, Format(L"The object ID {} does not fit in 32 bits.", object_id));
}

}  // namespace kovu
