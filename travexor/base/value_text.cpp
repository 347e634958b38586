/*
 * Turns variants into display text and entered values back into typed variants. Arrays and
 * restriction usages rely on FormatVariantAsText for their plain values. Time values take their
 * own path: FormatDateTimeValue decides which of date and time to show, then hands values below 8
 * to WeekdayText and later ones to LongDateText. Class IDs and XML are read inside Guard, so a
 * failure there leaves the text empty instead of reaching the caller.
 */
#include "travexor/base/value_text.h"

#include <algorithm>
#include <cmath>

#include "platform/com/calls.h"
#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/network/network_keywords.h"
#include "travexor/base/conversions.h"
#include "travexor/base/messages.h"

namespace kovu {
namespace {

constexpr std::wstring_view kUnknownText = L"?";
constexpr double kFirstCalendarValue = 8;
// In days, about 0.09 seconds. A remainder no larger than this counts as no time of day.
constexpr double kLeastTimeOfDay = 0.000001;
/// 2000-01-01, a Saturday, so that the weekday 1 falls on a Sunday.
constexpr double kWeekdayZero = 36526;

constexpr std::wstring_view kWeekdays[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                           L"Thursday", L"Friday", L"Saturday"};
constexpr std::wstring_view kMonths[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                         L"July",    L"August",   L"September", L"October", L"November", L"December"};

bool IsPlainType(VarType type) {
  constexpr VarType kPlainTypes[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BSTR, VT_BOOL};
  return std::ranges::find(kPlainTypes, type) != std::end(kPlainTypes);
}

std::wstring ClassText(const IUnknown* object) {
  const auto persistent = As<IPersistStream>(object);
  if (!persistent) return {};
  std::wstring text;
  Guard([&] {
    const Guid class_id = persistent->GetClassID();
    // Falls back to the class ID's own text when no ProgID is found for it.
    text = ProgIdFromClassId(class_id).value_or(class_id.ToString());
  });
  return text;
}

/// Puts the separator before the item unless the list is still empty.
void Append(std::wstring& list, std::wstring_view separator, std::wstring_view item) {
  if (!list.empty()) list += separator;
  list += item;
}

OleDate ToNearestSecond(OleDate date) {
  // The division is done in double so that llround sees the fraction: 28,799,600 ms give 28,799.6
  // and then 28,800 s, which is 8:00:00 and not 7:59:59.
  return OleDate::FromUnixMilliseconds(std::llround(static_cast<double>(date.ToUnixMilliseconds()) / 1000) * 1000);
}

std::wstring TimeText(OleDate date) {
  const CivilTime time = date.ToCivil();
  // Turns hours 0 and 12 into 12, and hour 13 into (13 + 11) % 12 + 1 = 1.
  return Format(L"{}:{:02}:{:02} {}", (time.hour + 11) % 12 + 1, time.minute, time.second,
                time.hour < 12 ? L"AM" : L"PM");
}

std::wstring LongDateText(OleDate date) {
  const CivilTime day = date.ToCivil();
  return Format(L"{}, {} {}, {} {}", kWeekdays[date.DayOfWeek()], kMonths[day.month - 1], day.day, day.year,
                TimeText(date));
}

std::wstring WeekdayText(double value, bool has_date, bool has_time) {
  // The value 2 gives day 36528, a Monday.
  const OleDate date = ToNearestSecond({value + kWeekdayZero});
  std::wstring text;
  if (has_date) text = value < 1 ? Message::Today.text : kWeekdays[date.DayOfWeek()];
  if (has_time) Append(text, kSpacedListSeparator, TimeText(date));
  return text;
}

}  // namespace

std::wstring FormatVariantAsText(const Variant& value) {
  if (value.Type() & VT_ARRAY) return {};
  if (value.Type() == VT_BOOL) return std::wstring(value.ToBool() ? Message::True : Message::False);
  return value.Type() == VT_UNKNOWN ? ClassText(value.GetObject()) : value.TryString().value_or(L"");
}

std::wstring FormatVariantArrayAsText(const Variant& value, std::wstring_view separator) {
  const SafeArray* array = value.GetArray();
  if (!array) return {};
  std::wstring text;
  for (const Variant& element : array->elements) {
    // The element type is tested first, so an array of objects yields "?" for each element,
    // although FormatVariantAsText would name a single object by its class.
    const bool has_text = IsPlainType(array->element_type) && element.TryString();
    Append(text, separator, has_text ? FormatVariantAsText(element) : kUnknownText);
  }
  return text;
}

std::wstring FormatRestrictionUsageValue(const Variant& value) {
  const std::wstring_view keyword =
      value.Type() == VT_R8 ? KeywordOf(kRestrictionUsageKeywords, value.ToDouble()) : L"";
  return keyword.empty() ? FormatVariantAsText(value) : std::wstring(keyword);
}

bool ParseAttributeParameterValue(const Variant& input, VarType type, Variant& value, bool is_restriction_usage) {
  const Variant entered = input;  // `value` may be the same object.
  value = Variant::Null();
  if (!entered.HasValue() || (entered.IsText() && entered.Text().empty())) return true;
  if (type & VT_ARRAY) return false;
  const std::optional<double> usage = FindKeywordValue(kRestrictionUsageKeywords, entered.Text());
  // A usage keyword skips the conversion and is stored as its double, whatever `type` asks for.
  // Without the flag, the same word is converted like any other text.
  if (!is_restriction_usage || !usage) return Succeeded(ChangeVariantTypeInvariant(value, entered, type));
  value = *usage;
  return true;
}

std::wstring FormatDateTimeValue(double value, DateTimeFormat format) {
  const double day = std::trunc(value);
  // With the default format, 2.5 has both parts and gives "Monday, 12:00:00 PM", 3 has only a date
  // and gives "Tuesday", and 0.5 has only a time.
  const bool has_date = !format.is_now && (day != 0 || format.keep_date);
  // Decided before the sign and validity checks, because nothing of the value is shown in this
  // case.
  if (!has_date && format.omit_time) return std::wstring(Message::Now);
  const bool has_time = !has_date || (!format.omit_time && value - day > kLeastTimeOfDay);
  if (value < 0) return {};
  if (!OleDate{value}.IsValid()) return std::wstring(kUnknownText);

  const std::wstring text =
      value < kFirstCalendarValue ? WeekdayText(value, has_date, has_time) : LongDateText(ToNearestSecond({value}));
  return format.is_utc && has_time ? Format(L"{} ({})", text, Message::Utc.text) : text;
}

std::wstring JoinStringArray(const std::vector<std::wstring>& texts, wchar_t separator) {
  std::wstring joined;
  for (const std::wstring& text : texts) {
    if (!text.empty()) Append(joined, {&separator, 1}, text);
  }
  return joined;
}

std::wstring SerializeObjectToXmlText(const IUnknown* object) {
  std::wstring text;
  if (Is<IXMLSerialize>(object)) Guard([&] { text = ObjectToXml(object).ToString(); });
  return text;
}

HRESULT SafeArrayToVariantArray(const SafeArray* array, Ref<VariantArray>* values) {
  if (!values) return E_POINTER;
  // Cleared before the checks, so that the early returns below leave null and not an old array.
  values->reset();
  if (!array) return E_INVALIDARG;
  // Tested before the element type, so an empty array of objects gives S_FALSE and not
  // E_INVALIDARG.
  if (array->dimensions.size() > 1 || array->elements.empty()) return S_FALSE;
  return IsPlainType(array->element_type) ? Give(values, Make<VariantArray>(array->elements)) : E_INVALIDARG;
}

}  // namespace kovu
