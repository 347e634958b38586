#pragma once

// The text form of a field map: items parted by ";", each a class field, an input field and a default parted by blanks.
// "#" stands for none, and a part that holds a blank or a ";" stands between apostrophes.

#include <optional>
#include <string>
#include <vector>

#include "travexor/locating/class_field_map.h"

namespace kovu::field_map_text {

inline constexpr std::wstring_view kAbsent = L"#";

std::wstring FormatItem(const FieldMapEntry& entry);

/// Trimmed, and without the empty ones.
std::vector<std::wstring> SplitItems(std::wstring_view text);

/// Nothing unless the item has exactly its three parts. A default reads back as a text.
std::optional<FieldMapEntry> ParseItem(std::wstring_view item);

}  // namespace kovu::field_map_text
