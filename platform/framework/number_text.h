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

/// The shortest text that reads back as the same value.
std::wstring FormatDouble(double value);
std::wstring FormatFixed(double value, int decimals);

}  // namespace kovu
