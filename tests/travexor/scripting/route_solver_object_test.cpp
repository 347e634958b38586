/*
 * Checks the scripting route solver end to end: small street networks are built from letter
 * drawings, stops and barriers are loaded from tables or insert cursors, and the rows, messages
 * and exported files of the solve are compared with numbers that can be counted off the drawing.
 * Most tests take the same path, from a solver object initialized on a network or on a context
 * through a load and a solve to a result whose outputs are read by field name. Configuration and
 * loads stay on the solver object between solves, so several tests solve one object twice and
 * check that the earlier result keeps its own rows. Others share one analysis context between
 * objects or between initializations, where the stops class outlives a single solve. Helper
 * functions turn failing calls into exceptions, while the calls whose return code is under test
 * are compared directly.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geodesic.h"
#include "platform/geometry/geometry.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/streets/damaged_shape.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/scripting/catalog_path.h"
#include "travexor/interfaces/scripting/insert_cursor.h"
#include "travexor/interfaces/scripting/path_costs.h"
#include "travexor/interfaces/scripting/search_cursor.h"
#include "travexor/interfaces/solver.h"
#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

// The object's methods take inputs and outputs as plain 32-bit codes, so the enumerators are cast
// once here rather than at each call.
constexpr int32_t kStops = static_cast<int32_t>(RouteInput::kStops);
constexpr int32_t kRoutes = static_cast<int32_t>(RouteOutput::kRoutes);
constexpr int32_t kStopsOut = static_cast<int32_t>(RouteOutput::kStops);

// Each street takes a minute.
constexpr std::string_view kTown = R"(
    A---B---C
    |   |   |
    D---E---F)";

/// Points of the script's own, whose IDs have gaps: a script's table rarely counts from 1 without holes.
Ref<Table> GappedPoints(const TestNetwork& town, std::string_view letters) {
  // A workspace is created for each call, so two tables made in one test are independent and each
  // numbers its rows from the start. That is why stops of two loads can carry the same ID: the
  // first letter of any such table has ID 2.
  const Ref<Workspace> workspace = CreateMemoryWorkspace(L"Inputs");
  const Ref<Table> points =
      workspace->CreateTable({.name = L"Points",
                              .fields = {MakeShapeField({GeometryType::kPoint, town->GetSpatialReference()}),
                                         {.name = L"Name", .type = FieldType::kString}}});
  // For each letter a spare row goes in first and takes the odd ID, so the letter's row gets the
  // even one: "AFD" ends with A = 2, F = 4 and D = 6. The order of the letters is the order of the
  // rows, and hence of the stops on a route that is not asked for its best sequence.
  for (const char letter : letters) {
    points->Insert({{L"Name", L"spare"}});
    const Ref<Row> row = points->CreateRowBuffer();
    row->SetShape(town.Point(letter));
    row->Set(L"Name", std::wstring(1, letter));
    points->Insert(*row);
  }
  // Deleting the spare rows does not renumber the others. With the gaps left in place, a test can
  // tell a table's ID from the ID of a row in the solver's class, which counts 1, 2, 3.
  points->DeleteRows({.where = L"Name = 'spare'"});
  return points;
}

// Hands over the network itself, not a context, so tests that need to look into the classes behind
// the object initialize it with the context of an Analysis instead.
Ref<GPRZRouteSolver> RouteOn(const TestNetwork& town) {
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  return route;
}

// Reads the whole output and picks one column by its exact name, in row order. An empty value
// becomes -1, so a test can expect "no value" as a number: a route without a time of day gives -1
// for StartTime. This works as long as the column holds no genuine -1.
std::vector<double> ColumnOf(GPRZSolverResultBase& result, int32_t output, std::wstring_view field) {
  const GPRZSolverResultBase::OutputRows rows = result.ReadOutput(output);
  const auto at = std::ranges::find_if(rows.fields, [&](const auto& f) { return f.field.name == field; });
  // A missing field throws rather than giving an empty column, which would look like an output
  // without rows. The test of units relies on this to show that a result in minutes has no
  // Total_Hours.
  if (at == rows.fields.end()) throw HrException(E_INVALIDARG, Format(L"no field {}", field));
  std::vector<double> column;
  for (const auto& row : rows.rows) {
    const Variant& value = row[static_cast<size_t>(at - rows.fields.begin())];
    column.push_back(value.HasValue() ? value.ToDouble() : -1);
  }
  return column;
}

// Checks the return code of the call, not whether a route was found. A solve that could not make a
// route still returns a result, with get_SolveSucceeded false, and tests of failure read that
// result; callers that need a route have to ask for the flag themselves.
Ref<GPRZRouteSolverResult> SolveRoute(GPRZRouteSolver& route) {
  Ref<IGPRZSolverResult> result;
  Check(route.Solve(&result));
  return Require<GPRZRouteSolverResult>(result);
}

/// The route through the town's places of `letters`, with what `configure` sets; fails unless it is solved.
Ref<GPRZRouteSolverResult> SolvedRoute(const TestNetwork& town, std::string_view letters,
                                       const std::function<void(GPRZRouteSolver&)>& configure) {
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  // The settings are made before the stops are loaded, on an object that is already initialized,
  // since some properties return E_UNEXPECTED on an object that is not.
  configure(*route);
  Check(route->Load(kStops, GappedPoints(town, letters), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> result = SolveRoute(*route);
  if (!Get(result, &IGPRZSolverResult::get_SolveSucceeded)) throw HrException(E_FAIL, L"The route was not solved.");
  return result;
}

/// The route of a single stop, at A, which a solve cannot make, with what `configure` sets; fails unless it fails.
Ref<GPRZRouteSolverResult> FailedRoute(const TestNetwork& town,
                                       const std::function<void(GPRZRouteSolver&)>& configure) {
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  configure(*route);
  // One stop gives the solve nowhere to go. The load itself succeeds, so the failure belongs to
  // the solve and is told by the result, not by an exception from Check.
  Check(route->Load(kStops, GappedPoints(town, "A"), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> result = SolveRoute(*route);
  if (Get(result, &IGPRZSolverResult::get_SolveSucceeded)) throw HrException(E_FAIL, L"The route was solved.");
  return result;
}

// The object is never initialized here. Units and the layer file setting can be read and changed
// without a network, whereas the sequence setting and the solve itself report an error.
TEST(RouteSolverObject, StartsWithTheDefaultsOfScripts) {
  const auto route = Make<GPRZRouteSolver>();
  EXPECT_EQ(Get(route, &IGPRZSolver::get_TimeUnits), Units::kMinutes);
  EXPECT_EQ(Get(route, &IGPRZSolver::get_DistanceUnits), Units::kKilometers);
  EXPECT_TRUE(Get(route, &IGPRZSolver::get_AllowSaveLayerFile));
  Ref<TravelMode> mode;
  // S_FALSE is a success code that says there is no travel mode yet, so a caller that tests for
  // failure alone would go on with an empty reference.
  EXPECT_EQ(route->get_TravelMode(&mode), S_FALSE);
  EXPECT_EQ(route->put_TimeUnits(Units::kHours), S_OK);
  // A unit of the wrong kind is refused: meters are no unit of time. The distance units are
  // narrower than the whole enumeration as well, since millimeters are refused too.
  EXPECT_EQ(route->put_TimeUnits(Units::kMeters), E_INVALIDARG);
  EXPECT_EQ(route->put_DistanceUnits(Units::kMillimeters), E_INVALIDARG);
  EXPECT_EQ(route->put_DirectionsStyle(3), E_UNEXPECTED);
  EXPECT_EQ(route->put_RouteShapeType(4), E_UNEXPECTED);
  bool find = false;
  EXPECT_EQ(route->get_FindBestSequence(&find), E_UNEXPECTED);
  Ref<IGPRZSolverResult> result;
  // Without Initialize the call itself fails. That differs from an initialized object without
  // stops, whose solve returns a result that did not succeed.
  EXPECT_EQ(route->Solve(&result), E_FAIL);
}

// Follows the IDs of a table through the solve and back. The class numbers its stops 1 to 3, but
// the stops and the routes of the result must name the rows of the script's table, 2, 4 and 6.
TEST(RouteSolverObject, GivesTheRowsOfTheAnalysisAndMapsGappedIdsBack) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  const Ref<Table> points = GappedPoints(town, "AFD");
  // Makes sure of the gaps first: with IDs 1, 2 and 3 the checks below would pass even if the
  // class's own IDs were returned.
  ASSERT_THAT(points->SelectIds(), ElementsAre(2, 4, 6));
  ASSERT_OK(route->Load(kStops, points, nullptr, false, kNoRowLimit));
  EXPECT_EQ(Get(route, &IGPRZAnalysisInputs::get_Count, kStops), 3);

  const Ref<GPRZRouteSolverResult> result = SolveRoute(*route);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  // A to F is three streets, F to D two more.
  EXPECT_THAT(ColumnOf(*result, kRoutes, L"Total_Minutes"), ElementsAre(5));
  EXPECT_THAT(ColumnOf(*result, kStopsOut, L"ORIG_FID"), ElementsAre(2, 4, 6));
  // The route's first and last stops are also given by the table's IDs, so 2 is A and 6 is D. The
  // class's own IDs would be 1 and 3.
  EXPECT_THAT(ColumnOf(*result, kRoutes, L"FirstStopOID"), ElementsAre(2));
  EXPECT_THAT(ColumnOf(*result, kRoutes, L"LastStopOID"), ElementsAre(6));
  const auto source = Get(route, &IGPRZSolver::get_NetworkDataSource);
  EXPECT_EQ(Get(source, &IGPRZCatalogPath::get_CatalogPath), town->CatalogPath());
  // The field names must not offer StopOID to a script, which finds its own row ID under ORIG_FID
  // instead.
  const auto names = Get(result, &IGPRZResultOutputs::get_FieldNames, kStopsOut);
  EXPECT_THAT(names->Items(), testing::Not(testing::Contains(L"StopOID")));
}

// Solves the same route twice, in minutes and kilometers and in hours and miles, and compares the
// two results with each other. The expected factors are 60 and 1.609344, so the three minutes from
// A to F must come out as 0.05 hours, whatever the length of a street is.
TEST(RouteSolverObject, ReportsInTheScriptsUnitsByExactFactors) {
  const TestNetwork town = Streets(kTown).Build();
  const auto solve = [&](Units time, Units distance) {
    const Ref<GPRZRouteSolver> route = RouteOn(town);
    Check(route->put_TimeUnits(time));
    Check(route->put_DistanceUnits(distance));
    // The check at the end reads the m value of the route's last vertex, so the shape type chosen
    // here has to give lines that carry measures.
    Check(route->put_RouteShapeType(3));
    Check(route->Load(kStops, GappedPoints(town, "AF"), nullptr, false, kNoRowLimit));
    return SolveRoute(*route);
  };
  const Ref<GPRZRouteSolverResult> metric = solve(Units::kMinutes, Units::kKilometers);
  const Ref<GPRZRouteSolverResult> imperial = solve(Units::kHours, Units::kMiles);
  const double minutes = ColumnOf(*metric, kRoutes, L"Total_Minutes").at(0);
  EXPECT_DOUBLE_EQ(ColumnOf(*imperial, kRoutes, L"Total_Hours").at(0), minutes / 60);
  EXPECT_DOUBLE_EQ(ColumnOf(*imperial, kRoutes, L"Total_Miles").at(0),
                   ColumnOf(*metric, kRoutes, L"Total_Kilometers").at(0) / 1.609344);
  // The unit is part of the field's name, and a result has the fields of its own units: a script
  // that changes the units must change the names that it reads.
  EXPECT_THROW(ColumnOf(*metric, kRoutes, L"Total_Hours"), HrException);
  // The measures of a route line run in the script's units too.
  const auto last_measure = [](const GPRZRouteSolverResult& result) {
    // The measure grows along the line, so the last vertex holds the total: 3 for the metric
    // result and 0.05 for the other.
    return result.ReadOutput(kRoutes).shapes.at(0)->Vertices().back().m;
  };
  EXPECT_DOUBLE_EQ(last_measure(*metric), minutes);
  EXPECT_DOUBLE_EQ(last_measure(*imperial), minutes / 60);
}

// Puts a barrier with an added cost on the street from A to B through an insert cursor. The same
// half minute is given once as 0.5 in minutes and once as 30 in seconds, so a value taken in the
// wrong unit would show in the total.
TEST(RouteSolverObject, TakesTheAddedTimeOfABarrierByItsFixedNameInTheScriptsUnits) {
  const TestNetwork town = Streets(kTown).Build();
  // The order of the names is the order of the values that InsertRow takes below: shape, type,
  // added time.
  const auto names = Make<StringArray>(std::vector<std::wstring>{L"SHAPE@", L"BarrierType", L"Additional_Time"});
  const auto solve = [&](Units time, double added) {
    const Ref<GPRZRouteSolver> route = RouteOn(town);
    Check(route->put_TimeUnits(time));
    // The barrier's cursor is opened after the stops have been loaded and released before the
    // solve. A row that a cursor still holds has not reached the class, so solving earlier would
    // give the two minutes of a town without the barrier.
    Check(route->Load(kStops, GappedPoints(town, "AC"), nullptr, false, kNoRowLimit));
    Ref<IGPRZSolverInsertCursor> cursor;
    Check(route->InsertCursor(static_cast<int32_t>(RouteInput::kBarriers), names, true, &cursor));
    int32_t id = 0;
    Check(cursor->InsertRow({Variant(town.Point("AB")), Variant(int32_t{2}), Variant(added)}, &id));
    cursor = nullptr;  // letting go loads the row
    return SolveRoute(*route);
  };
  // Two streets from A to C, and half a minute at the barrier; the way round it takes four.
  EXPECT_THAT(ColumnOf(*solve(Units::kMinutes, 0.5), kRoutes, L"Total_Minutes"), ElementsAre(2.5));
  // Two streets are 120 seconds and the barrier adds 30. Were the 30 taken as minutes, the way
  // round through D and E, 240 seconds, would be the cheaper one.
  EXPECT_THAT(ColumnOf(*solve(Units::kSeconds, 30), kRoutes, L"Total_Seconds"), ElementsAre(150));
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  // Line barriers offer factors under fixed names, not just an added time as points do, so a
  // script can find the names to map.
  const auto line_fields = Get(route, &IGPRZAnalysisInputs::get_FieldMappingNames,
                               static_cast<int32_t>(RouteInput::kPolylineBarriers), false);
  EXPECT_THAT(line_fields->Items(), testing::IsSupersetOf({L"ScaledCostFactor", L"ScaledTimeFactor"}));
}

// A line's or a polygon's factor has no units: however the script names it, in a cursor, in a table or by its own
// mappings, it scales the streets as it does by the fixed names, in seconds as in minutes, and it comes before an added
// time that the table has for points. A point's added time is a time.
TEST(RouteSolverObject, TakesTheScaleOfALineOrPolygonBarrierWithoutUnitsWhateverItsName) {
  const TestNetwork town = Streets(kTown).Build();
  const Vertex a = town.Point('A')->Vertices()[0], mid = town.Point("AB")->Vertices()[0];
  const Ref<SpatialReference> reference = town->GetSpatialReference();
  // At the middle of the street from A to B: a point, the first half of the street, and a square over that half.
  const double half = std::hypot(mid.x - a.x, mid.y - a.y) / 2;
  const std::map<RouteInput, Ref<Geometry>> shapes = {
      {RouteInput::kBarriers, town.Point("AB")},
      {RouteInput::kPolylineBarriers, MakePolyline(std::vector<Vertex>{a, mid}, reference)},
      {RouteInput::kPolygonBarriers, MakePolygon(std::vector<Vertex>{{mid.x - half, mid.y - half},
                                                                     {mid.x - half, mid.y + half},
                                                                     {mid.x + half, mid.y + half},
                                                                     {mid.x + half, mid.y - half},
                                                                     {mid.x - half, mid.y - half}},
                                                 reference)},
  };
  using Mapping = std::pair<std::wstring, std::wstring>;  ///< A property, and the table's field that it takes.
  // One way to give one barrier, and the totals expected of the route from A to C past it. Times
  // are in seconds: 120 without the barrier, 15 more for a factor of 1.5 on half a street, or 30
  // more for the added time at the point.
  struct Case {
    RouteInput barriers;
    std::vector<std::pair<std::wstring, double>> fields;  ///< With their values, after the shape and "BarrierType".
    /// None: through a cursor. Else from a table, by the default mappings and this one when it names a property.
    std::optional<Mapping> table;
    // With a factor of 1.5 on half of one street the time is 60 + 30 + 30 x 1.5 = 135. The way
    // round takes 240, so the route never has a reason to leave the street with the barrier.
    double seconds;
    // A factor on distance lengthens the same half: two streets become 2.25, and 2.25 / 2 = 1.125.
    // It is 1 where the case gives a factor for time alone, which must leave the length as it was.
    double distance_scale;  ///< Of the route's length without barriers.
  };
  constexpr RouteInput kPoints = RouteInput::kBarriers, kLines = RouteInput::kPolylineBarriers,
                       kPolygons = RouteInput::kPolygonBarriers;
  // Two streets of a minute from A to C; a factor of 1.5 on half of one of them, or 30 seconds at the point.
  const Case cases[] = {
      {kPolygons, {{L"ScaledTimeFactor", 1.5}, {L"ScaledDistanceFactor", 1.5}}, {}, 135, 1.125},
      {kPolygons, {{L"Attr_Minutes", 1.5}, {L"Attr_Meters", 1.5}}, {}, 135, 1.125},
      {kPolygons, {{L"ScaledTimeFactor", 1.5}}, {}, 135, 1},
      {kLines, {{L"Attr_Minutes", 1.5}, {L"Attr_Meters", 1.5}}, Mapping(), 135, 1.125},
      {kPolygons, {{L"Factor", 1.5}}, Mapping(L"ScaledTimeFactor", L"Factor"), 135, 1},
      {kLines, {{L"Factor", 1.5}}, Mapping(L"Attr_Minutes", L"Factor"), 135, 1},
      {kPoints, {{L"Attr_Minutes", 30}}, {}, 150, 1},
      // One table for every kind of barrier: each class takes the kind of value that it holds.
      {kPolygons, {{L"AdditionalTime", 30}, {L"ScaledTimeFactor", 1.5}}, Mapping(), 135, 1},
      {kPoints, {{L"AdditionalTime", 30}, {L"ScaledTimeFactor", 1.5}}, Mapping(), 150, 1},
      {kPolygons, {{L"Additional_Time", 30}, {L"ScaledTimeFactor", 1.5}}, Mapping(), 135, 1},
      {kPoints, {{L"Additional_Time", 30}, {L"ScaledTimeFactor", 1.5}}, Mapping(), 150, 1},
  };
  // Solves from A to C with the barrier of one case, or without any for a null pointer, which
  // gives the length that the scales refer to. Each call has an object of its own, so no barrier
  // is carried from one case to the next.
  const auto solve = [&](const Case* c) {
    const Ref<GPRZRouteSolver> route = RouteOn(town);
    // Seconds make a mistaken conversion visible. A factor of 1.5 that was treated as a time would
    // become 1.5 / 60 = 0.025, and the total would no longer be 135; in minutes it would stay 1.5
    // and pass unnoticed.
    Check(route->put_TimeUnits(Units::kSeconds));
    Check(route->Load(kStops, GappedPoints(town, "AC"), nullptr, false, kNoRowLimit));
    if (!c) return SolveRoute(*route);
    const int32_t barriers = static_cast<int32_t>(c->barriers);
    const Ref<Geometry>& shape = shapes.at(c->barriers);
    // The kind of cost depends on the shape: a point adds to the route, while a line or polygon
    // multiplies what it covers. A table with both an added time and a factor is therefore read
    // differently by each class.
    const Variant type(int32_t{c->barriers == kPoints ? 2 : 1});  // added or scaled cost
    if (!c->table) {
      std::vector<std::wstring> names = {L"SHAPE@", L"BarrierType"};
      std::vector<Variant> row = {Variant(shape), type};
      // Names and values grow together, so that the position of each value in the row matches its
      // name in the cursor's list.
      for (const auto& [name, value] : c->fields) {
        names.push_back(name);
        row.emplace_back(value);
      }
      Ref<IGPRZSolverInsertCursor> cursor;
      Check(route->InsertCursor(barriers, Make<StringArray>(std::move(names)), true, &cursor));
      int32_t id = 0;
      Check(cursor->InsertRow(row, &id));
      cursor = nullptr;  // letting go loads the row
      return SolveRoute(*route);
    }
    // The table's shape type comes from the barrier's own geometry, so one piece of code makes
    // tables of points, lines and polygons.
    std::vector<Field> fields = {MakeShapeField({shape->Type(), reference}),
                                 {.name = L"BarrierType", .type = FieldType::kInteger}};
    for (const auto& [name, value] : c->fields) fields.push_back({.name = name, .type = FieldType::kDouble});
    const Ref<Table> table = CreateMemoryWorkspace(L"Inputs")->CreateTable({.name = L"Barriers", .fields = fields});
    const Ref<Row> row = table->CreateRowBuffer();
    row->SetShape(shape);
    row->Set(L"BarrierType", type);
    for (const auto& [name, value] : c->fields) row->Set(name, Variant(value));
    table->Insert(*row);
    // The default mappings are made for this table, so fields whose names are recognized are
    // already mapped; they are what the cases with an empty mapping test.
    const Ref<IRZClassFieldMap> map = Get(route.get(), &GPRZRouteSolver::FieldMappings, barriers, false, table.get());
    // An own mapping comes on top of the defaults. It is needed for a field such as "Factor",
    // whose name says nothing about the property that it fills, and it may name the property
    // either as ScaledTimeFactor or by the attribute, as Attr_Minutes.
    if (!c->table->first.empty()) Check(map->put_MappedFieldName(c->table->first, c->table->second));
    Check(route->Load(barriers, table, map, false, kNoRowLimit));
    return SolveRoute(*route);
  };
  // The length is measured on a solve without barriers rather than written down, so the cases
  // depend on the ratio alone and not on how long the drawing makes a street.
  const double kilometers = ColumnOf(*solve(nullptr), kRoutes, L"Total_Kilometers").at(0);
  for (const Case& c : cases) {
    // The difference of the two pointers is the index of the case in the array, which a failure
    // message then shows.
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    const Ref<GPRZRouteSolverResult> result = solve(&c);
    EXPECT_THAT(ColumnOf(*result, kRoutes, L"Total_Seconds"), ElementsAre(testing::DoubleEq(c.seconds)));
    EXPECT_THAT(ColumnOf(*result, kRoutes, L"Total_Kilometers"),
                ElementsAre(testing::DoubleEq(kilometers * c.distance_scale)));
  }
}

// Holds several insert cursors open on the stops at once. Each row's ID is given out at InsertRow,
// before the row reaches the class, so the IDs must not clash between cursors, and each must still
// lead to its own stop after the rows have been loaded in a different order.
TEST(RouteSolverObject, InsertCursorsOpenAtOnceGiveTheirRowsIdsOfTheirOwn) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  const auto names = Make<StringArray>(std::vector<std::wstring>{L"SHAPE@", L"Name"});
  const auto open = [&] {
    Ref<IGPRZSolverInsertCursor> cursor;
    Check(route->InsertCursor(kStops, names, true, &cursor));
    return cursor;
  };
  std::map<std::wstring, int32_t> ids;
  // Keeps the ID under the row's name. The name is separate from the place because A, B and D are
  // visited more than once or share a street corner with other rows, and a repeated name would
  // overwrite an earlier ID in the map.
  const auto insert_as = [&](IGPRZSolverInsertCursor& cursor, char letter, const std::wstring& name) {
    Check(cursor.InsertRow({Variant(town.Point(letter)), Variant(name)}, &ids[name]));
  };
  const auto insert = [&](IGPRZSolverInsertCursor& cursor, char letter) { insert_as(cursor, letter, {letter}); };
  Ref<IGPRZSolverInsertCursor> first = open();
  Ref<IGPRZSolverInsertCursor> second = open();
  insert(*first, 'A');
  insert(*second, 'B');
  insert(*first, 'C');
  insert(*second, 'F');
  // The order of release is the order of loading. The first cursor brings A and C into the class
  // before the second brings B and F, although the IDs were given in the order A, B, C, F. An ID
  // taken from the row's position in the class would thus be wrong for B and C.
  first = nullptr;
  second = nullptr;
  // One after the other, a cursor's rows take the IDs that the class gives them.
  Ref<IGPRZSolverInsertCursor> third = open();
  insert(*third, 'E');
  third = nullptr;
  // The map is sorted by name, so E with 5 stands before F with 4. E came from the cursor opened
  // last and continues after the highest ID given so far.
  EXPECT_THAT(ids, ElementsAre(std::pair(L"A", 1), std::pair(L"B", 2), std::pair(L"C", 3), std::pair(L"E", 5),
                               std::pair(L"F", 4)));

  // A cursor that lets go of its rows while another holds rows leaves a gap: the class's rows then keep input IDs
  // beyond its own, and a later cursor's rows come after those.
  Ref<IGPRZSolverInsertCursor> dropped = open();
  Ref<IGPRZSolverInsertCursor> kept = open();
  insert_as(*dropped, 'A', L"dropped");
  insert(*kept, 'D');
  // The discarded row had taken 6 while D, in the other cursor, had already been given 7. The 6 is
  // not given out again, since D's ID is in the script's hands and cannot move down.
  Check(dropped->Discard());
  kept = nullptr;
  Ref<IGPRZSolverInsertCursor> later = open();
  insert_as(*later, 'B', L"later");
  later = nullptr;
  EXPECT_EQ(ids[L"D"], 7);
  EXPECT_EQ(ids[L"later"], 8);
  // This row never became a stop, so its name has to go before the number of names is compared
  // with the number of stops.
  ids.erase(L"dropped");

  // Each stop gives back the ID that its row was given.
  const GPRZSolverResultBase::OutputRows stops = SolveRoute(*route)->ReadOutput(kStopsOut);
  const auto field = [&](std::wstring_view name) {
    return std::ranges::find_if(stops.fields, [&](const auto& f) { return f.field.name == name; }) -
           stops.fields.begin();
  };
  // Comparing the counts first makes the loop complete: with as many stops as names, and each
  // stop's ID looked up by its name, a discarded row that was loaded after all would be noticed.
  ASSERT_EQ(stops.rows.size(), ids.size());
  for (const auto& row : stops.rows) {
    const std::wstring name = row[field(L"Name")].ToString();
    EXPECT_EQ(row[field(L"ORIG_FID")].ToInt64(), ids.at(name)) << ToUtf8(name);
  }
}

// Mixes a table and a cursor on the same class. An ID for the new row that was counted from the
// three rows in the class would be 4, which already belongs to F in the table; the new one has to
// lie beyond the highest table ID, 6.
TEST(RouteSolverObject, AnInsertCursorAfterALoadGivesNoIdOfTheLoadedTable) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AFD"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverInsertCursor> cursor;
  ASSERT_OK(
      route->InsertCursor(kStops, Make<StringArray>(std::vector<std::wstring>{L"SHAPE@", L"Name"}), true, &cursor));
  int32_t id = 0;
  ASSERT_OK(cursor->InsertRow({Variant(town.Point('B')), Variant(std::wstring(L"B"))}, &id));
  cursor = nullptr;
  // The class's rows are 1 to 3, but they give back the table's IDs 2, 4 and 6.
  EXPECT_EQ(id, 7);
  // The order is left open because what matters here is that the four IDs are distinct and that
  // the cursor's row keeps the 7 that the script was told.
  EXPECT_THAT(ColumnOf(*SolveRoute(*route), kStopsOut, L"ORIG_FID"), testing::UnorderedElementsAre(2, 4, 6, 7));
}

// A result must not read live from classes that the object goes on changing. The first route, A to
// B, is read only after the object has taken another stop and solved again.
TEST(RouteSolverObject, AnEarlierResultKeepsItsRowsWhenTheObjectSolvesAgain) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AB"), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> first = SolveRoute(*route);
  // With the fourth argument true the load adds to the stops that are there, so the second route
  // is A, B, F.
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "F"), nullptr, true, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> second = SolveRoute(*route);

  EXPECT_THAT(ColumnOf(*first, kRoutes, L"Total_Minutes"), ElementsAre(1));
  EXPECT_EQ(Get(first, &IGPRZResultOutputs::get_Count, kStopsOut), 2);
  EXPECT_THAT(ColumnOf(*first, kStopsOut, L"ORIG_FID"), ElementsAre(2, 4));
  // One minute from A to B and two from B to F. The ORIG_FID column then holds 2 twice, for A and
  // for F, because each table counts its own rows: the ID alone does not tell which load a stop
  // came from.
  EXPECT_THAT(ColumnOf(*second, kRoutes, L"Total_Minutes"), ElementsAre(3));
  EXPECT_THAT(ColumnOf(*second, kStopsOut, L"ORIG_FID"), ElementsAre(2, 4, 2));
}

// To return to its start, a solve puts a copy of the first stop at the end of the class. The test
// adds a stop after such a solve, when the old copy would stand between B and F if it were left
// there.
TEST(RouteSolverObject, StopsAddedAfterASolveThatReturnedToTheStartComeBeforeTheReturn) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  ASSERT_OK(route->put_ReturnToStart(true));
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AB"), nullptr, false, kNoRowLimit));
  EXPECT_THAT(ColumnOf(*SolveRoute(*route), kRoutes, L"Total_Minutes"), ElementsAre(2));
  // If the copy from the first solve stayed, the route would be A, B, A, F, A with a total of 1 +
  // 1 + 3 + 3 = 8 minutes instead of 6.
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "F"), nullptr, true, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> again = SolveRoute(*route);

  // A, B, F and back to A, as an object that was given the three stops at once goes; one copy of A, at the end.
  EXPECT_THAT(ColumnOf(*again, kRoutes, L"Total_Minutes"), ElementsAre(6));
  EXPECT_THAT(ColumnOf(*again, kStopsOut, L"Sequence"), ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(ColumnOf(*again, kStopsOut, L"Cumul_Minutes"), ElementsAre(0, 1, 3, 6));
  // The last ID is that of A, whose copy ends the route; the third is F's, which is also 2 because
  // F came from a table of its own.
  EXPECT_THAT(ColumnOf(*again, kStopsOut, L"ORIG_FID"), ElementsAre(2, 4, 2, 2));
}

// The object has to remember which row is the copy that it made, and that memory belongs to the
// classes of one context. The test gives the object first new classes and then the same context
// again, where forgetting and remembering are each wanted in turn.
TEST(RouteSolverObject, InitializedAgainItReturnsToTheStartOfItsNewStops) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  ASSERT_OK(route->put_ReturnToStart(true));
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AB"), nullptr, false, kNoRowLimit));
  SolveRoute(*route);
  // The new classes hold none of the copies that the solve made in the old ones.
  ASSERT_OK(route->Initialize(town.network(), nullptr, nullptr));
  // The load adds to classes that have just been made and are empty, so the route has these three
  // stops: D to F takes two minutes, F to E one and E back to D one.
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "DFE"), nullptr, true, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> anew = SolveRoute(*route);
  EXPECT_THAT(ColumnOf(*anew, kRoutes, L"Total_Minutes"), ElementsAre(4));
  EXPECT_THAT(ColumnOf(*anew, kStopsOut, L"Cumul_Minutes"), ElementsAre(0, 2, 3, 4));

  // A context that it is given again keeps its stops, the copy among them.
  Analysis analysis(town.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
  ASSERT_OK(route->Initialize(&analysis.context(), nullptr, nullptr));
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AF"), nullptr, false, kNoRowLimit));
  SolveRoute(*route);
  // The context still holds A, F and the copy of A. An object that forgot the copy here would take
  // it for a third stop and add another one.
  ASSERT_OK(route->Initialize(&analysis.context(), nullptr, nullptr));
  // Three minutes from A to F and three back. The total would be the same with a second copy of A
  // at the end, so the count of three rows below is what proves that there is one copy.
  EXPECT_THAT(ColumnOf(*SolveRoute(*route), kRoutes, L"Total_Minutes"), ElementsAre(6));
  EXPECT_EQ(analysis.Rows(L"Stops").size(), 3u);
}

// The class gives the IDs of its rows again once it has been emptied: a copy that went with the rows leaves its ID to a
// stop of the later load, which stays when a load adds stops after it.
TEST(RouteSolverObject, AStopThatHoldsTheIdOfACopyThatWentWithTheStopsStays) {
  const TestNetwork town = Streets(kTown).Build();
  Analysis analysis(town.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
  // Reads the names from the stops class of the context in row order, not from a result, so it
  // shows what a load or a solve has left in the class.
  const auto names = [&] {
    std::vector<std::wstring> kept;
    for (const Ref<Row>& row : analysis.Rows(L"Stops")) kept.push_back(row->Text(row->GetFields().Find(L"Name")));
    return kept;
  };
  const auto route = Make<GPRZRouteSolver>();
  ASSERT_OK(route->Initialize(&analysis.context(), nullptr, nullptr));
  ASSERT_OK(route->put_ReturnToStart(true));
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AB"), nullptr, false, kNoRowLimit));
  SolveRoute(*route);
  // The third row is the copy of A that the solve added. Its ID in the class is the one that E
  // will get further down, once the class has been emptied and filled again.
  ASSERT_THAT(names(), ElementsAre(L"A", L"B", L"A"));

  // A load that would replace the stops, cancelled: the class is empty, and the copy with the stops.
  const auto cancelled = Make<TrackCancel>();
  cancelled->Cancel();
  ASSERT_OK(route->putref_TrackCancel(cancelled));
  // The load fails, yet the stops are gone: it empties the class before it notices the cancel. A
  // refusal for the wrong geometry type differs in this, since it comes before the class is
  // touched.
  EXPECT_EQ(route->Load(kStops, GappedPoints(town, "C"), nullptr, false, kNoRowLimit), E_ABORT);
  // The tracker stays cancelled, so it has to be taken away before the next load, which would
  // otherwise be cancelled as well.
  ASSERT_OK(route->putref_TrackCancel(nullptr));
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "DFE"), nullptr, true, kNoRowLimit));
  // E is the third row and has the ID that the copy of A had. An object that removed its old copy
  // by that ID alone would drop E, and the route would be D, F and back.
  EXPECT_THAT(names(), ElementsAre(L"D", L"F", L"E"));
  const Ref<GPRZRouteSolverResult> anew = SolveRoute(*route);
  EXPECT_THAT(ColumnOf(*anew, kRoutes, L"Total_Minutes"), ElementsAre(4));
  EXPECT_THAT(ColumnOf(*anew, kStopsOut, L"Cumul_Minutes"), ElementsAre(0, 2, 3, 4));

  // Another object that replaces the stops of the same context.
  const auto other = Make<GPRZRouteSolver>();
  ASSERT_OK(other->Initialize(&analysis.context(), nullptr, nullptr));
  // The last solve left D, F, E and a copy of D as the fourth row. This object replaces them with
  // four stops of its own, so F now holds the ID of that copy, and the first object knows nothing
  // of the change.
  ASSERT_OK(other->Load(kStops, GappedPoints(town, "ABCF"), nullptr, false, kNoRowLimit));
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "E"), nullptr, true, kNoRowLimit));
  EXPECT_THAT(names(), ElementsAre(L"A", L"B", L"C", L"F", L"E"));
  // A, B, C, F and E are one minute apart each, which makes four, and E back to A takes two.
  // Losing F would go unseen in this total, as C to E takes two minutes either way, which is why
  // the names are checked as well.
  EXPECT_THAT(ColumnOf(*SolveRoute(*route), kRoutes, L"Total_Minutes"), ElementsAre(6));
  EXPECT_THAT(names(), ElementsAre(L"A", L"B", L"C", L"F", L"E", L"A"));
}

// The best order numbers the stops anew, here from F; the return is still to where the first stop given lies, also
// where the best order is asked for only once a solve has made the copy.
TEST(RouteSolverObject, StopsAddedAfterABestOrderComeBeforeTheCopyOfTheSameFirstStop) {
  const TestNetwork town = Streets(kTown).Build();
  // Finds the name of the stop with the highest sequence number, which is where the route ends.
  // The position in the class would not do: after a best order the rows need not stand in the
  // order in which they are visited. Sequence numbers start at 1, so 0 is below them all.
  const auto last_stop = [&](const Analysis& analysis) {
    std::wstring name;
    int32_t last = 0;
    for (const Ref<Row>& row : analysis.Rows(L"Stops")) {
      if (const int32_t sequence = row->Int(row->GetFields().Find(L"Sequence")); sequence > last) {
        last = sequence;
        name = row->Text(row->GetFields().Find(L"Name"));
      }
    }
    return name;
  };
  // Adds the given groups of stops one after the other to a fresh context, solves after each, and
  // checks that the route ends at B, the first stop given. It returns the number of stops left in
  // the class, so a copy left over from an earlier solve shows as an extra row.
  const auto solve = [&](const std::vector<std::string_view>& loads, bool best_order_at_once = true) {
    Analysis analysis(town.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
    const auto route = Make<GPRZRouteSolver>();
    Check(route->Initialize(&analysis.context(), nullptr, nullptr));
    Check(route->put_ReturnToStart(true));
    Check(route->put_FindBestSequence(best_order_at_once));
    for (const std::string_view letters : loads) {
      Check(route->Load(kStops, GappedPoints(town, letters), nullptr, true, kNoRowLimit));
      SolveRoute(*route);
      // Here the first solve keeps the given order and makes its copy, and the second has to find
      // a best order with that copy already in the class.
      if (!best_order_at_once) {
        Check(route->put_FindBestSequence(true));
        SolveRoute(*route);
      }
      EXPECT_EQ(last_stop(analysis), L"B") << letters;
    }
    return analysis.Rows(L"Stops").size();
  };
  // Four stops and one copy of B. The count must be the same whether the stops come at once or in
  // two loads, and whether the best order is asked for before the first solve or after it.
  EXPECT_EQ(solve({"BFAD"}), 5u);
  EXPECT_EQ(solve({"BFA", "D"}), 5u);
  EXPECT_EQ(solve({"BFAD"}, false), 5u);
  EXPECT_EQ(solve({"BFA", "D"}, false), 5u);
}

// A refused value must not clear or replace the one in place, whether that is no time at all or a
// valid one.
TEST(RouteSolverObject, ARefusedTimeOfDayLeavesTheOneBefore) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  // OLE dates count days from 1899-12-30, so -365 lies in 1898, well before the limit that the
  // message names.
  const Variant early(OleDate{-365});
  EXPECT_THAT(OutcomeOf([&] { return route->put_TimeOfDay(early); }).description,
              testing::HasSubstr("before Jan. 1, 1970"));
  Variant time;
  // S_FALSE says that no time of day is set: the refused one was not kept.
  EXPECT_EQ(route->get_TimeOfDay(&time), S_FALSE);
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AF"), nullptr, false, kNoRowLimit));
  EXPECT_THAT(ColumnOf(*SolveRoute(*route), kRoutes, L"StartTime"), ElementsAre(-1));

  // The fraction is the part of the day that has passed, so .25 is 06:00. It is exact in binary,
  // which allows the plain comparison below.
  const Variant morning(OleDate{46000.25});
  ASSERT_OK(route->put_TimeOfDay(morning));
  EXPECT_TRUE(Failed(route->put_TimeOfDay(early)));
  ASSERT_OK(route->get_TimeOfDay(&time));
  EXPECT_EQ(time.ToDate().days, 46000.25);
}

// A time of day on a weekday of the week that stands for every week, Wednesday 1990-01-03 at 08:00, gives a script
// that reads the route the coming Wednesday, from today on, at 08:00; also its where clause, not its export. A date
// of a calendar, also the day after that week, is read as it is.
TEST(RouteSolverObject, ACursorReadsTimesOnAWeekdayAsTimesOfTheCurrentWeek) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C calendar counts years from 1900 and months from 0, so both are shifted before the date
  // is converted to OLE days.
  const double today = OleDate::FromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday})->days;
  // 1990-01-03 was a Wednesday, the third day after Sunday.
  const double coming_wednesday = today + (3 - local.tm_wday + 7) % 7;
  const double generic_wednesday = OleDate::FromCivil({1990, 1, 3})->days;
  const double eight = 8.0 / 24;
  const double after_the_week = OleDate::FromCivil({1990, 1, 8})->days;
  // The time of day that the script sets, and the start that a search cursor should give for it.
  // The two differ in the first case alone.
  const struct {
    double time_of_day, read_start;
  } kCases[] = {{generic_wednesday + eight, coming_wednesday + eight},
                {after_the_week + eight, after_the_week + eight},
                {46000 + eight, 46000 + eight}};
  const TestNetwork town = Streets(kTown).Build();
  // Reads one field through a search cursor, the way in which a script does, where weekday times
  // are translated. ColumnOf reads the rows directly and so shows the stored times.
  const auto read = [](GPRZRouteSolverResult& result, int32_t output, std::wstring_view field,
                       std::wstring_view where = L"") {
    Ref<IGPRZSolverResultSearchCursor> cursor;
    Check(
        result.SearchCursor(output, Make<StringArray>(std::vector<std::wstring>{std::wstring(field)}), where, &cursor));
    std::vector<double> dates;
    std::vector<Variant> row;
    while (cursor->NextRow(&row) == S_OK) dates.push_back(row[0].ToDate().days);
    return dates;
  };
  for (const auto& [time_of_day, read_start] : kCases) {
    SCOPED_TRACE(time_of_day);
    const Ref<GPRZRouteSolverResult> result = SolvedRoute(
        town, "AF", [&](GPRZRouteSolver& route) { Check(route.put_TimeOfDay(Variant(OleDate{time_of_day}))); });
    // A to F takes three minutes.
    const double end = read_start + 3.0 / 24 / 60;
    // The tolerance is a millionth of a day, less than a tenth of a second, which allows for
    // rounding in sums of fractions but not for a wrong minute.
    const auto near = [](double date) { return testing::DoubleNear(date, 1e-6); };
    EXPECT_THAT(read(*result, kRoutes, L"StartTime"), ElementsAre(near(read_start)));
    EXPECT_THAT(read(*result, kRoutes, L"EndTime"), ElementsAre(near(end)));
    EXPECT_THAT(read(*result, kStopsOut, L"ArriveTime"), ElementsAre(near(read_start), near(end)));
    // The clause has to see the same times that the cursor gives. The weekday's times are stored
    // in 1990 but read in the current week, so both stops match; those of 1990-01-08 are read as
    // stored, and neither does.
    EXPECT_THAT(read(*result, kStopsOut, L"ArriveTime", L"ArriveTime > '2000-01-01'"),
                testing::SizeIs(read_start > OleDate::FromCivil({2000, 1, 1})->days ? 2 : 0));
    // The stored value is still the time that was set, also for the weekday.
    EXPECT_THAT(ColumnOf(*result, kRoutes, L"StartTime"), ElementsAre(near(time_of_day)));
  }
}

// The extent is found from the loaded stops, grouped by route, without a solve. Stops of different
// routes must not be joined into one extent, and names that differ in case alone must not split a
// route.
TEST(RouteSolverObject, ItsExtentIsTheWidestOfItsRoutes) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<Table> stops = CreateMemoryWorkspace(L"Stops")->CreateTable(
      {.name = L"Stops",
       .fields = {MakeShapeField({GeometryType::kPoint, town->GetSpatialReference()}),
                  {.name = L"RouteName", .type = FieldType::kString}}});
  // "x" and "X" are one route from A to F; "y" goes from D to E.
  for (const auto& [letter, route] : {std::pair('A', L"x"), {'F', L"X"}, {'D', L"y"}, {'E', L"y"}}) {
    stops->Insert({{L"Shape", town.Point(letter)}, {L"RouteName", route}});
  }
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  // Without stops there is nothing to measure, and the property gives 0 instead of failing.
  EXPECT_EQ(Get(route, &IGPRZSolver::get_AnalysisExtentDistance), 0);
  ASSERT_OK(route->Load(kStops, stops, nullptr, false, kNoRowLimit));
  // The box around A and F holds D and E too, so the route between those cannot be wider. Had "x"
  // and "X" been two routes, each would be a single point, and the distance would shrink to that
  // from D to E.
  Envelope across = town.Point('A')->Bounds();
  across.Add(town.Point('F')->Bounds());
  EXPECT_DOUBLE_EQ(
      Get(route, &IGPRZSolver::get_AnalysisExtentDistance),
      GeodesicDistance({across.xmin, across.ymin}, {across.xmax, across.ymax}, *town->GetSpatialReference()));
}

// The switch is kept by the solver underneath and not by the scripting object, so it cannot be
// read or set before Initialize has provided one.
TEST(RouteSolverObject, SwitchesTheDirectionsOfItsRzSolver) {
  const auto unready = Make<GPRZRouteSolver>();
  bool enabled = true;
  EXPECT_EQ(unready->get_DirectionsEnabled(&enabled), E_UNEXPECTED);
  EXPECT_EQ(unready->put_DirectionsEnabled(true), E_UNEXPECTED);

  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  EXPECT_EQ(route->get_DirectionsEnabled(nullptr), E_POINTER);
  EXPECT_FALSE(Get(route, &IGPRZRouteAndDirectionsSolver::get_DirectionsEnabled));
  ASSERT_OK(route->put_DirectionsEnabled(true));
  EXPECT_TRUE(Get(route, &IGPRZRouteAndDirectionsSolver::get_DirectionsEnabled));
  // Asks the underlying solver itself, to show that the setter reached it and did not just
  // remember a value for its own getter.
  EXPECT_TRUE(Get(Require<IRZSolverDirectionsDefinition>(route->solver()),
                  &IRZSolverDirectionsDefinition::get_DirectionsEnabled));
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AF"), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> described = SolveRoute(*route);
  ASSERT_TRUE(Get(described, &IGPRZSolverResult::get_SolveSucceeded));
  EXPECT_GT(Get(described, &IGPRZResultOutputs::get_Count, static_cast<int32_t>(RouteOutput::kDirections)), 2);

  // The stops stay loaded, so the second solve differs from the first in this switch alone, and
  // the directions must be gone from its result.
  ASSERT_OK(route->put_DirectionsEnabled(false));
  EXPECT_FALSE(Get(route, &IGPRZRouteAndDirectionsSolver::get_DirectionsEnabled));
  const Ref<GPRZRouteSolverResult> plain = SolveRoute(*route);
  EXPECT_EQ(Get(plain, &IGPRZResultOutputs::get_Count, static_cast<int32_t>(RouteOutput::kDirections)), 0);
}

// Directions are asked for through ReturnDirections here. A result without them counts none, an
// earlier result does not gain any from a later solve, and an unknown language is a warning and
// not a failure.
TEST(RouteSolverObject, DescribesItsRoutesInTablesOfTheResult) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AF"), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> plain = SolveRoute(*route);
  constexpr int32_t kDirections = static_cast<int32_t>(RouteOutput::kDirections);
  constexpr int32_t kPoints = static_cast<int32_t>(RouteOutput::kDirectionPoints);
  EXPECT_EQ(Get(plain, &IGPRZResultOutputs::get_Count, kDirections), 0);
  // The solve succeeded: its export of directions tells what it lacks, not that it failed.
  const TemporaryFolder folder;
  const std::wstring out = PathText(folder.path() / "out.gpkg");
  for (const int32_t output : {kDirections, kPoints}) {
    ASSERT_EQ(plain->Export(output, out + L"/Directions"), E_FAIL);
    EXPECT_THAT(ToUtf8(ErrorDescription(E_FAIL)), testing::HasSubstr("set the returnDirections property to True"));
  }

  ASSERT_OK(route->put_ReturnDirections(true));
  const Ref<GPRZRouteSolverResult> described = SolveRoute(*route);
  ASSERT_TRUE(Get(described, &IGPRZSolverResult::get_SolveSucceeded));
  EXPECT_GT(Get(described, &IGPRZResultOutputs::get_Count, kDirections), 2);
  EXPECT_GT(Get(described, &IGPRZResultOutputs::get_Count, kPoints), 2);
  // The earlier result still has no directions, although the same object has now solved with them.
  EXPECT_EQ(Get(plain, &IGPRZResultOutputs::get_Count, kDirections), 0);
  const auto texts = described->ReadOutput(kDirections);
  const auto text = std::ranges::find_if(texts.fields, [](const auto& f) { return f.field.name == L"Text"; });
  ASSERT_NE(text, texts.fields.end());
  // The first row is the one that starts the route, in the default language of the directions.
  EXPECT_THAT(texts.rows.front()[static_cast<size_t>(text - texts.fields.begin())].ToString(),
              testing::HasSubstr(L"Start"));

  // A language that the directions lack falls back to the default one, and the result says so.
  ASSERT_OK(route->put_DirectionsLanguage(L"xx"));
  const Ref<GPRZRouteSolverResult> fallen_back = SolveRoute(*route);
  ASSERT_TRUE(Get(fallen_back, &IGPRZSolverResult::get_SolveSucceeded));
  EXPECT_GT(Get(fallen_back, &IGPRZResultOutputs::get_Count, kDirections), 2);
  Ref<Messages> warnings;
  ASSERT_OK(fallen_back->GetMessages(MessageFilter::kWarnings, &warnings));
  ASSERT_TRUE(warnings);
  EXPECT_THAT(warnings->All(), testing::Contains(testing::Field(&GPMessage::text, testing::HasSubstr(L"xx"))));
}

std::vector<std::wstring> TextsOf(GPRZSolverResultBase& result, int32_t output, std::wstring_view field) {
  const GPRZSolverResultBase::OutputRows rows = result.ReadOutput(output);
  const auto at = std::ranges::find_if(rows.fields, [&](const auto& f) { return f.field.name == field; });
  if (at == rows.fields.end()) throw HrException(E_INVALIDARG, Format(L"no field {}", field));
  std::vector<std::wstring> column;
  for (const auto& row : rows.rows) column.push_back(row[static_cast<size_t>(at - rows.fields.begin())].ToString());
  return column;
}

// Covers what a route passes on its way, for outputs that were asked for and for those that were
// not. Edges and turns are on without being set, so the test switches off the junctions alone, and
// later all three.
TEST(RouteSolverObject, GivesTheEdgesJunctionsAndTurnsThatItsRoutesPass) {
  constexpr int32_t kEdges = static_cast<int32_t>(RouteOutput::kRouteEdges);
  constexpr int32_t kJunctions = static_cast<int32_t>(RouteOutput::kRouteJunctions);
  constexpr int32_t kTurns = static_cast<int32_t>(RouteOutput::kRouteTurns);
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolverResult> result =
      SolvedRoute(town, "AF", [](GPRZRouteSolver& route) { Check(route.put_ReturnRouteJunctions(false)); });

  // The edges are those of the traversal result, under the network's names of their sources.
  const auto traversal = Require<IRZTraversalResultQuery>(Get(result->context(), &IRZContext::get_Result));
  const Ref<Table> traversed = Get(traversal, &IRZTraversalResultQuery::get_ElementClass, ElementType::kEdge);
  ASSERT_EQ(traversed->RowCount(), 3);
  EXPECT_EQ(Get(result, &IGPRZResultOutputs::get_Count, kEdges), 3);
  std::vector<std::wstring> sources;
  for (const Row& row : traversed->Search()) {
    sources.push_back(town->schema().FindSource(row.Int(traversed->FieldIndex(L"SourceID")))->name);
  }
  EXPECT_EQ(TextsOf(*result, kEdges, L"SourceName"), sources);
  EXPECT_THAT(ColumnOf(*result, kEdges, L"Attr_Minutes"), ElementsAre(1, 1, 1));
  // Attr_Minutes is the cost of the edge itself and Cumul_Minutes the sum up to its end, so the
  // last sum, 3, equals the route's total.
  EXPECT_THAT(ColumnOf(*result, kEdges, L"Cumul_Minutes"), ElementsAre(1, 2, 3));
  EXPECT_THAT(ColumnOf(*result, kRoutes, L"Total_Minutes"), ElementsAre(3));
  for (const auto& [output, id] :
       {std::pair(kEdges, L"RouteEdgeID"), {kJunctions, L"RouteJunctionID"}, {kTurns, L"RouteTurnID"}}) {
    const std::vector<std::wstring> names = Get(result, &IGPRZResultOutputs::get_FieldNames, output)->Items();
    EXPECT_THAT(names, testing::IsSupersetOf({std::wstring(id), std::wstring(L"SourceName")}));
    // The traversal's internal identifiers are not shown to a script, which gets an ID field of
    // the output's own and the source's name in their place.
    EXPECT_THAT(names, testing::Not(testing::Contains(L"SourceID")));
    EXPECT_THAT(names, testing::Not(testing::Contains(L"EID")));
  }

  // Junctions were not asked for: none are counted or exported, though the traversal still has them.
  EXPECT_EQ(Get(result, &IGPRZResultOutputs::get_Count, kJunctions), 0);
  EXPECT_GT(result->ReadOutput(kJunctions).rows.size(), 0u);
  const TemporaryFolder folder;
  const std::wstring out = PathText(folder.path() / "out.gpkg");
  // Exporting an output that was not asked for succeeds and writes an empty table, though reading
  // the rows directly still finds the junctions.
  ASSERT_OK(result->Export(kJunctions, out + L"/Junctions"));
  ASSERT_OK(result->Export(kEdges, out + L"/Edges"));
  const Ref<Table> empty = OpenTable(out + L"/Junctions");
  EXPECT_EQ(empty->RowCount(), 0);
  std::vector<std::wstring> fields;
  for (const Field& field : *empty->GetFields()) fields.push_back(field.name);
  // Just the row ID and the shape remain. The table has the right geometry type, but code that
  // opens it cannot count on finding fields such as RouteJunctionID.
  EXPECT_THAT(fields, testing::UnorderedElementsAre(L"ObjectID", L"Shape"));
  EXPECT_EQ(empty->GetFields()->GetGeometryDef()->type, GeometryType::kPoint);
  const Ref<Table> edges = OpenTable(out + L"/Edges");
  EXPECT_EQ(edges->RowCount(), 3);
  EXPECT_GE(edges->FindField(L"RouteEdgeID"), 0);
  EXPECT_LT(edges->FindField(L"EID"), 0);

  // Asked for none, the traversal outputs have nothing to give.
  const Ref<GPRZRouteSolver> plain = RouteOn(town);
  // Runs through the three setters as pointers to member functions, which have the same signature.
  for (const auto put : {&GPRZRouteSolver::put_ReturnRouteEdges, &GPRZRouteSolver::put_ReturnRouteJunctions,
                         &GPRZRouteSolver::put_ReturnRouteTurns}) {
    ASSERT_OK(((*plain).*put)(false));
  }
  ASSERT_OK(plain->Load(kStops, GappedPoints(town, "AF"), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> bare = SolveRoute(*plain);
  EXPECT_EQ(Get(bare, &IGPRZResultOutputs::get_Count, kEdges), 0);
  Ref<StringArray> names;
  // The count of an output that was not asked for is 0, but its field names are an error, so the
  // two calls do not answer alike.
  EXPECT_EQ(bare->get_FieldNames(kEdges, &names), E_FAIL);
  EXPECT_EQ(Get(result, &IGPRZResultOutputs::get_Count, kEdges), 3) << "an earlier result keeps its own edges";
}

// A solve that failed traversed nothing: the traversal outputs that it was asked for are refused by their export as
// by their count, rather than written as an empty table; one that it was not asked for still exports empty.
TEST(RouteSolverObject, AFailedSolveExportsNoTraversalOutputThatItWasAskedFor) {
  constexpr int32_t kEdges = static_cast<int32_t>(RouteOutput::kRouteEdges);
  constexpr int32_t kJunctions = static_cast<int32_t>(RouteOutput::kRouteJunctions);
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolverResult> failed =
      FailedRoute(town, [](GPRZRouteSolver& route) { Check(route.put_ReturnRouteJunctions(false)); });

  const TemporaryFolder folder;
  const std::wstring out = PathText(folder.path() / "out.gpkg");
  int32_t count = 0;
  EXPECT_EQ(failed->get_Count(kEdges, &count), E_FAIL);
  ASSERT_EQ(failed->Export(kEdges, out + L"/Edges"), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Output data type only available when solve succeeds.");
  // The refusal comes before anything is written: not even an empty GeoPackage is left behind.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.gpkg"));
  ASSERT_OK(failed->Export(kJunctions, out + L"/Junctions"));
  EXPECT_EQ(OpenTable(out + L"/Junctions")->RowCount(), 0);
}

// A failed solve described no route: each of its direction outputs counts no row, and exports and reads empty, with its
// fields.
TEST(RouteSolverObject, AFailedSolveCountsAndExportsItsDirectionsEmpty) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolverResult> failed =
      FailedRoute(town, [](GPRZRouteSolver& route) { Check(route.put_ReturnDirections(true)); });

  const TemporaryFolder folder;
  const std::wstring out = PathText(folder.path() / "out.gpkg");
  const std::pair<RouteOutput, const wchar_t*> kOutputs[] = {{RouteOutput::kDirections, L"Text"},
                                                             {RouteOutput::kDirectionPoints, L"DirectionPointType"},
                                                             {RouteOutput::kDirectionLines, L"DirectionLineType"}};
  for (const auto& [output, field] : kOutputs) {
    const auto code = static_cast<int32_t>(output);
    SCOPED_TRACE(code);
    EXPECT_EQ(Get(failed, &IGPRZResultOutputs::get_Count, code), 0);
    // The code is part of the table's name, so the three outputs go into one GeoPackage without
    // replacing each other.
    const std::wstring path = out + L"/Out" + std::to_wstring(code);
    ASSERT_OK(failed->Export(code, path));
    const Ref<Table> written = OpenTable(path);
    EXPECT_EQ(written->RowCount(), 0);
    EXPECT_GE(written->FindField(field), 0);
    // The field names and a cursor over that field give the same table.
    const std::vector<std::wstring> names = Get(failed, &IGPRZResultOutputs::get_FieldNames, code)->Items();
    EXPECT_NE(std::ranges::find(names, std::wstring(field)), names.end());
    Ref<IGPRZSolverResultSearchCursor> cursor;
    ASSERT_OK(failed->SearchCursor(code, Make<StringArray>(std::vector<std::wstring>{field}), L"", &cursor));
    std::vector<Variant> row;
    // S_FALSE at the first call means that the cursor opened properly on the field and has no
    // rows, as opposed to an error.
    EXPECT_EQ(cursor->NextRow(&row), S_FALSE);
  }
}

// A street whose stored shape cannot be read, damaged since the build, fails the analysis whether its shape is wanted
// for the route line or for the traversed edges only, and the result names the street.
TEST(RouteSolverObject, AStreetWhoseShapeCannotBeReadFailsTheAnalysisAndIsNamed) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "town.gpkg";
  // The network is built into a file, not in memory, because the damage is done to the shape as it
  // is stored there.
  const TestNetwork town = Streets(kTown).Build(CreateWorkspace(PathText(file)));
  // A to B is on the route from A to C whatever shape is asked for, since the way round costs four
  // minutes instead of two. The ID is looked up now to be compared with the one in the message.
  const int64_t damaged = town.workspace()->OpenTable(L"Streets")->Search({.where = L"Name = 'AB'"})->Next()->Id();
  DamageStoredShape(file, "Streets", damaged);
  // The analysis runs on a dataset opened after the damage, and not on the one that built the
  // network.
  const Ref<NetworkDataset> network = OpenNetworkDataset(town->CatalogPath());
  // With no line wanted the street's shape is still read for the traversed edges, so that case
  // fails like the others.
  for (const OutputLineType shape : {OutputLineType::kNone, OutputLineType::kStraight, OutputLineType::kTrueShape}) {
    SCOPED_TRACE(static_cast<int>(shape));
    const auto route = Make<GPRZRouteSolver>();
    Check(route->Initialize(network.get(), nullptr, nullptr));
    ASSERT_OK(route->put_RouteShapeType(static_cast<int32_t>(shape)));
    ASSERT_OK(route->Load(kStops, GappedPoints(town, "AC"), nullptr, false, kNoRowLimit));
    const Ref<GPRZRouteSolverResult> result = SolveRoute(*route);
    // The solve returns a result rather than an error code, because the name of the damaged row is
    // in the result's messages.
    EXPECT_FALSE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
    Ref<Messages> errors;
    ASSERT_OK(result->GetMessages(MessageFilter::kErrors, &errors));
    EXPECT_THAT(errors->All(), testing::Contains(testing::Field(
                                   &GPMessage::text, Format(L"The row with the ID {} in \"Streets\" cannot be read. "
                                                            L"A stored shape is damaged.",
                                                            damaged))));
  }
}

// Accumulates a second cost, TravelTime, beside the minutes and checks both its values and the
// place of its fields in the output. A script that reads fields by position depends on that order.
TEST(RouteSolverObject, GivesTheCostsOfOtherAttributesOfTraversedElementsAmongTheirOwnFields) {
  constexpr int32_t kEdges = static_cast<int32_t>(RouteOutput::kRouteEdges);
  std::array<double, 24> unchanged;
  // Twenty-four factors of 1.0 leave the travel time of each street at its one minute, so the sums
  // along A, B, C are 1 and 2.
  unchanged.fill(1.0);
  const TestNetwork town = Streets(kTown).Traffic("ABC", unchanged).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  ASSERT_OK(route->put_AccumulateAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"TravelTime"})));
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AC"), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> result = SolveRoute(*route);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  // The element class's own fields come first, in its order, the accumulated costs among them.
  const std::vector<std::wstring> names = Get(result, &IGPRZResultOutputs::get_FieldNames, kEdges)->Items();
  // Gives the position of a name, or the number of names if it is missing. The check that
  // SourceName is found comes first: a missing cost field would then have a position beyond it,
  // and the comparisons below would fail as they should.
  const auto at = [&](std::wstring_view name) { return std::ranges::find(names, name) - names.begin(); };
  const auto source_name = at(L"SourceName");
  ASSERT_LT(source_name, std::ssize(names));
  EXPECT_LT(at(L"Attr_TravelTime"), source_name);
  EXPECT_LT(at(L"Cumul_TravelTime"), source_name);
  EXPECT_LT(at(L"RouteEdgeID"), at(L"Attr_Minutes"));
  EXPECT_THAT(ColumnOf(*result, kEdges, L"Cumul_TravelTime"), ElementsAre(1, 2));
}

// With a context given, the object works in that context and not in one of its own: the loaded
// stops can be seen in the analysis from outside, even before the solve.
TEST(RouteSolverObject, WorksInAnAnalysisContextItIsGiven) {
  const TestNetwork town = Streets(kTown).Build();
  Analysis analysis(town.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
  const auto route = Make<GPRZRouteSolver>();
  ASSERT_OK(route->Initialize(&analysis.context(), nullptr, nullptr));
  EXPECT_EQ(route->context(), &analysis.context());
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AF"), nullptr, false, kNoRowLimit));
  EXPECT_EQ(analysis.Rows(L"Stops").size(), 2u);
  const Ref<GPRZRouteSolverResult> result = SolveRoute(*route);
  EXPECT_THAT(ColumnOf(*result, kRoutes, L"Total_Minutes"), ElementsAre(3));
}

// Collects calls that must be refused, with their codes and the texts that a script's user sees.
// None of the loads here succeeds, so the solve near the end runs without any stop.
TEST(RouteSolverObject, RefusesWhatItCannotDo) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  EXPECT_EQ(route->Load(7, GappedPoints(town, "A"), nullptr, false, kNoRowLimit), E_INVALIDARG);
  // The table has two rows and the limit is one. The whole load is refused; it does not stop after
  // the first row.
  const Outcome too_many = OutcomeOf([&] { return route->Load(kStops, GappedPoints(town, "AB"), nullptr, false, 1); });
  EXPECT_EQ(too_many.code, static_cast<HRESULT>(0x80045123));
  EXPECT_EQ(too_many.description, "Table being loaded exceeds limit of 1 records.");
  const Outcome negative = OutcomeOf([&] { return route->Load(kStops, GappedPoints(town, "AB"), nullptr, false, -1); });
  EXPECT_EQ(negative.code, E_UNEXPECTED);
  EXPECT_EQ(negative.description, "Limit value cannot be negative.");
  EXPECT_EQ(route->put_TravelModeName(L"No such mode"), E_INVALIDARG);
  // The text is read as a travel mode in JSON, and 1 is a number where true or false is wanted.
  // The message names the property at fault, so a script's author can find it in a long mode.
  const Outcome unread = OutcomeOf(
      [&] { return route->put_TravelModeName(LR"({"impedanceAttributeName": "Minutes", "useHierarchy": 1})"); });
  EXPECT_EQ(unread.code, E_INVALIDARG);
  EXPECT_THAT(unread.description,
              testing::AllOf(testing::StartsWith("Invalid travel mode name: "),
                             testing::HasSubstr(R"(The travel mode's "useHierarchy" cannot be read.)")));
  EXPECT_EQ(route->put_PathCosts(nullptr), E_INVALIDARG);
  // Path costs that have just been created hold nothing to use, and are refused with another code
  // than a null reference.
  EXPECT_EQ(route->put_PathCosts(Create<IGPRZPathCosts>(CLSID_GPRZPathCosts)), E_FAIL);
  // The call succeeds and returns a result that did not, so the checks on messages, extent and
  // route data have something to be called on.
  const Ref<GPRZRouteSolverResult> result = SolveRoute(*route);
  Ref<Messages> messages;
  EXPECT_EQ(result->GetMessages(static_cast<MessageFilter>(4), &messages), E_FAIL);
  EXPECT_FALSE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  Envelope extent;
  EXPECT_EQ(result->get_Extent(kRoutes, &extent), E_FAIL);
  EXPECT_EQ(result->SaveRouteData(L"/nowhere/route.7z"), E_FAIL);
}

// Overrides are a JSON object; any other text, a JSON array or number among them, leaves none.
TEST(RouteSolverObject, TextThatIsNoObjectClearsTheOverrides) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  for (const std::wstring_view text : {L"[1]", L"7", L"\"RouteCutoff\"", L"{", L"ü"}) {
    SCOPED_TRACE(ToUtf8(text));
    // Valid overrides are set anew in each round; otherwise all rounds but the first would start
    // with none and prove nothing.
    ASSERT_OK(route->put_OverridesJson(LR"({"RouteCutoff": 30})"));
    // The text is parsed and written again, not kept as given: the space after the colon is gone.
    EXPECT_EQ(Get(route, &IGPRZSolver::get_OverridesJson), LR"({"RouteCutoff":30})");
    EXPECT_OK(route->put_OverridesJson(text));
    EXPECT_EQ(Get(route, &IGPRZSolver::get_OverridesJson), L"{}");
  }
}

// A table of streets cannot be stops: refused, its load leaves the stops of the load before, also where it would have
// replaced them.
TEST(RouteSolverObject, ALoadRefusedForItsShapesLeavesTheClassAsItWas) {
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AC"), nullptr, false, kNoRowLimit));
  const Ref<Table> lines = CreateMemoryWorkspace(L"Inputs")->CreateTable(
      {.name = L"Lines",
       .fields = {MakeShapeField({GeometryType::kPolyline, town->GetSpatialReference()}),
                  {.name = L"Name", .type = FieldType::kString}}});
  const Ref<Row> row = lines->CreateRowBuffer();
  row->SetShape(MakePolyline(std::vector<Vertex>{town.Point('A')->Vertices()[0], town.Point('B')->Vertices()[0]},
                             town->GetSpatialReference()));
  row->Set(L"Name", L"AB");
  lines->Insert(*row);
  // Without append a load normally replaces the stops, so this is the harder case: the shapes have
  // to be checked before the class is emptied. The two stops must still be there after both
  // rounds.
  for (const bool append : {false, true}) {
    const Outcome refused = OutcomeOf([&] { return route->Load(kStops, lines, nullptr, append, kNoRowLimit); });
    EXPECT_EQ(refused.code, static_cast<HRESULT>(0x80045031));
    EXPECT_EQ(refused.description, "The input features must have the correct geometry type or have location fields.");
    EXPECT_EQ(Get(route, &IGPRZAnalysisInputs::get_Count, kStops), 2) << "append " << append;
  }
  // The stops are not just counted but still usable: A to C takes two minutes.
  EXPECT_THAT(ColumnOf(*SolveRoute(*route), kRoutes, L"Total_Minutes"), ElementsAre(2));
}

// A shapefile's names stop at ten characters: each field is written under its shortened name, and of two that shorten
// alike the later one takes seven characters and "_1". The rows keep their values and their order.
TEST(RouteSolverObject, ExportsEachOutputToAShapefileUnderShortUniqueNames) {
  constexpr int32_t kPoints = static_cast<int32_t>(RouteOutput::kDirectionPoints);
  constexpr int32_t kLines = static_cast<int32_t>(RouteOutput::kDirectionLines);
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolverResult> result =
      SolvedRoute(town, "AFD", [](GPRZRouteSolver& route) { Check(route.put_ReturnDirections(true)); });
  const TemporaryFolder folder;
  // An output, the file that it goes to, and the shortened names in field order, without the row
  // ID and the shape. In the first list "TimeWindow" is followed by "TimeWin_1", the second of two
  // names with the same first ten characters: seven are kept and "_1" is added.
  const struct {
    int32_t output;
    const char* file;
    std::vector<std::wstring> names;
  } cases[] = {
      {kStopsOut,
       "Stops.shp",
       {L"Name",       L"RouteName",  L"Sequence",   L"TimeWindow", L"TimeWin_1",  L"ArriveCurb", L"DepartCurb",
        L"ArriveTime", L"DepartTime", L"ArriveT_1",  L"DepartT_1",  L"LocationTy", L"SourceID",   L"SourceOID",
        L"PosAlong",   L"SideOfEdge", L"CurbApproa", L"Status",     L"SnapX",      L"SnapY",      L"SnapZ",
        L"DistanceTo", L"Additional", L"Additio_1",  L"Cumul_Mile", L"Cumul_Kilo", L"Cumul_Minu", L"Wait_Minut",
        L"CumulWait_", L"Violation_", L"CumulViola", L"ORIG_FID"}},
      {kRoutes,
       "Routes.shp",
       {L"Name", L"FirstStopI", L"LastStopID", L"StopCount", L"StartTime", L"EndTime", L"StartTimeU", L"EndTimeUTC",
        L"Total_Mile", L"Total_Kilo", L"Total_Minu", L"TotalWait_", L"TotalViola", L"FirstStopO", L"LastStopOI"}},
      {kPoints,
       "Points.shp",
       {L"RouteID", L"Sequence", L"DirectionP", L"StopID", L"DisplayTex", L"ArrivalTim", L"ArrivalUTC", L"Name",
        L"ExitName", L"AlternateN", L"Intersecti", L"BranchName", L"TowardName", L"Level", L"ShortVoice", L"VoiceInstr",
        L"Azimuth"}},
      {kLines,
       "Lines.shp",
       {L"DirectionP", L"RouteID", L"DirectionL", L"Meters", L"Minutes", L"FromLevel", L"ToLevel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::wstring path = PathText(folder.path() / c.file);
    ASSERT_OK(result->Export(c.output, path));
    const GPRZSolverResultBase::OutputRows expected = result->ReadOutput(c.output);
    const Ref<Table> written = OpenTable(path);
    std::vector<std::wstring> names;
    for (int index = 0; index < written->GetFields()->Count(); ++index) {
      const Field& field = (*written->GetFields())[index];
      // The format adds a row ID and a shape of its own, which the lists of names leave out.
      if (field.type != FieldType::kOid && field.type != FieldType::kGeometry) names.push_back(field.name);
    }
    EXPECT_EQ(names, c.names);
    ASSERT_EQ(written->RowCount(), static_cast<int64_t>(expected.rows.size()));
    size_t row = 0;
    for (const Row& read : written->Search()) {
      // Counts the written fields separately from the source's fields, because the source's row ID
      // is skipped and has no entry among the names. Advancing both together would compare each
      // later value with its neighbour.
      size_t column = 0;
      for (size_t field = 0; field < expected.fields.size(); ++field) {
        const Field& source = expected.fields[field].field;
        if (source.type == FieldType::kOid) continue;
        const Variant& want = expected.rows[row][field];
        const Variant got = read.Value(written->FindField(c.names[column++]));
        SCOPED_TRACE(ToUtf8(source.name));
        // An empty value has to stay empty and a given one must not get lost; after that the
        // values themselves are compared, unless both are empty.
        ASSERT_EQ(got.HasValue(), want.HasValue());
        if (!want.HasValue()) continue;
        if (source.type == FieldType::kString) {
          EXPECT_EQ(got.ToString(), want.ToString());
        } else if (source.type != FieldType::kDate) {  // a dBASE date holds no time of day
          EXPECT_NEAR(got.ToDouble(), want.ToDouble(), 1e-6);
        }
      }
      ++row;
    }
  }
}

// A cancel at each poll of an object's solve in turn, with the best sequence: the result of the solve says that it was
// cancelled and did not succeed, the earlier result keeps its rows, and the next solve gives the answer of the first.
TEST(RouteSolverObject, ASolveCancelledAtAnyPollSaysSoAndTheNextIsWhole) {
  // Lets the work go on for a given number of polls and cancels at the next one: with 2 it answers
  // true, true, false. Further polls go on answering false, since the count keeps falling below
  // zero. The counter is atomic, so polls from several threads would each be counted once.
  struct Countdown final : TrackCancel {
    explicit Countdown(int polls) : left(polls) {}
    bool Continue() override { return left-- > 0; }
    std::atomic<int> left;
  };
  const TestNetwork town = Streets(kTown).Build();
  const Ref<GPRZRouteSolver> route = RouteOn(town);
  ASSERT_OK(route->put_FindBestSequence(true));
  ASSERT_OK(route->Load(kStops, GappedPoints(town, "AFBD"), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> first = SolveRoute(*route);
  ASSERT_TRUE(Get(first, &IGPRZSolverResult::get_SolveSucceeded));
  // The minutes and the order of the first solve are kept as plain values, so that a change in the
  // first result itself would be noticed.
  const std::vector<double> minutes = ColumnOf(*first, kRoutes, L"Total_Minutes");
  const std::vector<double> order = ColumnOf(*first, kStopsOut, L"ORIG_FID");
  int polls = 0;
  // Each round allows one poll more, so the cancel moves through the solve from its first poll to
  // its last. The loop has no upper bound of its own; it ends when the allowance covers all polls
  // and the solve succeeds.
  for (;; ++polls) {
    ASSERT_OK(route->putref_TrackCancel(Make<Countdown>(polls)));
    Ref<IGPRZSolverResult> result;
    const HRESULT solved = route->Solve(&result);
    if (Succeeded(solved) && result && Get(result, &IGPRZSolverResult::get_SolveSucceeded)) break;
    EXPECT_EQ(ColumnOf(*first, kRoutes, L"Total_Minutes"), minutes) << polls;
    // A cancelled solve has to return a result as well, whatever its code, because the messages
    // are read from it.
    ASSERT_TRUE(result);
    Ref<Messages> messages;
    ASSERT_OK(result->GetMessages(MessageFilter::kAll, &messages));
    // Exactly one error with the code of a cancel: none would leave the script without a reason,
    // and two would mean that several layers had each reported it.
    EXPECT_EQ(std::ranges::count_if(messages->All(),
                                    [](const GPMessage& message) {
                                      return message.severity == Severity::kError && message.code == E_ABORT;
                                    }),
              1)
        << polls;
  }
  // The loop would also end at once if the solve never polled. More than five polls show that the
  // cancel was tried at several points of the work.
  EXPECT_GT(polls, 5);
  // Without a tracker the next solve runs to its end. It has the same stops, but dozens of
  // broken-off solves behind it would show here if one of them had left the sequence or the class
  // half changed.
  ASSERT_OK(route->putref_TrackCancel(nullptr));
  const Ref<GPRZRouteSolverResult> again = SolveRoute(*route);
  EXPECT_EQ(ColumnOf(*again, kRoutes, L"Total_Minutes"), minutes);
  EXPECT_EQ(ColumnOf(*again, kStopsOut, L"ORIG_FID"), order);
}

}  // namespace
}  // namespace kovu::test
