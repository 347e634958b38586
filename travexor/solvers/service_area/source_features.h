#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/network/network_dataset.h"
#include "platform/store/random_access_cursor.h"

namespace kovu::sa {

/// The shapes of a network's edge features by source and object ID, each source opened once and each shape read once,
/// for cutting lines out of them: the lines of many facilities pass the same streets.
class SourceFeatures {
 public:
  explicit SourceFeatures(const NetworkDataset& network) : network_(network) {}

  /// Null where the source has no such feature or the feature no shape. Throws E_UNEXPECTED for a source that the
  /// network does not have.
  const Geometry* Shape(int32_t source, int64_t oid);

 private:
  struct Source {
    Ref<Table> features;
    std::unique_ptr<RandomAccessCursor> shapes;
    std::unordered_map<int64_t, Ref<Geometry>> read;
  };

  const NetworkDataset& network_;
  std::map<int32_t, Source> sources_;
};

}  // namespace kovu::sa
