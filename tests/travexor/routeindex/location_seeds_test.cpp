/*
 * Maps location records to the seeds from which a search of the index starts, and checks each
 * seed's index id, kind and position. The fixture writes a small index to a temporary folder and
 * opens it before a test runs; the tests then read the result through Seeds, or the text of a
 * refusal through Failure. The position of an edge seed is a fraction of the edge, counted in the
 * seed's own direction.
 */
#include "travexor/routeindex/location_seeds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "tests/support/route_index/index_fixture.h"

namespace kovu::RouteIndex {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;

/// The fixture's id map has E = 2: junction EIDs 1 and 2 are index junctions 0 and 1; edge 1 is index edges 0 along
/// and 1 against, edge 2 index edges 2 and 3.
class FixtureSeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteIndexFiles(test::FixtureIndexFiles(), base_);
    std::vector<std::wstring> messages;
    ASSERT_TRUE(OpenRouteIndexFiles(index_, base_, messages));
  }
  IndexLocation Seeds(const LocationRecord& record) const { return MapLocationToIndexSeeds(index_.id_map(), record); }
  // Answers "mapped" when nothing is thrown, so that a record accepted by mistake shows up as a
  // wrong text in the comparison.
  std::string Failure(const LocationRecord& record) const {
    try {
      Seeds(record);
    } catch (const IndexError& error) {
      return error.what();
    }
    return "mapped";
  }

  TemporaryFolder folder_;
  // Reads folder_, which therefore has to be declared above it: members are initialised in the
  // order of their declaration.
  std::filesystem::path base_ = folder_.path() / "Streets_ND";
  RouteIndexFiles index_;
};

LocationRecord OnJunction(ElementId junction) {
  return {.element_type = ElementType::kJunction, .element_id = junction};
}

/// A quarter of the way along the edge, on its right.
LocationRecord OnEdge(ElementId edge, CurbApproach approach = CurbApproach::kEitherSide) {
  LocationRecord record{.element_type = ElementType::kEdge, .element_id = edge, .position = 0.25};
  record.ApproachBy(approach);
  return record;
}

TEST_F(FixtureSeeds, AreTheEdgesOfTheDirectionsThatTheCurbApproachLeavesOpen) {
  EXPECT_THAT(Seeds(OnJunction(2)), ElementsAre(FieldsAre(1U, kJunction, 0.0)));
  // The record stands at 0.25 along the edge, so the seed in the opposite direction stands at 1 -
  // 0.25 = 0.75.
  EXPECT_THAT(Seeds(OnEdge(1)), ElementsAre(FieldsAre(0U, kEdge, 0.25), FieldsAre(1U, kEdge, 0.75)));
  // E itself is an edge of the index.
  EXPECT_THAT(Seeds(OnEdge(2, CurbApproach::kRightSide)), ElementsAre(FieldsAre(2U, kEdge, 0.25)));
  EXPECT_THAT(Seeds(OnEdge(2, CurbApproach::kLeftSide)), ElementsAre(FieldsAre(3U, kEdge, 0.75)));
  LocationRecord shut = OnEdge(1);
  shut.along = shut.against = false;
  EXPECT_THAT(Seeds(shut), IsEmpty());
  const LocationRecord records[] = {OnEdge(2, CurbApproach::kLeftSide), OnJunction(1)};
  EXPECT_THAT(MapLocationsToIndexSeeds(index_.id_map(), records),
              ElementsAre(ElementsAre(FieldsAre(3U, kEdge, 0.75)), ElementsAre(FieldsAre(0U, kJunction, 0.0))));
}

TEST_F(FixtureSeeds, RefuseWhatLiesBeyondTheIndex) {
  constexpr const char* kTooLarge = "The input network_edge_id value is too large!";
  // An edge's key is its EID along it and E + 1 more against it, so without the check edge 3 along
  // would pass for key 3, which is edge 0 against.
  EXPECT_EQ(Failure(OnEdge(3)), kTooLarge);
  EXPECT_EQ(Failure(OnEdge(3, CurbApproach::kLeftSide)), kTooLarge);
  // Would be edge 1 in 32 bits.
  EXPECT_EQ(Failure(OnEdge((ElementId{1} << 32) + 1)), kTooLarge);
  EXPECT_EQ(Failure(OnJunction(3)), "The route index id map has no such element");
  EXPECT_EQ(Failure(OnJunction((ElementId{1} << 32) + 1)), "The route index id map has no such element");
}

}  // namespace
}  // namespace kovu::RouteIndex
