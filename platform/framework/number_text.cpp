#include "platform/framework/number_text.h"

#include <fmt/format.h>
#include <locale.h>
#include <stdlib.h>

#include <charconv>

#include "platform/framework/text.h"

namespace kovu {
namespace {

/// Reads the number that the text starts with, and says whether that was all of it.
template <class T>
bool ScanNumber(std::wstring_view text, T& value) {
  text = Trim(text);
  if (text.starts_with(L'+') && !text.starts_with(L"+-")) text.remove_prefix(1);
  const std::string digits = ToUtf8(text);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

template <class T>
std::optional<T> ParseNumber(std::wstring_view text) {
  T value = 0;
  return ScanNumber(text, value) ? std::optional(value) : std::nullopt;
}

}  // namespace

std::optional<double> ParseDouble(std::wstring_view text) { return ParseNumber<double>(text); }

std::optional<int64_t> ParseInteger(std::wstring_view text) { return ParseNumber<int64_t>(text); }

double LeadingDouble(std::wstring_view text) {
  double value = 0;
  ScanNumber(text, value);
  return value;
}

double LeadingDoubleToLimits(std::string_view text) {
  // The C library's own locale, whatever the one of a script's host, so that the decimal sign stays a period.
  static const locale_t kClassic = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(std::string(text).c_str(), nullptr, kClassic);
}

std::wstring FormatDouble(double value) { return FromUtf8(fmt::format("{}", value)); }

std::wstring FormatDoubleForDisplay(double value) { return FromUtf8(fmt::format("{:.15g}", value)); }

std::wstring FormatFixed(double value, int decimals) { return FromUtf8(fmt::format("{:.{}f}", value, decimals)); }

}  // namespace kovu
