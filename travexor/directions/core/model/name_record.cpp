/*
 * Compares and joins street and landmark names and lets route elements share their name lists. A
 * null list pointer stands for an empty list, so both edit forms create the list on first use.
 * Every comparison goes through FoldCase, and a name with an empty base text counts as no name.
 */
#include "travexor/directions/core/model/name_record.h"

#include <unicode/unistr.h>

#include "platform/com/utf8.h"

namespace kovu::travexor::directions {
namespace {

icu::UnicodeString FoldCase(std::wstring_view text) {
  const std::u16string units = ToUtf16(text);
  return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).foldCase();
}

}  // namespace

name_record PlainName(std::wstring_view text) {
  name_record record;
  record.name = record.display = record.base = text;
  return record;
}

// The reference is good for one change at a time: once this object is copied, the copy shares the
// list and would see later writes through it.
name_list& shared_name_list::edit() {
  if (!list_) {
    list_ = std::make_shared<name_list>();
  } else if (list_.use_count() > 1) {
    list_ = std::make_shared<name_list>(*list_);
  }
  return *list_;
}

name_list& shared_name_list::edit_shared() {
  // Copies of an object without a list share nothing, so a list created here reaches this element
  // only.
  if (!list_) list_ = std::make_shared<name_list>();
  return *list_;
}

bool NamesEqualFolded(std::wstring_view a, std::wstring_view b) { return a == b || FoldCase(a) == FoldCase(b); }

// Texts that differ only in case, such as "Main" and "MAIN", are equivalent keys, in agreement
// with NamesEqualFolded.
bool FoldedLess::operator()(std::wstring_view a, std::wstring_view b) const {
  return FoldCase(a).compareCodePointOrder(FoldCase(b)) < 0;
}

bool HaveSameBaseName(const name_record& a, const name_record& b) {
  return !IsNameEmpty(a) && !IsNameEmpty(b) && NamesEqualFolded(a.base, b.base);
}

bool HaveSameFullName(const name_record& a, const name_record& b) {
  return !IsNameEmpty(a) && !IsNameEmpty(b) && NamesEqualFolded(a.display, b.display);
}

std::wstring JoinNames(const name_list& names, std::wstring_view name_record::*text, std::wstring_view separator) {
  std::wstring joined;
  for (const name_record& record : names) {
    if (IsNameEmpty(record)) continue;
    if (!joined.empty()) joined += separator;
    joined += record.*text;
  }
  return joined;
}

}  // namespace kovu::travexor::directions
