/*
 * Tests exported route data from outside and from inside. CheckArchive unpacks an archive with 7z,
 * runs a Python script over its database and has ogrinfo open it, so those programs must be on the
 * path. ReadBackAsServiceRouteData opens the archive with the project's own reader, compares
 * classes and fields, and copies the directions into a layer in memory. HoursAndFeet and Points
 * supply a town and its inputs; the script's time zone and its hour per street match that town.
 * Mismatches are reported as gtest failures that mostly do not end the helper, so one run can show
 * several.
 */
#pragma once

// Route data read back by the archiver's own command, by Python's sqlite3 and by GDAL, which share no code with ours.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/com/ole_date.h"
#include "platform/framework/files.h"
#include "platform/network/network_schema.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/streets.h"
#include "tests/support/streets/test_network.h"
#include "travexor/gptools/helpers/service_directions.h"
#include "travexor/gptools/helpers/service_route_data.h"

namespace kovu::test {

// Points finds its places by these letters. The script wants every route's TotalMinutes to be a
// multiple of 60, so stops belong on the junctions and any service time in whole hours.
inline constexpr std::string_view kTown = R"(
    A---B---C
    |   |   |
    D---E---F)";

/// The costs in hours and feet, and the streets in a time zone: in minutes, meters and UTC every conversion would
/// pass unseen.
inline TestNetwork HoursAndFeet(Ref<Workspace> workspace = nullptr) {
  return Streets(kTown)
      .TimeZone(L"America/New_York")
      .Adapt([](NetworkSchema& schema, Workspace&) {
        for (NetworkAttribute& attribute : schema.attributes) {
          // Only the unit changes here, not the stored numbers: a street with a cost of 1 now
          // takes an hour, so the export must write 60 to TotalMinutes and 1 to the Minutes of
          // TotalCosts.
          if (attribute.name == L"Minutes") attribute.units = Units::kHours;
          if (attribute.name == L"Meters") attribute.units = Units::kFeet;
        }
      })
      .Build(std::move(workspace));
}

// One named point per letter, in the order given and in the town's own spatial reference; "AC"
// gives two rows, and a repeated letter gives another row.
inline Ref<Table> Points(const TestNetwork& town, std::string_view letters) {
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

// Runs a command through the shell and gives its output, errors included. Callers quote paths and
// names themselves, since the shell splits words. Without `status` a failing command fails the
// test and shows its output; with it, the caller judges the code.
inline std::string Run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  // The output is read to its end before pclose, which would otherwise cut off a command still
  // writing.
  char buffer[4096];
  while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, read);
  // pclose gives the wait status rather than the bare exit code: on Linux, exit code 1 arrives as
  // 256. Zero still means success.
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
inline constexpr std::string_view kCheck = R"PY(
import sqlite3, sys, json, datetime, zoneinfo
db = sqlite3.connect(sys.argv[1])
kind = sys.argv[2]
toward_facilities = sys.argv[3] == '1'
hours_per_street = 1
def columns(table):
    return [row[1] for row in db.execute(f'PRAGMA table_info("{table}")')]
# A fleet's stops come from no input stop of their own.
stops_tail = {'route': ['StopOID'], 'fleet': []}.get(kind, ['FacilityOID', 'IncidentOID'])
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
if kind == 'fleet':
    # A fleet's stop has a window only where its van waited: it opens when service begins, in UTC as the times are.
    def utc(text):
        return datetime.datetime.fromisoformat(text.replace('Z', '+00:00'))
    held = list(db.execute('SELECT Name, TimeWindowStart, ArrivalTime, DepartureTime FROM Stops '
                           'WHERE TimeWindowStart IS NOT NULL'))
    for name, opens, arrival, departure in held:
        assert utc(arrival) <= utc(opens) <= utc(departure), (name, opens, arrival, departure)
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
if kind == 'fleet':
    print('held', len(held))
)PY";

/// Unpacks the archive with the archiver's own command and runs the check on its database. `kind` is "route",
/// "fleet" or "closest facility". Gives what the check printed; for a fleet, "held N" counts the stops with a window.
inline std::string CheckArchive(const std::filesystem::path& archive, const std::string& kind,
                                const std::filesystem::path& folder, bool toward_facilities = true) {
  // -slt prints a "Path = " line per entry. For an archive with the stem "trip", some entry must
  // lie in "trip.lms/"; the slash rules out a plain file of that name.
  const std::string listing = Run("7z l -slt '" + archive.string() + "'");
  const std::string database = archive.stem().string() + ".lms";
  EXPECT_THAT(listing, testing::HasSubstr("Path = " + database + "/"));
  // Unpacked into a folder of its own, so a database of the same name beside the archive is left
  // untouched.
  const std::filesystem::path unpacked = folder / "unpacked";
  // -y answers every question with yes, so the command does not wait for input, and files from an
  // earlier run are overwritten.
  Run("7z x -y -o'" + unpacked.string() + "' '" + archive.string() + "'");
  const std::filesystem::path script = folder / "check.py";
  // The temporary stream closes at the end of the statement, which writes the script out in full
  // before python3 starts.
  std::ofstream(script) << kCheck;
  const std::string data = (unpacked / database / "data.gpkg").string();
  // The script takes the database, the kind and the direction. It prints "checked" after its last
  // assertion, while a failed one ends it with a nonzero code, which Run reports along with the
  // traceback. The direction counts for "closest facility" alone: with 1, sequence 1 must be the
  // incident and sequence 2 the facility.
  const std::string checked =
      Run("python3 '" + script.string() + "' '" + data + "' '" + kind + "' " + (toward_facilities ? "1" : "0"));
  EXPECT_THAT(checked, testing::HasSubstr("checked"));
  // GDAL opens the unpacked database as a GeoPackage and finds the routes in it.
  const std::string routes = Run("ogrinfo -ro -so '" + data + "' RouteInfo");
  // Opening the layer is the point here, not its count: the script has already asserted that there
  // are routes.
  EXPECT_THAT(routes, testing::HasSubstr("Layer name: RouteInfo"));
  EXPECT_THAT(routes, testing::HasSubstr("Feature Count: "));
  return checked;
}

/// The stops of the archive that have a window, each as its name and the local time when the window opens (its UTC time
/// plus its offset), such as "C 6/1/2026 1:00:00 PM".
inline std::vector<std::wstring> LocalWindowStarts(const std::filesystem::path& archive) {
  std::vector<std::wstring> windows;
  for (Row& stop : OpenRouteDataWorkspace(archive)->OpenTable(L"Stops")->Search()) {
    const Variant& opens = stop.Value(L"TimeWindowStart");
    // A stop without a window is passed over, not listed with an empty time.
    if (!opens.HasValue()) continue;
    // The offset is in minutes and OLE dates count days: -240 becomes -1/6, which turns 5:00 PM in
    // UTC into 1:00 PM.
    const double offset_days = stop.Value(L"TimeWindowStartUTCOffset").ToDouble() / (24 * 60);
    windows.push_back(stop.Value(L"Name").ToString() + L" " + OleDate{opens.ToDate().days + offset_days}.ToString());
  }
  return windows;
}

/// The fields of a class as names with their type letters: O object ID, G geometry, T text, D double, L long integer,
/// W date.
inline std::vector<std::pair<std::wstring, char>> FieldsWithTypes(const Table& table) {
  std::vector<std::pair<std::wstring, char>> fields;
  for (const Field& field : *table.GetFields()) {
    // A type outside these six becomes '?', which no expected list holds, so it shows up as a
    // mismatch.
    const char type = field.type == FieldType::kOid        ? 'O'
                      : field.type == FieldType::kGeometry ? 'G'
                      : field.type == FieldType::kString   ? 'T'
                      : field.type == FieldType::kDouble   ? 'D'
                      : field.type == FieldType::kInteger  ? 'L'
                      : field.type == FieldType::kDate     ? 'W'
                                                           : '?';
    fields.emplace_back(field.name, type);
  }
  return fields;
}

/// Reads the archive back as the routing-service client reads the route data of a service: the seven classes with
/// their fields in order and of their types, and the directions copied by the client into classes of a layer. `kind`
/// is "route", "fleet" or "closest facility". Gives the number of direction points that the client copied.
inline int64_t ReadBackAsServiceRouteData(const std::filesystem::path& archive, const std::string& kind) {
  using Expected = std::vector<std::pair<std::wstring, char>>;
  // The fields that stops have for every kind, in order. kCheck holds the same names, so a change
  // to the format belongs in both.
  Expected stops{{L"ObjectID", 'O'},
                 {L"Shape", 'G'},
                 {L"Name", 'T'},
                 {L"RouteName", 'T'},
                 {L"RouteID", 'L'},
                 {L"Sequence", 'L'},
                 {L"LocationType", 'L'},
                 {L"Status", 'L'},
                 {L"CurbApproach", 'L'},
                 {L"ArrivalCurbApproach", 'L'},
                 {L"DepartureCurbApproach", 'L'},
                 {L"TimeWindowStart", 'W'},
                 {L"TimeWindowStartUTCOffset", 'L'},
                 {L"TimeWindowEnd", 'W'},
                 {L"TimeWindowEndUTCOffset", 'L'},
                 {L"ServiceMinutes", 'D'},
                 {L"ServiceMeters", 'D'},
                 {L"ServiceCosts", 'T'},
                 {L"CumulativeMinutes", 'D'},
                 {L"CumulativeMeters", 'D'},
                 {L"CumulativeCosts", 'T'},
                 {L"LateMinutes", 'D'},
                 {L"WaitMinutes", 'D'},
                 {L"ArrivalTime", 'W'},
                 {L"ArrivalUTCOffset", 'L'},
                 {L"DepartureTime", 'W'},
                 {L"DepartureUTCOffset", 'L'}};
  // The tail by kind goes at the end: a route's stops name their input stop, a closest facility's
  // name the facility and the incident, and a fleet's gain nothing. It mirrors stops_tail in the
  // script.
  if (kind == "route") stops.emplace_back(L"StopOID", 'L');
  if (kind == "closest facility") stops.insert(stops.end(), {{L"FacilityOID", 'L'}, {L"IncidentOID", 'L'}});
  // Polyline and polygon barriers have the same fields, unlike point barriers, which have a
  // status, a curb approach and an added cost, among others, but no scale factor.
  const Expected lines_of_barriers{{L"ObjectID", 'O'},    {L"Shape", 'G'},       {L"Name", 'T'},
                                   {L"BarrierType", 'L'}, {L"ScaleFactor", 'D'}, {L"Costs", 'T'}};
  // These classes must match exactly: a missing, extra, retyped or moved field fails. The two
  // direction classes are held to less further down.
  const std::pair<const wchar_t*, Expected> classes[] = {
      {L"RouteInfo",
       {{L"ObjectID", 'O'},
        {L"Shape", 'G'},
        {L"RouteName", 'T'},
        {L"TotalMinutes", 'D'},
        {L"TotalMeters", 'D'},
        {L"TotalLateMinutes", 'D'},
        {L"TotalWaitMinutes", 'D'},
        {L"TotalCosts", 'T'},
        {L"StartTime", 'W'},
        {L"StartUTCOffset", 'L'},
        {L"EndTime", 'W'},
        {L"EndUTCOffset", 'L'},
        {L"Messages", 'T'},
        {L"AnalysisSettings", 'T'},
        {L"Version", 'T'}}},
      {L"Stops", stops},
      {L"Barriers",
       {{L"ObjectID", 'O'},
        {L"Shape", 'G'},
        {L"Name", 'T'},
        {L"Status", 'L'},
        {L"CurbApproach", 'L'},
        {L"BarrierType", 'L'},
        {L"FullEdge", 'L'},
        {L"AddedCost", 'D'},
        {L"Costs", 'T'}}},
      {L"PolylineBarriers", lines_of_barriers},
      {L"PolygonBarriers", lines_of_barriers},
  };
  const Ref<Workspace> shared = OpenRouteDataWorkspace(archive);
  for (const auto& [name, fields] : classes) {
    const Ref<Table> table = shared->OpenTable(name);
    if (!table) {
      // Noted and skipped, so that the remaining classes are still compared in the same run.
      ADD_FAILURE() << "The route data has no " << ToUtf8(name);
      continue;
    }
    EXPECT_EQ(FieldsWithTypes(*table), fields) << ToUtf8(name);
  }
  // The direction classes have the engine's fields, of which readers rely on these.
  const Ref<Table> points = shared->OpenTable(L"DirectionPoints");
  const Ref<Table> lines = shared->OpenTable(L"DirectionLines");
  if (!points || !lines) {
    // Without both classes the copy cannot be tried. -1 cannot be a row count, so a caller that
    // compares the result sees the failure too.
    ADD_FAILURE() << "The route data lacks its direction classes";
    return -1;
  }
  const Expected point_fields = FieldsWithTypes(*points), line_fields = FieldsWithTypes(*lines);
  std::vector<std::pair<std::wstring, char>> relied{
      {L"ObjectID", 'O'}, {L"RouteID", 'L'}, {L"StopID", 'L'}, {L"DirectionPointType", 'L'}};
  if (kind == "closest facility") relied.insert(relied.end(), {{L"FacilityID", 'L'}, {L"IncidentID", 'L'}});
  // Contains asks for a name and type anywhere in the list, so further fields and another order
  // are accepted.
  for (const auto& field : relied) EXPECT_THAT(point_fields, testing::Contains(field));
  EXPECT_THAT(line_fields, testing::Contains(std::pair<std::wstring, char>{L"DirectionPointID", 'L'}));

  const Ref<Workspace> layer = CreateMemoryWorkspace(L"Layer");
  // Makes an empty table with the name and fields of the given one; rows are left for the client
  // to copy, so the counts below measure its work alone.
  const auto like = [&](const Table& table) {
    TableDefinition definition{.name = table.Name()};
    for (const Field& field : *table.GetFields()) definition.fields.push_back(field);
    return layer->CreateTable(std::move(definition));
  };
  const Ref<Table> layer_points = like(*points), layer_lines = like(*lines);
  // Every route maps to its own ID, since the layer has no route class that would number them
  // anew.
  ObjectIdMap route_ids;
  for (const Row& route : shared->OpenTable(L"RouteInfo")->Search()) route_ids.emplace(route.Id32(), route.Id32());
  CopyDirectionResultToClasses(archive, *layer_points, *layer_lines, route_ids);
  // A lost or doubled direction would make these counts differ.
  EXPECT_EQ(layer_points->RowCount(), points->RowCount());
  EXPECT_EQ(layer_lines->RowCount(), lines->RowCount());
  return layer_points->RowCount();
}

/// A database of the archive's name beside it, which the export must leave alone.
inline void PutNeighbour(const std::filesystem::path& folder) {
  // For an archive with the stem "trip", this is the very name of the database packed inside, so
  // an export that built its database beside the archive would collide with it. The class Mine
  // lets a test tell whether it survived.
  const Ref<Workspace> theirs = CreateWorkspace(PathText(folder / "trip.lms"));
  theirs->CreateTable({.name = L"Mine", .fields = {{.name = L"Name", .type = FieldType::kString}}});
}

}  // namespace kovu::test
