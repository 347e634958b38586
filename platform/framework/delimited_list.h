#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovu {

struct SplitOptions {
  bool trim = true;
  bool skip_empty = true;
};

/// The items of `text`, split at each of the characters of `delimiters`. An empty text has no items.
std::vector<std::wstring> DelimitedList(std::wstring_view text, std::wstring_view delimiters,
                                        SplitOptions options = {});

}  // namespace kovu
