// The engine measures its points in meters, or in radians on a geographic network, whatever units the network's
// coordinates come in.

#include <cmath>

#include "platform/geometry/geometry.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/streets/redrawn.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/vrp/messages.h"
#include "travexor/solvers/last_mile/last_mile_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

const TestNetwork& Town() {
  static const TestNetwork town = Streets("A---B---C---D---E").TimeZone(L"Europe/Vaduz").Build();
  return town;
}

/// A depot at A and an order at E, with the day's settings; the vans are added by the test.
class Delivery : public Analysis {
 public:
  explicit Delivery(const TestNetwork& town) : Analysis(town.network(), Make<RZLastMileDeliverySolver>()) {
    AddPlace(L"Depots", town, town.At('A'), {{L"Name", std::wstring(L"A")}});
    AddPlace(L"Orders", town, town.At('E'), {{L"Name", std::wstring(L"E")}});
    RZLastMileDeliverySolver& solver = *settings<RZLastMileDeliverySolver>();
    Check(solver.put_EarliestRouteStartDate(Variant(OleDate{std::floor(Date(5, 4, 0))})));
    Check(solver.put_EarliestRouteStartTime(Variant(Clock(8))));
    Check(solver.put_MaxRouteTotalTime(480.0));
  }

  void Van(std::wstring_view name, Values values = {}) {
    const int32_t id = Add(L"Routes", nullptr, values);
    Edit(L"Routes", id, {{L"Name", std::wstring(name)}, {L"StartDepotName", L"A"}, {L"EndDepotName", L"A"}});
  }
};

// Van Zoned may not leave A and B without paying the zone weight (4) times the average cost of a meter (a minute's
// cost over the 1000 m that a minute stands for) for each meter that an order lies outside its zone. Van Free has no
// zone and a fixed cost a little below or above what E costs Zoned, so E goes to Free only where the zone costs more
// than that: feet taken for meters would cost three times as much, and degrees taken for radians far more.
TEST(LastMileSolver, ASoftZoneCostsTheMetersOutsideItWhateverTheUnitsOfTheNetwork) {
  constexpr double kMargin = 50;
  const double outside = Town().Point('E')->Position().x - Town().Point('B')->Position().x - kMargin;
  const double zone_cost_of_e = 4 * 0.001 * outside;
  for (const Drawing& drawn : DrawingsInThreeUnits(Town().Point('A')->GetSpatialReference())) {
    SCOPED_TRACE(drawn.name);
    const TestNetwork town = Redrawn(Town(), drawn.reference, drawn.per_meter);
    const Vertex b = town.Point('B')->Position();
    const double margin = kMargin * drawn.per_meter;
    const Ref<Geometry> zone = MakePolygon(
        {{-margin, -margin}, {b.x + margin, -margin}, {b.x + margin, margin}, {-margin, margin}, {-margin, -margin}},
        drawn.reference);
    for (const double share : {0.8, 1.25}) {
      SCOPED_TRACE(share);
      Delivery delivery(town);
      delivery.Add(L"Zones", zone.get(), {{L"Name", std::wstring(L"Near")}});
      delivery.Van(L"Zoned", {{L"ZoneName", std::wstring(L"Near")}, {L"IsHardZone", 0}});
      delivery.Van(L"Free", {{L"FixedCost", share * zone_cost_of_e}});
      ASSERT_OK(delivery.Solve());
      EXPECT_THAT(delivery.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(share < 1 ? L"Free" : L"Zoned"));
    }
  }
}

TEST(LastMileSolver, RefusesANetworkOfAnUnknownCoordinateSystem) {
  const TestNetwork town = Redrawn(Town(), SpatialReference::Unknown(), 1);
  Delivery delivery(town);
  delivery.Van(L"Van");
  EXPECT_EQ(delivery.Solve(), solver_error::kInvalidInputRows);
  EXPECT_EQ(delivery.CountMessages(Message::VrpUnknownCoordinateSystem), 1);
}

}  // namespace
}  // namespace kovu::test
