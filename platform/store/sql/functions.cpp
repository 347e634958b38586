/*
 * Holds the functions that a clause may call, as a constant table of names, argument counts and
 * function pointers that Functions() hands out. The functions read their arguments by index
 * without checking how many there are, so a caller must keep to the counts in the table. A null
 * argument is dealt with by a wrapper before the function proper runs, except for COALESCE.
 */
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

// The wrapped function is a template argument, so that each instance is a plain function whose
// address fits in the constant table.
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
  // The smallest integer has no positive counterpart in int64_t, so it goes through double and
  // comes out as a real.
  if (integer && *integer != std::numeric_limits<int64_t>::min()) return std::abs(*integer);
  return std::abs(ToDouble(arguments[0]));
}

/// As SQLite counts: from 1, from the end where the start is negative, and a negative length takes the characters
/// before the start.
Value Substring(Arguments arguments) {
  // Beyond this no text is long enough to tell a difference, and no sum below overflows.
  constexpr int64_t kFar = int64_t{1} << 62;
  const std::wstring text = ToText(arguments[0]);
  const auto size = static_cast<int64_t>(text.size());
  int64_t start = std::clamp(WholePart(arguments[1]), -kFar, kFar);
  int64_t length = arguments.size() > 2 ? std::clamp(WholePart(arguments[2]), -kFar, kFar) : kFar;
  const bool before = length < 0;
  length = std::abs(length);
  if (start < 0) {
    start += size;
    if (start < 0) {
      // The part of the length that lies before the text is used up: SUBSTR('abc', -5, 3) starts
      // at -2, keeps a length of 1 and gives 'a'.
      length = std::max<int64_t>(length + start, 0);
      start = 0;
    }
  } else if (start > 0) {
    --start;
  } else if (length > 0) {
    // Start 0 is the place before the first character and costs one of the length: SUBSTR('abc',
    // 0, 2) is 'a'.
    --length;
  }
  if (before) {
    // The window moves back by its own length: SUBSTR('abcd', 3, -2) goes from offset 2 to 0 and
    // gives 'ab'.
    start -= length;
    if (start < 0) {
      length += start;
      start = 0;
    }
  }
  // A start beyond the end would make substr throw.
  if (start >= size) return std::wstring();
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(std::min(length, size - start)));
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
