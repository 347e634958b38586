#pragma once

#include <cstdint>
#include <vector>

#include "platform/network/travel_mode_settings.h"

namespace kovu {

class NetworkDataset;

/// The attributes of a travel mode on one network; -1 where the network has none of that name.
struct TravelModeAttributes {
  std::vector<int32_t> prohibiting_restrictions;  ///< In the order of the network's attributes.
  int32_t impedance_id = -1;
  int32_t time_id = -1;
  int32_t distance_id = -1;
};

/// Gives the network the travel mode's attribute parameter values, so that values read afterwards follow the mode.
/// Throws kParameterNotSet with a message that names the attribute and the parameter that the network refused.
void ApplyTravelModeParameterValues(const TravelModeSettings& mode, NetworkDataset& network);

/// Finds the mode's costs, ignoring case, and those of its restrictions whose usage is now "PROHIBITED" (-1). A
/// restriction without a usage parameter counts as prohibiting. Apply the mode's values first.
TravelModeAttributes ResolveTravelModeAttributes(const TravelModeSettings& mode, const NetworkDataset& network);

}  // namespace kovu
