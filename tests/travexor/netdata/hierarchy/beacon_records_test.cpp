// Travel modes, beacon names, the beacon cache file and the log, without a network.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/framework/files.h"
#include "platform/network/network_schema.h"
#include "tests/support/basics/database_file_links.h"
#include "travexor/netdata/hierarchy/beacon_cache.h"
#include "travexor/netdata/hierarchy/beacons.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"
#include "travexor/netdata/hierarchy/schema_update.h"
#include "travexor/netdata/hierarchy/travel_modes.h"

namespace kovu::hierarchy {
namespace {

// A travel mode reduced to the two properties that the tests vary; SchemaWith() makes up the name.
struct Mode {
  const wchar_t* type;
  const wchar_t* impedance;
};

/// Costs TravelTime and TruckTravelTime (minutes), WalkTime (minutes), Miles and Clicks (no unit).
NetworkSchema SchemaWith(std::initializer_list<Mode> modes) {
  NetworkSchema schema;
  schema.name = L"Roads_ND";
  for (const auto& [name, units] : {std::pair{L"TravelTime", Units::kMinutes},
                                    {L"TruckTravelTime", Units::kMinutes},
                                    {L"WalkTime", Units::kMinutes},
                                    {L"Miles", Units::kMiles},
                                    {L"Clicks", Units::kUnknown}}) {
    schema.attributes.push_back({.name = name, .units = units});
  }
  int n = 0;
  for (const auto& [type, impedance] : modes) {
    schema.travel_modes.push_back(
        {.name = L"Mode " + std::to_wstring(++n), .type = type, .impedance_attribute = impedance});
  }
  // Comes after all attributes and travel modes have been added, so the schema is completed with
  // everything in place.
  schema.Complete();
  return schema;
}

// The truck mode on minutes starts at level 1, and the modes without a unit or on distance at 13.
// Walking starts at 13 too, although WalkTime is in minutes, so the type counts as well as the
// unit.
TEST(HierarchyTravelModes, SetLevelsAndPenaltiesByTypeAndUnits) {
  const NetworkSchema schema = SchemaWith(
      {{L"TRUCK", L"TruckTravelTime"}, {L"AUTOMOBILE", L"Clicks"}, {L"AUTOMOBILE", L"Miles"}, {L"WALK", L"WalkTime"}});
  const std::vector<HierarchyTravelMode> all = HierarchyTravelModes(schema, TravelModeChoice::kAll);
  ASSERT_EQ(all.size(), 4U);
  EXPECT_EQ(all[0].minimum_level, 1);
  EXPECT_DOUBLE_EQ(all[0].transition_penalty, 0.5);
  EXPECT_EQ(all[1].minimum_level, 13);
  EXPECT_EQ(all[2].minimum_level, 13);
  EXPECT_EQ(all[3].minimum_level, 13);
  const std::vector<HierarchyTravelMode> cars = HierarchyTravelModes(schema, TravelModeChoice::kAutomobileOnly);
  ASSERT_EQ(cars.size(), 1U);
  // Clicks has no unit, and its mode drops out of the choice of cars although kAll keeps it. The
  // index 2 is the place of the mode in the schema, not in the filtered list.
  EXPECT_EQ(cars[0].impedance, L"Miles");
  EXPECT_EQ(cars[0].index, 2);

  // Without any time-driven mode, all take part from the top.
  for (const HierarchyTravelMode& mode :
       HierarchyTravelModes(SchemaWith({{L"AUTOMOBILE", L"Miles"}, {L"WALK", L"Miles"}}), TravelModeChoice::kAll)) {
    EXPECT_EQ(mode.minimum_level, 1);
  }
}

// Three modes use two impedances, so the shared TravelTime must appear once; otherwise its fields
// would be created twice under the same names.
TEST(HierarchyTravelModes, NameOneSetOfBeaconFieldsForEachImpedance) {
  const NetworkSchema schema =
      SchemaWith({{L"AUTOMOBILE", L"TravelTime"}, {L"AUTOMOBILE", L"TravelTime"}, {L"AUTOMOBILE", L"TruckTravelTime"}});
  const std::vector<BeaconImpedance> impedances =
      BeaconImpedances(HierarchyTravelModes(schema, TravelModeChoice::kAutomobileOnly));
  ASSERT_EQ(impedances.size(), 2U);
  EXPECT_EQ(impedances[1].name, L"TruckTravelTime");
  EXPECT_EQ(impedances[1].cost_index, 2);
  std::vector<std::wstring> names;
  // Two beacons give four fields, a BF and a BT for each, with beacons numbered from 1 in the
  // names. A count of zero gives no fields.
  for (const BeaconField& field : BeaconFields({impedances[0]}, 2)) names.push_back(field.name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Kovu_TravelTime_1_BF", L"Kovu_TravelTime_1_BT", L"Kovu_TravelTime_2_BF",
                                              L"Kovu_TravelTime_2_BT"}));
  EXPECT_TRUE(BeaconFields(impedances, 0).empty());
}

// Five modes give four records, as the one on Clicks gets none. The car impedances use beacons of
// their own, the truck takes those of TravelTime, and walking takes those of Miles.
TEST(HierarchyImpedances, LetOtherModesBorrowTheBeaconsOfCars) {
  const NetworkSchema schema = SchemaWith({{L"AUTOMOBILE", L"TravelTime"},
                                           {L"AUTOMOBILE", L"Miles"},
                                           {L"TRUCK", L"TruckTravelTime"},
                                           {L"WALK", L"WalkTime"},
                                           {L"OTHER", L"Clicks"}});
  const std::vector<HierarchyImpedance> records = HierarchyImpedances(schema);
  ASSERT_EQ(records.size(), 4U);
  EXPECT_EQ(records[0].impedance, L"TravelTime");
  // Undoes the factor of 60 that the beacon cache reports for minutes, so 90 becomes 1.5. The two
  // have to change together.
  EXPECT_DOUBLE_EQ(records[0].conversion_factor, 1.0 / 60);
  EXPECT_EQ(records[1].beacon_base, L"Miles");
  EXPECT_EQ(records[1].minimum_level, 1) << "a car on distance takes the level of the timed car";
  EXPECT_EQ(records[2].beacon_base, L"TravelTime");
  EXPECT_EQ(records[3].beacon_base, L"Miles");
  // Turns a borrowed distance into minutes of walking: 1000 * 0.72 / 60 = 12.
  EXPECT_DOUBLE_EQ(records[3].conversion_factor, 0.72 / 60);
  EXPECT_EQ(records[3].minimum_level, 13);
}

TEST(BeaconCache, KeepsOneRecordForEachImpedanceAndBeaconInAFileWithoutAName) {
  // Declared first and so destroyed last, after the log and the cache that work inside the folder.
  const TemporaryFolder folder;
  const HierarchyLog log(folder.path());
  {
    BeaconCache cache;
    // A call in the wrong order is a std::logic_error, unlike the HrException for a bad index
    // further down. It is also logged, which the end of the test relies on.
    EXPECT_THROW(cache.Load(log), std::logic_error);  // not initialised
    cache.Initialize({{L"TravelTime", 0}, {L"Miles", 1}}, {Units::kMinutes, Units::kMiles}, 32, 3, log);
    // A generation that Ctrl-C ends at once runs no destructor: nothing may be left to find.
    EXPECT_FALSE(std::filesystem::exists(cache.path()));
    EXPECT_FALSE(std::filesystem::exists(cache.path().parent_path()));
    EXPECT_EQ(cache.RecordLength(), 8U);
    EXPECT_DOUBLE_EQ(cache.UnitFactor(0), 60);
    EXPECT_DOUBLE_EQ(cache.UnitFactor(1), 1609.34);

    // Record of impedance 1 and beacon 0, handed out by reference. Entries never written read as
    // -1, which keeps them distinct from a cost of 0. The record counts as held until
    // WriteRecord(), and Load() refuses to run in between because the edit is not in the file yet.
    std::vector<int32_t>& record = cache.ReadRecord(1, 0);
    EXPECT_EQ(record, std::vector<int32_t>(8, -1));
    record[2] = 90;
    EXPECT_THROW(cache.Load(log), std::logic_error) << "a record is held";
    cache.WriteRecord();
    // Two impedances and 32 beacons allow indices 0 to 1 and 0 to 31, so both calls are exactly
    // one past the end.
    EXPECT_THROW(cache.ReadRecord(2, 0), HrException);
    EXPECT_THROW(cache.ReadRecord(0, 32), HrException);
    // Values() is read only after this call, which brings in what WriteRecord() stored.
    cache.Load(log);
    EXPECT_EQ(cache.Values(1, 0)[2], 90);
    // The neighbouring entry, the same beacon of the other impedance and the last beacon must all
    // be untouched: a wrong offset in the file would put the 90 in one of the wrong places.
    EXPECT_EQ(cache.Values(1, 0)[1], -1);
    EXPECT_EQ(cache.Values(0, 0)[2], -1);
    EXPECT_EQ(cache.Values(0, 31)[2], -1);
    EXPECT_EQ(cache.Values(1, 31).size(), 8U);
  }
  const std::string lines = ReadFile(log.path());
  // Both refused calls left their line, so the message is written before the exception leaves
  // Load().
  EXPECT_NE(lines.find(": Beacon cache not initialized\n"), std::string::npos);
  EXPECT_NE(lines.find(": Beacon cache has pending edits and cannot load from disk\n"), std::string::npos);
}

TEST(BeaconCache, IsNotCreatedWithoutBeacons) {
  BeaconCache cache;
  // With no beacons the cache stays uninitialized and does not throw. The temporary folder lives
  // until the end of this statement, long enough for the call.
  cache.Initialize({{L"TravelTime", 0}}, {Units::kMinutes}, 0, 3, HierarchyLog(TemporaryFolder().path()));
  EXPECT_FALSE(cache.IsInitialized());
  EXPECT_EQ(cache.BeaconCount(), 0);
}

TEST(HierarchyLog, AppendsOneLineForEachMessage) {
  const TemporaryFolder folder;
  const HierarchyLog log(folder.path());
  log.Write(L"first");
  log.Write(L"second", LogSeverity::kError);
  // An empty message still takes a line of its own, which makes three line ends in total.
  log.Write(L"");
  const std::string text = ReadFile(log.path());
  // Searches for the end of each line only, as what precedes the message is not fixed here. The
  // error line has its severity in front of the text.
  const size_t first = text.find(": first\n");
  const size_t second = text.find(" ERROR: second\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(std::ranges::count(text, '\n'), 3);
  EXPECT_TRUE(text.ends_with(": \n"));

  // A link planted under the log's name is not followed.
  const std::filesystem::path target = folder.path() / "elsewhere.txt";
  // The log is constructed before its folder exists; creating the folder is left to the next line.
  const HierarchyLog other(folder.path() / "sub");
  std::filesystem::create_directory(folder.path() / "sub");
  // The link points to a file that does not exist, so following it would create the target, and
  // its absence afterwards is the proof.
  std::filesystem::create_symlink(target, other.path());
  other.Write(L"lost");
  EXPECT_FALSE(std::filesystem::exists(target));

  // Nor is a name that a database's file has too written through: the log's name takes a file of its own.
  const test::DatabaseFileLinks links;
  const HierarchyLog linked(links.path());
  std::filesystem::create_hard_link(links.graph(), linked.path());
  linked.Write(L"third");
  // Before the write both names share one file. Afterwards the graph is unchanged, while the log
  // has the old content followed by the new line, so it was copied before being appended to.
  EXPECT_EQ(ReadFile(links.graph()), "graph");
  EXPECT_TRUE(ReadFile(linked.path()).starts_with("graph"));
  EXPECT_TRUE(ReadFile(linked.path()).ends_with(": third\n"));
}

TEST(BeaconPointsJson, WritesOneDocumentForEachRun) {
  // Coordinates are written with six decimals, whole numbers included.
  EXPECT_EQ(FormatBeaconPointFeature(12.5, -3), L"{ \"geometry\" : {\"x\" : 12.500000, \"y\" : -3.000000} }");
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "points.json";
  WriteGeneratedBeaconPointsJson(file, 4326, {{1, 2}, {3, 4}});
  // A second run on the same file appends: the closing brace of the first document is followed
  // directly by the opening brace of the next, so the file as a whole is not one JSON value.
  WriteGeneratedBeaconPointsJson(file, 4326, {{5, 6}});
  const std::string text = ReadFile(file);
  // A position of 0 means that the text starts with this header.
  EXPECT_EQ(text.find("{ \n \"geometryType\" : \"kovuGeometryPoint\", \"spatialReference\" : {\"wkid\" : 4326}, \n"),
            0U);
  EXPECT_NE(text.find("\"y\" : 2.000000} },\n{ \"geometry\" : {\"x\" : 3.000000"), std::string::npos);
  EXPECT_NE(text.find("] \n}{ \n"), std::string::npos);

  // A name that a database's file has too is not written through, nor a link to it followed.
  const test::DatabaseFileLinks links;
  for (const char* name : test::DatabaseFileLinks::kNames) {
    // Goes through the names that lead to the same database file; the graph must read the same
    // after each write.
    WriteGeneratedBeaconPointsJson(links.path() / name, 4326, {{1, 2}});
    EXPECT_EQ(ReadFile(links.graph()), "graph") << name;
  }
}

}  // namespace
}  // namespace kovu::hierarchy
