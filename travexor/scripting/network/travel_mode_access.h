#pragma once

#include <cstdint>
#include <vector>

#include "platform/network/network_dataset.h"
#include "platform/network/travel_mode_settings.h"

namespace kovu {

/// The attributes of a travel mode on one network; -1 where the network has none of that name.
struct TravelModeAttributes {
  std::vector<int32_t> prohibiting_restrictions;  ///< In the order of the network's attributes.
  int32_t impedance_id = -1;
  int32_t time_id = -1;
  int32_t distance_id = -1;
};

/// The live traffic that the network object's readers take with new parameter values: that of the moment, as a solve
/// takes it, and without the closures of the feeds where the user's setting "IgnoreRoadClosures" says so. The readers
/// belong to no solver, so the setting is read under the product's own key alone.
NetworkDataset::LiveTraffic LiveTrafficForReaders();

/// Gives the network the travel mode's attribute parameter values, so that values read afterwards follow the mode,
/// and the live traffic of LiveTrafficForReaders. Throws kParameterNotSet with a message that names the attribute and
/// the parameter that the network refused.
void ApplyTravelModeParameterValues(const TravelModeSettings& mode, NetworkDataset& network);

/// Finds the mode's costs, ignoring case, and those of its restrictions whose usage is now "PROHIBITED" (-1). A
/// restriction without a usage parameter counts as prohibiting. Apply the mode's values first.
TravelModeAttributes ResolveTravelModeAttributes(const TravelModeSettings& mode, const NetworkDataset& network);

}  // namespace kovu
