#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

// Values as the texts of messages, tool parameters and stored settings, and back.

namespace kovu {

class VariantArray;

/// "True" or "False" for a boolean and the ProgID for an object; empty for an array and for what does not convert.
std::wstring FormatVariantAsText(const Variant& value);

/// The elements of an array, with "?" for each that has no text; empty for any other value.
std::wstring FormatVariantArrayAsText(const Variant& array, std::wstring_view separator);

/// The keyword, such as "AVOID_LOW", of a double that is exactly a restriction usage; else as FormatVariantAsText.
std::wstring FormatRestrictionUsageValue(const Variant& value);

/// Converts what was entered for a network attribute's parameter to its type. No value and an empty text give null, as
/// does a failure, which answers false.
bool ParseAttributeParameterValue(const Variant& input, VarType type, Variant& value, bool is_restriction_usage);

struct DateTimeFormat {
  bool is_now = false;     ///< The date part means nothing.
  bool omit_time = false;  ///< Without a date as well, the text is "Now".
  bool keep_date = false;  ///< Day 0 is written as "Today" rather than left out.
  bool is_utc = false;
};

/// A solver's time value: "Monday, 8:00:00 AM" for the weekdays 1 to 7, else the date in full. Empty when negative.
std::wstring FormatDateTimeValue(double value, DateTimeFormat format = {});

/// The list separator of the interface language, as values are written in lists and as a text reads.
inline constexpr std::wstring_view kListSeparator = L",";
inline constexpr std::wstring_view kSpacedListSeparator = L", ";

/// Joins the texts that are not empty.
std::wstring JoinStringArray(const std::vector<std::wstring>& texts, wchar_t separator);

/// Empty for an object that has no XML form or cannot be written.
std::wstring SerializeObjectToXmlText(const IUnknown* object);

/// S_FALSE with null for an array that is empty or has several dimensions; E_INVALIDARG for elements that are not plain
/// numbers, dates, texts or booleans.
HRESULT SafeArrayToVariantArray(const SafeArray* array, Ref<VariantArray>* values);

}  // namespace kovu
