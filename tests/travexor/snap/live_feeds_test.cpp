#include <gtest/gtest.h>

#include "tests/support/traffic/alderwick_feeds.h"
#include "travexor/snap/snap_engine.h"

namespace kovu::test {
namespace {

// Snapping goes by distance and restrictions alone. It read the live feeds as a solve does, and so downloaded each of
// them at every solve and failed on a feed configuration that cannot be read.
TEST(SnapToRoads, ReadsNoLiveFeed) {
  const AlderwickWithFeeds town;
  const TrafficManagerConfigFile config("\"");  // a quote in the service's address: the file is no JSON
  snap::SnapToRoadsEngine engine;
  engine.Initialize(town.network().get());
  EXPECT_NO_THROW(engine.PrepareSolve());
}

}  // namespace
}  // namespace kovu::test
