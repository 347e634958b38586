#pragma once

#include <string>

#include "platform/geometry/spatial_reference.h"

namespace kovu {

class NetworkDataset;
class Table;

/// What the fast-traffic display data is drawn in and from.
struct FastTrafficRequest {
  /// The network attribute that gives each edge direction its traffic index, 0xFFFF for none; empty for no attribute.
  std::wstring traffic_attribute;
  Ref<SpatialReference> spatial_reference;
  /// Shapes are generalised by this much; 0 keeps them as they are.
  double generalize_tolerance_meters = 0;
  /// Features whose "ADMIN0_NAME" is one of these ";"-separated names, exactly, are left out.
  std::wstring excluded_countries;
};

/// Prepares what a fast-traffic renderer draws a network's traffic from, beside the network's database: the display
/// class "<network>_FastTraffic", one line for each edge whose feature a traffic table lists or that a cached location
/// of the network's live feeds covers, with its hierarchy; the rows file of those lines; and a cached query of the
/// lines for each hierarchy level. A display class that exists already is used as it is, and the files are written
/// again from it.
///
/// Returns the display class, or null when a new one was created for a network with neither traffic table nor cache
/// of live-feed locations, and then nothing else is written. Throws E_INVALIDARG for a spatial reference that is
/// neither projected nor geographic, and E_UNEXPECTED for a network without a hierarchy or a traffic attribute that it
/// does not have. A display class that cannot be filled is deleted again.
Ref<Table> BuildFastTrafficData(NetworkDataset& network, const FastTrafficRequest& request);

/// The number of hierarchy levels that the display data has: the largest value of the hierarchy attribute on any
/// edge, at most 5. Throws E_UNEXPECTED when there is no hierarchy or no edge has a value above 0.
int32_t FastTrafficLevelCount(const NetworkDataset& network);

}  // namespace kovu
