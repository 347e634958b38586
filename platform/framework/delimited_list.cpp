/*
 * Splits a text at any of several delimiter characters, trimming items and skipping empty ones as
 * the options ask.
 */
#include "platform/framework/delimited_list.h"

#include <algorithm>

#include "platform/framework/text.h"

namespace kovu {

std::vector<std::wstring> DelimitedList(std::wstring_view text, std::wstring_view delimiters, SplitOptions options) {
  std::vector<std::wstring> items;
  if (text.empty()) return items;
  // Reaching text.size() itself lets "a," yield a last empty item when empty ones are kept.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find_first_of(delimiters, start), text.size());
    std::wstring_view item = text.substr(start, end - start);
    if (options.trim) item = Trim(item);
    if (!item.empty() || !options.skip_empty) items.emplace_back(item);
    start = end + 1;
  }
  return items;
}

}  // namespace kovu
