// Orders, breaks and renewals that keep their routes and places, on drawn streets whose blocks take a minute each.

#include <functional>

#include "platform/geometry/geometry.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/solvers/vehicle_routing/fleet.h"
#include "tests/travexor/solvers/vehicle_routing/forwarding_engine.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/vehicle_routing/errors.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

const std::wstring kLoadFailure =
    L"Constraint violations detected while loading pre-assigned Orders, Breaks and RouteRenewals.";

/// The fleet with a second depot, "Island", at F, and the ways to give stops their routes and places.
class PreassignedFleet : public Fleet {
 public:
  explicit PreassignedFleet(std::string_view orders) : Fleet(orders) {
    AddPlace(L"Depots", Town(), Town().At('F'), {{L"Name", L"Island"}});
  }

  /// The order keeps the route and its place on it.
  void Keep(int32_t order, std::wstring_view route, int32_t sequence) {
    Edit(L"Orders", order, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(route)}, {L"Sequence", sequence}});
  }
  /// The order keeps the route; with a Sequence, that says where the loader puts it.
  void KeepRoute(int32_t order, std::wstring_view route, std::optional<int32_t> sequence = {}) {
    Edit(L"Orders", order,
         {{L"AssignmentRule", 2},
          {L"RouteName", std::wstring(route)},
          {L"Sequence", sequence ? Variant(*sequence) : Variant::Null()}});
  }
  void Break(std::wstring_view route, int32_t precedence, std::optional<int32_t> sequence) {
    table(L"Breaks")->Insert({{L"RouteName", std::wstring(route)},
                              {L"Precedence", precedence},
                              {L"ServiceTime", 5.0},
                              {L"MaxCumulWorkTime", 60.0 * precedence},
                              {L"Sequence", sequence ? Variant(*sequence) : Variant::Null()}});
  }
  void Renewal(std::wstring_view route, std::wstring_view depot, std::wstring_view sequences) {
    table(L"RouteRenewals")
        ->Insert({{L"RouteName", std::wstring(route)},
                  {L"DepotName", std::wstring(depot)},
                  {L"Sequences", std::wstring(sequences)}});
  }

  /// The warnings that speak of pre-assignments, as they were given.
  std::vector<std::wstring> PreassignmentWarnings() const {
    std::vector<std::wstring> texts;
    for (const GPMessage& message : messages().All()) {
      if (message.text.find(L"pre-assign") != std::wstring::npos && message.text != kLoadFailure) {
        texts.push_back(message.text);
      }
    }
    return texts;
  }
};

TEST(VRPPreassignment, APlaceThatTwoStopsOfARouteClaimMakesTheInputInvalid) {
  // One place of a route that two of its stops claim, and the warning that names them.
  const Refusal<PreassignedFleet> cases[] = {
      {"two orders",
       [](PreassignedFleet& f) {
         f.Keep(1, L"Van", 3);
         f.Keep(2, L"Van", 3);
       },
       L"Orders (Name = \"C\") has the same Sequence value as (Name = \"B\")."},
      {"an order and a break",
       [](PreassignedFleet& f) {
         f.Keep(1, L"Van", 2);
         f.Break(L"Van", 1, 2);
       },
       L"Orders (Name = \"B\") has the same Sequence value as Breaks (RouteName = \"Van\", Precedence = 1)."},
      {"two renewals",
       [](PreassignedFleet& f) {
         f.Renewal(L"Van", L"Home", L"4");
         f.Renewal(L"Van", L"Island", L"2 4");
       },
       L"RouteRenewals (RouteName = \"Van\", DepotName = \"Island\") has a Sequences string containing values found "
       L"in (RouteName = \"Van\", DepotName = \"Home\")."},
      {"a renewal and a break",
       [](PreassignedFleet& f) {
         f.Break(L"Van", 1, 3);
         f.Renewal(L"Van", L"Home", L"3");
       },
       L"RouteRenewals (RouteName = \"Van\", DepotName = \"Home\") has a Sequences string containing the Sequence "
       L"value of Breaks (RouteName = \"Van\", Precedence = 1)."},
      {"a renewal and an order",
       [](PreassignedFleet& f) {
         f.Keep(1, L"Van", 5);
         f.Renewal(L"Van", L"Home", L"1 5");
       },
       L"RouteRenewals (RouteName = \"Van\", DepotName = \"Home\") has a Sequences string containing the Sequence "
       L"value of Orders (Name = \"B\")."},
      {"a renewal's word", [](PreassignedFleet& f) { f.Renewal(L"Van", L"Home", L"3 x 7"); },
       L"RouteRenewals (RouteName = \"Van\", DepotName = \"Home\") has a Sequences string containing non-numeric "
       L"values."},
      {"a renewal's zero", [](PreassignedFleet& f) { f.Renewal(L"Van", L"Home", L"0 4"); },
       L"RouteRenewals (RouteName = \"Van\", DepotName = \"Home\") has a Sequences string containing zero or negative "
       L"values."},
      {"a renewal's place twice", [](PreassignedFleet& f) { f.Renewal(L"Van", L"Home", L"5 5"); },
       L"RouteRenewals (RouteName = \"Van\", DepotName = \"Home\") has a Sequences string containing duplicate "
       L"values."},
  };
  ExpectEachRefused<PreassignedFleet>(cases);
}

TEST(VRPPreassignment, OrdersWithoutAConflictAreNotComparedAcrossRoutesOrWithoutARoute) {
  PreassignedFleet fleet("BCD");
  fleet.Van(L"Van", 10);
  fleet.Van(L"Truck", 10);
  fleet.Keep(1, L"Van", 1);
  fleet.Keep(2, L"Truck", 1);
  // A free order's Sequence means nothing.
  fleet.Edit(L"Orders", 3, {{L"Sequence", 1}});
  fleet.Renewal(L"Truck", L"Home", L"2");
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName")[0], L"Van");
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName")[1], L"Truck");
}

TEST(VRPPreassignment, PreserveRouteOrdersOfARouteWithoutSomeSequencesKeepOnlyTheirRoute) {
  const std::wstring incomplete =
      L"Routes (van) has Orders with AssignmentRule value PreserveRoute and incomplete sequence. The sequence value "
      L"will be ignored.";
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    PreassignedFleet fleet("BCDE");
    fleet.Van(L"Van", 10);
    fleet.KeepRoute(1, L"Van", complete ? std::optional(4) : std::nullopt);
    // The warning names the route as the first order that loses its Sequence does.
    fleet.KeepRoute(3, L"van", 1);
    fleet.KeepRoute(2, L"Van", 2);
    fleet.KeepRoute(4, L"Van", 3);
    // Nothing moves the loaded stops afterwards.
    fleet.Override(L"VrpConstructionOnly", 1);
    ASSERT_OK(fleet.Solve());
    EXPECT_EQ(fleet.CountMessages(incomplete), complete ? 0 : 1);
    EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van", L"Van", L"Van"));
    // Loaded by their Sequences, D, C and E go out, back and out again: ten minutes. Inserted freely, eight.
    EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({complete ? 10.0 : 8.0}));
  }
}

TEST(VRPPreassignment, ARenewalWithASequenceIsLoadedAtItsPlace) {
  // Room for two: C, a renewal at home, then B and D; a renewal of the van's own choice would come after B.
  PreassignedFleet fleet("BCD");
  fleet.Van(L"Van", 2);
  fleet.Keep(2, L"Van", 1);
  fleet.Renewal(L"Van", L"Home", L"2");
  fleet.Keep(1, L"Van", 3);
  fleet.Keep(3, L"Van", 4);
  ASSERT_OK(fleet.Solve());
  // The start depot is the first stop.
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(4, 2, 5));
  EXPECT_THAT(fleet.Column<std::wstring>(L"RouteRenewals", L"Sequences"), ElementsAre(L"3"));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({10}));
}

TEST(VRPPreassignment, BreaksWithASequenceAreLoadedAmongTheOrdersByTheirPlaces) {
  // Half an hour at each order: the van must rest before an hour of work and again before two hours.
  PreassignedFleet fleet("BCD");
  fleet.Van(L"Van", 10);
  for (int32_t order = 1; order <= 3; ++order) fleet.Edit(L"Orders", order, {{L"ServiceTime", 30.0}});
  fleet.Keep(1, L"Van", 1);
  fleet.Keep(2, L"Van", 3);
  fleet.Keep(3, L"Van", 6);
  fleet.Break(L"Van", 1, 2);
  fleet.Break(L"Van", 2, 4);
  // Nothing moves the loaded stops afterwards.
  fleet.Override(L"VrpConstructionOnly", 1);
  ASSERT_OK(fleet.Solve());
  // The start depot is the first stop: B, a rest, C, a rest and D.
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(2, 4, 6));
  EXPECT_THAT(fleet.Column<int32_t>(L"Breaks", L"Sequence"), ElementsAre(3, 5));
}

/// Each case breaks the route Van before it is loaded; the route Truck, with D at its Sequence 1, is always sound.
struct BrokenPreassignment {
  std::string_view name;
  std::function<void(PreassignedFleet&)> break_van;
  std::vector<std::wstring> warnings;  ///< As given.
  std::vector<int32_t> order_codes;    ///< ViolatedConstraint_1 of B, C, D, E, F; -1 for none.
  int32_t van_code;
};

TEST(VRPPreassignment, EachPreassignedRouteIsCheckedBeforeItIsLoaded) {
  const BrokenPreassignment cases[] = {
      {"an order that cannot be reached, nor the depot from it",
       [](PreassignedFleet& f) {
         f.Keep(1, L"Van", 1);
         f.Keep(5, L"Van", 2);
       },
       {L"Routes (Name = \"Van\") has a pre-assignment where Orders (Name = \"F\") is unreachable.",
        L"Routes (Name = \"Van\") has a pre-assignment where Orders (Name = \"F\") is unreachable.",
        L"Routes (Name = \"Van\") has a pre-assignment where the end depot is unreachable from the preceding stop."},
       {-1, -1, -1, -1, 10},
       10},
      {"more orders than MaxOrderCount",
       [](PreassignedFleet& f) {
         f.Edit(L"Routes", 1, {{L"MaxOrderCount", 2}});
         f.Keep(1, L"Van", 1);
         f.Keep(2, L"Van", 2);
         f.KeepRoute(4, L"Van");
       },
       {L"Routes (Name = \"Van\") has a pre-assignment that exceeds its MaxOrderCount value."},
       {-1, -1, -1, -1, -1},
       0},
      {"an order larger than the van",
       [](PreassignedFleet& f) {
         f.Edit(L"Orders", 4, {{L"DeliveryQuantity_1", 20.0}});
         f.Keep(4, L"Van", 1);
       },
       {L"Routes (Name = \"Van\") has a pre-assigned Orders (Name = \"E\") whose DeliveryQuantities value or "
        L"PickupQuantities value exceeds its Capacities value."},
       {-1, -1, -1, 1, -1},
       1},
      {"an order outside the van's hard zone",
       [](PreassignedFleet& f) {
         const Vertex a = Town().Point('A')->Position();
         const Vertex c = Town().Point('C')->Position();
         const double margin = 50;
         f.table(L"RouteZones")
             ->Insert({{L"Shape", MakePolygon({{a.x - margin, a.y - margin},
                                               {c.x + margin, a.y - margin},
                                               {c.x + margin, a.y + margin},
                                               {a.x - margin, a.y + margin},
                                               {a.x - margin, a.y - margin}},
                                              Town().Point('A')->GetSpatialReference())},
                       {L"RouteName", L"Van"}});
         f.Keep(1, L"Van", 1);
         f.KeepRoute(4, L"Van");
       },
       {L"An order is pre-assigned to a route, but it is outside that route's designated zone.  Orders: Name = \"E\"."},
       {-1, -1, -1, 7, -1},
       7},
      {"a renewal that cannot be reached, nor the next order from it",
       [](PreassignedFleet& f) {
         f.Keep(1, L"Van", 1);
         f.Renewal(L"Van", L"Island", L"2");
         f.Keep(2, L"Van", 3);
       },
       {L"Routes (Name = \"Van\") has a pre-assignment where RouteRenewals (RouteName = \"Van\", DepotName = "
        L"\"Island\", Sequence = 2) is unreachable from the preceding stop.",
        L"Routes (Name = \"Van\") has a pre-assignment where Orders (Name = \"C\") is unreachable."},
       {-1, 10, -1, -1, -1},
       10},
      {"two orders that fit alone but not together",
       [](PreassignedFleet& f) {
         f.Edit(L"Routes", 1, {{L"Capacity_1", 1.0}});
         f.Keep(1, L"Van", 1);
         f.Keep(2, L"Van", 2);
       },
       {L"Routes (Name = \"Van\") has a pre-assignment that exceeds its Capacities value."},
       {-1, -1, -1, -1, -1},
       1},
  };
  for (const BrokenPreassignment& test : cases) {
    SCOPED_TRACE(test.name);
    PreassignedFleet fleet("BCDEF");
    fleet.Van(L"Van", 10);
    fleet.Van(L"Truck", 10);
    fleet.Keep(3, L"Truck", 1);
    test.break_van(fleet);
    const Outcome outcome = OutcomeOf([&] { return fleet.Solve(); });
    EXPECT_EQ(outcome.code, solver_error::kAssignedStopsViolateConstraints);
    EXPECT_EQ(outcome.description, ToUtf8(kLoadFailure));
    EXPECT_EQ(fleet.PreassignmentWarnings(), test.warnings);
    EXPECT_EQ(fleet.Column<int32_t>(L"Orders", L"ViolatedConstraint_1"), test.order_codes);
    EXPECT_THAT(fleet.Column<int32_t>(L"Routes", L"ViolatedConstraint_1"), ElementsAre(test.van_code, -1));
    // Van has no schedule; Truck was loaded as it stood, and nothing else was inserted: the free orders are not
    // reached.
    EXPECT_THAT(fleet.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(-1, 1));
    EXPECT_EQ(fleet.Rows(L"Orders")[2]->Value(L"RouteName").ToString(), L"Truck");
    // Every order left out, pre-assigned or free, is not reached.
    for (const Ref<Row>& order : fleet.Rows(L"Orders")) {
      EXPECT_EQ(order->Value(L"Status").ToInt32(), order->Id() == 3 ? 0 : 5) << order->Id();
      EXPECT_EQ(order->Value(L"ArriveTime").IsNull(), order->Id() != 3) << order->Id();
    }
  }
}

TEST(VRPPreassignment, APreserveRouteOrderThatCannotBeInsertedIsNotReached) {
  PreassignedFleet fleet("BCD");
  fleet.Van(L"Van", 1);
  fleet.Van(L"Truck", 10);
  fleet.KeepRoute(1, L"Van");
  fleet.KeepRoute(2, L"Van");
  const Outcome outcome = OutcomeOf([&] { return fleet.Solve(); });
  EXPECT_EQ(outcome.code, solver_error::kAssignedStopsViolateConstraints);
  EXPECT_EQ(fleet.CountMessages(
                L"Routes (Van) has Orders with AssignmentRule value PreserveRoute but not all can be assigned."),
            1);
  // One of B and C rides with the van; the other is not reached, for the van's capacity.
  const std::vector<int32_t> codes = fleet.Column<int32_t>(L"Orders", L"ViolatedConstraint_1");
  const std::vector<int32_t> status = fleet.Column<int32_t>(L"Orders", L"Status");
  const std::vector<std::wstring> routes = fleet.Column<std::wstring>(L"Orders", L"RouteName");
  ASSERT_EQ(codes.size(), 3u);
  const int left_out = codes[0] == 1 ? 0 : 1;
  EXPECT_EQ(codes[left_out], 1);
  EXPECT_EQ(status[left_out], 5);
  EXPECT_EQ(codes[1 - left_out], -1);
  EXPECT_EQ(fleet.Rows(L"Orders")[1 - left_out]->Value(L"Sequence").ToInt32(), 2);
  EXPECT_EQ(routes[1 - left_out], L"Van");

  // With room for both, both ride with the van, and neither is said to be out of reach any more.
  fleet.Edit(L"Routes", 1, {{L"Capacity_1", 2.0}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van", L"Truck"));
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Status"), ElementsAre(0, 0, 0));
}

// A van that has room for two of four orders keeps the far one that must ride with it, though serving the two nearest
// would cost less, with either engine; so the order keeps its RouteName, and the next solve takes it again.
TEST(VRPPreassignment, AnOrderThatKeepsItsRouteIsNotLeftOutForCheaperOnes) {
  for (const std::wstring_view engine : {L"", L"MediumDensity"}) {
    SCOPED_TRACE(ToUtf8(engine));
    PreassignedFleet fleet("BCDE");
    fleet.Van(L"Van", 2);
    fleet.KeepRoute(4, L"Van");
    if (!engine.empty()) fleet.Override(L"VrpEngine", Variant(std::wstring(engine)));
    for (int solve = 0; solve < 2; ++solve) {
      ASSERT_OK(fleet.Solve()) << solve;
      EXPECT_EQ(fleet.Column<std::wstring>(L"Orders", L"RouteName").back(), L"Van") << solve;
      EXPECT_EQ(fleet.Column<int32_t>(L"Orders", L"Status").back(), 0) << solve;
      EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({2})) << solve;
    }
  }
}

/// What goes wrong with the loader: none can be made, or one of its calls fails with a status.
struct LoaderFault {
  std::string_view name;
  bool made = true;
  VRP::Status reset = VRP::Status::kOk;
  VRP::Status execute = VRP::Status::kOk;
  HRESULT code;
  std::string description;
};

/// Fails as its fault says, and loads nothing.
class FaultyLoader final : public VRP::Disposable<FaultyLoader, VRP::Loader> {
 public:
  FaultyLoader(const VRP::Problem& problem, const LoaderFault& fault) : Disposable(problem), fault_(fault) {}
  VRP::Status reset() override { return fault_.reset; }
  VRP::Status execute(VRP::Solution&) override { return fault_.execute; }

 private:
  const LoaderFault& fault_;
};

/// The built-in engine with a faulty loader.
class FaultyLoaderEngine final : public ForwardingEngine {
 public:
  FaultyLoaderEngine(std::pmr::memory_resource* resource, const LoaderFault& fault)
      : ForwardingEngine(resource, L"Faulty"), resource_(resource), fault_(fault) {}

  VRP::Create_result create_environment(const VRP::Problem& problem,
                                        const VRP::Environment::Interrupt* interrupt) override {
    problem_ = &problem;
    return ForwardingEngine::create_environment(problem, interrupt);
  }
  VRP::Handle<VRP::Loader> create_loader(VRP::Environment&) override {
    if (!fault_.made) return nullptr;
    return FaultyLoader::create(resource_, *problem_, fault_);
  }

 private:
  std::pmr::memory_resource* resource_;
  const LoaderFault& fault_;
  const VRP::Problem* problem_ = nullptr;
};

TEST(VRPPreassignment, ALoaderThatFailsEndsTheSolve) {
  const LoaderFault faults[] = {
      {.name = "none made",
       .made = false,
       .code = E_OUTOFMEMORY,
       .description = "LoadSolution: Loader construction out of memory"},
      {.name = "out of memory",
       .reset = VRP::Status::kOutOfMemory,
       .code = E_OUTOFMEMORY,
       .description = "Out of memory."},
      {.name = "loading refused",
       .execute = VRP::Status::kRefused,
       .code = vrp_error::kEngineError,
       .description = "LoadSolution: loading fails"},
  };
  for (const LoaderFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // The loader runs also when nothing is pre-assigned.
    PreassignedFleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.settings<RZVRPSolver>()->set_engine_maker([&fault](std::pmr::memory_resource* resource) {
      return std::make_unique<FaultyLoaderEngine>(resource, fault);
    });
    const Outcome outcome = OutcomeOf([&] { return fleet.Solve(); });
    EXPECT_EQ(outcome.code, fault.code);
    EXPECT_THAT(outcome.description, testing::HasSubstr(fault.description));
    if (fault.code == vrp_error::kEngineError) {
      EXPECT_THAT(outcome.description, testing::HasSubstr("error status 2)"));
    }
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(-1, -1));
  }
}

TEST(VRPPreassignment, ARouteThatCannotRunEmptyFailsTheSolveBeforeAnyOrderIsInserted) {
  PreassignedFleet fleet("BC");
  fleet.Van(L"Van", 10);
  fleet.Van(L"Ferry", 10, {{L"EndDepotName", L"Island"}});
  const Outcome outcome = OutcomeOf([&] { return fleet.Solve(); });
  EXPECT_EQ(outcome.code, solver_error::kRoutesViolateConstraints);
  EXPECT_EQ(outcome.description, "Constraint violations detected on Routes in their empty state.");
  EXPECT_EQ(
      fleet.CountMessages(L"Routes (Name = \"Ferry\") has an end depot that is unreachable from the start depot."), 1);
  EXPECT_THAT(fleet.Column<int32_t>(L"Routes", L"ViolatedConstraint_1"), ElementsAre(-1, 10));
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(-1, -1));
}

}  // namespace
}  // namespace kovu::test
