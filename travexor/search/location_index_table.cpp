/*
 * Numbers locations by key and finds them again through a hash map, while a vector keeps the keys
 * in index order.
 */
#include "travexor/search/location_index_table.h"

#include <stdexcept>

#include "platform/com/calls.h"
#include "travexor/interfaces/location.h"

namespace kovu {

LocationKey LocationKey::Of(IRZLocation* rz_location, kovu::CurbApproach curb_approach) {
  if (!rz_location) throw std::invalid_argument("rz_location");
  return {Get(rz_location, &IRZLocation::get_SourceID), Get(rz_location, &IRZLocation::get_SourceOID),
          Get(rz_location, &IRZLocation::get_PosAlong), Get(rz_location, &IRZLocation::get_SideOfEdge), curb_approach};
}

// Keys that differ just in source, side or curb approach collide here, and equality tells them
// apart.
size_t NetworkLocationHash::operator()(const LocationKey& key) const {
  // The 1 keeps position 0 from wiping the SourceOID out of the product. Position 0.5 gives 50.5,
  // cut to 50. NaN and values outside 64 bits become 0, as casting them would be undefined.
  const double scaled = key.PosAlong * 99 + 1;
  const uint64_t position = scaled >= 0 && scaled < 0x1p64 ? static_cast<uint64_t>(scaled) : 0;
  const uint64_t mixed = position * static_cast<uint32_t>(key.SourceOID);
  uint64_t hash = 0xcbf29ce484222325;  // FNV-1a
  for (int shift = 0; shift < 64; shift += 8) hash = (hash ^ (mixed >> shift & 0xFF)) * 0x100000001b3;
  return hash;
}

uint32_t LocationIndexTable::Add(const LocationKey& key, bool allow_duplicates) {
  if (const int32_t known = allow_duplicates ? -1 : Find(key); known >= 0) return known;
  keys_.push_back(key);
  // The key is pushed first, so its index is size() - 1. A permitted duplicate overwrites the map
  // entry, and Find then gives the latest index.
  return indexes_[key] = size() - 1;
}

int32_t LocationIndexTable::Find(const LocationKey& key) const {
  const auto found = indexes_.find(key);
  return found == indexes_.end() ? -1 : static_cast<int32_t>(found->second);
}

}  // namespace kovu
