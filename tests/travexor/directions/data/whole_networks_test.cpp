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

TEST(TownDirections, NameTheRampSignpostRoundaboutExitFerryAndLandmark) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "town.lms"));
  town::WriteTown(*workspace);
  const Ref<NetworkDataset> network =
      CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  network->Build();

  DescribedRoutes routes(network);
  const auto add_stop = [&](std::wstring_view name, double column, double row) {
    const Envelope place = Envelope::Around({536'000 + column * 150, 5'220'000 + row * 150}, 1);
    routes.AddStop(name, network->SourceTable(1)->SelectIds({.envelope = place}).at(0), 0.5);
  };
  add_stop(L"Depot", 0, 6.5);
  add_stop(L"Hospital", 12.5, 6);
  add_stop(L"Boat House", 10.5, 0);
  add_stop(L"West Pier", 8.5, 0);
  add_stop(L"Library", 2.5, 3);
  routes.Solve();
  EXPECT_THAT(routes.Texts(),
              testing::IsSupersetOf({"Turn right and take the ramp to merge onto Highway 7",
                                     "Take exit 3 on the right to Nutmeg Avenue toward Eastbank",
                                     "Take the ferry: Alder Ferry", "Look for Clock Tower",
                                     "At the roundabout, take the second exit to stay on Main Street"}));
  EXPECT_TRUE(routes.messages->empty());
}

TEST(RealDirections, RandomRoutesAreDescribedWholeAndWithoutWarnings) {
  SKIP_WITHOUT_TEST_DATA();
  constexpr size_t kRoutes = 200;
  const test::RealStreets streets("liechtenstein");
  const std::vector<test::RealPlace> places = streets.Places();
  DescribedRoutes routes(streets.network());
  std::mt19937 random(7);
  // With some to spare, as not every place can be reached.
  for (size_t stop = 0; stop < 2 * (kRoutes + 20); ++stop) {
    const test::RealPlace& place = places[random() % places.size()];
    routes.AddStop(place.name, place.street_oid, place.position, std::to_wstring(stop / 2));
  }
  routes.Solve();

  size_t described = 0;
  routes.Describe([&](directions_route& route, const item_list& items) {
    ++described;
    EXPECT_EQ(items.front().point_type, maneuver_code::depart);
    EXPECT_EQ(items.back().point_type, maneuver_code::arrive);
    double meters = 0;
    for (const DirectionItem& item : items) {
      for (const item_span& span : item.spans) meters += span.kind <= span_kind::maneuver_segment ? span.meters : 0;
    }
    EXPECT_NEAR(meters, routes.Class(L"Routes")->GetRow(route.route_id)->Value(L"Total_Meters").ToDouble(), 1e-3);
  });
  EXPECT_GE(described, kRoutes);
  EXPECT_THAT(routes.messages->All(), testing::IsEmpty());
}

}  // namespace
}  // namespace kovu::DirectionsX
