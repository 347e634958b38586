#pragma once

#include <string>
#include <unordered_set>

#include "platform/network/travel_mode_settings.h"

namespace kovu {

/// The network attributes that a travel mode names: its impedance, time and distance, and its restrictions.
inline std::unordered_set<std::wstring> CollectTravelModeAttributeNames(const TravelModeSettings* mode) {
  if (!mode) return {};
  std::unordered_set<std::wstring> names{mode->impedance_attribute, mode->time_attribute, mode->distance_attribute};
  names.insert(mode->restrictions.begin(), mode->restrictions.end());
  names.erase(L"");
  return names;
}

}  // namespace kovu
