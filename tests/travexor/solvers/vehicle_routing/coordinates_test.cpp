// The engine measures its points in meters, or in radians on a geographic network, whatever units the network's
// coordinates come in.

#include <numbers>

#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/solvers/vehicle_routing/fleet.h"
#include "travexor/solvers/framework/vrp/messages.h"
#include "travexor/solvers/vehicle_routing/errors.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

/// The town of fleet.h drawn in `reference` with A at the origin, each coordinate `per_meter` times the meters of the
/// drawing.
TestNetwork TownIn(const Ref<SpatialReference>& reference, double per_meter) {
  StreetMap map = Town().map();
  const Vertex a = Town().Point('A')->Position();
  for (MapNode& node : map.nodes) {
    node.x = (node.x - a.x) * per_meter;
    node.y = (node.y - a.y) * per_meter;
  }
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  workspace->CreateFeatureDataset(L"main", reference);
  return TestNetwork(std::move(map), workspace);
}

/// Around A and B with 50 m to spare, in the coordinates of a town drawn `per_meter`.
Ref<Geometry> ZoneAroundAB(const Ref<SpatialReference>& reference, double per_meter) {
  const double west = -50 * per_meter, east = 150 * per_meter, south = -50 * per_meter, north = 50 * per_meter;
  return MakePolygon({{west, south}, {east, south}, {east, north}, {west, north}, {west, south}}, reference);
}

// Van Zoned may not leave A and B without paying RouteZonesDistancePenaltyFactor (4) times the average cost of a meter
// (a minute's cost over the 1000 m that a minute stands for) for each meter that an order lies outside its zone: E,
// 250 m out, costs it 1. Van Free has no zone and a fixed cost a little below or above that, so E goes to Free only
// where the zone costs it more than that: feet taken for meters would cost three times as much, and degrees taken for
// radians far more.
TEST(VRPSolver, ASoftZoneCostsTheMetersOutsideItWhateverTheUnitsOfTheNetwork) {
  constexpr double kZoneCostOfE = 4 * 0.001 * 250;
  const Ref<SpatialReference> feet = SpatialReference::FromCode(2263);
  ASSERT_TRUE(feet->IsProjected());
  ASSERT_NE(feet->MetersPerUnit(), 1);
  // The engine's distances on a geographic network are those of a sphere with the equator's radius.
  const double degrees_per_meter = 180 / (std::numbers::pi * 6378137.0);
  const struct {
    const char* name;
    Ref<SpatialReference> reference;
    double per_meter;
  } kTowns[] = {
      {"meters", Town().Point('A')->GetSpatialReference(), 1},
      {"feet", feet, 1 / feet->MetersPerUnit()},
      {"degrees", SpatialReference::Wgs84(), degrees_per_meter},
  };
  for (const auto& drawn : kTowns) {
    SCOPED_TRACE(drawn.name);
    const TestNetwork town = TownIn(drawn.reference, drawn.per_meter);
    for (const double share : {0.8, 1.25}) {
      SCOPED_TRACE(share);
      Fleet fleet(town, "E");
      fleet.Van(L"Zoned", 10);
      fleet.Van(L"Free", 10, {{L"FixedCost", share * kZoneCostOfE}});
      fleet.table(L"RouteZones")
          ->Insert({{L"Shape", ZoneAroundAB(drawn.reference, drawn.per_meter)},
                    {L"RouteName", L"Zoned"},
                    {L"IsHardZone", 0}});
      ASSERT_OK(fleet.Solve());
      EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(share < 1 ? L"Free" : L"Zoned"));
    }
  }
}

TEST(VRPSolver, RefusesANetworkOfAnUnknownCoordinateSystem) {
  const TestNetwork town = TownIn(SpatialReference::Unknown(), 1);
  Fleet fleet(town, "E");
  fleet.Van(L"Van", 10);
  EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
  EXPECT_EQ(fleet.CountMessages(Message::VrpUnknownCoordinateSystem), 1);
}

}  // namespace
}  // namespace kovu::test
