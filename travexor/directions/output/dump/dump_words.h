#pragma once

// The words by which the dump shows the core's codes.

#include <string_view>
#include <vector>

#include "travexor/directions/core/model/route_element.h"
#include "travexor/directions/data/core_names.h"

namespace kovu::DirectionsX {

/// Empty for a type without a word.
std::wstring_view ElementTypeWord(element_type type);
std::vector<std::wstring_view> FlagWords(flag_set<edge_flag> flags);
std::vector<std::wstring_view> FlagWords(flag_set<junction_flag> flags);

}  // namespace kovu::DirectionsX
