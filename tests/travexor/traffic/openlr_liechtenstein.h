#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/network/openlr_cache.h"
#include "travexor/traffic/openlr/config/traffic_config.h"

namespace kovu::openlr::test {

/// A location written by the reference encoder, and the streets it must be decoded onto.
struct EncodedPath {
  struct Street {
    int64_t oid = 0;
    bool against = false;
    double start_fraction = 0;
    double end_fraction = 1;
    int32_t length_m = 0;
  };

  std::string text;
  std::vector<Street> streets;
};

/// Liechtenstein from the test data, built with the attributes that decoding reads: FRC and FOW from the road's
/// hierarchy and class, TrafficAllowed from its one-way field, and Meters.
class OpenLrLiechtenstein {
 public:
  OpenLrLiechtenstein();

  const Ref<NetworkDataset>& network() const { return network_; }
  std::wstring CatalogPath() const;
  static NetworkTrafficConfig TrafficConfig();

  /// `count` paths chosen with `seed`, encoded outside the system.
  static std::vector<EncodedPath> EncodedPaths(int count, int seed);

  /// The street and direction of a line key.
  EncodedPath::Street StreetOf(const CoveredLine& line) const;

 private:
  TemporaryFolder folder_;
  std::filesystem::path database_;
  Ref<NetworkDataset> network_;
};

}  // namespace kovu::openlr::test
