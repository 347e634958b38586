// A last-mile solve on real streets, whose legs must cost what a plain Dijkstra found between the places.

#include <cmath>
#include <map>

#include "platform/store/field.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/solvers/last_mile/last_mile_solver.h"

namespace kovu::test {
namespace {

TEST(LastMileOnRealStreets, DrivesLegsOfTheKnownCostsInLocalTimeAlsoOnASparseMatrix) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  const KnownCosts known("liechtenstein");
  std::vector<RealPlace> places = streets.Places();
  places.resize(41);
  const TravelModeSettings& mode = streets->schema().travel_modes.front();

  // Dense, and then as sparse as a large problem's matrix: each order knows only its five nearest places and the way
  // home. A leg that the matrix lacks would cost the engine's infinity, not what the streets give.
  for (const int32_t nearest : {0, 5}) {
    SCOPED_TRACE(nearest);
    Analysis analysis(streets.network(), Make<RZLastMileDeliverySolver>());
    analysis.UseTravelMode(mode.name);
    analysis.settings<IRZSolverDefinition>()->put_UseHierarchy(false);
    analysis.KeepLocations();
    if (nearest > 0) {
      analysis.Override(L"VrpPartialOdMinOrderCount", 1);
      analysis.Override(L"VrpPartialOdTargetDestCount", nearest);
    }
    const auto solver = analysis.settings<RZLastMileDeliverySolver>();
    ASSERT_OK(solver->put_EarliestRouteStartDate(Variant(OleDate{std::floor(Date(5, 4, 0))})));
    ASSERT_OK(solver->put_EarliestRouteStartTime(Variant(Clock(8))));
    ASSERT_OK(solver->put_MaxRouteTotalTime(480.0));
    analysis.Add(L"Depots", places[0].point, {{L"Name", places[0].name}});
    std::map<std::wstring, std::wstring> place_of;  // order name: place name
    for (size_t k = 1; k < places.size(); ++k) {
      const std::wstring name = L"Order " + places[k].name;
      place_of[name] = places[k].name;
      analysis.Add(L"Orders", places[k].point, {{L"Name", name}, {L"ServiceTime", 5.0}});
    }
    for (const wchar_t* name : {L"Van 1", L"Van 2", L"Van 3"}) {
      analysis.Add(L"Routes", nullptr,
                   {{L"Name", std::wstring(name)},
                    {L"StartDepotName", places[0].name},
                    {L"EndDepotName", places[0].name},
                    {L"MaxOrderCount", 15}});
    }
    ASSERT_OK(analysis.Solve());

    // The visits of each route in order, from the depot.
    std::map<std::wstring, std::map<int32_t, std::wstring>> visits;
    int unassigned = 0;
    for (const Ref<Row>& row : analysis.Rows(L"Orders")) {
      const std::wstring route = row->Text(row->FindField(L"RouteName"));
      if (route.empty()) {
        ++unassigned;
        continue;
      }
      visits[route][row->Int(row->FindField(L"Sequence"))] = row->Text(row->FindField(L"Name"));
    }
    const std::map<std::wstring, Ref<Row>> orders = [&] {
      std::map<std::wstring, Ref<Row>> rows;
      for (const Ref<Row>& row : analysis.Rows(L"Orders")) rows[row->Text(row->FindField(L"Name"))] = row;
      return rows;
    }();
    const int reachable = 40 - unassigned;
    // Three vans cannot fit in an order that joins no other's nearest places, so the sparse matrix may cost one.
    EXPECT_GE(reachable, nearest == 0 ? 38 : 36);
    int legs = 0;
    for (const Ref<Row>& route : analysis.Rows(L"Routes")) {
      const std::wstring name = route->Text(route->FindField(L"Name"));
      std::wstring previous = places[0].name;
      double travel = 0;
      for (const auto& [sequence, order] : visits[name]) {
        const std::optional<double> cost = known.Between(mode.name, previous, place_of.at(order));
        ASSERT_TRUE(cost) << ToUtf8(order);
        const Row& row = *orders.at(order);
        EXPECT_NEAR(row.Double(row.FindField(L"FromPrevTravelTime")), *cost, KnownCosts::Tolerance(*cost));
        travel += *cost;
        previous = place_of.at(order);
        ++legs;
      }
      if (visits[name].empty()) continue;
      const std::optional<double> home = known.Between(mode.name, previous, places[0].name);
      ASSERT_TRUE(home);
      travel += *home;
      EXPECT_NEAR(route->Double(route->FindField(L"TotalTravelTime")), travel, 1e-4);
      EXPECT_NEAR(route->Double(route->FindField(L"TotalTime")), travel + 5.0 * visits[name].size(), 1e-4);
      // Summer in Vaduz: two hours ahead of UTC.
      const auto start = As<TimestampOffset>(route->Value(route->FindField(L"StartTime")).GetObject());
      ASSERT_TRUE(start);
      EXPECT_EQ(start->OffsetMinutes(), 120);
      EXPECT_NEAR(start->Local().days, Date(5, 4, 8), 1e-6);
    }
    EXPECT_EQ(legs, reachable);
  }
}

}  // namespace
}  // namespace kovu::test
