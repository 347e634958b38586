#include "travexor/locating/field_map_text.h"

#include <algorithm>

#include "platform/framework/delimited_list.h"
#include "platform/framework/text.h"

namespace kovu::field_map_text {
namespace {

constexpr wchar_t kQuote = L'\'';
constexpr size_t kNowhere = std::wstring_view::npos;
constexpr std::wstring_view kSeparators = L" ;";
/// In an item shorter than "A B 'c'" an apostrophe is a character like any other.
constexpr size_t kShortestQuotedItem = 7;

using Parts = std::vector<std::wstring>;

std::wstring FormatPart(std::wstring_view text, std::wstring_view quoted_for) {
  if (text.empty()) return std::wstring(kAbsent);
  return text.find_first_of(quoted_for) == kNowhere ? std::wstring(text) : Format(L"'{}'", text);
}

/// Takes a field name off the front of `rest`. A quoted one ends at the first apostrophe; nothing if there is none.
/// With `only_if_needed`, quotes around a name that needs none are part of it.
std::optional<std::wstring_view> TakeName(std::wstring_view& rest, bool only_if_needed) {
  std::wstring_view name = rest.substr(0, rest.find(L' '));
  size_t end = name.size();
  if (rest.starts_with(kQuote)) {
    const size_t closing = rest.find(kQuote, 1);
    if (closing == kNowhere && !only_if_needed) return std::nullopt;
    const std::wstring_view quoted = rest.substr(1, closing - 1);
    const bool is_needed =
        closing != kNowhere && quoted.find_first_of(kSeparators) != kNowhere && rest.substr(closing).starts_with(L"' ");
    if (is_needed || !only_if_needed) {
      name = quoted;
      end = closing + 1;
    }
  }
  rest = Trim(rest.substr(end));
  return name;
}

Parts SplitParts(std::wstring_view item) {
  if (item.size() < kShortestQuotedItem) return DelimitedList(item, L" ");
  std::wstring_view rest = item;
  const std::optional<std::wstring_view> field = TakeName(rest, false);
  if (!field) return {};
  Parts parts{std::wstring(*field), std::wstring(*TakeName(rest, true))};

  if (rest.ends_with(kQuote)) {
    rest.remove_suffix(1);
    if (const size_t opening = rest.find(kQuote); opening != kNowhere) parts.emplace_back(rest.substr(opening + 1));
    return parts;
  }
  std::ranges::move(DelimitedList(rest, L" "), std::back_inserter(parts));
  // After a quoted class field, surplus words are passed over.
  if (item.starts_with(kQuote) && parts.size() > 3) parts.resize(3);
  return parts;
}

/// Whether the text stops inside a quoted part.
bool StopsInQuotes(std::wstring_view item) {
  for (const bool only_if_needed : {false, true}) {
    if (item.starts_with(kQuote) && item.find(kQuote, 1) == kNowhere) return true;
    TakeName(item, only_if_needed);
  }
  return item.starts_with(kQuote) && (item.size() == 1 || !item.ends_with(kQuote));
}

/// Where the first item ends. A quote that is never closed protects no ";".
size_t ItemEnd(std::wstring_view text) {
  for (size_t end = text.find(L';');; end = text.find(L';', end + 1)) {
    if (!StopsInQuotes(Trim(text.substr(0, end)))) return end;
    if (end == kNowhere) return text.find(L';');
  }
}

}  // namespace

std::wstring FormatItem(const FieldMapEntry& entry) {
  return Format(L"{} {} {}", FormatPart(entry.field, kSeparators), FormatPart(Trim(entry.mapped_field), kSeparators),
                FormatPart(Trim(entry.default_value.TryString().value_or(L"")), L" ;'"));
}

std::vector<std::wstring> SplitItems(std::wstring_view text) {
  std::vector<std::wstring> items;
  while (!text.empty()) {
    const std::wstring_view item = text.substr(0, ItemEnd(text));
    if (!Trim(item).empty()) items.emplace_back(Trim(item));
    text.remove_prefix(std::min(item.size() + 1, text.size()));
  }
  return items;
}

std::optional<FieldMapEntry> ParseItem(std::wstring_view item) {
  const Parts parts = SplitParts(item);
  if (parts.size() != 3 || std::ranges::count(parts, L"") > 0) return std::nullopt;
  return FieldMapEntry{parts[0], parts[1] == kAbsent ? L"" : parts[1],
                       parts[2] == kAbsent ? Variant::Null() : Variant(parts[2])};
}

}  // namespace kovu::field_map_text
