// Route data of the scripting results, read back by the archiver's own command and by Python's sqlite3, which share no
// code with ours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/cartography/layer_file.h"
#include "platform/cartography/layer_package.h"
#include "platform/framework/files.h"
#include "platform/network/network_schema.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "tests/support/streets/test_network.h"
#include "travexor/scripting/closest_facility/closest_facility_result_object.h"
#include "travexor/scripting/closest_facility/closest_facility_solver_object.h"
#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_result_object.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr std::string_view kTown = R"(
    A---B---C
    |   |   |
    D---E---F)";

/// The costs in hours and feet, and the streets in a time zone: in minutes, meters and UTC every conversion would
/// pass unseen.
TestNetwork HoursAndFeet() {
  return Streets(kTown)
      .TimeZone(L"America/New_York")
      .Adapt([](NetworkSchema& schema, Workspace&) {
        for (NetworkAttribute& attribute : schema.attributes) {
          if (attribute.name == L"Minutes") attribute.units = Units::kHours;
          if (attribute.name == L"Meters") attribute.units = Units::kFeet;
        }
      })
      .Build();
}

Ref<Table> Points(const TestNetwork& town, std::string_view letters) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace(L"Inputs");
  const Ref<Table> points =
      workspace->CreateTable({.name = L"Points",
                              .fields = {MakeShapeField({GeometryType::kPoint, town->GetSpatialReference()}),
                                         {.name = L"Name", .type = FieldType::kString}}});
  for (const char letter : letters) {
    const Ref<Row> row = points->CreateRowBuffer();
    row->SetShape(town.Point(letter));
    row->Set(L"Name", std::wstring(1, letter));
    points->Insert(*row);
  }
  return points;
}

std::string Run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, read);
  const int code = pclose(pipe);
  if (status) {
    *status = code;
  } else {
    EXPECT_EQ(code, 0) << command << "\n" << out;
  }
  return out;
}

/// Checks an unpacked database: the classes in their field order, the references between them, and the totals and
/// offsets recomputed from the stops and the time zone.
constexpr std::string_view kCheck = R"PY(
import sqlite3, sys, json, datetime, zoneinfo
db = sqlite3.connect(sys.argv[1])
kind = sys.argv[2]
toward_facilities = sys.argv[3] == '1'
hours_per_street = 1
def columns(table):
    return [row[1] for row in db.execute(f'PRAGMA table_info("{table}")')]
stops_tail = ['StopOID'] if kind == 'route' else ['FacilityOID', 'IncidentOID']
expected = {
  'RouteInfo': ['ObjectID', 'Shape', 'RouteName', 'TotalMinutes', 'TotalMeters', 'TotalLateMinutes',
                'TotalWaitMinutes', 'TotalCosts', 'StartTime', 'StartUTCOffset', 'EndTime', 'EndUTCOffset',
                'Messages', 'AnalysisSettings', 'Version'],
  'Stops': ['ObjectID', 'Shape', 'Name', 'RouteName', 'RouteID', 'Sequence', 'LocationType', 'Status',
            'CurbApproach', 'ArrivalCurbApproach', 'DepartureCurbApproach', 'TimeWindowStart',
            'TimeWindowStartUTCOffset', 'TimeWindowEnd', 'TimeWindowEndUTCOffset', 'ServiceMinutes', 'ServiceMeters',
            'ServiceCosts', 'CumulativeMinutes', 'CumulativeMeters', 'CumulativeCosts', 'LateMinutes', 'WaitMinutes',
            'ArrivalTime', 'ArrivalUTCOffset', 'DepartureTime', 'DepartureUTCOffset'] + stops_tail,
  'Barriers': ['ObjectID', 'Shape', 'Name', 'Status', 'CurbApproach', 'BarrierType', 'FullEdge', 'AddedCost', 'Costs'],
  'PolylineBarriers': ['ObjectID', 'Shape', 'Name', 'BarrierType', 'ScaleFactor', 'Costs'],
  'PolygonBarriers': ['ObjectID', 'Shape', 'Name', 'BarrierType', 'ScaleFactor', 'Costs'],
}
for table, names in expected.items():
    assert columns(table) == names, (table, columns(table))
assert 'DirectionPointID' in columns('DirectionLines'), columns('DirectionLines')
routes = {row[0]: row for row in db.execute(
    'SELECT ObjectID, TotalMinutes, TotalMeters, StartTime, StartUTCOffset, EndTime, EndUTCOffset, Version, '
    'AnalysisSettings, TotalCosts FROM RouteInfo')}
assert routes
zone = zoneinfo.ZoneInfo('America/New_York')
def offset(local):
    when = datetime.datetime.fromisoformat(local).replace(tzinfo=zone)
    return round(when.utcoffset().total_seconds() / 60)
for oid, minutes, meters, start, start_offset, end, end_offset, version, settings, costs in routes.values():
    assert version == '1.0.0'
    assert 'travelMode' in json.loads(settings)
    assert abs(json.loads(costs)['Minutes'] - minutes / 60) < 1e-9, (costs, minutes)
    assert abs(minutes / 60 / hours_per_street - round(minutes / 60 / hours_per_street)) < 1e-9, minutes
    assert start_offset == offset(start) and end_offset == offset(end), (start, start_offset, end, end_offset)
    local_span = datetime.datetime.fromisoformat(end) - datetime.datetime.fromisoformat(start)
    assert abs(local_span.total_seconds() / 60 - minutes) < 1e-3, (local_span, minutes)
stops = list(db.execute('SELECT ObjectID, RouteID, Sequence, CumulativeMinutes, ArrivalTime, ArrivalUTCOffset '
                        'FROM Stops ORDER BY RouteID, Sequence'))
assert stops
for oid, route, sequence, cumulative, arrival, arrival_offset in stops:
    assert route in routes, (oid, route)
    # UTC plus the offset is the local time of the route's zone.
    utc = datetime.datetime.fromisoformat(arrival).replace(tzinfo=datetime.timezone.utc)
    assert arrival_offset == round(utc.astimezone(zone).utcoffset().total_seconds() / 60), (arrival, arrival_offset)
last = {}
for oid, route, sequence, cumulative, *_ in stops:
    last[route] = cumulative
for route, cumulative in last.items():
    assert abs(cumulative - routes[route][1]) < 1e-6, (route, cumulative, routes[route][1])
points = {row[0] for row in db.execute('SELECT ObjectID FROM DirectionPoints')}
lines = [row[0] for row in db.execute('SELECT DirectionPointID FROM DirectionLines')]
assert points and lines and all(point in points for point in lines)
if kind == 'closest facility':
    stop_ids = {row[0] for row in stops}
    named = [row[0] for row in db.execute('SELECT StopID FROM DirectionPoints WHERE DirectionPointType IN (50, 51)')]
    assert named and all(stop in stop_ids for stop in named), named
    # Each route runs from its origin (sequence 1) to its destination (sequence 2).
    for sequence, facility, incident in db.execute('SELECT Sequence, FacilityOID, IncidentOID FROM Stops'):
        assert (facility is None) != (incident is None)
        assert (incident is not None) == ((sequence == 1) == toward_facilities), (sequence, facility, incident)
print('checked', len(routes), 'routes and', len(stops), 'stops', [r[4] for r in routes.values()])
)PY";

/// Unpacks the archive with the archiver's own command and runs the check on its database.
void CheckArchive(const fs::path& archive, const std::string& kind, const fs::path& folder,
                  bool toward_facilities = true) {
  const std::string listing = Run("7z l -slt '" + archive.string() + "'");
  EXPECT_THAT(listing, HasSubstr("Path = trip.lms/"));
  const fs::path unpacked = folder / "unpacked";
  Run("7z x -y -o'" + unpacked.string() + "' '" + archive.string() + "'");
  const fs::path script = folder / "check.py";
  std::ofstream(script) << kCheck;
  EXPECT_THAT(Run("python3 '" + script.string() + "' '" + (unpacked / "trip.lms" / "data.gpkg").string() + "' '" +
                  kind + "' " + (toward_facilities ? "1" : "0")),
              HasSubstr("checked"));
}

/// A database of the archive's name beside it, which the export must leave alone.
void PutNeighbour(const fs::path& folder) {
  const Ref<Workspace> theirs = CreateWorkspace((folder / "trip.lms").wstring());
  theirs->CreateTable({.name = L"Mine", .fields = {{.name = L"Name", .type = FieldType::kString}}});
}

TEST(RouteData, OfARouteOpensElsewhereAndSparesADatabaseBesideIt) {
  const TestNetwork town = HoursAndFeet();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  ASSERT_OK(route->put_ReturnDirections(true));
  ASSERT_OK(route->put_TimeOfDay(Variant(OleDate{46000.5})));
  ASSERT_OK(route->Load(static_cast<int32_t>(RouteInput::kStops), Points(town, "AFD"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(route->Solve(&result));
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  TemporaryFolder folder;
  PutNeighbour(folder.path());
  const fs::path archive = folder.path() / "trip.zip";
  ASSERT_OK(Require<IGPRZRouteSolverResult>(result)->SaveRouteData(archive.wstring()));
  EXPECT_TRUE(OpenWorkspace((folder.path() / "trip.lms").wstring())->Contains(L"Mine"));
  EXPECT_FALSE(OpenWorkspace((folder.path() / "trip.lms").wstring())->Contains(L"RouteInfo"));
  CheckArchive(archive, "route", folder.path());
}

TEST(RouteData, OfClosestFacilitiesNamesEachEndOfEveryRoute) {
  const TestNetwork town = HoursAndFeet();
  for (const int32_t direction : {0, 1}) {
    SCOPED_TRACE(direction);
    const auto object = Make<GPRZClosestFacilitySolver>();
    Check(object->Initialize(town.network(), nullptr, nullptr));
    ASSERT_OK(object->put_ReturnDirections(true));
    ASSERT_OK(object->put_TravelDirection(direction));
    ASSERT_OK(object->put_TimeOfDay(Variant(OleDate{46000.5})));
    ASSERT_OK(object->put_NumberOfFacilitiesToFind(2));
    ASSERT_OK(object->Load(static_cast<int32_t>(ClosestFacilityInput::kFacilities), Points(town, "AC"), nullptr, false,
                           kNoRowLimit));
    ASSERT_OK(object->Load(static_cast<int32_t>(ClosestFacilityInput::kIncidents), Points(town, "EF"), nullptr, false,
                           kNoRowLimit));
    Ref<IGPRZSolverResult> result;
    ASSERT_OK(object->Solve(&result));
    ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

    TemporaryFolder folder;
    PutNeighbour(folder.path());
    const fs::path archive = folder.path() / "trip.zip";
    ASSERT_OK(Require<IGPRZClosestFacilitySolverResult>(result)->SaveRouteData(archive.wstring()));
    EXPECT_TRUE(OpenWorkspace((folder.path() / "trip.lms").wstring())->Contains(L"Mine"));
    CheckArchive(archive, "closest facility", folder.path(), direction == 1);
  }
}

TEST(LayerFiles, AResultSavesItsLayerAsAFileOrAPackageThatOpensAgain) {
  const TestNetwork town = HoursAndFeet();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  ASSERT_OK(route->Load(static_cast<int32_t>(RouteInput::kStops), Points(town, "AFD"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(route->Solve(&result));
  TemporaryFolder folder;

  const struct {
    std::wstring path;
    const wchar_t* error;
  } refused[] = {
      {L"", nullptr},
      {(folder.path() / "route.txt").wstring(), L"Output layer file must use a .lyr or .lpkx extension."},
      {(folder.path() / "nowhere" / "route.lyr").wstring(), L"Invalid output layer file path: \""},
  };
  for (const auto& [path, error] : refused) {
    const HRESULT saved = result->SaveAsLayerFile(path);
    EXPECT_TRUE(Failed(saved)) << ToUtf8(path);
    if (error) {
      EXPECT_THAT(ToUtf8(ErrorDescription(saved)), HasSubstr(ToUtf8(error)));
    }
  }

  ASSERT_OK(result->SaveAsLayerFile((folder.path() / "route.lyr").wstring()));
  EXPECT_TRUE(carto::OpenLayerFile(folder.path() / "route.lyr"));
  ASSERT_OK(result->SaveAsLayerFile((folder.path() / "route.LPKX").wstring()));
  EXPECT_EQ(carto::OpenLayerPackage(folder.path() / "route.LPKX", folder.path() / "unpacked").size(), 1u);

  ASSERT_OK(result->put_AllowSaveLayerFile(false));
  EXPECT_EQ(ErrorDescription(result->SaveAsLayerFile((folder.path() / "again.lyr").wstring())),
            L"The layer cannot be saved since 'allowSaveLayerFile' was not set to true.");
}

TEST(RouteData, OfAFleetComesFromTheSolveOfItsRoutes) {
  const TestNetwork town = HoursAndFeet();
  const auto object = Make<GPRZVehicleRoutingProblemSolver>();
  Check(object->InitializeWithVersion(town.network(), nullptr, 2));
  ASSERT_OK(object->put_AllowSaveRouteData(true));
  ASSERT_OK(object->put_ReturnDirections(true));
  constexpr int32_t kOrders = 100, kDepots = 101, kRoutes = 102;
  const Ref<Table> vans = CreateMemoryWorkspace(L"Vans")->CreateTable({L"Vans",
                                                                       {{L"Name", FieldType::kString},
                                                                        {L"StartDepotName", FieldType::kString},
                                                                        {L"EndDepotName", FieldType::kString}}});
  vans->Insert({{L"Name", L"Van"}, {L"StartDepotName", L"A"}, {L"EndDepotName", L"A"}});
  ASSERT_OK(object->Load(kDepots, Points(town, "A"), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kOrders, Points(town, "CF"), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kRoutes, vans, nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(object->Solve(&result));
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  TemporaryFolder folder;
  PutNeighbour(folder.path());
  const fs::path archive = folder.path() / "trip.zip";
  ASSERT_OK(Require<IGPRZVehicleRoutingProblemSolverResult>(result)->SaveRouteData(archive.wstring()));
  EXPECT_TRUE(OpenWorkspace((folder.path() / "trip.lms").wstring())->Contains(L"Mine"));
  CheckArchive(archive, "route", folder.path());
}

}  // namespace
}  // namespace kovu::test
