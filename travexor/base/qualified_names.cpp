#include "travexor/base/qualified_names.h"

#include "platform/framework/delimited_list.h"

namespace kovu {

QualifiedName SplitDelimitedList(std::wstring_view qualified_name) {
  const std::vector<std::wstring> parts = DelimitedList(qualified_name, L".", {.trim = false, .skip_empty = false});
  switch (parts.size()) {
    case 0:
      return {};
    case 1:
      return {parts[0], {}, {}};
    case 2:
      return {parts[1], parts[0], {}};
    default:
      return {parts[2], parts[1], parts[0]};
  }
}

std::wstring JoinStrings(std::wstring_view database, std::wstring_view owner, std::wstring_view name) {
  std::wstring joined;
  for (const std::wstring_view qualifier : {database, owner}) {
    if (!qualifier.empty()) joined.append(qualifier).append(L".");
  }
  return joined.append(name);
}

std::wstring QualifyName(std::wstring_view reference, std::wstring_view name) {
  const QualifiedName parts = SplitDelimitedList(reference);
  return JoinStrings(parts.database, parts.owner, UnqualifiedName(name));
}

std::wstring UnqualifiedName(std::wstring_view qualified_name) { return SplitDelimitedList(qualified_name).name; }

}  // namespace kovu
