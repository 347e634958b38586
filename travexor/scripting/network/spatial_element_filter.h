#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/network/network_dataset.h"

namespace kovu {

/// The elements of one kind whose source features meet an area, source by source in the network's order. A feature
/// that meets the area only in part gives all its elements; an edge is given once, by its ID.
class RZSpatialNetworkElementFilter {
 public:
  RZSpatialNetworkElementFilter(Ref<NetworkDataset> network, ElementType type, Ref<const Geometry> area);

  /// Nothing after the last.
  std::optional<ElementId> Next();

 private:
  /// Searches pending sources until one gives elements; false when none is left.
  bool AdvanceSource();

  Ref<NetworkDataset> network_;
  ElementType type_;
  Ref<const Geometry> area_;
  std::deque<int32_t> pending_sources_;
  std::vector<ElementId> current_;
  size_t next_ = 0;
};

}  // namespace kovu
