#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/network/network_dataset.h"
#include "platform/store/random_access_cursor.h"

namespace kovu::sa {

/// The features of a network's edge sources by object ID, each source opened once, for cutting lines out of them.
class SourceFeatures {
 public:
  explicit SourceFeatures(const NetworkDataset& network) : network_(network) {}

  /// Null where the source has no such feature. Throws E_UNEXPECTED for a source that the network does not have.
  Ref<Row> Find(int32_t source, int64_t oid);

 private:
  const NetworkDataset& network_;
  std::vector<Ref<Table>> tables_;
  std::map<int32_t, std::unique_ptr<RandomAccessCursor>> cursors_;
};

}  // namespace kovu::sa
