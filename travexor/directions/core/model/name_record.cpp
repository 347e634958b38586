#include "travexor/directions/core/model/name_record.h"

#include "platform/framework/text.h"

namespace kovu::travexor::directions {

name_record PlainName(std::wstring_view text) {
  name_record record;
  record.name = record.display = record.base = text;
  return record;
}

bool NamesEqualFolded(std::wstring_view a, std::wstring_view b) { return a == b || FoldCase(a) == FoldCase(b); }

bool FoldedLess::operator()(std::wstring_view a, std::wstring_view b) const { return FoldCase(a) < FoldCase(b); }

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
