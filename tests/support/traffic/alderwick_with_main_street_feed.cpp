/*
 * Keeps one feed description in memory, edits its closures and republishes the whole of it each
 * time. The members initialize in the order of their declaration, so the town exists before its
 * locations are read, and the server has its URL before the configuration names it.
 */
#include "tests/support/traffic/alderwick_with_main_street_feed.h"

#include <stdexcept>

namespace kovu::test {
namespace {

std::vector<TdsTestFeed> MainStreetFeeds(const AlderwickWithFeeds& town) {
  if (town.main_street().size() < 3) throw std::runtime_error("Main Street has fewer than three blocks");
  return {{.id = "main", .locations = town.main_street()}};
}

}  // namespace

AlderwickWithMainStreetFeed::AlderwickWithMainStreetFeed()
    : feeds_(MainStreetFeeds(town_)), server_(feeds_), config_(server_.Url()) {}

int64_t AlderwickWithMainStreetFeed::MiddleBlockEid() const {
  // With three blocks, 3 / 2 = 1 picks the second edge; an edge ID of 5 then gives the EID 2 * 5 -
  // 1 = 9.
  return 2 * town_.main_street_edges()[town_.main_street().size() / 2] - 1;
}

void AlderwickWithMainStreetFeed::CloseMiddleBlock() {
  // Assigns rather than appends, so closing twice still leaves one closure.
  feeds_[0].closures = {{.openlr = MiddleBlock(), .description = "roadworks"}};
  server_.Publish(feeds_);
}

void AlderwickWithMainStreetFeed::OpenMiddleBlock() {
  feeds_[0].closures.clear();
  server_.Publish(feeds_);
}

const std::string& AlderwickWithMainStreetFeed::MiddleBlock() const {
  return town_.main_street()[town_.main_street().size() / 2];
}

}  // namespace kovu::test
