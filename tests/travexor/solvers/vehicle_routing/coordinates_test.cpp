// The engine measures its points in meters, or in radians on a geographic network, whatever units the network's
// coordinates come in.

#include "platform/geometry/geometry.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/redrawn.h"
#include "tests/travexor/solvers/vehicle_routing/fleet.h"
#include "travexor/solvers/framework/vrp/messages.h"
#include "travexor/solvers/vehicle_routing/errors.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

/// The town of fleet.h drawn in `reference` with A at the origin, each coordinate `per_meter` times the meters of the
/// drawing.
TestNetwork TownIn(const Ref<SpatialReference>& reference, double per_meter) {
  return Redrawn(Town(), reference, per_meter);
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
  const std::vector<Drawing> towns = DrawingsInThreeUnits(Town().Point('A')->GetSpatialReference());
  ASSERT_TRUE(towns[1].reference->IsProjected());
  ASSERT_NE(towns[1].per_meter, 1);
  for (const Drawing& drawn : towns) {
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

// E lies outside the zone of van Zoned, which a hard zone keeps it from; van Free costs more than the soft zone would.
TEST(VRPSolver, AZoneOfAnotherHardnessThanZeroOrOneIsWarnedOfAndHard) {
  const Ref<SpatialReference> reference = Town().Point('A')->GetSpatialReference();
  Fleet fleet("E");
  fleet.Van(L"Zoned", 10);
  fleet.Van(L"Free", 10, {{L"FixedCost", 100.0}});
  fleet.table(L"RouteZones")
      ->Insert({{L"Shape", ZoneAroundAB(reference, 1)}, {L"RouteName", L"Zoned"}, {L"IsHardZone", 2}});
  ASSERT_OK(fleet.Solve());
  EXPECT_EQ(fleet.CountMessages(L"A route zone has an invalid IsHardZone field value.  This value is ignored and the "
                                L"zone is treated as hard.  RouteZones: RouteName = \"Zoned\"."),
            1);
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Free"));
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
