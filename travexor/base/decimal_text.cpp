/*
 * Cuts a double to a number of decimals by scaling, flooring and scaling back, and writes it as
 * fixed-point text by way of a stack buffer.
 */
#include "travexor/base/decimal_text.h"

#include <charconv>
#include <cmath>

namespace kovu {
namespace {

/// The text must fit a buffer of 64 characters with its terminating zero.
constexpr size_t kBufferSize = 64;

}  // namespace

double TruncateToDecimals(double value, uint64_t decimals) {
  const double scale = std::pow(10.0, static_cast<double>(decimals));
  return std::floor(value * scale) / scale;
}

std::string FormatFixedDecimals(double value, int32_t decimals) {
  char buffer[kBufferSize];
  auto [end, error] =
      std::to_chars(buffer, buffer + kBufferSize - 1, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
  if (error != std::errc()) return {};
  // to_chars writes no terminating zero, so the length has to come from the end pointer.
  return std::string(buffer, end);
}

std::string JoinLabelAndValue(std::string_view label, std::string_view value) {
  std::string text(label);
  text += ": ";
  text += value;
  return text;
}

}  // namespace kovu
