#pragma once

#include <string>

#include "platform/network/network_dataset.h"

namespace kovu {

/// A network source made ready for searches by place.
struct SnapSource {
  /// Throws for a source that the network lacks, that is not locatable, or whose features are not points or lines.
  SnapSource(NetworkDataset& network, std::wstring_view name);

  Ref<NetworkDataset> network;
  Ref<Table> table;
  Ref<SpatialReference> reference;
  int32_t id = -1;
  ElementType element_type = ElementType::kEdge;
  bool has_lines = true;
  /// See MatchesInThreeDimensions and PositionMetric.
  bool uses_z = false;
  Metric metric = Metric::k2D;
};

/// The height that marks a point as having none: the top of the Z domain.
inline double NoZValue(const SpatialReference& reference) { return reference.ZDomain().max; }

}  // namespace kovu
