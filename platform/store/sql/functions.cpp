#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/framework/text.h"
#include "platform/store/sql/expression.h"

namespace kovu::sql {
namespace {

using expr::ToDouble;
using expr::ToText;
using expr::Value;
using Arguments = std::span<const Value>;

template <Value (*kApply)(Arguments)>
Value NullOnNull(Arguments arguments) {
  return std::ranges::any_of(arguments, expr::IsNull) ? Value() : kApply(arguments);
}

Value Upper(Arguments arguments) { return ToUpper(ToText(arguments[0])); }
Value Lower(Arguments arguments) { return ToLower(ToText(arguments[0])); }
Value Trimmed(Arguments arguments) { return std::wstring(Trim(ToText(arguments[0]))); }
Value Length(Arguments arguments) { return static_cast<int64_t>(ToText(arguments[0]).size()); }

Value Absolute(Arguments arguments) {
  const auto* integer = std::get_if<int64_t>(&arguments[0]);
  if (integer && *integer != std::numeric_limits<int64_t>::min()) return std::abs(*integer);
  return std::abs(ToDouble(arguments[0]));
}

Value Substring(Arguments arguments) {
  const std::wstring text = ToText(arguments[0]);
  const auto size = static_cast<double>(text.size());
  const double start = std::trunc(ToDouble(arguments[1])) - 1;
  const double stop = arguments.size() > 2 ? start + std::trunc(ToDouble(arguments[2])) : size;
  if (!(start < stop)) return std::wstring();
  const auto first = static_cast<size_t>(std::clamp(start, 0.0, size));
  return text.substr(first, static_cast<size_t>(std::clamp(stop, 0.0, size)) - first);
}

Value Coalesce(Arguments arguments) {
  const auto found = std::ranges::find_if_not(arguments, expr::IsNull);
  return found == arguments.end() ? Value() : *found;
}

constexpr expr::Function kFunctions[] = {
    {L"UPPER", 1, 1, NullOnNull<Upper>},      {L"LOWER", 1, 1, NullOnNull<Lower>},
    {L"TRIM", 1, 1, NullOnNull<Trimmed>},     {L"LENGTH", 1, 1, NullOnNull<Length>},
    {L"ABS", 1, 1, NullOnNull<Absolute>},     {L"CHAR_LENGTH", 1, 1, NullOnNull<Length>},
    {L"SUBSTR", 2, 3, NullOnNull<Substring>}, {L"SUBSTRING", 2, 3, NullOnNull<Substring>},
    {L"COALESCE", 2, 100, Coalesce},
};

}  // namespace

std::span<const expr::Function> Functions() { return kFunctions; }

}  // namespace kovu::sql
