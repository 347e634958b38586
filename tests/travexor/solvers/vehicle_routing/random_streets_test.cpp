// Vehicle routes on random streets, each leg checked against the plain Dijkstra of the test support.

#include <map>

#include "tests/support/solving/analysis.h"
#include "tests/support/solving/solver_rules.h"
#include "tests/support/streets/random_streets.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/vehicle_routing/vrp_solver.h"

namespace kovu::test {
namespace {

/// The stops of every route, in their order: the place of each and the row that tells of it.
using RouteStops = std::map<std::wstring, std::map<int32_t, std::pair<MapPlace, Ref<Row>>>>;

TEST(VRPSolver, EveryLegAgreesWithThePlainDijkstraOnRandomStreets) {
  int legs = 0;
  for (unsigned seed = 0; seed < 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1}));
    MapRules rules = RandomSolverRules(random, town.map());
    rules.impedance = MapCost::kMinutes;
    rules.time.reset();
    Analysis fleet(town.network(), Make<RZVRPSolver>());
    ApplyRules(fleet, town, rules);
    fleet.settings<RZVRPSolver>()->put_DistanceFieldUnits(Units::kMeters);
    // Every third town gets a partial matrix, of each order's four nearest places and the ways home.
    const bool partial = seed % 3 == 2;
    if (partial) {
      fleet.Override(L"VrpEngine", L"MediumDensity");
      fleet.Override(L"VrpPartialOdMinOrderCount", 9);
      fleet.Override(L"VrpPartialOdTargetDestCount", 4);
    }
    const MapPlace home = RandomPlace(random, town.map());
    fleet.AddPlace(L"Depots", town, home, {{L"Name", L"Home"}});
    std::vector<MapPlace> places;
    for (int k = 0; k < 9; ++k) {
      places.push_back(RandomPlace(random, town.map()));
      fleet.AddPlace(L"Orders", town, places.back(), {{L"Name", std::to_wstring(k)}, {L"DeliveryQuantity_1", 1.0}});
    }
    for (const wchar_t* van : {L"One", L"Two"}) {
      fleet.AddUnlocated(
          L"Routes", nullptr,
          {{L"Name", van}, {L"StartDepotName", L"Home"}, {L"EndDepotName", L"Home"}, {L"Capacity_1", 5.0}});
    }
    const HRESULT solved = fleet.Solve();
    if (solved == MakeHResult(0x800450E6)) continue;  // The depot reaches no order.
    if (fleet.Rows(L"Depots").front()->Int(fleet.Rows(L"Depots").front()->FindField(kStatusField)) == 3) {
      EXPECT_EQ(solved, MakeHResult(0x800450D2)) << "a depot on a street that cannot be travelled is refused";
      continue;
    }
    ASSERT_OK(solved);

    RouteStops routes;
    const std::vector<Ref<Row>> orders = fleet.Rows(L"Orders");
    for (size_t k = 0; k < orders.size(); ++k) {
      const Row& order = *orders[k];
      if (order.IsNull(order.FindField(kRouteNameField))) {
        // Left out for want of capacity or of a way there and back.
        const int32_t why = order.Int(order.FindField(L"ViolatedConstraint_1"), -1);
        const bool reached =
            PlainDijkstra(town.map(), rules, home, places[k]) && PlainDijkstra(town.map(), rules, places[k], home);
        // One on a street that cannot be travelled is left out for its place, and says so by its status alone.
        const bool shut_in = order.Int(order.FindField(kStatusField)) == 3;
        EXPECT_EQ(why, shut_in ? -1 : reached ? 1 : 10) << k;
        if (shut_in) {
          EXPECT_FALSE(reached) << k;
        }
        continue;
      }
      routes[order.Text(order.FindField(kRouteNameField))][order.Int(order.FindField(kSequenceField))] = {places[k],
                                                                                                          orders[k]};
    }
    for (const Ref<Row>& visit : fleet.Rows(L"DepotVisits")) {
      routes[visit->Text(visit->FindField(kRouteNameField))][visit->Int(visit->FindField(kSequenceField))] = {home,
                                                                                                              visit};
    }
    for (const auto& [name, stops] : routes) {
      const MapPlace* previous = nullptr;
      for (const auto& [sequence, stop] : stops) {
        const auto& [place, row] = stop;
        if (previous) {
          const std::optional<MapAnswer> plain = PlainDijkstra(town.map(), rules, *previous, place);
          ASSERT_TRUE(plain) << name << " " << sequence;
          EXPECT_NEAR(row->Double(row->FindField(L"FromPrevTravelTime")), plain->cost, 1e-6) << name << " " << sequence;
          EXPECT_NEAR(row->Double(row->FindField(L"FromPrevDistance")), plain->meters, 0.05) << name << " " << sequence;
          ++legs;
        }
        previous = &place;
      }
    }
  }
  EXPECT_GT(legs, 60);
}

}  // namespace
}  // namespace kovu::test
