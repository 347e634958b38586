/*
 * Drives the vehicle routing solver object as a script would: initialize it, set its units and
 * dates, load depots, orders and routes, solve, then read the result's output tables. The fixture
 * supplies a small town with one depot and three orders, and vans that name that depot. Tests use
 * schema 2, whose codes start at 100, or schema 1, whose codes start at 0, and some compare the
 * outcome with the layer tools or the solve tool on the same inputs. Others follow rows through
 * loads, field mappings and insert cursors into the classes behind the object. Settings are put
 * before the solve that is to use them, and a cursor's rows are flushed before the class is read.
 */
#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"

#include <optional>

#include "platform/framework/files.h"
#include "platform/framework/track_cancel.h"
#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/interfaces/scripting/insert_cursor.h"
#include "travexor/interfaces/scripting/path_costs.h"
#include "travexor/interfaces/scripting/search_cursor.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_result_object.h"

namespace kovu::test {
namespace {

using Result = GPRZVehicleRoutingProblemSolverResult;
using Texts = std::vector<std::wstring>;

// Codes of schema 2. Inputs and outputs are numbered apart, so the same number can mean two
// things: 102 loads routes but reads depot visits. Passing an output constant to Load, or an input
// constant to a result, would address another table.
constexpr int32_t kOrders = 100, kDepots = 101, kRoutes = 102, kBarriers = 107;
constexpr int32_t kOrdersOut = 100, kDepotsOut = 101, kDepotVisitsOut = 102, kRoutesOut = 104,
                  kDirectionPointsOut = 105;

// The rows are tied together by name: a van's StartDepotName and EndDepotName must match the Name
// "AB" of the row in `depot_`. A test that brings its own depots or orders has to keep to that.
class VehicleRoutingObject : public ScriptingProject {
 protected:
  /// A van that starts and ends at the depot "AB"; at 8:00 to 10:00 of the default date, or of `day` when given, as
  /// the orders' windows have dates.
  Ref<Table> Vans(std::initializer_list<const wchar_t*> names, std::optional<double> day = std::nullopt) const {
    // The table is built anew on each call and holds just the names given, so a test can load one
    // van and later append another from a second call.
    const Ref<Workspace> memory = CreateMemoryWorkspace(L"Vans");
    const Ref<Table> vans = memory->CreateTable({L"Vans",
                                                 {{L"Name", FieldType::kString},
                                                  {L"StartDepotName", FieldType::kString},
                                                  {L"EndDepotName", FieldType::kString},
                                                  {L"EarliestStartTime", FieldType::kDate},
                                                  {L"LatestStartTime", FieldType::kDate}}});
    // Dates count in days, so hours are added as fractions: 8:00 is 8/24, about 0.3333. With `day`
    // 45000 the earliest start is about 45000.3333; without it the value is a bare time of day.
    const double on = day.value_or(0);
    for (const wchar_t* name : names) {
      vans->Insert({{L"Name", name},
                    {L"StartDepotName", L"AB"},
                    {L"EndDepotName", L"AB"},
                    {L"EarliestStartTime", Variant(OleDate{on + 8.0 / 24})},
                    {L"LatestStartTime", Variant(OleDate{on + 10.0 / 24})}});
    }
    return vans;
  }
  /// An empty point class in the town's workspace, with a Name and the `more` fields.
  Ref<Table> PlaceClass(std::wstring name, std::initializer_list<Field> more) const {
    // The class takes the town's own spatial reference, the one its sample points are made for.
    // Shape and Name come first and the extra fields follow in the order given.
    std::vector<Field> fields{MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                              {L"Name", FieldType::kString}};
    fields.insert(fields.end(), more);
    return town_.workspace()->CreateTable({std::move(name), std::move(fields)});
  }
  /// A cursor that writes the orders of `object` afresh by their Name, SHAPE@XY and DeliveryQuantities.
  static Ref<IGPRZSolverInsertCursor> OrdersCursor(GPRZVehicleRoutingProblemSolver& object) {
    Ref<IGPRZSolverInsertCursor> cursor;
    // Code 0 means orders in schema 1, so `object` must have been initialized for that schema; one
    // from Script2 refuses the code. The order of the names fixes the order of the values in each
    // InsertRow: name, point, quantities. The `false` asks for replacement of the orders rather
    // than for appending.
    Check(object.InsertCursor(
        0, Make<StringArray>(std::vector<std::wstring>{L"Name", L"SHAPE@XY", L"DeliveryQuantities"}), false, &cursor));
    return cursor;
  }
  // Gives an object on schema 2 that is ready to load. Failures go through Check because the
  // ASSERT macros can be used only in functions that return void.
  Ref<GPRZVehicleRoutingProblemSolver> Script2(Units time = Units::kMinutes) const {
    const auto object = Make<GPRZVehicleRoutingProblemSolver>();
    Check(object->InitializeWithVersion(town_.network(), nullptr, 2));
    Check(object->put_TimeUnits(time));
    return object;
  }

  // The file's default inputs, addressed by path. Tests open them anew for each load, and the same
  // paths can be handed to the layer tools, which makes the two sides comparable.
  std::wstring depot_ = Places(L"Depot", {"AB"});
  std::wstring orders_ = Places(L"Stops", {"BC", "EF", "DE"});
};

TEST_F(VehicleRoutingObject, SolvesSchemaTwoOnTheClassesAndKeepsEarlierResults) {
  const auto object = Script2();
  ASSERT_OK(object->Load(kDepots, OpenTable(depot_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kOrders, OpenTable(orders_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kRoutes, Vans({L"Van"}), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  int32_t count = 0;
  ASSERT_OK(result->get_Count(kOrdersOut, &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Column(*result, kOrdersOut, L"RouteName"), (Texts{L"Van", L"Van", L"Van"}));
  // The one van leaves the depot and comes back to it, which makes two visit rows, while the
  // depots output below still has a single row.
  EXPECT_EQ(Column(*result, kDepotVisitsOut, L"VisitType"), (Texts{L"1", L"2"}));
  ASSERT_OK(result->get_Count(kDepotsOut, &count));
  EXPECT_EQ(count, 1);
  const Texts first = Column(*result, kRoutesOut, L"TotalTime");

  // A second van and a second solve leave the first result's routes as they were.
  ASSERT_OK(object->Load(kRoutes, Vans({L"Spare"}), nullptr, true, kNoRowLimit));
  // The load before this solve passed `true`, so "Spare" joined "Van" instead of replacing it.
  // That is why the second result has two routes; with `false` it would have one.
  const Ref<Result> second = Solve<Result>(*object);
  ASSERT_TRUE(Get(second, &IGPRZSolverResult::get_SolveSucceeded));
  ASSERT_OK(second->get_Count(kRoutesOut, &count));
  EXPECT_EQ(count, 2);
  ASSERT_OK(result->get_Count(kRoutesOut, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Column(*result, kRoutesOut, L"TotalTime"), first);

  // The first result still gives the costs between its depot and orders, on its network's build.
  Ref<IGPRZPathCosts> costs;
  // Asked for after the second solve on purpose: the costs must still belong to the first result
  // and not to the object's latest state.
  ASSERT_OK(result->get_PathCosts(&costs));
  ASSERT_TRUE(costs);
  int32_t build_time = 0;
  ASSERT_OK(costs->get_NetworkBuildTime(&build_time));
  EXPECT_EQ(build_time, town_->BuildTime());
  const TemporaryFolder folder;
  EXPECT_OK(costs->WriteArrowFiles(PathText(folder.path()), L"locations", L"costs", 100));
}

TEST_F(VehicleRoutingObject, ItsDirectionsTellOfWaitingOnlyWhereTheRouteWaits) {
  const auto object = Script2();
  // The date is a whole day, 45000. The van's start window and the time given for "EF" below are
  // written on that same day, so all of them share one calendar.
  ASSERT_OK(object->put_DefaultDate(Variant(OleDate{45000.0})));
  ASSERT_OK(object->put_ReturnDirections(true));
  ASSERT_OK(object->Load(kDepots, OpenTable(depot_), nullptr, false, kNoRowLimit));
  // The time passed for "EF" is 11:00 of the default date, an hour after the van's latest start at
  // 10:00. Even a late start can therefore arrive early and wait.
  const std::wstring orders = OrdersAtThirds(town_, {"BC", "EF", "DE"}, "EF", 45000 + 11.0 / 24);
  ASSERT_OK(object->Load(kOrders, OpenTable(orders), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kRoutes, Vans({L"Van"}, 45000), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  ExpectEarlyArrivalsWhereOrdersWait(*result, kOrdersOut, kDirectionPointsOut);
}

TEST_F(VehicleRoutingObject, ItsDirectionsStartWhenTheRouteReachesItsDepotThoughItWaitsThereForTheWindow) {
  const Ref<Table> depot = PlaceClass(L"LateDepot", {{L"TimeWindowStart", FieldType::kDate}});
  depot->Insert({{L"Shape", town_.Point("AB", 0.5, 5)},
                 {L"Name", L"AB"},
                 {L"TimeWindowStart", Variant(OleDate{45000 + 9.0 / 24})}});
  // The van must be at the depot at 8:00, which opens at 9:00.
  const Ref<Workspace> memory = CreateMemoryWorkspace(L"Vans");
  const Ref<Table> vans = memory->CreateTable({L"Vans",
                                               {{L"Name", FieldType::kString},
                                                {L"StartDepotName", FieldType::kString},
                                                {L"EndDepotName", FieldType::kString},
                                                {L"EarliestStartTime", FieldType::kDate},
                                                {L"LatestStartTime", FieldType::kDate}}});
  // Equal earliest and latest starts pin the van to 8:00. The range of 8:00 to 10:00 that Vans()
  // gives would let the solver start at 9:00, and there would be no wait to look at.
  vans->Insert({{L"Name", L"Van"},
                {L"StartDepotName", L"AB"},
                {L"EndDepotName", L"AB"},
                {L"EarliestStartTime", Variant(OleDate{45000 + 8.0 / 24})},
                {L"LatestStartTime", Variant(OleDate{45000 + 8.0 / 24})}});
  const auto object = Script2();
  ASSERT_OK(object->put_DefaultDate(Variant(OleDate{45000.0})));
  ASSERT_OK(object->put_ReturnDirections(true));
  ASSERT_OK(object->Load(kDepots, depot, nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kOrders, OpenTable(orders_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kRoutes, vans, nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  // From 8:00 to the opening at 9:00 is one hour, which reads as 60 because Script2 sets minutes
  // by default.
  EXPECT_NEAR(std::stod(Column(*result, kDepotVisitsOut, L"WaitTime").front()), 60, 1e-9);
  const Texts arrivals = Column(*result, kDirectionPointsOut, L"ArrivalTime");
  // Guards the two index reads below. The first point must carry the arrival at the depot and the
  // second the departure, so the wait lies between them and not before the directions begin.
  ASSERT_GE(arrivals.size(), 2);
  EXPECT_EQ(arrivals[0], Column(*result, kRoutesOut, L"StartTimeUTC").front());
  EXPECT_EQ(arrivals[0], Column(*result, kDepotVisitsOut, L"ArriveTimeUTC").front());
  // The drive begins when the depot opens.
  EXPECT_EQ(arrivals[1], Column(*result, kDepotVisitsOut, L"DepartTimeUTC").front());
}

TEST_F(VehicleRoutingObject, GivesTheRowsOfTheLayerTools) {
  // These vans have no start time fields at all, so both the layer and the object fall back on
  // their own defaults. Equal ArriveTime texts below mean that those defaults agree as well.
  const Ref<Table> vans = town_.workspace()->CreateTable({L"Vans",
                                                          {{L"Name", FieldType::kString},
                                                           {L"StartDepotName", FieldType::kString},
                                                           {L"EndDepotName", FieldType::kString}}});
  vans->Insert({{L"Name", L"Van"}, {L"StartDepotName", L"AB"}, {L"EndDepotName", L"AB"}});
  const std::wstring vans_path = town_.workspace()->Path() + L"/Vans";
  MakeLayer(L"MakeVehicleRoutingProblemAnalysisLayer");
  // Depots, orders and routes go into the layer from the very tables that the object loads below,
  // so a difference in the rows can't come from the inputs.
  AddLocations(L"Depots", depot_);
  AddLocations(L"Orders", orders_);
  AddLocations(L"Routes", vans_path);
  SolveLayer();

  // The layer speaks miles.
  const auto object = Script2();
  ASSERT_OK(object->put_DistanceUnits(Units::kMiles));
  ASSERT_OK(object->Load(kDepots, OpenTable(depot_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kOrders, OpenTable(orders_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kRoutes, OpenTable(vans_path), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  // The values are compared as texts, so rows must agree in order, number and formatting, with no
  // tolerance. The field name is added to the message because the loop would otherwise hide which
  // column differs.
  for (const std::wstring_view field : {L"Name", L"RouteName", L"Sequence", L"ArriveTime"}) {
    EXPECT_EQ(Column(*result, kOrdersOut, field), LayerColumn(L"Orders", field)) << ToUtf8(field);
  }
  // TotalDistance is the column that needs the miles set above: in kilometers it would differ by
  // the factor 1.609344 although the route is the same.
  for (const std::wstring_view field : {L"Name", L"OrderCount", L"TotalTime", L"TotalDistance"}) {
    EXPECT_EQ(Column(*result, kRoutesOut, field), LayerColumn(L"Routes", field)) << ToUtf8(field);
  }
  EXPECT_EQ(Column(*result, kDepotVisitsOut, L"VisitType"), LayerColumn(L"DepotVisits", L"VisitType"));

  // Schema 1 maps the rows back to the inputs: the depot's input ID is 2, the gapped table's, not the class's 1.
  const auto first = Script<GPRZVehicleRoutingProblemSolver>();
  // Schema 1 numbers its inputs 0 for orders, 1 for depots and 2 for routes, so the constants for
  // schema 2 at the top don't apply to this object.
  ASSERT_OK(first->Load(1, OpenTable(depot_), nullptr, false, kNoRowLimit));
  ASSERT_OK(first->Load(0, OpenTable(orders_), nullptr, false, kNoRowLimit));
  ASSERT_OK(first->Load(2, OpenTable(vans_path), nullptr, false, kNoRowLimit));
  const Ref<Result> mapped = Solve<Result>(*first);
  ASSERT_TRUE(Get(mapped, &IGPRZSolverResult::get_SolveSucceeded));
  EXPECT_EQ(mapped->depot_input_oids(), (std::map<std::wstring, int32_t>{{L"AB", 2}}));
}

/// Every row of a table as texts, without the fields that the tool's outputs do not have.
std::vector<Texts> RowsOf(Table& table, const Texts& left_out = {L"ObjectID", L"ORIG_FID"}) {
  // Each value is written as "Name=value", so comparing two results also compares the field names
  // and their order, besides the order of the rows.
  std::vector<Texts> rows;
  const Fields& fields = *table.GetFields();
  for (Row& row : table.Search()) {
    Texts texts;
    for (int k = 0; k < fields.Count(); ++k) {
      // Shapes are skipped for every table, whatever `left_out` says, because they are not
      // compared as text here. The other exclusions go by exact field name.
      if (fields[k].type == FieldType::kGeometry || std::ranges::count(left_out, fields[k].name)) continue;
      texts.push_back(fields[k].name + L"=" + row.Text(k));
    }
    rows.push_back(std::move(texts));
  }
  return rows;
}

TEST_F(VehicleRoutingObject, SchemaOneGivesTheToolsOutputsAndTheInputIds) {
  const Ref<Table> vans = town_.workspace()->CreateTable({L"Vans",
                                                          {{L"Name", FieldType::kString},
                                                           {L"StartDepotName", FieldType::kString},
                                                           {L"EndDepotName", FieldType::kString}}});
  // The spare van takes the first ID and is deleted again, so the remaining van's ID is not its
  // position in the table. Code that confused the two would show up.
  vans->Insert({{L"Name", L"Spare"}});
  vans->Insert({{L"Name", L"Van"}, {L"StartDepotName", L"AB"}, {L"EndDepotName", L"AB"}});
  vans->DeleteRows({.where = L"Name = 'Spare'"});
  // Gapped orders, one of them kept out of the solve, which leaves it unassigned.
  const Ref<Table> orders = PlaceClass(L"Orders2", {{L"AssignmentRule", FieldType::kInteger}});
  // A spare row goes in ahead of each order, so the spares take IDs 1, 3, 5 and 7 and the orders
  // keep 2, 4, 6 and 8: BC is 2, EF 4, DE 6 and CF 8. The checks at the end rely on these numbers,
  // so the street order must not change without them.
  for (const char* street : {"BC", "EF", "DE", "CF"}) {
    orders->Insert({{L"Name", L"spare"}});
    if (std::string_view(street) == "CF") {
      orders->Insert({{L"Shape", town_.Point(street, 0.5, 5)}, {L"Name", L"CF"}, {L"AssignmentRule", 0}});
    } else {
      // AssignmentRule is left out here, so these three orders carry no rule of their own and stay
      // in the solve.
      orders->Insert({{L"Shape", town_.Point(street, 0.5, 5)}, {L"Name", FromUtf8(street)}});
    }
  }
  orders->DeleteRows({.where = L"Name = 'spare'"});
  const std::wstring orders_path = town_.workspace()->Path() + L"/Orders2";
  const std::wstring vans_path = town_.workspace()->Path() + L"/Vans";
  // The tool writes into a workspace of its own. The exports below use the same table names in
  // another one, so neither side can overwrite the other.
  const Ref<Workspace> tool_outputs = CreateWorkspace(PathText(folder_.path() / "tool.lms"));
  // Units are given explicitly because the rows are later compared as text: the tool and the
  // object must report times and distances in the same units for them to match.
  const ToolOutcome solved = Run(L"SolveVehicleRoutingProblem", {{L"orders", orders_path},
                                                                 {L"depots", depot_},
                                                                 {L"routes", vans_path},
                                                                 {L"network_dataset", town_->CatalogPath()},
                                                                 {L"output_workspace_location", tool_outputs->Path()},
                                                                 {L"time_units", L"Minutes"},
                                                                 {L"distance_units", L"Kilometers"}});
  ASSERT_TRUE(solved.succeeded) << solved.Log();

  const auto object = Script<GPRZVehicleRoutingProblemSolver>();
  ASSERT_OK(object->Load(1, OpenTable(depot_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(0, OpenTable(orders_path), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(2, OpenTable(vans_path), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  const Ref<Workspace> exports = CreateWorkspace(PathText(folder_.path() / "script.lms"));
  // The output codes of schema 1 with the names that the tool gives to the same tables. The name
  // serves both to find the tool's table and to name the export.
  const std::pair<int32_t, std::wstring> outputs[] = {{0, L"UnassignedStops"}, {1, L"Stops"}, {2, L"Routes"}};
  for (const auto& [code, name] : outputs) {
    SCOPED_TRACE(ToUtf8(name));
    const Ref<Table> tool = OpenTable(tool_outputs->Path() + L"/" + name);
    ASSERT_OK(result->Export(code, exports->Path() + L"/" + name));
    const Ref<Table> exported = OpenTable(exports->Path() + L"/" + name);
    EXPECT_EQ(RowsOf(*exported), RowsOf(*tool));
    // Starting from -1 makes sure that the number compared is one that get_Count wrote.
    int32_t count = -1;
    ASSERT_OK(result->get_Count(code, &count));
    EXPECT_EQ(count, tool->RowCount());
    // Two empty tables would also compare equal, so each output must have at least one row for the
    // comparison above to mean something.
    EXPECT_GT(count, 0);
  }
  // The unassigned order, the served ones and the depot visits go back to the gapped input IDs; breaks have none.
  const auto column = [&](int32_t output, std::wstring_view field) {
    // Reads one output column through a search cursor, which also covers ORIG_FID, a field that
    // RowsOf leaves out. A null becomes an empty text, so the positions still line up with those
    // of the other columns.
    Texts values;
    Ref<IGPRZSolverResultSearchCursor> cursor;
    Check(result->SearchCursor(output, Make<StringArray>(Texts{std::wstring(field)}), L"", &cursor));
    std::vector<Variant> row;
    while (cursor->NextRow(&row) == S_OK) values.push_back(row.at(0).HasValue() ? row.at(0).ToString() : L"");
    return values;
  };
  // CF is the order kept out of the solve. It was inserted fourth, after its own spare, hence the
  // ID 8.
  EXPECT_EQ(column(0, L"ORIG_FID"), (Texts{L"8"}));
  EXPECT_EQ(column(0, L"Name"), (Texts{L"CF"}));
  const Texts types = column(1, L"StopType"), ids = column(1, L"ORIG_FID"), names = column(1, L"Name");
  // Three served orders and two depot visits, one at each end of the route, make five stops. The
  // size is asserted first because the loop indexes three columns by the same `k`.
  ASSERT_EQ(types.size(), 5u);
  for (size_t k = 0; k < types.size(); ++k) {
    // A stop of type "1" is a depot visit and maps to the depot's ID 2. The rest are orders: BC is
    // 2, EF 4 and what remains, DE, 6. BC and the depot share a number because IDs count within
    // each input table.
    const std::wstring expected = types[k] == L"1" ? L"2" : names[k] == L"BC" ? L"2" : names[k] == L"EF" ? L"4" : L"6";
    EXPECT_EQ(ids[k], expected) << ToUtf8(names[k]);
  }
  Ref<StringArray> fields;
  ASSERT_OK(result->get_FieldNames(1, &fields));
  EXPECT_THAT(fields->Items(), testing::IsSupersetOf({L"ObjectID", L"Name", L"StopType", L"ORIG_FID"}));
  EXPECT_THAT(fields->Items(), testing::Not(testing::Contains(L"Shape")));
  // Without stop shapes only the routes have an extent.
  Envelope extent;
  ASSERT_OK(result->get_Extent(1, &extent));
  EXPECT_TRUE(extent.IsEmpty());
  // The extent over all outputs must equal that of the routes, as the stops add nothing to it. An
  // empty extent must not disturb the union.
  ASSERT_OK(result->get_Extent(IGPRZResultOutputs::kAllOutputs, &extent));
  Envelope routes;
  ASSERT_OK(result->get_Extent(2, &routes));
  EXPECT_FALSE(routes.IsEmpty());
  EXPECT_EQ(extent.xmin, routes.xmin);
  EXPECT_EQ(extent.ymax, routes.ymax);
  int32_t count = 0;
  EXPECT_EQ(result->get_Count(4, &count), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Output data type not supported.");
  // 5 is still of schema 1, 6 no longer.
  EXPECT_EQ(result->get_Count(5, &count), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Output data type not supported.");
  EXPECT_EQ(result->get_Count(6, &count), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Data type is not supported at schema version 1.");
}

TEST_F(VehicleRoutingObject, TheScriptsUnitsChangeTheNumbersByExactFactorsOnly) {
  // Solves the same problem on a fresh object each time, so no setting or loaded row carries over
  // between runs. `added` is read in the object's own time units, and without a value no barrier
  // is loaded.
  const auto solve = [&](Units time, Units distance, std::optional<double> added) {
    const auto object = Script2(time);
    Check(object->put_DistanceUnits(distance));
    Check(object->Load(kDepots, OpenTable(depot_), nullptr, false, kNoRowLimit));
    Check(object->Load(kOrders, OpenTable(orders_), nullptr, false, kNoRowLimit));
    Check(object->Load(kRoutes, Vans({L"Van"}), nullptr, false, kNoRowLimit));
    if (added) Check(object->Load(kBarriers, AddedTime("AB", *added, 0.75), nullptr, false, kNoRowLimit));
    return Solve<Result>(*object);
  };
  // The barrier lies between the depot and B, which every tour of the three orders passes once.
  const Ref<Result> minutes = solve(Units::kMinutes, Units::kKilometers, 0.25);
  // A quarter of a minute is 0.25 / 60 of an hour, about 0.004167. Passing 0.25 here would add a
  // quarter of an hour, and the totals would no longer differ by the factor 60 alone.
  const Ref<Result> hours = solve(Units::kHours, Units::kMiles, 0.25 / 60);
  const Ref<Result> unbarred = solve(Units::kMinutes, Units::kKilometers, std::nullopt);
  ASSERT_TRUE(Get(minutes, &IGPRZSolverResult::get_SolveSucceeded));
  ASSERT_TRUE(Get(hours, &IGPRZSolverResult::get_SolveSucceeded));
  ASSERT_TRUE(Get(unbarred, &IGPRZSolverResult::get_SolveSucceeded));
  const double total = Value(*minutes, kRoutesOut, L"TotalTime");
  // The barrier is passed once, so its delay counts once: the total grows by 0.25 minutes, not by
  // 0.5.
  EXPECT_NEAR(total, Value(*unbarred, kRoutesOut, L"TotalTime") + 0.25, 1e-9);
  EXPECT_NEAR(Value(*hours, kRoutesOut, L"TotalTime"), total / 60, 1e-9);
  const double length = Value(*minutes, kRoutesOut, L"TotalDistance");
  // Rules out a zero length, for which the comparison below would hold whatever factor was used.
  EXPECT_GT(length, 0);
  // A mile is 1.609344 kilometers, so a route of 10 km would have to read about 6.2137 miles.
  EXPECT_NEAR(Value(*hours, kRoutesOut, L"TotalDistance"), length / 1.609344, 1e-9);
  // The choice of units must not change the plan itself: the orders are visited in the same
  // sequence.
  EXPECT_EQ(Column(*hours, kOrdersOut, L"Sequence"), Column(*minutes, kOrdersOut, L"Sequence"));
}

TEST_F(VehicleRoutingObject, SchemaOneSpecialtiesGoToTheirClassAndLeaveWithTheirOrders) {
  const Ref<Table> orders = PlaceClass(L"Skilled", {{L"SpecialtyNames", FieldType::kString}});
  // The two spaces between the names are deliberate: a run of spaces separates like one, so BC
  // gives "cold" and "heavy" and no nameless third specialty.
  orders->Insert({{L"Shape", town_.Point("BC", 0.5, 5)}, {L"Name", L"BC"}, {L"SpecialtyNames", L"cold  heavy"}});
  orders->Insert({{L"Shape", town_.Point("EF", 0.5, 5)}, {L"Name", L"EF"}, {L"SpecialtyNames", L"cold"}});
  const auto object = Script<GPRZVehicleRoutingProblemSolver>();
  ASSERT_OK(object->Load(0, orders, nullptr, false, kNoRowLimit));
  // Looks the table up and reads it again on each call, so every check sees the state after the
  // latest load. The texts pair order and specialty, which shows that each name went to its own
  // order.
  const auto specialties = [&] {
    std::vector<std::wstring> rows;
    const Ref<Table> table = FindMember<Table>(Get(object->context(), &IRZContext::get_Classes), L"OrderSpecialties");
    for (Row& row : table->Search()) {
      rows.push_back(row.Text(table->FindField(L"OrderName")) + L":" + row.Text(table->FindField(L"SpecialtyName")));
    }
    return rows;
  };
  EXPECT_EQ(specialties(), (Texts{L"BC:cold", L"BC:heavy", L"EF:cold"}));
  // Appending the same two orders again adds their three specialties once more, which makes 3 + 3
  // = 6.
  ASSERT_OK(object->Load(0, orders, nullptr, true, kNoRowLimit));
  EXPECT_EQ(specialties().size(), 6u);
  // Loaded anew, the orders leave no specialties behind, and new rows from a cursor take none of theirs.
  ASSERT_OK(object->Load(0, orders, nullptr, false, kNoRowLimit));
  EXPECT_EQ(specialties().size(), 3u);
  Ref<IGPRZSolverInsertCursor> cursor;
  ASSERT_OK(object->InsertCursor(0, Make<StringArray>(std::vector<std::wstring>{L"Name"}), false, &cursor));
  // No row has been inserted or flushed yet. Opening a replacing cursor is enough to drop the
  // earlier orders, and their specialties go with them.
  EXPECT_TRUE(specialties().empty());
}

// A schema-1 field such as "TimeWindowStart1" feeds its class field only as the script's mappings say: one that they
// leave unmapped, or whose class field they fill from another field, is not taken by its name behind their back. The
// default mappings that a script reads show it mapped, as a load without mappings takes it.
TEST_F(VehicleRoutingObject, SchemaOneServiceFieldsFollowTheScriptsMappings) {
  const Ref<Table> orders =
      PlaceClass(L"Windowed", {{L"TimeWindowStart1", FieldType::kDate}, {L"Opens", FieldType::kDate}});
  // The two fields hold different times, 9:00 (0.375) and 11:00 (about 0.4583), so the loaded
  // value tells which of them was read.
  orders->Insert({{L"Shape", town_.Point("BC", 0.5, 5)},
                  {L"Name", L"BC"},
                  {L"TimeWindowStart1", Variant(OleDate{9.0 / 24})},
                  {L"Opens", Variant(OleDate{11.0 / 24})}});
  // `start1` and `start` are mappings to put for the schema field and the class field; without a
  // value the default stays as read. `loaded` is the time expected in the class, and no value
  // there means that the field must be null.
  struct Case {
    const char* what;
    std::optional<std::wstring> start1, start;
    std::optional<double> loaded;
  };
  const Case cases[] = {
      {"default mappings", std::nullopt, std::nullopt, 9.0 / 24},
      {"left unmapped", L"", std::nullopt, std::nullopt},
      {"filled from another field", L"", L"Opens", 11.0 / 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, so that neither mappings nor rows of the case before can
    // influence the load.
    const auto object = Script<GPRZVehicleRoutingProblemSolver>();
    Ref<IRZClassFieldMap> mappings;
    ASSERT_OK(object->FieldMappings(0, false, orders.get(), &mappings));
    // The mappings that a script reads are those that a load takes by default.
    std::wstring mapped;
    ASSERT_OK(mappings->get_MappedFieldName(L"TimeWindowStart1", &mapped));
    EXPECT_EQ(mapped, L"TimeWindowStart1");
    if (c.start1) {
      ASSERT_OK(mappings->put_MappedFieldName(L"TimeWindowStart1", *c.start1));
    }
    if (c.start) {
      ASSERT_OK(mappings->put_MappedFieldName(L"TimeWindowStart", *c.start));
    }
    ASSERT_OK(object->Load(0, orders, mappings, false, kNoRowLimit));
    const Ref<Table> loaded = FindMember<Table>(Get(object->context(), &IRZContext::get_Classes), L"Orders");
    const int field = loaded->FindField(L"TimeWindowStart");
    std::vector<std::optional<double>> starts;
    for (Row& row : loaded->Search()) {
      starts.push_back(row.IsNull(field) ? std::nullopt : std::optional(row.Value(field).ToDouble()));
    }
    // Comparing with a list of one also checks that the load brought in exactly one order, besides
    // its start time.
    EXPECT_EQ(starts, std::vector<std::optional<double>>{c.loaded});
  }
}

// A load that fails as a cursor's rows go in, here for a cancel, fails the cursor's release of its rows: letting go of
// the cursor afterwards writes none of them again.
TEST_F(VehicleRoutingObject, AnInsertCursorWhoseLoadFailedLetsGoWithoutWritingItsRowsAgain) {
  const auto object = Script<GPRZVehicleRoutingProblemSolver>();
  Ref<IGPRZSolverInsertCursor> cursor = OrdersCursor(*object);
  int32_t id = 0;
  // Rows are accepted here and loaded into the class at the flush, so the inserts succeed and a
  // failure of the load shows up later.
  ASSERT_OK(cursor->InsertRow({Variant(L"BC"), Variant(town_.Point("BC", 0.5, 5)), Variant(L"5")}, &id));
  ASSERT_OK(cursor->InsertRow({Variant(L"EF"), Variant(town_.Point("EF", 0.5, 5)), Variant(L"5 2")}, &id));
  // The cancel comes after both inserts and before the flush, so it is the load of the buffered
  // rows that meets it.
  const auto cancelled = Make<TrackCancel>();
  cancelled->Cancel();
  ASSERT_OK(object->putref_TrackCancel(cancelled));
  const HRESULT failed = cursor->Flush();
  ASSERT_TRUE(Failed(failed));
  EXPECT_EQ(Get(object, &IGPRZAnalysisInputs::get_Count, 0), 0);
  // The tracker must go before the cursor does. Left in place, it would cancel a second attempt as
  // well, and the count of 0 below would prove nothing.
  ASSERT_OK(object->putref_TrackCancel(nullptr));
  // Drops the last reference held here. Had the failed flush kept its rows for another try, the
  // count would now be 2.
  cursor = nullptr;
  EXPECT_EQ(Get(object, &IGPRZAnalysisInputs::get_Count, 0), 0);
}

// A list of quantities with a piece that is no number is refused with its row, which is not inserted; the rows
// before and after it go in.
TEST_F(VehicleRoutingObject, AnInsertCursorRefusesAQuantityThatIsNoNumberWithItsRow) {
  const auto object = Script<GPRZVehicleRoutingProblemSolver>();
  Ref<IGPRZSolverInsertCursor> cursor = OrdersCursor(*object);
  int32_t id = 0;
  // Two spaces separate the numbers like one, so this row gives the quantities 5 and 2.5 and not
  // an empty piece that would be refused.
  ASSERT_OK(cursor->InsertRow({Variant(L"BC"), Variant(town_.Point("BC", 0.5, 5)), Variant(L"5  2.5")}, &id));
  // The first piece, 5, is a good number, yet the whole row is refused. The message names the
  // script's field and just the piece that failed, not the full list.
  EXPECT_EQ(cursor->InsertRow({Variant(L"EF"), Variant(town_.Point("EF", 0.5, 5)), Variant(L"5 heavy")}, &id), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Failed to set \"DeliveryQuantities\" field to \"heavy\".");
  // Past the ninth number nothing is read.
  ASSERT_OK(
      cursor->InsertRow({Variant(L"DE"), Variant(town_.Point("DE", 0.5, 5)), Variant(L"1 2 3 4 5 6 7 8 9 ten")}, &id));
  // The class is read directly below, so the buffered rows have to be written first.
  ASSERT_OK(cursor->Flush());
  const Ref<Table> orders = FindMember<Table>(Get(object->context(), &IRZContext::get_Classes), L"Orders");
  std::vector<std::wstring> rows;
  for (Row& row : orders->Search()) {
    // The first, second and ninth quantities stand for the list. BC gives "BC:5:2.5:" with an
    // empty end, because its ninth is null; DE gives "DE:1:2:9", and the tenth piece "ten" caused
    // no refusal.
    rows.push_back(row.Text(orders->FindField(L"Name")) + L":" + row.Text(orders->FindField(L"DeliveryQuantity_1")) +
                   L":" + row.Text(orders->FindField(L"DeliveryQuantity_2")) + L":" +
                   row.Text(orders->FindField(L"DeliveryQuantity_9")));
  }
  EXPECT_EQ(rows, (Texts{L"BC:5:2.5:", L"DE:1:2:9"}));
}

TEST_F(VehicleRoutingObject, RefusesTheCodesOfTheOtherSchema) {
  const auto object = Script2();
  int32_t count = 0;
  EXPECT_EQ(object->get_Count(0, &count), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Data type is not supported at schema version 2.");
  EXPECT_OK(object->get_Count(kOrders, &count));
  // A refused version must leave the object as it was: the checks after it still find schema 2 in
  // force.
  EXPECT_EQ(object->InitializeWithVersion(town_.network(), nullptr, 3), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Invalid version number.");
  EXPECT_EQ(object->schema_version(), 2);

  // Initialize takes no version and gives schema 1, so the answers are reversed: 100 is refused
  // and 0 is accepted.
  const auto first = Make<GPRZVehicleRoutingProblemSolver>();
  ASSERT_OK(first->Initialize(town_.network(), nullptr, nullptr));
  EXPECT_EQ(first->get_Count(kOrders, &count), E_FAIL);
  EXPECT_OK(first->get_Count(0, &count));
  // Routes are not located.
  EXPECT_EQ(first->SetLocateSettingsOverrides(2, nullptr, true, kNoToleranceSet, Units::kUnknown), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Input data type is not locatable.");
}

TEST_F(VehicleRoutingObject, SettingsAfterInitialize) {
  const auto object = Script2();
  // Starts as the opposite of the expected value, so a getter that wrote nothing would be noticed.
  bool flag = true;
  ASSERT_OK(object->get_IgnoreInvalidLocations(&flag));
  EXPECT_FALSE(flag);
  ASSERT_OK(object->get_ReturnDirections(&flag));
  EXPECT_FALSE(flag);
  ASSERT_OK(object->get_SpatiallyClusterRoutes(&flag));
  EXPECT_TRUE(flag);
  int32_t code = -1;
  ASSERT_OK(object->get_RouteShapeType(&code));
  EXPECT_EQ(code, 3);
  // An unknown shape type is answered with success and ignored, so the value stays 3. The time
  // window factor below behaves differently: a value out of range is refused with E_INVALIDARG.
  ASSERT_OK(object->put_RouteShapeType(7));
  ASSERT_OK(object->get_RouteShapeType(&code));
  EXPECT_EQ(code, 3);
  ASSERT_OK(object->get_TimeWindowFactor(&code));
  EXPECT_EQ(code, 1);
  ASSERT_OK(object->put_ExcessTransitFactor(2));
  ASSERT_OK(object->get_ExcessTransitFactor(&code));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(object->put_TimeWindowFactor(3), E_INVALIDARG);
  Variant date;
  // S_FALSE says that no date is set. It is a success code, so it has to be compared by value; a
  // plain check for success would not tell it from S_OK.
  EXPECT_EQ(object->get_DefaultDate(&date), S_FALSE);
  // A time of day alone lies in day 0, which the solver reads as no date: it is refused, not lost.
  EXPECT_EQ(object->put_DefaultDate(Variant(OleDate{8.0 / 24})), E_INVALIDARG);
  EXPECT_EQ(ErrorDescription(E_INVALIDARG), L"A default date needs a day: a time of day alone holds none.");
  EXPECT_EQ(object->get_DefaultDate(&date), S_FALSE);
  // 45000.25 is 6:00 on day 45000. The day is kept and the time dropped, so the getter gives
  // 45000.0. The refused 8.0 / 24 has no day that could be kept.
  ASSERT_OK(object->put_DefaultDate(Variant(OleDate{45000.25})));
  ASSERT_OK(object->get_DefaultDate(&date));
  EXPECT_EQ(date.ToDate().days, 45000.0);
  // A null variant is the way to clear the date, and the getter goes back to S_FALSE.
  ASSERT_OK(object->put_DefaultDate(Variant::Null()));
  EXPECT_EQ(object->get_DefaultDate(&date), S_FALSE);
  // A travel mode by distance cannot schedule vehicles, and the one before stays.
  Ref<TravelMode> before;
  ASSERT_OK(object->get_TravelMode(&before));
  // Built from the current mode's settings so that the impedance attribute is the one difference,
  // and the refusal can be put down to it.
  TravelMode by_distance(before->settings());
  by_distance.settings().impedance_attribute = by_distance.settings().distance_attribute;
  // A network without a distance attribute offers no such mode to try, so the check is skipped
  // there.
  if (!by_distance.settings().distance_attribute.empty()) {
    EXPECT_EQ(object->putref_TravelMode(&by_distance), E_FAIL);
    EXPECT_EQ(ErrorDescription(E_FAIL), L"Travel mode does not have a time based impedance attribute.");
  }
  // So do the accumulated attributes when a list of two is refused; the object is initialized again as before.
  const std::vector<std::wstring> kept = Get(object, &IGPRZSolver::get_AccumulateAttributeNames)->Items();
  // Both names are taken from the current travel mode, so the refusal comes from the list and not
  // from made-up names.
  const std::vector<std::wstring> two = {before->settings().distance_attribute, before->settings().time_attribute};
  EXPECT_TRUE(Failed(object->put_AccumulateAttributeNames(Make<StringArray>(two))));
  EXPECT_EQ(Get(object, &IGPRZSolver::get_AccumulateAttributeNames)->Items(), kept);
  // Initializing again with the same network and version is allowed and brings back the same
  // accumulated attributes that the first call gave.
  EXPECT_OK(object->InitializeWithVersion(town_.network(), nullptr, 2));
  EXPECT_EQ(Get(object, &IGPRZSolver::get_AccumulateAttributeNames)->Items(), kept);
}

}  // namespace
}  // namespace kovu::test
