#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "travexor/search/location_record.h"

namespace kovu {

struct IRZLocation;

/// What tells the locations of a cost matrix apart.
struct LocationKey {
  int32_t SourceID = -1;
  int32_t SourceOID = -1;
  double PosAlong = 0;
  kovu::SideOfEdge SideOfEdge = kovu::SideOfEdge::kRight;
  kovu::CurbApproach CurbApproach = kovu::CurbApproach::kEitherSide;

  /// Throws std::invalid_argument for null.
  static LocationKey Of(IRZLocation* rz_location, kovu::CurbApproach curb_approach);
  static LocationKey Of(const LocationRecord& record) {
    return {record.source_id, record.source_oid, record.source_position, record.side, record.curb_approach};
  }

  bool operator==(const LocationKey&) const = default;
};

struct NetworkLocationHash {
  size_t operator()(const LocationKey& key) const;
};

/// The origins or the destinations of a cost matrix, numbered from 0 in the order in which they were added.
class LocationIndexTable {
 public:
  /// The index that the key has already, unless duplicates are allowed; otherwise a new one.
  uint32_t Add(const LocationKey& key, bool allow_duplicates);
  /// -1 when it was never added.
  int32_t Find(const LocationKey& key) const;

  uint32_t size() const { return static_cast<uint32_t>(keys_.size()); }
  const LocationKey& operator[](uint32_t index) const { return keys_[index]; }

 private:
  std::unordered_map<LocationKey, uint32_t, NetworkLocationHash> indexes_;
  std::vector<LocationKey> keys_;
};

}  // namespace kovu
