#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"

namespace kovu::test {

/// Alderwick in a database on disk, whose network takes the live feeds of the traffic service "alderwick": its
/// streets have the road class, form of way and traffic attributes that decoding reads, and the build keeps its
/// OpenLR cache table. The workers of a cache build open it by its path.
class AlderwickWithFeeds {
 public:
  AlderwickWithFeeds();

  const Ref<NetworkDataset>& network() const { return network_; }
  std::wstring CatalogPath() const { return network_->CatalogPath(); }

  /// One OpenLR line location, Base64, for each edge of Main Street, west to east in the direction of its digitizing.
  const std::vector<std::string>& main_street() const { return main_street_; }
  /// The IDs of those edges, in the same order.
  const std::vector<int64_t>& main_street_edges() const { return main_street_edges_; }

  /// The rows of the OpenLR cache table: text and the EIDs of its lines, by text.
  std::vector<std::pair<std::string, std::vector<int64_t>>> CacheRows() const;

 private:
  TemporaryFolder folder_;
  Ref<NetworkDataset> network_;
  std::vector<std::string> main_street_;
  std::vector<int64_t> main_street_edges_;
};

/// The binary form, version 3, of an OpenLR line location through two or more points in WGS 84, as Base64. Each
/// point but the last has the bearing of the way out of it and the distance to the next; the last the bearing of the
/// way back. Road class 2 and form of way 3 (a single carriageway), as Alderwick's streets have in these tests.
struct EncodedPoint {
  double lon = 0;
  double lat = 0;
  double bearing = 0;
  double meters_to_next = 0;
};
std::string EncodeLineLocation(const std::vector<EncodedPoint>& points);

/// The traffic manager's configuration file for the tests, with one traffic service at `url`, named by
/// TRAFFIC_MANAGER_CONFIG_PATH while this lives.
class TrafficManagerConfigFile {
 public:
  explicit TrafficManagerConfigFile(const std::string& service_url);
  ~TrafficManagerConfigFile();

 private:
  TemporaryFolder folder_;
  std::optional<std::string> previous_;
};

}  // namespace kovu::test
