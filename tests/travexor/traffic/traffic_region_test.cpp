/*
 * Checks how a region's feeds answer lookups by index and by attribute name: case is ignored,
 * values come back as text, and an unknown name or an index past the last feed gives an empty
 * optional.
 */
#include "travexor/traffic/traffic_region.h"

#include <gtest/gtest.h>

#include "platform/framework/property_set.h"

namespace kovu {
namespace {

TEST(TrafficRegionEntry, AnswersFeedAttributesWithoutRegardToCaseAndNothingOutOfRange) {
  TrafficRegionEntry region(L"Benelux", L"W. Europe Standard Time");
  region.AddFeed(L"https://127.0.0.1/flow", PropertySet::Of({{L"Key", L"abc"}, {L"format", 3}}));
  // A null attribute set still adds a feed, so index 1 has a URL and index 2 is the first one out
  // of range.
  region.AddFeed(L"https://127.0.0.1/incidents", nullptr);
  EXPECT_EQ(region.name(), L"Benelux");
  EXPECT_EQ(region.time_zone(), L"W. Europe Standard Time");
  for (const wchar_t* name : {L"KEY", L"key", L"Key"}) EXPECT_EQ(region.FeedProperty(0, name), L"abc") << name;
  EXPECT_EQ(region.FeedProperty(0, L"Format"), L"3") << "kept as text";
  EXPECT_EQ(region.FeedProperty(0, L"url"), std::nullopt);
  EXPECT_EQ(region.FeedProperty(1, L"Key"), std::nullopt) << "a feed without attributes";
  EXPECT_EQ(region.FeedUrl(1), L"https://127.0.0.1/incidents");
  EXPECT_EQ(region.FeedUrl(2), std::nullopt);
  EXPECT_EQ(region.FeedProperty(2, L"Key"), std::nullopt);
}

TEST(TrafficFeedEntry, TheFirstOfTwoNamesThatDifferOnlyInCaseAnswers) {
  // The lookup uses a third spelling, so neither entry matches exactly and only their order can
  // decide.
  const TrafficFeedEntry feed{.url = L"u", .attributes = {{L"Key", L"first"}, {L"KEY", L"second"}}};
  EXPECT_EQ(feed.Property(L"key"), L"first");
}

}  // namespace
}  // namespace kovu
