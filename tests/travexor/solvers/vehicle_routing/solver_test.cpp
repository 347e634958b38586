// Vehicle routing solves on drawn streets whose blocks take a minute each.

#include "tests/support/solving/analysis.h"
#include "travexor/solvers/vehicle_routing/vrp_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

/// A depot at A; F lies on a street of its own, which nothing else reaches.
const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B---C---D---E   F---G)")
                                      .Build();
  return town;
}

/// A depot "Home" at A, orders named by their letters, and vans that start and end at home.
class Fleet : public Analysis {
 public:
  explicit Fleet(std::string_view orders) : Analysis(Town().network(), Make<RZVRPSolver>()) {
    UseTravelMode(L"Driving Time");
    settings<RZVRPSolver>()->put_DefaultDate(Date(6, 1, 0));
    AddPlace(L"Depots", Town(), Town().At('A'), {{L"Name", L"Home"}});
    for (const char letter : orders) {
      AddPlace(L"Orders", Town(), Town().At(letter),
               {{L"Name", std::wstring(1, letter)}, {L"DeliveryQuantity_1", 1.0}});
    }
  }

  int32_t Van(std::wstring_view name, double capacity, Values more = {}) {
    const int32_t id = AddUnlocated(L"Routes", nullptr,
                                    {{L"Name", std::wstring(name)},
                                     {L"StartDepotName", L"Home"},
                                     {L"EndDepotName", L"Home"},
                                     {L"Capacity_1", capacity}});
    Edit(L"Routes", id, more);
    return id;
  }
  /// The first violated constraint of each order; -1 for none.
  std::vector<int32_t> Violations() const { return Column<int32_t>(L"Orders", L"ViolatedConstraint_1"); }
};

TEST(VRPSolver, ServesAStreetInOneRoundTrip) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van", L"Van", L"Van"));
  const std::vector<int32_t> sequence = fleet.Column<int32_t>(L"Orders", L"Sequence");
  EXPECT_TRUE(sequence == std::vector({2, 3, 4, 5}) || sequence == std::vector({5, 4, 3, 2}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({8}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTime"), AreNear({8}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({4}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalCost"), AreNear({8}));
  EXPECT_THAT(fleet.Column<int32_t>(L"DepotVisits", L"VisitType"), ElementsAre(1, 2));
  EXPECT_THAT(fleet.Column<double>(L"DepotVisits", L"CumulTravelTime"), AreNear({0, 8}));
  EXPECT_FALSE(fleet.partial());
}

TEST(VRPSolver, WaitsForAWindowAndCountsTheTimeInTheFieldUnits) {
  Fleet fleet("E");
  fleet.Edit(L"Orders", 1, {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 9)})}, {L"ServiceTime", 10.0}});
  // It must leave at 8:00, so it waits from 8:04 to 9:00, serves for ten hours and is back four minutes later.
  fleet.Van(L"Van", 10, {{L"LatestStartTime", Variant(OleDate{Date(6, 1, 8)})}});
  fleet.settings<RZVRPSolver>()->put_TimeFieldUnits(Units::kHours);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Orders", L"WaitTime"), AreNear({56.0 / 60}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTime"), AreNear({1 + 10 + 4.0 / 60}));
  const Ref<Row> order = fleet.Rows(L"Orders").front();
  EXPECT_NEAR(order->Value(L"ArriveTime").ToDouble(), Date(6, 1, 8, 4), 1e-6);
  EXPECT_NEAR(order->Value(L"DepartTime").ToDouble(), Date(6, 1, 19), 1e-6);

  // Free to start later, it does not wait at all.
  fleet.Edit(L"Routes", 1, {{L"LatestStartTime", Variant(OleDate{Date(6, 1, 10)})}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Orders", L"WaitTime"), AreNear({0}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTime"), AreNear({10 + 8.0 / 60}));
  EXPECT_NEAR(fleet.Rows(L"Routes").front()->Value(L"StartTime").ToDouble(), Date(6, 1, 8, 56), 1e-6);
}

TEST(VRPSolver, SharesTheOrdersAmongVansByCapacity) {
  Fleet fleet("BCDE");
  fleet.Van(L"Small", 2);
  fleet.Van(L"Other", 2);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({2, 2}));
  EXPECT_THAT(fleet.Violations(), ElementsAre(-1, -1, -1, -1));
}

/// Each case keeps one order out for one reason, and the order names it.
TEST(VRPSolver, AnOrderLeftOutSaysWhy) {
  struct Case {
    const char* cause;
    std::string_view orders;
    std::function<void(Fleet&)> setup;
    int32_t code;
  };
  const Case kCases[] = {
      {"capacity", "BCD", [](Fleet& f) { f.Van(L"Van", 2); }, 1},
      {"order count", "BCD",
       [](Fleet& f) {
         f.Van(L"Van", 10, {{L"MaxOrderCount", 2}});
       },
       0},
      {"hard window", "BCD",
       [](Fleet& f) {
         f.Van(L"Van", 10);
         f.Edit(L"Orders", 3,
                {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 7)})},
                 {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 7, 30)})},
                 {L"MaxViolationTime", 0.0}});
       },
       5},
      {"unreachable", "BCF", [](Fleet& f) { f.Van(L"Van", 10); }, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cause);
    Fleet fleet(c.orders);
    c.setup(fleet);
    ASSERT_OK(fleet.Solve());
    EXPECT_TRUE(fleet.partial());
    const std::vector<int32_t> codes = fleet.Violations();
    EXPECT_EQ(std::ranges::count(codes, -1), 2);
    EXPECT_EQ(std::ranges::count(codes, c.code), 1);
  }
}

TEST(VRPSolver, FailsWhenNoOrderCanBeRouted) {
  Fleet fleet("F");
  fleet.Van(L"Van", 10);
  EXPECT_EQ(fleet.Solve(), MakeHResult(0x800450E6));
}

TEST(VRPSolver, ABadValueFailsTheSolveAfterEveryRowIsRead) {
  Fleet fleet("BC");
  fleet.Edit(L"Orders", 1, {{L"ServiceTime", -1.0}});
  fleet.Edit(
      L"Orders", 2,
      {{L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 9)})}, {L"TimeWindowStart2", Variant(OleDate{Date(6, 1, 10)})}});
  fleet.Van(L"Van", 10, {{L"StartDepotName", L"Nowhere"}});
  EXPECT_EQ(fleet.Solve(), MakeHResult(0x800450D2));
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Status"), ElementsAre(4, 4));
  EXPECT_EQ(fleet.CountMessages(L"names the depot \"Nowhere\""), 1);
}

TEST(VRPSolver, PathSettingsAreRefusedInOverrides) {
  for (const wchar_t* name : {L"VrpLogFolder", L"VrpLogFile", L"VrpInjectOdFilePath", L"VrpInjectLocFilePath"}) {
    Fleet fleet("B");
    fleet.Van(L"Van", 10);
    fleet.Override(name, L"/tmp");
    EXPECT_EQ(fleet.Solve(), E_INVALIDARG) << name;
  }
}

}  // namespace
}  // namespace kovu::test
