#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/traffic/alderwick_feeds.h"
#include "tests/support/web/tds_feed_server.h"

namespace kovu::test {

/// Alderwick and its traffic service on 127.0.0.1, named to the traffic manager by its configuration file while this
/// lives. The service has one feed, "main", with a speed file for each block of Main Street; the feed closes the
/// middle block on request. Main Street has three blocks or more, or the constructor throws.
class AlderwickWithMainStreetFeed {
 public:
  AlderwickWithMainStreetFeed();

  const AlderwickWithFeeds& town() const { return town_; }

  /// The EID of the middle block of Main Street in the direction of its digitizing.
  int64_t MiddleBlockEid() const;

  /// Closes the middle block for roadworks in the feed and publishes it.
  void CloseMiddleBlock();
  /// Takes the closure out of the feed again and publishes it.
  void OpenMiddleBlock();

 private:
  const std::string& MiddleBlock() const;

  // In this order: the feed is made of the town's streets, and the service outlives the configuration that names it.
  AlderwickWithFeeds town_;
  std::vector<TdsTestFeed> feeds_;
  TdsFeedServer server_;
  TrafficManagerConfigFile config_;
};

}  // namespace kovu::test
