/*
 * Describes routes over complete networks: a generated town with known features, and real streets
 * with random stops. The town tests look for exact sentences, while the real routes are checked
 * only for properties that each of them must have, such as their ends and their total length. The
 * town is written, turned into a network from a template and built anew for each test.
 */
#include <gmock/gmock.h>

#include <random>

#include "examples/town/town.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/real_streets.h"

namespace kovu::DirectionsX {
namespace {

using test::DescribedRoutes;
using testing::Contains;
using testing::IsSupersetOf;

class TownDirections : public testing::Test {
 protected:
  TownDirections() {
    const Ref<Workspace> workspace = CreateWorkspace(PathText(folder_.path() / "town.lms"));
    // The streets must be in the workspace before the network is created from the template, and
    // the network must be built before it can be solved.
    town::WriteTown(*workspace);
    network_ =
        CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
    network_->Build();
  }

  /// Each stop is the middle of a block, as a column and a row of the town's grid.
  std::vector<std::string> Texts(std::wstring_view travel_mode, std::initializer_list<Vertex> stops) const {
    DescribedRoutes routes(network_, travel_mode);
    for (const Vertex& stop : stops) {
      // Blocks are 150 long, so {7.5, 8} becomes 537125, 5221200: half way between columns 7 and
      // 8, on row 8. The small envelope around it picks the street there.
      const Envelope place = Envelope::Around({536'000 + stop.x * 150, 5'220'000 + stop.y * 150}, 1);
      routes.AddStop(L"Stop", network_->SourceTable(1)->SelectIds({.envelope = place}).at(0), 0.5);
    }
    routes.Solve();
    const std::vector<std::string> texts = routes.Texts();
    // Not even a warning may be left, so each test also checks that its routes are described
    // without complaint.
    EXPECT_TRUE(routes.messages->empty());
    return texts;
  }

  // Declared before the network and so destroyed after it; the folder is not removed while the
  // dataset is still held.
  TemporaryFolder folder_;
  Ref<NetworkDataset> network_;
};

TEST_F(TownDirections, NameTheRampSignpostRoundaboutExitFerryAndLandmark) {
  // Further sentences are allowed, and the order is not checked.
  EXPECT_THAT(Texts(L"Driving Time", {{0, 6.5}, {12.5, 6}, {10.5, 0}, {8.5, 0}, {2.5, 3}}),
              IsSupersetOf({"Turn right and take the ramp to join Highway 7",
                            "Take exit 3 on the right to Nutmeg Avenue toward Eastbank", "Take the ferry: Alder Ferry",
                            "Look for Clock Tower", "At the roundabout, take the second exit to stay on Main Street"}));
}

TEST_F(TownDirections, ALandmarkIsPassedOnItsSide) {
  EXPECT_THAT(Texts(L"Driving Time", {{7.5, 8}, {10.5, 8}}), Contains("Pass Old Mill on the left"));
  // The same stops the other way round put the mill on the other side.
  EXPECT_THAT(Texts(L"Driving Time", {{10.5, 8}, {7.5, 8}}), Contains("Pass Old Mill on the right"));
}

TEST_F(TownDirections, AnAvoidedRoadIsPointedOut) {
  // The remark about an avoided road is added at the end of an instruction, so only the ending is
  // compared. The same trip in the other travel mode must not have it.
  const auto names_restriction = Contains(testing::EndsWith(": Ferry"));
  EXPECT_THAT(Texts(L"Trucking Time", {{8.5, 0}, {9.5, 0}}), names_restriction);
  EXPECT_THAT(Texts(L"Driving Time", {{8.5, 0}, {9.5, 0}}), Not(names_restriction));
}

TEST(RealDirections, RandomRoutesAreDescribedWholeAndWithoutWarnings) {
  SKIP_WITHOUT_TEST_DATA();
  constexpr size_t kRoutes = 200;
  const test::RealStreets streets("liechtenstein");
  const std::vector<test::RealPlace> places = streets.Places();
  DescribedRoutes routes(streets.network());
  // The fixed seed gives the same stops on each run.
  std::mt19937 random(7);
  // With some to spare, as not every place can be reached.
  for (size_t stop = 0; stop < 2 * (kRoutes + 20); ++stop) {
    const test::RealPlace& place = places[random() % places.size()];
    // Two stops in a row share a route name: stops 0 and 1 make route 0, stops 2 and 3 route 1, up
    // to 220 routes.
    routes.AddStop(place.name, place.street_oid, place.position, std::to_wstring(stop / 2));
  }
  routes.Solve();

  size_t described = 0;
  const auto check = [&](directions_route& route, const item_list& items) {
    ++described;
    EXPECT_EQ(items.front().point_type, maneuver_code::depart);
    EXPECT_EQ(items.back().point_type, maneuver_code::arrive);
    double meters = 0;
    for (const DirectionItem& item : items) {
      // Only spans up to maneuver_segment are added up; the other kinds would count stretches of
      // the route that these already cover or that are not part of it.
      for (const DirectionSpan& span : item.spans) meters += span.kind <= span_kind::maneuver_segment ? span.meters : 0;
    }
    EXPECT_NEAR(meters, routes.Class(L"Routes")->GetRow(route.route_id)->Value(L"Total_Meters").ToDouble(), 1e-3);
  };
  for (const std::wstring_view style : {kDesktopDirectionsStyle, kNavigationDirectionsStyle, kCampusDirectionsStyle}) {
    // One solve serves all three styles. Only the describing is repeated, so the count starts
    // again at 0.
    Check(routes.settings()->put_DirectionsStyle(style));
    described = 0;
    routes.Describe(check);
    EXPECT_GE(described, kRoutes);
  }
  EXPECT_THAT(routes.messages->All(), testing::IsEmpty());
}

}  // namespace
}  // namespace kovu::DirectionsX
