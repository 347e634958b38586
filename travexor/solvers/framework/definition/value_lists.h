#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/framework/units.h"

// The units and the restriction usages that a user can choose from.

namespace kovu {

struct UnitChoice {
  Units units;
  std::wstring_view name;
  std::wstring_view abbreviation;
};

/// Lengths first, then times, then speeds.
std::vector<UnitChoice> BuildUnitsValueList();

struct RestrictionUsageChoice {
  enum class Kind : int32_t { kProhibited = 0, kAvoid = 1, kPrefer = 2 };

  double factor;
  std::wstring_view keyword;
  std::wstring_view name;
  Kind kind;
  int32_t level;  ///< 0 low, 1 medium, 2 high.
};

std::vector<RestrictionUsageChoice> BuildRestrictionUsageLists();

}  // namespace kovu
