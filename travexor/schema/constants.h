#pragma once

#include <array>
#include <string_view>

#include "platform/com/variant.h"

// Fixed values that several parts of the module share.

namespace kovu {

// Defaults of the fields of the scripting objects' schemas.
extern const Variant NullVariant;
extern const Variant EmptyVariant;
extern const Variant ZeroVariant;
extern const Variant OneVariant;
extern const Variant ThirtyVariant;

/// The start window of a fleet's route whose row gives none: from 8:00 to 10:00 of the default day, in days.
inline constexpr double kDefaultEarliestRouteStart = 8.0 / 24;
inline constexpr double kDefaultLatestRouteStart = 10.0 / 24;

/// What a temporary field value of the dissolve tool holds until it is given a real one.
extern const Variant TempFieldValueMarker;

/// The white space before an element of the directions XML, by nesting depth.
inline constexpr auto XmlIndentStrings = [] {
  constexpr std::wstring_view kDeepest = L"\n                ";
  std::array<std::wstring_view, 9> levels;
  for (size_t level = 0; level < levels.size(); ++level) levels[level] = kDeepest.substr(0, 1 + 2 * level);
  return levels;
}();

}  // namespace kovu
