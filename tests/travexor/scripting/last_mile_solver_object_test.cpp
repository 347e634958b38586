/*
 * Drives the last-mile solver's scripting object through whole solves on a tiny street grid and
 * compares its results, refusals and settings with expected values. The shared fixture builds a
 * network with a time zone, writes a depot table and an order table beside it, and hands out
 * solver objects that are either just initialized or fully loaded. A test then adjusts settings,
 * solves, and reads the output classes by number. The last test solves nothing and checks only
 * defaults and rejected values.
 */
#include <cmath>
#include <optional>

#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/scripting/last_mile/last_mile_result_object.h"
#include "travexor/scripting/last_mile/last_mile_solver_object.h"

namespace kovu::test {
namespace {

using Result = GPRZLastMileDeliverySolverResult;
using Texts = std::vector<std::wstring>;

// Input numbers go to Load, while the separate output numbers below go to result calls such as
// get_Count and SearchCursor.
constexpr int32_t kOrders = 200, kDepots = 201, kRoutes = 202, kBarriers = 206;
constexpr int32_t kOrdersOut = 250, kDepotVisitsOut = 252, kRoutesOut = 253, kDirectionPointsOut = 254;

class LastMileObject : public ScriptingProject {
 protected:
  // Joins the solver's messages one per line, so that a failed solve explains itself in the
  // assertion output.
  static std::string Errors(Result& result) {
    Ref<Messages> messages;
    Check(result.GetMessages(static_cast<MessageFilter>(2), &messages));
    std::string text;
    for (const GPMessage& message : messages->All()) text += ToUtf8(message.text) + "\n";
    return text;
  }
  // Gives one route row per name. Each van starts and ends at depot "AB", which must match the
  // Name that ZonedPlaces writes for the depot, since that name is the street's own.
  Ref<Table> Vans(std::initializer_list<const wchar_t*> names) const {
    const Ref<Workspace> memory = CreateMemoryWorkspace(L"Vans");
    const Ref<Table> vans = memory->CreateTable({L"Vans",
                                                 {{L"Name", FieldType::kString},
                                                  {L"StartDepotName", FieldType::kString},
                                                  {L"EndDepotName", FieldType::kString}}});
    for (const wchar_t* name : names) {
      vans->Insert({{L"Name", name}, {L"StartDepotName", L"AB"}, {L"EndDepotName", L"AB"}});
    }
    return vans;
  }
  /// Last-mile routes keep to local time, which needs a network that knows its time zone.
  Ref<GPRZLastMileDeliverySolver> Zoned() const {
    const auto object = Make<GPRZLastMileDeliverySolver>();
    Check(object->Initialize(zoned_.network(), nullptr, nullptr));
    return object;
  }
  // Writes one named point per street into the network's workspace and returns the table's path,
  // which callers open with OpenTable.
  std::wstring ZonedPlaces(std::wstring name, std::vector<std::string> streets) const {
    const Ref<Table> places = zoned_.workspace()->CreateTable(
        {name, {MakeShapeField({GeometryType::kPoint, zoned_->GetSpatialReference()}), {L"Name", FieldType::kString}}});
    for (const std::string& street : streets) {
      // A shapeless spare row goes in before each real one and is deleted afterwards, so the
      // places kept were the second, fourth and so on to be inserted. Code that confuses a row's
      // position with its ID has a chance to show itself.
      places->Insert({{L"Name", L"spare"}});
      places->Insert({{L"Shape", zoned_.Point(street, 0.5, 5)}, {L"Name", FromUtf8(street)}});
    }
    places->DeleteRows({.where = L"Name = 'spare'"});
    return zoned_.workspace()->Path() + L"/" + name;
  }
  // Ready to solve: one depot, two orders and one van. Tests that need other orders or units start
  // from Zoned instead and do their own loading.
  Ref<GPRZLastMileDeliverySolver> Loaded() const {
    const auto object = Zoned();
    Check(object->put_EarliestRouteStartDate(Variant(OleDate{45000.0})));
    // OLE dates count in days, so a time of day is a fraction: 8.0 / 24 is 08:00.
    Check(object->put_EarliestRouteStartTime(Variant(OleDate{8.0 / 24})));
    Check(object->put_MaxRouteTotalTime(480.0));
    Check(object->Load(kDepots, OpenTable(depot_), nullptr, false, kNoRowLimit));
    Check(object->Load(kOrders, OpenTable(orders_), nullptr, false, kNoRowLimit));
    Check(object->Load(kRoutes, Vans({L"Van"}), nullptr, false, kNoRowLimit));
    return object;
  }

  // Declaration order matters: the folder must exist before the network is built in it, and the
  // network before the tables below are written. Destruction runs in reverse, so the folder goes
  // last.
  TemporaryFolder zoned_folder_;
  const TestNetwork zoned_ = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                 .TimeZone(L"Europe/Vaduz")
                                 .Build(CreateWorkspace(PathText(zoned_folder_.path() / "zoned.lms")));
  std::wstring depot_ = ZonedPlaces(L"Depot", {"AB"});
  // With the depot halfway along AB, these two streets make the van cross the grid and come back.
  std::wstring orders_ = ZonedPlaces(L"Stops", {"BC", "EF"});
};

TEST_F(LastMileObject, SolvesAndGivesTheClasses) {
  const auto object = Loaded();
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded)) << Errors(*result);
  EXPECT_EQ(Column(*result, kOrdersOut, L"RouteName"), (Texts{L"Van", L"Van"}));
  // Starts at a value no count can have, so a call that succeeds without writing is noticed.
  int32_t count = -1;
  ASSERT_OK(result->get_Count(kRoutesOut, &count));
  EXPECT_EQ(count, 1);
  ASSERT_OK(result->get_Count(kDepotVisitsOut, &count));
  // One van makes two visits to the same depot, one to start and one to end.
  EXPECT_EQ(count, 2);

  // Without directions their outputs count nothing and refuse the rest.
  ASSERT_OK(result->get_Count(kDirectionPointsOut, &count));
  EXPECT_EQ(count, 0);
  Ref<StringArray> names;
  EXPECT_EQ(result->get_FieldNames(kDirectionPointsOut, &names), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL),
            L"The DirectionPoints and DirectionLines output types are unavailable because "
            L"the returnDirections property is False.");
  // The lines output follows the points output, so this is 255.
  const int32_t direction_lines = kDirectionPointsOut + 1;
  Envelope extent;
  Ref<IGPRZSolverResultSearchCursor> cursor;
  for (const HRESULT refused : {result->Export(direction_lines, PathText(zoned_folder_.path() / "lines.shp")),
                                result->get_Extent(direction_lines, &extent),
                                result->SearchCursor(kDirectionPointsOut, nullptr, L"", &cursor)}) {
    EXPECT_EQ(refused, E_FAIL);
    EXPECT_EQ(ErrorDescription(E_FAIL),
              L"The DirectionPoints and DirectionLines output types are unavailable because "
              L"the returnDirections property is False.");
  }
  EXPECT_FALSE(cursor);
  // A refused export must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(zoned_folder_.path() / "lines.shp"));
  // 7 is not an output number, and it is refused with a different code from outputs that are
  // merely unavailable.
  EXPECT_EQ(result->get_Count(7, &count), E_INVALIDARG);
  Ref<IGPRZPathCosts> costs;
  EXPECT_EQ(result->get_PathCosts(&costs), E_NOTIMPL);
  // Route data is saved only when asked for.
  EXPECT_EQ(result->SaveRouteData(L"routes.7z"), E_FAIL);
}

TEST_F(LastMileObject, TheScriptsUnitsChangeTheNumbersByExactFactorsOnly) {
  // `minutes`: the minutes in one of the script's time units.
  const auto solve = [&](Units time, Units distance, double minutes, std::optional<double> added) {
    const auto object = Zoned();
    Check(object->put_TimeUnits(time));
    Check(object->put_DistanceUnits(distance));
    Check(object->put_EarliestRouteStartDate(Variant(OleDate{45000.0})));
    Check(object->put_EarliestRouteStartTime(Variant(OleDate{8.0 / 24})));
    // The limit stays eight hours whatever the unit: 480 / 1 in minutes, 480 / 60 = 8 in hours.
    Check(object->put_MaxRouteTotalTime(480.0 / minutes));
    Check(object->Load(kDepots, OpenTable(depot_), nullptr, false, kNoRowLimit));
    Check(object->Load(kOrders, OpenTable(orders_), nullptr, false, kNoRowLimit));
    Check(object->Load(kRoutes, Vans({L"Van"}), nullptr, false, kNoRowLimit));
    // The added time is in the script's own unit, so the hours run passes 0.25 / 60 for the same
    // quarter minute. With nullopt no barrier is loaded.
    if (added) {
      const Ref<Table> barriers =
          CreateMemoryWorkspace(L"Barriers")
              ->CreateTable({L"Barriers",
                             {MakeShapeField({GeometryType::kPoint, zoned_->GetSpatialReference()}),
                              {L"BarrierType"},
                              {L"Additional_Time", FieldType::kDouble}}});
      // The depot lies at 0.5 along AB, so 0.75 puts the barrier between it and B.
      barriers->Insert({{L"Shape", zoned_.Point("AB", 0.75)}, {L"BarrierType", 2}, {L"Additional_Time", *added}});
      Check(object->Load(kBarriers, barriers, nullptr, false, kNoRowLimit));
    }
    const Ref<Result> result = Solve<Result>(*object);
    EXPECT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded)) << Errors(*result);
    return result;
  };
  const Ref<Result> metric = solve(Units::kMinutes, Units::kKilometers, 1, 0.25);
  const Ref<Result> imperial = solve(Units::kHours, Units::kMiles, 60, 0.25 / 60);
  const Ref<Result> unbarred = solve(Units::kMinutes, Units::kKilometers, 1, std::nullopt);
  const double minutes = Value(*metric, kRoutesOut, L"TotalTravelTime");
  // The van passes the barrier between the depot and B on its way out and on its way back.
  EXPECT_NEAR(minutes, Value(*unbarred, kRoutesOut, L"TotalTravelTime") + 0.5, 1e-9);
  EXPECT_NEAR(Value(*imperial, kRoutesOut, L"TotalTravelTime"), minutes / 60, 1e-9);
  const double kilometers = Value(*metric, kRoutesOut, L"TotalDistance");
  EXPECT_GT(kilometers, 0);
  // A mile is exactly 1.609344 kilometers.
  EXPECT_NEAR(Value(*imperial, kRoutesOut, L"TotalDistance"), kilometers / 1.609344, 1e-9);
}

TEST_F(LastMileObject, DescribesItsRoutesWhenAskedForDirections) {
  const auto object = Loaded();
  ASSERT_OK(object->put_ReturnDirections(true));
  // 3 is accepted here, whereas SettingsAfterInitialize expects 2 to be refused.
  ASSERT_OK(object->put_RouteShapeType(3));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(object->Solve(&result));
  ASSERT_TRUE(result);
  EXPECT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  int32_t count = 0;
  // Solve was called through the general result interface, so the concrete type has to be
  // requested before counting an output.
  ASSERT_OK(Require<Result>(result)->get_Count(kDirectionPointsOut, &count));
  // A departure, an arrival at each order and at the depot, and the maneuvers between them.
  EXPECT_GT(count, 4);
}

TEST_F(LastMileObject, ItsDirectionsTellOfWaitingOnlyWhereTheRouteWaits) {
  const auto object = Zoned();
  Check(object->put_EarliestRouteStartDate(Variant(OleDate{45000.0})));
  Check(object->put_EarliestRouteStartTime(Variant(OleDate{8.0 / 24})));
  Check(object->put_MaxRouteTotalTime(480.0));
  Check(object->Load(kDepots, OpenTable(depot_), nullptr, false, kNoRowLimit));
  // The time given for EF is 09:00 on the start day, an hour after the van may leave, so an early
  // arrival there is possible.
  const std::wstring orders = OrdersAtThirds(zoned_, {"BC", "EF", "DE"}, "EF", 45000 + 9.0 / 24);
  Check(object->Load(kOrders, OpenTable(orders), nullptr, false, kNoRowLimit));
  Check(object->Load(kRoutes, Vans({L"Van"}), nullptr, false, kNoRowLimit));
  // The final check reads the direction points, which are unavailable unless directions are turned
  // on before solving.
  ASSERT_OK(object->put_ReturnDirections(true));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded)) << Errors(*result);
  ExpectEarlyArrivalsWhereOrdersWait(*result, kOrdersOut, kDirectionPointsOut);
}

TEST_F(LastMileObject, SettingsAfterInitialize) {
  const auto object = Script<GPRZLastMileDeliverySolver>();
  // Starts as the opposite of the expected default, so a getter that leaves it untouched fails the
  // check.
  bool flag = true;
  ASSERT_OK(object->get_IgnoreInvalidLocations(&flag));
  EXPECT_FALSE(flag);
  ASSERT_OK(object->get_AllowSaveRouteData(&flag));
  EXPECT_FALSE(flag);
  int32_t value = 0;
  ASSERT_OK(object->get_RouteShapeType(&value));
  EXPECT_EQ(value, 1);
  EXPECT_NE(object->put_RouteShapeType(2), S_OK);
  // Reading the value again shows that the rejected 2 did not replace the default.
  ASSERT_OK(object->get_RouteShapeType(&value));
  EXPECT_EQ(value, 1);
  ASSERT_OK(object->get_SequenceGap(&value));
  EXPECT_EQ(value, 1);
  EXPECT_NE(object->put_SequenceGap(0), S_OK);
  // Routes are not placed on the network by location, so locate settings for them are refused.
  EXPECT_EQ(object->SetLocateSettingsOverrides(kRoutes, nullptr, true, kNoToleranceSet, Units::kUnknown), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Input data type is not locatable.");
  // 2 is refused, while 1 is accepted and read back.
  EXPECT_EQ(object->put_TimeZoneForTimeFields(2), E_UNEXPECTED);
  ASSERT_OK(object->put_TimeZoneForTimeFields(1));
  ASSERT_OK(object->get_TimeZoneForTimeFields(&value));
  EXPECT_EQ(value, 1);
}

}  // namespace
}  // namespace kovu::test
