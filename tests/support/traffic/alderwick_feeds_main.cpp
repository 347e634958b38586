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
#include "tests/support/traffic/alderwick_with_main_street_feed.h"

int main() {
  using namespace kovu::test;
  try {
    AlderwickWithMainStreetFeed alderwick;
    std::cout << kovu::ToUtf8(alderwick.town().CatalogPath()) << '\n'
              << alderwick.MiddleBlockEid() << '\n'
              << std::getenv("TRAFFIC_MANAGER_CONFIG_PATH") << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "close") {
        alderwick.CloseMiddleBlock();
      } else if (line == "open") {
        alderwick.OpenMiddleBlock();
      } else {
        throw std::runtime_error("neither close nor open: " + line);
      }
      std::cout << "ok" << std::endl;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
