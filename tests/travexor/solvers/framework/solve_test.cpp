/*
 * Runs whole solves on small street networks and checks the cost, the statuses of the locations,
 * the messages and the error codes that come back. Leg joins an analysis to a LegSolver, whose
 * before_search hook lets a test cancel, throw or rebuild the network in the middle of a solve.
 * The rows of an analysis stay between solves, so many tests edit one and solve again to see what
 * is kept and what is worked out anew. The last two tests drive a SolveSession directly, where a
 * validation of locations has to be followed by RequireValidLocations.
 */
#include <gtest/gtest.h>

#include <new>
#include <system_error>
#include <thread>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "tests/support/solving/analysis.h"
#include "tests/travexor/solvers/framework/leg_solver.h"
#include "travexor/interfaces/locator.h"
#include "travexor/solvers/framework/solve/cost_matrix.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu::test {
namespace {

// From A to B takes 1 minute, and 3 the long way round.
constexpr std::string_view kBlock = R"(
    A---B
    |   |
    C---D)";

// Values of BarrierType. A scaled barrier multiplies the cost of what it covers, and an added one
// adds its cost where it is passed; rows here that leave the type out block the way.
constexpr int32_t kScaled = 1;
constexpr int32_t kAdded = 2;

class Leg : public Analysis {
 public:
  explicit Leg(const TestNetwork& town) : Analysis(town.network(), Make<LegSolver>()) {}

  LegSolver& leg() const { return *settings<LegSolver>(); }
  // A failed solve stops at Check, so the cost of an earlier solve is never taken for a new one.
  double Cost() {
    Check(Solve());
    return leg().cost;
  }
  std::vector<int32_t> Statuses() const { return Column<int32_t>(L"Stops", L"Status"); }
  // With this, a stop on a closed street is left out instead of being moved to an open one.
  void ForbidRelocating() {
    Require<IRZLocatorDefinition>(Get(context(), &IRZContext::get_Locator))->put_AllowAutoRelocate(false);
  }
};

// The direct way costs 0.8. With AB blocked between the stops it is 0.1 back to A, 3 round the
// block and 0.1 from B, which makes 3.2; the barrier tests tell a block from a free street by
// these two numbers.
Leg FromAToB(const TestNetwork& town) {
  Leg leg(town);
  leg.Add(L"Stops", town.Point("AB", 0.1));
  leg.Add(L"Stops", town.Point("AB", 0.9));
  return leg;
}

/// Over the middle half of AB.
Ref<Geometry> AreaOnAB(const TestNetwork& town) {
  // A positive offset lies to the right of the way from A to B, so the polygon reaches 5 to either
  // side of the street.
  const auto corner = [&](double fraction, double right) { return town.Point("AB", fraction, right)->Position(); };
  return MakePolygon({corner(0.25, -5), corner(0.75, -5), corner(0.75, 5), corner(0.25, 5)},
                     town->GetSpatialReference());
}

class SolveBarriers : public ::testing::Test {
 protected:
  const TestNetwork town_ = Streets(kBlock).Build();
  Leg leg_ = FromAToB(town_);
};

// Traffic runs from A to B, with a positive offset on its right. Curb 0 acts on both directions, 1
// on traffic that has the barrier on its right and 2 on traffic that has it on its left. At offset
// 5 with curb 2 only traffic from B to A would be held up, so the cost stays 0.8.
TEST_F(SolveBarriers, APointBarrierActsOnTheTrafficThatHasItOnItsCurb) {
  struct Case {
    double right;
    int32_t curb;
    bool acts;
  };
  for (const auto& [right, curb, acts] :
       {Case{5, 0, true}, {-5, 0, true}, {5, 1, true}, {-5, 1, false}, {5, 2, false}, {-5, 2, true}}) {
    SCOPED_TRACE(::testing::Message() << right << " " << curb);
    Leg leg = FromAToB(town_);
    const int32_t barrier = leg.Add(L"Barriers", town_.Point("AB", 0.5, right), {{L"CurbApproach", curb}});
    EXPECT_NEAR(leg.Cost(), acts ? 3.2 : 0.8, 1e-9);
    leg.Edit(L"Barriers", barrier, {{L"BarrierType", kAdded}, {L"Attr_Minutes", 1.5}});
    // The barrier adds 1.5 to 0.8. The way round, at 3.2, is dearer than 2.3, so the path stays on
    // AB.
    EXPECT_NEAR(leg.Cost(), acts ? 2.3 : 0.8, 1e-9);
  }
}

TEST_F(SolveBarriers, AnAreaBlocksOrScalesWhatItCovers) {
  const int32_t area = leg_.Add(L"PolygonBarriers", AreaOnAB(town_));
  EXPECT_NEAR(leg_.Cost(), 3.2, 1e-6);
  leg_.Edit(L"PolygonBarriers", area, {{L"BarrierType", kScaled}, {L"Attr_Minutes", 3.0}});
  // Half a minute of the 0.8 lies in the area: 0.5 times 3 plus the 0.3 outside makes 1.8.
  EXPECT_NEAR(leg_.Cost(), 1.8, 1e-6);
  leg_.Edit(L"PolygonBarriers", area, {{L"Attr_Minutes", 0.0}});
  // A factor of zero is accepted and makes the covered part free, which leaves 0.3; the solve only
  // warns of it.
  EXPECT_NEAR(leg_.Cost(), 0.3, 1e-6);
  EXPECT_EQ(leg_.CountMessages(L"has a scale value of zero"), 1);
}

TEST_F(SolveBarriers, AJunctionBarrierWithoutAValueAddsNothing) {
  const TestNetwork town = Streets("A---B---C").JunctionMinutes('B', 0).Build();
  Leg leg(town);
  leg.Add(L"Stops", town.Point("AB"));
  leg.Add(L"Stops", town.Point("BC"));
  const Junction junction = town.JunctionOf('B');
  // The source and object ID tie the barrier to junction B itself and not to one of the streets
  // that meet there. Half of AB and half of BC make 1, and the barrier brings that to 3.
  const int32_t barrier = leg.AddUnlocated(L"Barriers", town.Point('B'),
                                           {{L"SourceID", junction.SourceId()},
                                            {L"SourceOID", junction.ObjectId()},
                                            {L"BarrierType", kAdded},
                                            {L"Attr_Minutes", 2.0}});
  EXPECT_NEAR(leg.Cost(), 3, 1e-9);
  // A null value counts as no added cost, not as a block.
  leg.Edit(L"Barriers", barrier, {{L"Attr_Minutes", Variant::Null()}});
  EXPECT_NEAR(leg.Cost(), 1, 1e-9);
}

TEST(Solve, AvoidingIsNotProhibiting) {
  const TestNetwork town = Streets(kBlock).Toll("AB").Build();
  Leg leg(town);
  leg.Add(L"Stops", town.Point("AC", 0.1));
  leg.Add(L"Stops", town.Point("BD", 0.1));
  leg.settings()->put_RestrictionAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"toll"}));
  // Through AB the way costs 0.1 + 1 + 0.1 = 1.2, and round by C and D 0.9 + 1 + 0.9 = 2.8. The
  // usage weighs AB only while paths are compared: 1.3 makes it 1.5, still less than 2.8, and the
  // cost reported is the plain 1.2. At 5.0 AB loses with 5.2, and -1 closes it. Usages of 0 and 1
  // have no effect and bring a message.
  const std::pair<double, double> kCosts[] = {{1.3, 1.2}, {5.0, 2.8}, {-1.0, 2.8}, {1.0, 1.2}, {0.0, 1.2}};
  for (const auto& [usage, cost] : kCosts) {
    leg.settings()->put_AttributeParameterValue(L"Toll", kRestrictionUsageParameter, usage);
    EXPECT_NEAR(leg.Cost(), cost, 1e-9) << usage;
    EXPECT_EQ(leg.CountMessages(L"The restriction attribute \"Toll\""), usage == 0 || usage == 1);
  }
}

// A barrier that the solve places again, as one loaded without a place or one beyond the streets after a rebuild, says
// where it stands now. Kept from before, its status would call a barrier that acts unlocated, or one that acts no
// longer OK.
TEST_F(SolveBarriers, APointBarrierPlacedByTheSolveTellsItsNewPlaceInItsStatus) {
  // The status of 1 is out of date on purpose; the solve has to write 0 over it once the barrier
  // is placed.
  const int32_t barrier = leg_.AddUnlocated(L"Barriers", town_.Point("AB", 0.5, 5), {{L"Status", 1}});
  EXPECT_NEAR(leg_.Cost(), 3.2, 1e-9);
  EXPECT_EQ(leg_.Column<int32_t>(L"Barriers", L"Status"), std::vector{0});

  leg_.Edit(L"Barriers", barrier, {{L"Shape", MakePoint({1e6, 1e6}, town_->GetSpatialReference())}});
  // After the rebuild the barrier is placed from its moved shape and not from its old position on
  // AB. It finds no street, so it no longer acts.
  town_->Build();
  EXPECT_NEAR(leg_.Cost(), 0.8, 1e-9);
  EXPECT_EQ(leg_.Column<int32_t>(L"Barriers", L"SourceID"), std::vector{-1});
  EXPECT_EQ(leg_.Column<int32_t>(L"Barriers", L"Status"), std::vector{1});
}

TEST(Solve, LocatesOnlyTheRowsThatNeedIt) {
  const TestNetwork town = Streets(kBlock).Build();
  Leg leg(town);
  leg.AddUnlocated(L"Stops", town.Point("AB", 0.1, 7));
  leg.AddUnlocated(L"Stops", town.Point("AB", 0.9));
  leg.AddUnlocated(L"Barriers", town.Point("AB"));
  leg.AddUnlocated(L"PolygonBarriers", AreaOnAB(town));
  const auto stamps = [&] {
    return std::array{leg.table(L"Stops")->ChangeStamp(), leg.table(L"Barriers")->ChangeStamp(),
                      leg.table(L"PolygonBarriers")->ChangeStamp()};
  };
  ASSERT_OK(leg.Solve());
  EXPECT_NEAR(leg.Column<double>(L"Stops", L"DistanceToNetworkInMeters")[0], 7, 1e-6);
  const auto located = stamps();
  ASSERT_OK(leg.Solve());
  // The second solve finds every row placed and writes to none of the three tables.
  EXPECT_EQ(stamps(), located);

  // This position disagrees with the point of the stop, which lies at 0.1. After the rebuild the
  // place is taken from the point again, so 0.2 does not last.
  leg.Edit(L"Stops", 1, {{L"PosAlong", 0.2}});
  town->Build();
  ASSERT_OK(leg.Solve());
  EXPECT_EQ(leg.CountMessages(L"because the network dataset has been rebuilt"), 1);
  EXPECT_NEAR(leg.Column<double>(L"Stops", L"PosAlong")[0], 0.1, 1e-9);
  for (size_t i = 0; i < located.size(); ++i) EXPECT_NE(stamps()[i], located[i]);
}

TEST(Solve, AStopOnAClosedStreetMovesOrIsLeftOut) {
  const TestNetwork town = Streets(kBlock).Build();
  for (const bool may_move : {true, false}) {
    Leg leg(town);
    leg.Add(L"Stops", town.Point("AB", 0.2, 5), {{L"Name", L"Home"}});
    leg.Add(L"Stops", town.Point("CD"));
    // FullEdge closes all of AB and not just the barrier's own spot, so the stop at 0.2 has no
    // open part of its street to stay on.
    leg.Add(L"Barriers", town.Point("AB"), {{L"FullEdge", 1}});
    if (!may_move) leg.ForbidRelocating();
    ASSERT_OK(leg.Solve());
    // Status 7 marks the stop that was moved and 3 the one left out. Leaving it out does not fail
    // the solve but makes its result partial.
    EXPECT_EQ(leg.Statuses(), (std::vector{may_move ? 7 : 3, 0}));
    EXPECT_EQ(leg.partial(), !may_move);
    EXPECT_EQ(leg.CountMessages(L"Location \"Home\" in \"Stops\" is on a non-traversable"), !may_move);
  }
}

TEST(Solve, MarksEveryInvalidLocation) {
  const TestNetwork town = Streets(kBlock).Build();
  Leg leg = FromAToB(town);
  leg.ForbidRelocating();
  // The block has four streets, so neither object ID leads to one. Both rows get status 2, yet
  // they share a single message about the rebuild.
  for (const int32_t oid : {98, 99})
    leg.AddUnlocated(L"Stops", town.Point('C'), {{L"SourceID", 1}, {L"SourceOID", oid}});
  leg.AddUnlocated(L"Stops", MakePoint({1e6, 1e6}, town->GetSpatialReference()));
  // The place of this stop is good; its negative added cost is what earns it status 4.
  leg.Add(L"Stops", town.Point("CD"), {{L"Attr_Minutes", -1.0}});
  // The four bad stops are passed over, and the two good ones still give 0.8.
  EXPECT_NEAR(leg.Cost(), 0.8, 1e-9);
  EXPECT_EQ(leg.Statuses(), (std::vector{0, 0, 2, 2, 1, 4}));
  EXPECT_EQ(leg.CountMessages(L"needs to be rebuilt"), 1);
  EXPECT_EQ(leg.CountMessages(L"\"Unnamed (ObjectID = 5)\" in \"Stops\" is unlocated"), 1);
  // The same rows now fail the whole solve instead of being skipped.
  leg.settings()->put_IgnoreInvalidLocations(false);
  EXPECT_EQ(leg.Solve(), solver_error::kInvalidLocations);
}

TEST(Solve, AFailureSaysWhyAndGivesTheProgressorBack) {
  const TestNetwork town = Streets(kBlock).Build();
  // Each fault is applied to a new Leg that would solve without it, so the code that comes back
  // belongs to that fault alone.
  const std::pair<HRESULT, std::function<void(Leg&, TrackCancel&)>> kFaults[] = {
      {solver_error::kInvalidContext, [](Leg& leg, auto&) { leg.settings()->put_ImpedanceAttributeName(L"Oneway"); }},
      {solver_error::kParameterNotSet,
       [](Leg& leg, auto&) { leg.settings()->put_AttributeParameterValue(L"Toll", L"Axles", 3); }},
      {solver_error::kScaledCostOnPoint,
       [&](Leg& leg, auto&) {
         leg.Add(L"Barriers", town.Point("CD"), {{L"BarrierType", kScaled}});
       }},
      {solver_error::kAddedCostOnRange,
       [&](Leg& leg, auto&) {
         leg.Add(L"PolygonBarriers", AreaOnAB(town), {{L"BarrierType", kAdded}});
       }},
      {solver_error::kContextOfOtherSolver,
       [](Leg& leg, auto&) { Require<IRZContextEdit>(&leg.context())->putref_Solver(Make<LegSolver>()); }},
      {E_ABORT, [](Leg&, TrackCancel& cancel) { cancel.Cancel(); }},
  };
  for (const auto& [code, spoil] : kFaults) {
    Leg leg = FromAToB(town);
    const Ref<TrackCancel> cancel = Make<TrackCancel>(Make<StepProgressor>());
    spoil(leg, *cancel);
    EXPECT_EQ(leg.Solve(cancel), code);
    EXPECT_FALSE(ErrorDescription(code).empty());
    EXPECT_TRUE(cancel->Progressor());
    // A failed solve also leaves no build hash in the solver's definition.
    EXPECT_EQ(leg.leg().definition().network_build_hash, kNoBuildHash);
  }
}

TEST(Solve, ACancelSaysSoInWhicheverStepItLands) {
  const TestNetwork town = Streets(kBlock).Build();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  // Before the search, and inside the check of the stops' locations, which polls the cancel itself.
  const std::function<void()> kCancels[] = {
      [&] { cancel->Cancel(); },
      [&] {
        cancel->Cancel();
        ThrowIfCancelled(cancel);
      },
  };
  for (const std::function<void()>& lands : kCancels) {
    Leg leg = FromAToB(town);
    // The cancel is shared by the turns of the loop and is still set from the last one.
    cancel->Reset();
    leg.leg().before_search = lands;
    EXPECT_EQ(leg.Solve(cancel), E_ABORT);
    EXPECT_EQ(ErrorDescription(E_ABORT), L"Solve operation cancelled by user.");
  }
  // A lock wait given up at a Ctrl-C of another thread's call: this solve was not cancelled, and the wait says why.
  const Ref<TrackCancel> other_call = Make<TrackCancel>();
  other_call->Cancel();
  // The cancel that lock waits look at is replaced for a while, and the former one is put back at
  // the end, as it would otherwise reach into later tests.
  TrackCancel* const before = SetLockWaitCancel(other_call);
  Leg leg = FromAToB(town);
  cancel->Reset();
  constexpr std::wstring_view kWait = L"The wait for the database \"town.gpkg\" was cancelled.";
  // The code is E_ABORT as for a cancelled solve, but this solve's own cancel is not set, so the
  // text of the exception has to come through unchanged.
  leg.leg().before_search = [&] { throw HrException(E_ABORT, kWait); };
  EXPECT_EQ(leg.Solve(cancel), E_ABORT);
  EXPECT_EQ(ErrorDescription(E_ABORT), kWait);
  SetLockWaitCancel(before);
}

TEST(Solve, RunningOutOfMemorySaysSo) {
  const TestNetwork town = Streets(kBlock).Build();
  const std::function<void()> kFaults[] = {
      [] { throw std::bad_alloc(); },
      [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
  };
  for (const std::function<void()>& fault : kFaults) {
    Leg leg = FromAToB(town);
    leg.leg().before_search = fault;
    EXPECT_EQ(leg.Solve(), E_OUTOFMEMORY);
    EXPECT_EQ(ErrorDescription(E_OUTOFMEMORY), L"Out of memory.");
    // With the hook gone the same analysis solves normally, so the failure left nothing behind
    // that stands in the way.
    leg.leg().before_search = nullptr;
    EXPECT_NEAR(leg.Cost(), 0.8, 1e-9);
  }
}

TEST(Solve, ARebuildByAnotherConnectionCountsFromTheNextSolve) {
  const TemporaryFolder folder;
  // The network has to be stored on disk here, since the other connection opens it by its path.
  const TestNetwork town = Streets(kBlock).Build(CreateWorkspace(PathText(folder.path() / "town.lms")));
  Leg leg = FromAToB(town);
  leg.leg().before_search = [path = town->CatalogPath()] {
    // The temporary jthread joins at the end of the statement, so the rebuild is complete before
    // the search starts.
    std::jthread([&] {
      const Ref<NetworkDataset> other = OpenNetworkDataset(path);
      NetworkSchema schema = other->schema();
      // Attribute IDs count from 1 and the vector from 0. The new evaluator makes each street cost
      // 10, so 0.8 of AB becomes 8.
      schema.attributes[schema.Attribute(L"Minutes").id - 1].evaluators = {{.evaluator = ConstantEvaluator{10}}};
      other->UpdateSchema(std::move(schema));
      other->Build();
    });
  };
  EXPECT_NEAR(leg.Cost(), 0.8, 1e-9);
  leg.leg().before_search = nullptr;
  EXPECT_NEAR(leg.Cost(), 8, 1e-9);
  EXPECT_EQ(leg.CountMessages(L"has been rebuilt"), 1);
}

TEST(Solve, RebindingChangesTheFieldFamiliesAndKeepsTheRows) {
  const TestNetwork town = Streets(kBlock).Build();
  const TestNetwork other =
      Streets(kBlock)
          .Minutes("AB", 2)
          .Adapt([](NetworkSchema& schema, Workspace&) { schema.attributes.push_back({.name = L"Fuel"}); })
          .Build();
  Leg leg = FromAToB(town);
  EXPECT_NEAR(leg.Cost(), 0.8, 1e-9);
  const Ref<IRZContextEdit> context = Require<IRZContextEdit>(&leg.context());
  Check(context->Bind(other.network(), nullptr));
  EXPECT_GE(leg.table(L"Stops")->FindField(L"Attr_Fuel"), 0);
  // AB takes 2 minutes in the other network, so 0.8 of it costs 1.6.
  EXPECT_NEAR(leg.Cost(), 1.6, 1e-9);
  Check(context->Bind(town.network(), nullptr));
  EXPECT_LT(leg.table(L"Stops")->FindField(L"Attr_Fuel"), 0);
  EXPECT_EQ(leg.Rows(L"Stops").size(), 2u);
}

TEST(Solve, SharedBarriersAreConvertedFromTheOwnersUnits) {
  const TestNetwork town = Streets(kBlock).Build();
  Leg owner(town);
  const Ref<Table> barriers = owner.table(L"Barriers");
  for (const auto name : {L"Additional_Time", L"Additional_Distance"}) barriers->AddField({name, FieldType::kDouble});
  owner.Add(L"Barriers", town.Point("AB"), {{L"BarrierType", kAdded}, {L"Additional_Time", 30.0}});
  Leg leg = FromAToB(town);
  for (const auto name : {L"PolylineBarriers", L"PolygonBarriers"}) {
    for (const auto field : {L"ScaledTimeFactor", L"ScaledDistanceFactor"})
      leg.table(name)->AddField({field, FieldType::kDouble});
  }
  // The owner's 30 is multiplied by the time factor of 1/60, which adds 0.5 minutes to 0.8.
  leg.leg().ShareBarriers(barriers, nullptr, nullptr, 1.0 / 60, 1);
  EXPECT_NEAR(leg.Cost(), 1.3, 1e-9);
}

TEST(Solve, ReportsMetricsAndStatisticsWhenAsked) {
  const TemporaryFolder folder;
  const ScopedSetting write(settings_key::kTravexor, L"WriteStats", 1);
  const ScopedSetting where(settings_key::kTravexor, L"LogFolder", PathText(folder.path()));
  const TestNetwork town = Streets(kBlock).Build();
  Leg leg = FromAToB(town);
  leg.Override(L"ReturnPerformanceMetrics", 1);
  ASSERT_OK(leg.Solve());
  EXPECT_EQ(leg.CountMessages(L"\"NetworkAdjacencyQueries\""), 1);
  EXPECT_EQ(std::ranges::count(ReadFile(folder.path() / "stats.txt"), '\n'), 6);

  // The file would take the place of the one that a link there leads to: a database's is left whole, with a warning.
  std::filesystem::remove(folder.path() / "stats.txt");
  CreateWorkspace(PathText(folder.path() / "shops.gpkg"));
  const std::string kept = ReadFile(folder.path() / "shops.gpkg");
  // The link's target is relative and so is looked up in the folder of the link itself.
  std::filesystem::create_symlink("shops.gpkg", folder.path() / "stats.txt");
  ASSERT_OK(leg.Solve());
  EXPECT_EQ(leg.CountMessages(L"The statistics file was not written. \"" + PathText(folder.path() / "stats.txt") +
                              L"\" is the file of the database"),
            1);
  // Compared inside EXPECT_TRUE, so that a failure does not print the bytes of the whole database.
  EXPECT_TRUE(ReadFile(folder.path() / "shops.gpkg") == kept);
}

TEST(SolveSession, TurnsALocalTimeIntoUtcAndFillsACostMatrix) {
  const TestNetwork town = Streets(kBlock).TimeZone(L"Europe/Vaduz").Build();
  Leg leg = FromAToB(town);
  leg.Accumulate({L"Meters", L"Minutes"});
  leg.leg().time() = {.time_of_day = 45000.5, .usage = TimeOfDayUsage::kStartTime};
  SolveSession session(leg.leg(), leg.context(), nullptr, nullptr);
  const ClassLocations stops = session.ValidateLocationsBeforeSolve(*leg.table(L"Stops"));
  session.RequireValidLocations();
  // Local time is an hour ahead of UTC at this moment, and one hour is 1/24 of a day.
  EXPECT_NEAR(session.UtcTimeOfDay(L"Stops", stops.records[0]), 45000.5 - 1.0 / 24, 1e-9);
  EXPECT_TRUE(session.LocationsShareTimeZone(stops));

  const auto matrix = Make<RZODCostMatrixResult>();
  InitializeCostMatrix(session, *matrix);
  // The impedance comes first whatever the order of the accumulated attributes, and Minutes is not
  // listed twice.
  EXPECT_EQ(matrix->AttributeNames(), (std::vector<std::wstring>{L"Minutes", L"Meters"}));
  const RowIndex origins = AddLocationsToCostMatrix(*matrix, MatrixSide::kOrigins, *stops.table, stops.records);
  const RowIndex destinations =
      AddLocationsToCostMatrix(*matrix, MatrixSide::kDestinations, *stops.table, stops.records);
  // Each attribute has its costs by origin, then destination. The 80 meters are from origin 0 to
  // destination 1, and the third entry is from origin 1 to destination 0, which kNotReached leaves
  // without a cost.
  StoreMatrixRowCosts(*matrix, {stops.records, origins}, {stops.records, destinations},
                      {{0, 1, kNotReached, 0}, {0, 80, kNotReached, 0}});
  EXPECT_EQ(matrix->GetCost(0, 1, 1), 80);
  EXPECT_EQ(matrix->GetCost(1, 0, 0), std::nullopt);
}

TEST(SolveSession, APassOverLocationsThatNothingRequiresIsCaughtInDebugBuilds) {
  const TestNetwork town = Streets(kBlock).Build();
  Leg leg = FromAToB(town);
  const auto forget_the_check = [&] {
    SolveSession session(leg.leg(), leg.context(), nullptr, nullptr);
    session.ValidateLocationsBeforeSolve(*leg.table(L"Stops"));
  };
  // The session ends with its validation never required. In a build without assertions,
  // EXPECT_DEBUG_DEATH just runs the statement and expects no death.
  EXPECT_DEBUG_DEATH(forget_the_check(), "has_unrequired_pass_");
}

}  // namespace
}  // namespace kovu::test
