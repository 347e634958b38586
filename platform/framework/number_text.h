#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers as text, with a period as the decimal sign and no group separators, whatever the locale.
namespace kovu {

/// The whole text, apart from blanks around it, must be the number.
std::optional<double> ParseDouble(std::wstring_view text);
std::optional<int64_t> ParseInteger(std::wstring_view text);

/// The number that the text starts with, or 0.
double LeadingDouble(std::wstring_view text);
/// The number that the text starts with, or 0, read as SQLite reads one: beyond the range of a double it is infinite,
/// or 0 where it is too small. Callers check the text's form first, as it also takes hexadecimal, "inf" and "nan".
double LeadingDoubleToLimits(std::string_view text);

/// The shortest text that reads back as the same value.
std::wstring FormatDouble(double value);
/// At most 15 significant digits, as a value is shown to people, so that the error in the last bit of a sum does not
/// show: 4.999999999999999 gives "5" and 1.8749999999999998 "1.875".
std::wstring FormatDoubleForDisplay(double value);
std::wstring FormatFixed(double value, int decimals);

}  // namespace kovu
