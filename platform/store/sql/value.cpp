/*
 * Converts, compares and matches values that are null, an integer, a real or a text, and holds the
 * table of functions that a clause may call. Texts become numbers in one place, ReadLeadingNumber:
 * the plain conversions accept a number at the start of a text, while WithAffinity insists on the
 * whole text. Compare gives values of mixed kinds one order, in which nulls come first, then
 * numbers, then texts.
 */
#include "platform/store/sql/value.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/framework/text.h"

namespace kovu::sql {
namespace {

using Arguments = std::span<const Value>;

struct LeadingNumber {
  // The defaults are the answer for a text that does not start with a number.
  Value value = int64_t{0};
  bool is_whole_text = false;
};

LeadingNumber ReadLeadingNumber(std::wstring_view wide) {
  const std::string text = ToUtf8(Trim(wide));
  const char* const end = text.data() + text.size();
  const char* const digits = text.data() + (text.starts_with('+') || text.starts_with('-'));
  // Refuses words such as inf and nan, which from_chars would read as reals. For an empty text
  // this reads the terminating null, which std::string guarantees.
  if (*digits != '.' && (*digits < '0' || *digits > '9')) return {};

  // from_chars accepts a leading minus but no plus, so the plus is skipped.
  const char* const begin = text.data() + text.starts_with('+');
  double real = 0;
  int64_t integer = 0;
  const auto as_real = std::from_chars(begin, end, real);
  const auto as_integer = std::from_chars(begin, end, integer);
  // A lone point passes the test above but is no number.
  if (as_real.ec != std::errc()) return {};
  // The integer counts if it ends where the real does: '12 kg' gives 12, but '12.5' stops the
  // integer at the point and gives a real. Digits too large for int64_t also fall back to a real.
  if (as_integer.ec == std::errc() && as_integer.ptr == as_real.ptr) return {integer, as_integer.ptr == end};
  return {real, as_real.ptr == end};
}

// Takes an integer or a real; std::get throws for null and text, so callers must rule those out
// first.
long double Exact(const Value& number) {
  if (const auto* integer = std::get_if<int64_t>(&number)) return static_cast<long double>(*integer);
  return std::get<double>(number);
}

template <Value (*kApply)(Arguments)>
Value NullOnNull(Arguments arguments) {
  return std::ranges::any_of(arguments, IsNull) ? Value() : kApply(arguments);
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

// Works out the window in doubles, where large arguments cannot overflow as integers would, and
// then cuts it to the text. SUBSTR('abcd', 0, 3) is the window from -1 to 2 and gives 'ab'.
Value Substring(Arguments arguments) {
  const std::wstring text = ToText(arguments[0]);
  const auto size = static_cast<double>(text.size());
  const double start = std::trunc(ToDouble(arguments[1])) - 1;
  const double stop = arguments.size() > 2 ? start + std::trunc(ToDouble(arguments[2])) : size;
  // Written as a negation so that a NaN, as from infinite arguments, ends here too and is not cast
  // to size_t.
  if (!(start < stop)) return std::wstring();
  const auto first = static_cast<size_t>(std::clamp(start, 0.0, size));
  return text.substr(first, static_cast<size_t>(std::clamp(stop, 0.0, size)) - first);
}

Value Coalesce(Arguments arguments) {
  const auto found = std::ranges::find_if_not(arguments, IsNull);
  return found == arguments.end() ? Value() : *found;
}

constexpr Function kFunctions[] = {
    {L"UPPER", 1, 1, NullOnNull<Upper>},      {L"LOWER", 1, 1, NullOnNull<Lower>},
    {L"TRIM", 1, 1, NullOnNull<Trimmed>},     {L"LENGTH", 1, 1, NullOnNull<Length>},
    {L"ABS", 1, 1, NullOnNull<Absolute>},     {L"CHAR_LENGTH", 1, 1, NullOnNull<Length>},
    {L"SUBSTR", 2, 3, NullOnNull<Substring>}, {L"SUBSTRING", 2, 3, NullOnNull<Substring>},
    {L"COALESCE", 2, 100, Coalesce},
};

// Folds ASCII letters alone, so LIKE matches a with A but keeps É and é apart.
wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

}  // namespace

std::wstring ToText(const Value& value) {
  if (const auto* text = std::get_if<std::wstring>(&value)) return *text;
  if (const auto* integer = std::get_if<int64_t>(&value)) return std::to_wstring(*integer);
  if (IsNull(value)) return {};
  char buffer[32];
  // The ! flag keeps a decimal point in the text, so the real 2 becomes 2.0 and stays distinct
  // from the integer 2.
  return FromUtf8(sqlite3_snprintf(sizeof buffer, buffer, "%!.15g", std::get<double>(value)));
}

Value ToNumber(const Value& value) {
  return IsText(value) ? ReadLeadingNumber(std::get<std::wstring>(value)).value : value;
}

double ToDouble(const Value& value) { return IsNull(value) ? 0 : static_cast<double>(Exact(ToNumber(value))); }

int64_t ToInteger(const Value& value) {
  using Limits = std::numeric_limits<int64_t>;
  if (IsNull(value)) return 0;
  // The clamp comes before the cast, because casting a real outside the range of int64_t is
  // undefined: -1e300 becomes the smallest integer. The cast drops the fraction, so -2.7 gives -2.
  return static_cast<int64_t>(std::clamp<long double>(Exact(ToNumber(value)), Limits::min(), Limits::max()));
}

Value WithAffinity(Value value, Affinity affinity) {
  if (affinity == Affinity::kText && !IsNull(value) && !IsText(value)) return ToText(value);
  // '12' becomes 12, but '12 kg' stays a text and is then compared as one. Null passes through
  // unchanged.
  if (affinity == Affinity::kNumeric && IsText(value)) {
    LeadingNumber number = ReadLeadingNumber(std::get<std::wstring>(value));
    if (number.is_whole_text) return std::move(number.value);
  }
  return value;
}

int Compare(const Value& a, const Value& b) {
  // Two nulls are equal here and a null is below the rest, which sorting and searching need. The
  // "unknown" of SQL comparisons has to be settled before this is called.
  if (IsNull(a) || IsNull(b)) return IsNull(b) - IsNull(a);
  if (IsText(a) && IsText(b)) return std::get<std::wstring>(a).compare(std::get<std::wstring>(b));
  // A number comes before a text whatever they hold: 5 is below '1'.
  if (IsText(a) || IsText(b)) return IsText(a) - IsText(b);
  return (Exact(a) > Exact(b)) - (Exact(a) < Exact(b));
}

std::span<const Function> Functions() { return kFunctions; }

bool IsLike(std::wstring_view text, std::wstring_view pattern, wchar_t escape) {
  // Only the last % ever has to take more characters, so one place to come back to is enough.
  size_t after_wildcard = std::wstring_view::npos;
  size_t retry_from = 0;
  size_t p = 0;
  for (size_t t = 0; t < text.size();) {
    const bool escaped = p < pattern.size() && escape != 0 && pattern[p] == escape;
    const size_t at = p + escaped;
    if (at < pattern.size() && !escaped && pattern[at] == L'%') {
      // The % takes nothing at first, and the place behind it is remembered for a later mismatch.
      after_wildcard = ++p;
      retry_from = t;
    } else if (at < pattern.size() &&
               ((!escaped && pattern[at] == L'_') || FoldAscii(pattern[at]) == FoldAscii(text[t]))) {
      p = at + 1;
      ++t;
    } else if (after_wildcard != std::wstring_view::npos) {
      // Lets the last % take one more character and tries again. For 'aab' and '%ab' the first try
      // fails at the second a; the next starts there and matches.
      p = after_wildcard;
      t = ++retry_from;
    } else {
      return false;
    }
  }
  // The text is used up, so the rest of the pattern may hold nothing but %. If % is the escape
  // character itself, it is no wildcard and cannot be skipped.
  return p == pattern.size() || (escape != L'%' && pattern.find_first_not_of(L'%', p) == std::wstring_view::npos);
}

}  // namespace kovu::sql
