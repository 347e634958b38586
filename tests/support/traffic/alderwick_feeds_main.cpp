// Alderwick and a traffic service whose feed covers Main Street, for the tests of another process, such as those of
// the Python package. The program prints the network's catalog path, the EID of the middle block of Main Street along
// its street and the path of the traffic manager's configuration file that names the service, a line each. Then each
// line "close" on its standard input closes that block in the feed and each "open" opens it again, each answered by
// "ok" once the feed is published. The end of the input ends the program, which takes its files with it.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "platform/com/utf8.h"
#include "tests/support/traffic/alderwick_feeds.h"
#include "tests/support/web/tds_feed_server.h"

int main() {
  using namespace kovu::test;
  try {
    const AlderwickWithFeeds town;
    const std::vector<std::string>& main_street = town.main_street();
    if (main_street.size() < 3) throw std::runtime_error("Main Street has fewer than three blocks");
    const size_t middle = main_street.size() / 2;
    std::vector<TdsTestFeed> feeds = {{.id = "main", .locations = main_street}};
    TdsFeedServer server(feeds);
    const TrafficManagerConfigFile config(server.Url());
    std::cout << kovu::ToUtf8(town.CatalogPath()) << '\n'
              << 2 * town.main_street_edges()[middle] - 1 << '\n'
              << std::getenv("TRAFFIC_MANAGER_CONFIG_PATH") << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
      if (line != "close" && line != "open") throw std::runtime_error("neither close nor open: " + line);
      feeds[0].closures.clear();
      if (line == "close") feeds[0].closures.push_back({.openlr = main_street[middle], .description = "roadworks"});
      server.Publish(feeds);
      std::cout << "ok" << std::endl;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
