/*
 * Exercises the scripting object for a network dataset: its element cursors, its changes to the
 * network's definition and its export to CSV files. Each test draws a small town of streets,
 * builds it, puts the object on it and compares what comes back with the drawing. The helpers at
 * the top open a cursor of a given kind and read it to its end, or split an exported file into
 * lines and cells. Two numberings run through the tests: a cursor's EID counts the directions of
 * edges, so edge n has 2n - 1 along its feature and 2n against it, while the export's EID column
 * holds n in both rows. Several tests change the network or the folder from outside the object and
 * check what it then reads, refuses or leaves alone.
 */
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "platform/network/travel_mode.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/child_process.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/private_settings.h"
#include "tests/support/basics/shell_word.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "tests/support/traffic/alderwick_with_main_street_feed.h"
#include "travexor/gptools/network_dataset/build_openlr_cache.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/network_dataset.h"
#include "travexor/scripting/network/network_csv_export.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The object is put on the town's own network and not on a copy, so what a test changes through
// the object can be read back through the town.
Ref<IGPRZNetworkDataset> ObjectOn(const TestNetwork& town) {
  auto object = Create<IGPRZNetworkDataset>(CLSID_GPRZNetworkDataset);
  Check(object->Initialize(town.network()));
  return object;
}

// The name has to be one of the network's travel modes, because the result of the search is
// dereferenced at once.
Ref<TravelMode> Mode(const TestNetwork& town, std::wstring_view name) {
  return Make<TravelMode>(*town->schema().FindTravelMode(name));
}

enum class Kind { kEdges, kJunctions, kTurns };

// Check turns a failed creation into a failure that OutcomeOf can catch, so the tests of refused
// queries can call this helper as it is.
Ref<IGPRZNetworkElementCursor> Open(IGPRZNetworkDataset& object, Kind kind, const NetworkElementQuery& query) {
  Ref<IGPRZNetworkElementCursor> cursor;
  Check(kind == Kind::kEdges       ? object.CreateEdgeCursor(query, &cursor)
        : kind == Kind::kJunctions ? object.CreateJunctionCursor(query, &cursor)
                                   : object.CreateTurnCursor(query, &cursor));
  return cursor;
}

// A cursor hands out rows with S_OK and ends with another success code, which stops the loop; an
// error leaves through Check instead. One row object is filled again on each call, so a copy goes
// into the result.
std::vector<NetworkElementRow> ReadAll(IGPRZNetworkElementCursor& cursor) {
  std::vector<NetworkElementRow> rows;
  NetworkElementRow row;
  while (Check(cursor.NextRow(&row)) == S_OK) rows.push_back(row);
  return rows;
}

std::vector<int64_t> Eids(const std::vector<NetworkElementRow>& rows) {
  std::vector<int64_t> eids;
  for (const NetworkElementRow& row : rows) eids.push_back(row.eid);
  return eids;
}

// Binary mode keeps each byte, so a carriage return in an export stays visible to the tests. A
// file that cannot be opened reads as empty text.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), {}};
}

// The newline at the end of a file adds no empty line, so a file with a header and n rows gives n
// + 1 lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// This splits at each comma and knows nothing of quotes. A comma at the end of the line adds no
// cell.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream stream(line);
  for (std::string cell; std::getline(stream, cell, ',');) cells.push_back(cell);
  return cells;
}

TEST(NetworkElementCursors, AnEdgeComesTwiceOddAlongItsFeatureAndEvenAgainstIt) {
  const TestNetwork town = Streets("A---B---C").Build();
  const auto rows = ReadAll(*Open(*ObjectOn(town), Kind::kEdges, {}));
  // Two streets give four rows: EIDs 1 and 2 are the directions of the first edge, 3 and 4 those
  // of the second.
  ASSERT_EQ(Eids(rows), (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_TRUE(rows[0].direction);
  EXPECT_FALSE(rows[1].direction);
  EXPECT_EQ(rows[0].from_junction, rows[1].to_junction);
  EXPECT_EQ(rows[0].to_junction, rows[1].from_junction);
  EXPECT_EQ(rows[0].from_junction, town.JunctionOf('A').Id());
  // Positions swap with the direction as the junctions do, so a row always reads from its start to
  // its end in the direction of travel.
  EXPECT_EQ(rows[0].from_position, rows[1].to_position);
  EXPECT_EQ(rows[2].source_id, TestNetwork::kStreetsSource);
}

TEST(NetworkElementCursors, AListOfIdsReadsTheEdgesInItsDirectionsAndStopsAtAnUnknownOne) {
  const TestNetwork town = Streets("A---B---C").Build();
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  // The rows follow the order of the list, not that of the EIDs: 4 comes first and is the second
  // edge against its feature.
  const auto rows = ReadAll(*Open(*object, Kind::kEdges, {.eids = std::vector<int64_t>{4, 1, 2}}));
  EXPECT_EQ(Eids(rows), (std::vector<int64_t>{4, 1, 2}));
  EXPECT_THAT(rows[0].direction, false);
  EXPECT_EQ(rows[1].from_junction, town.JunctionOf('A').Id());

  // The town has EIDs 1 to 4, so the list tries one above them, three below them, and the largest
  // int64_t, where adding 1 to find the edge would overflow.
  for (const int64_t unknown :
       {int64_t{99}, int64_t{0}, int64_t{-1}, int64_t{-3}, std::numeric_limits<int64_t>::max()}) {
    const auto cursor = Open(*object, Kind::kEdges, {.eids = std::vector<int64_t>{1, unknown}});
    NetworkElementRow row;
    EXPECT_OK(cursor->NextRow(&row));
    // The second call must fail as the first did. If the error gave way to an end of the rows, a
    // loop that overlooked it once would take the list for fully read.
    for (int call = 0; call < 2; ++call) {
      const Outcome outcome = OutcomeOf([&] { return cursor->NextRow(&row); });
      EXPECT_EQ(outcome.code, E_FAIL);
      EXPECT_EQ(outcome.description, "Invalid EID: " + std::to_string(unknown));
    }
  }
}

TEST(NetworkElementCursors, ACursorOpenedBeforeABuildOrANewDefinitionEndsWithAnError) {
  const TestNetwork town = Streets("A---B---C").Build();
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  // The number grows with each round so that each update gives a definition different from the
  // last, also where nothing is built again.
  int style = 0;
  for (const bool rebuild : {true, false}) {
    for (const Kind kind : {Kind::kEdges, Kind::kJunctions, Kind::kTurns}) {
      SCOPED_TRACE(testing::Message() << "rebuild " << rebuild << ", kind " << static_cast<int>(kind));
      const auto cursor = Open(*object, kind, {});
      NetworkElementRow row;
      // These streets have no turns, so the turn cursor is at its end already.
      EXPECT_EQ(cursor->NextRow(&row), kind == Kind::kTurns ? S_FALSE : S_OK);
      // A new definition keeps the build but sets the parameter values that the cursor gave back to the network's own.
      const std::wstring directions = L"{\"style\":" + std::to_wstring(++style) + L"}";
      // The fourth argument asks for a new build. Both cases must end the open cursor, since
      // either one takes away something it relies on.
      ASSERT_OK(object->UpdateNetworkDefinition({}, std::nullopt, directions, rebuild, std::nullopt));
      // The edge cursor holds the edge whose other direction comes next, which lay in the build before.
      const Outcome outcome = OutcomeOf([&] { return cursor->NextRow(&row); });
      EXPECT_EQ(outcome.code, E_FAIL);
      EXPECT_EQ(outcome.description,
                "The network has been built again or redefined since this cursor was opened: open a new cursor.");
      // The object itself stays usable: a new cursor gives the 4 directions of two edges, 3
      // junctions and no turns.
      EXPECT_EQ(ReadAll(*Open(*object, kind, {})).size(), kind == Kind::kEdges       ? 4U
                                                          : kind == Kind::kJunctions ? 3U
                                                                                     : 0U);
    }
  }
}

TEST(NetworkElementCursors, RefuseWhatTheirKindDoesNotHave) {
  const TestNetwork town = Streets("A---B").Build();
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  // The query is only opened and no row is read, so these refusals come at the creation of the
  // cursor. An unknown EID, by contrast, shows up when its row is due.
  const auto fails = [&](Kind kind, const NetworkElementQuery& query) {
    return OutcomeOf([&] { Open(*object, kind, query); }).description;
  };
  using Names = std::vector<std::wstring>;
  EXPECT_EQ(fails(Kind::kJunctions, {.field_names = Names{L"EID", L"FROMJUNCTION"}}),
            "Invalid property name: \"FROMJUNCTION\"");
  // Property names are matched by case: "eid" is refused where "EID" is known.
  EXPECT_EQ(fails(Kind::kEdges, {.field_names = Names{L"eid"}}), "Invalid property name: \"eid\"");
  EXPECT_EQ(fails(Kind::kEdges, {.field_names = Names{L"EDGEEIDS"}}), "Invalid property name: \"EDGEEIDS\"");
  EXPECT_THAT(fails(Kind::kTurns, {.field_names = Names{L"EID", L"COST"}}), HasSubstr("require a travel_mode"));
  // A list of EIDs and an area are two ways of choosing the elements, and a query may use one of
  // them.
  EXPECT_THAT(fails(Kind::kEdges, {.eids = std::vector<int64_t>{1}, .area_of_interest = town.Point('A')}),
              HasSubstr("cannot be used at the same time"));
  EXPECT_FAILS(E_INVALIDARG, Open(*object, Kind::kEdges, {.attribute_names = {L"NoSuchAttribute"}}));
  EXPECT_EQ(ReadAll(*Open(*object, Kind::kJunctions, {.field_names = Names{L"EID"}})).size(), 2u);

  const auto uninitialised = Create<IGPRZNetworkDataset>(CLSID_GPRZNetworkDataset);
  int64_t count = 0;
  EXPECT_EQ(uninitialised->get_EdgeCount(&count), E_UNEXPECTED);
  // An object of the wrong type is refused with the same code as a call on an object that was
  // never initialised.
  EXPECT_EQ(uninitialised->Initialize(Make<TravelMode>()), E_UNEXPECTED);
}

TEST(NetworkElementCursors, ReadTheCostsAndRestrictionsOfTheTravelMode) {
  // The arrow makes AB one-way, which should close EID 2 and leave EID 1 open. BC takes 3 minutes
  // in both directions.
  const TestNetwork town = Streets("A-->B---C").Minutes("BC", 3).Build();
  const auto rows =
      ReadAll(*Open(*ObjectOn(town), Kind::kEdges,
                    {.field_names = std::vector<std::wstring>{L"EID", L"ISRESTRICTED", L"COST", L"DISTANCE"},
                     .attribute_names = {L"Meters", L"Oneway"},
                     .travel_mode = Mode(town, L"Driving Time")}));
  ASSERT_EQ(rows.size(), 4u);
  std::vector<double> costs;
  std::vector<bool> restricted;
  for (const NetworkElementRow& row : rows) {
    costs.push_back(row.cost.ToDouble());
    restricted.push_back(row.is_restricted);
    EXPECT_DOUBLE_EQ(row.distance.ToDouble(), 100);
    // The values come in the order of attribute_names, so index 0 is Meters.
    EXPECT_DOUBLE_EQ(row.attribute_values.at(0).ToDouble(), 100);
  }
  // The closed direction of AB still reports its cost of 1. A restriction shows in is_restricted
  // alone, so a search that looked only at the cost would drive against the one-way street.
  EXPECT_EQ(costs, (std::vector<double>{1, 1, 3, 3}));
  EXPECT_EQ(restricted, (std::vector<bool>{false, true, false, false}));
}

TEST(NetworkElementCursors, ATurnListsItsDirectedEdgesInTheOrderOfTravel) {
  const TestNetwork town = Streets(R"(
      A---B---C
          |
          D)")
                               .BanTurn("ABD")
                               .Build();
  const auto rows = ReadAll(*Open(*ObjectOn(town), Kind::kTurns,
                                  {.field_names = std::vector<std::wstring>{L"EID", L"EDGEEIDS", L"ISRESTRICTED"},
                                   .travel_mode = Mode(town, L"Driving Time")}));
  ASSERT_EQ(rows.size(), 1u);
  const Edge ab = town.EdgeOf("AB");
  const Edge bd = town.EdgeOf("BD");
  // The turn names its edges by directed EIDs. A to B and B to D both run along their features, so
  // both numbers have the form 2n - 1.
  EXPECT_THAT(rows[0].edge_eids, ElementsAre(2 * ab.Id() - 1, 2 * bd.Id() - 1));
  EXPECT_TRUE(rows[0].is_restricted);
}

TEST(NetworkElementCursors, AnAreaOfInterestGivesTheElementsOfTheFeaturesThatMeetIt) {
  const TestNetwork town = Streets("A---B---C---D").Build();
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  const auto rows = ReadAll(*Open(*object, Kind::kEdges, {.area_of_interest = town.Point("BC")}));
  const Edge bc = town.EdgeOf("BC");
  // The point on BC meets that one street, and both of its directions are returned.
  EXPECT_EQ(Eids(rows), (std::vector<int64_t>{2 * bc.Id() - 1, 2 * bc.Id()}));
  EXPECT_TRUE(ReadAll(*Open(*object, Kind::kTurns, {.area_of_interest = town.Point("BC")})).empty());

  // An area whose place is no number, or infinite, is refused, not taken for one that meets nothing.
  const Vertex b = town.Point('B')->Vertices().front();
  for (const auto& [unplaced, refusal] :
       {std::pair(std::numeric_limits<double>::quiet_NaN(), "A shape has a coordinate that is not a number."),
        std::pair(std::numeric_limits<double>::infinity(), "A shape has a coordinate that is infinite."),
        std::pair(-std::numeric_limits<double>::infinity(), "A shape has a coordinate that is infinite.")}) {
    // Only the first corner, repeated to close the ring, has the bad coordinate. Since a NaN
    // compares false with everything, a plain test for overlap could quietly find nothing, which
    // is the answer ruled out here.
    const Ref<Geometry> nowhere =
        MakePolygon({{b.x - 1, unplaced}, {b.x + 1, b.y - 1}, {b.x + 1, b.y + 1}, {b.x - 1, unplaced}},
                    town->GetSpatialReference());
    for (const Kind kind : {Kind::kEdges, Kind::kJunctions, Kind::kTurns}) {
      EXPECT_EQ(OutcomeOf([&] { Open(*object, kind, {.area_of_interest = nowhere}); }).description, refusal);
    }
  }
}

/// The least cost between two junctions by a search over directed edges that knows the network only by what the
/// cursors read: a search that allows U-turns and refuses banned turns of two edges.
std::optional<double> CursorDijkstra(IGPRZNetworkDataset& object, TravelMode* mode, int64_t from, int64_t to) {
  using Names = std::vector<std::wstring>;
  // The search moves over directed edges and not over junctions, because whether a street may be
  // entered depends on the edge by which its junction was reached. One best cost for each junction
  // would lose that.
  const auto edges = ReadAll(*Open(
      object, Kind::kEdges,
      {.field_names = Names{L"EID", L"FROMJUNCTION", L"TOJUNCTION", L"ISRESTRICTED", L"COST"}, .travel_mode = mode}));
  const auto turns =
      ReadAll(*Open(object, Kind::kTurns, {.field_names = Names{L"EDGEEIDS", L"ISRESTRICTED"}, .travel_mode = mode}));
  // A turn is kept as its first and last edge, which describes it fully only when it has two
  // edges. The town that uses this search bans only such turns.
  std::set<std::pair<int64_t, int64_t>> banned;
  for (const NetworkElementRow& turn : turns) {
    if (turn.is_restricted) banned.emplace(turn.edge_eids.front(), turn.edge_eids.back());
  }
  // Without this exit the search would leave the junction and come back, and report the cost of
  // that trip instead of 0.
  if (from == to) return 0.0;
  // The map points into the vector of edges, which must therefore not grow or move while the
  // search runs.
  std::map<int64_t, const NetworkElementRow*> by_eid;
  for (const NetworkElementRow& edge : edges) by_eid[edge.eid] = &edge;
  std::map<int64_t, double> best;
  using Entry = std::pair<double, int64_t>;
  // std::greater puts the smallest cost on top, where a priority_queue would otherwise keep the
  // largest.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  // A cost in the queue already includes the whole edge it stands beside, so the search starts
  // with the edges that leave the junction, each at its own cost.
  for (const NetworkElementRow& edge : edges) {
    if (edge.from_junction == from && !edge.is_restricted) queue.emplace(edge.cost.ToDouble(), edge.eid);
  }
  while (!queue.empty()) {
    const auto [cost, eid] = queue.top();
    queue.pop();
    // An edge can be queued several times, once for each way of reaching it. The first to come off
    // has the least cost, as costs are not negative, and later ones are dropped.
    if (best.contains(eid)) continue;
    best[eid] = cost;
    const NetworkElementRow& edge = *by_eid[eid];
    // The end is tested when an edge comes off the queue, not when it goes in. At that moment no
    // cheaper way to the junction can still be waiting.
    if (edge.to_junction == to) return cost;
    for (const NetworkElementRow& next : edges) {
      if (next.from_junction == edge.to_junction && !next.is_restricted && !banned.contains({eid, next.eid})) {
        queue.emplace(cost + next.cost.ToDouble(), next.eid);
      }
    }
  }
  return std::nullopt;
}

TEST(NetworkElementCursors, FeedASearchThatFindsTheCostsOfThePlainDijkstra) {
  // One-way streets, two banned turns and uneven minutes are mixed so that a cursor that misread
  // one of them could change the cost of some pair. The loops below try all 64 pairs, including
  // those that start and end at the same junction.
  const TestNetwork town = Streets(R"(
      A---B-->C---D
      |   |   |   |
      E---F---G<--H)")
                               .BanTurn("BFG")
                               .BanTurn("GCD")
                               .Minutes("EF", 4)
                               .Minutes("CG", 2.5)
                               .Build();
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  const Ref<TravelMode> mode = Mode(town, L"Driving Time");
  for (const char from : std::string("ABCDEFGH")) {
    for (const char to : std::string("ABCDEFGH")) {
      const auto expected = PlainDijkstra(town.map(), {}, town.At(from), town.At(to));
      const auto found = CursorDijkstra(*object, mode, town.JunctionOf(from).Id(), town.JunctionOf(to).Id());
      // Both searches must also agree on where there is no way at all. This has to hold before the
      // costs are compared, since expected is dereferenced there.
      ASSERT_EQ(found.has_value(), expected.has_value()) << from << to;
      if (found) {
        EXPECT_NEAR(*found, expected->cost, 1e-9) << from << to;
      }
    }
  }
}

// A property that is not set reads as "(none)", which keeps it apart from one that is set to an
// empty text.
std::wstring Property(const NetworkDataset& network, std::wstring_view name) {
  for (const auto& [key, value] : network.schema().properties) {
    if (key == name) return value;
  }
  return L"(none)";
}

TEST(NetworkElementCursors, ReadTheHourThatTheClocksRepeatByItsMomentInUtc) {
  // From 02:00 to 03:00 local time a fifth of the free-flow speed, from 03:00 a quarter, on every day.
  std::array<double, 24> night;
  // A factor of 1 keeps the free-flow speed in the other hours, so only the two hours set below
  // can lengthen the drive.
  night.fill(1);
  night[2] = 0.2;
  night[3] = 0.25;
  const TestNetwork town =
      Streets("A---B").Minutes("AB", 10).Traffic("AB", night).TimeZone(L"Europe/Vaduz").TrafficEveryDay().Build();
  // 01:55 UTC on 31 October 2027 is the second 02:55 in Vaduz: 5 minutes at a fifth, then 03:00 at a quarter.
  const OleDate second = *OleDate::FromCivil({2027, 10, 31, 1, 55});
  // In the 5 minutes before 03:00, at a fifth of the speed, 1 of the 10 free-flow minutes is
  // covered. The other 9 take 9 / 0.25 = 36, which makes 41. Read as the first 02:55, an hour
  // earlier, the whole drive would fall in the slow hour and take 10 / 0.2 = 50.
  const double expected = 5 + 9 / 0.25;
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  const auto rows = ReadAll(*Open(*object, Kind::kEdges,
                                  {.field_names = std::vector<std::wstring>{L"EID"},
                                   .attribute_names = {L"TravelTime"},
                                   .time = second,
                                   .eids = std::vector<int64_t>{2 * town.EdgeOf("AB").Id() - 1}}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(rows[0].attribute_values.at(0).ToDouble(), expected, 1e-6);

  const TemporaryFolder folder;
  ExportNetworkCsv(*town.network(), folder.path(), second, {});
  const auto lines = Lines(ReadFile(folder.path() / "Edges.csv"));
  const auto cells = [](const std::string& line) {
    std::vector<std::string> split;
    std::istringstream stream(line);
    for (std::string cell; std::getline(stream, cell, ',');) split.push_back(cell);
    return split;
  };
  const std::vector<std::string> header = cells(lines.at(0));
  const auto column = std::ranges::find(header, "TravelTime") - header.begin();
  // A header without the column would give an index equal to its size, so this stops the test
  // before the cell is looked up.
  ASSERT_LT(column, std::ssize(header));
  const Edge ab = town.EdgeOf("AB");
  EXPECT_NEAR(std::stod(cells(lines.at(2 * ab.Id() - 1)).at(column)), expected, 1e-4);
}

// Alderwick, whose live feed closes the middle block of Main Street: the cursors and the export read its travel time
// at three in the morning of May 1st as the solves do, closed unless the user's settings ignore road closures.
TEST(NetworkElementCursors, ReadAClosedRoadAsClosedUnlessTheUsersSettingsIgnoreRoadClosures) {
  AlderwickWithMainStreetFeed alderwick;
  const AlderwickWithFeeds& town = alderwick.town();
  const PrivateSettings settings;
  gp::Environment environment;
  GPRZBuildOpenLRCache tool;
  // The cache is built before the first reading, and a failure of the tool ends the test here with
  // its log instead of showing up later as a wrong travel time.
  const ToolOutcome cached = RunTool(tool, {{L"in_network_dataset", town.CatalogPath()}}, environment);
  ASSERT_TRUE(cached.succeeded) << cached.Log();

  const Ref<IGPRZNetworkDataset> object = Create<IGPRZNetworkDataset>(CLSID_GPRZNetworkDataset);
  Check(object->Initialize(town.network()));
  const Ref<TravelMode> driving = Make<TravelMode>(*town.network()->schema().FindTravelMode(L"Driving Time"));
  const int64_t closed = alderwick.MiddleBlockEid();
  const OleDate night = *OleDate::FromCivil({2026, 5, 1, 3, 0});
  const TemporaryFolder exports;
  // The minutes of the closed block as an edge cursor reads them, as the travel mode's time and as the network's own
  // attribute without a travel mode, and as the export writes them.
  const auto read_minutes = [&](const Ref<TravelMode>& mode) {
    // With a travel mode the time is asked for as the field TIME, without one as the attribute
    // TravelTime, so the value comes back in a different member of the row.
    const auto rows =
        ReadAll(*Open(*object, Kind::kEdges,
                      {.field_names = std::vector<std::wstring>{mode ? L"TIME" : L"EID"},
                       .attribute_names = mode ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"TravelTime"},
                       .time = night,
                       .eids = std::vector<int64_t>{closed},
                       .travel_mode = mode}));
    EXPECT_EQ(rows.size(), 1u);
    if (rows.empty()) return std::nan("");
    const Variant& value = mode ? rows[0].time : rows[0].attribute_values.at(0);
    // A value that is not a number becomes NaN, which is unequal to everything. A closed road read
    // that way passes the EXPECT_NE below, while the EXPECT_DOUBLE_EQ for an ignored closure would
    // fail on it.
    return value.IsNumber() ? value.ToDouble() : std::nan("");
  };
  const auto minutes = [&] {
    const double read = read_minutes(driving);
    const double read_without_mode = read_minutes(nullptr);
    Check(object->ExportCSVFiles(PathText(exports.path()), night, driving.get()));
    const std::vector<std::string> lines = Lines(ReadFile(exports.path() / "Edges.csv"));
    const std::vector<std::string> header = Cells(lines.at(0));
    const auto column = std::ranges::find(header, "TravelTime") - header.begin();
    EXPECT_LT(column, std::ssize(header));
    const double exported = std::stod(Cells(lines.at(closed)).at(column));
    return std::tuple{read, read_without_mode, exported};
  };
  // These readings are taken while the block is still open and serve as the measure for each case
  // below, so they must come before the closure.
  const auto [open, open_without_mode, open_exported] = minutes();
  ASSERT_GT(open, 0);
  ASSERT_GT(open_without_mode, 0);
  EXPECT_NEAR(open_exported, open, 1e-4);

  alderwick.CloseMiddleBlock();
  struct Case {
    const char* settings;
    bool ignored;
  };
  const Case cases[] = {
      {"{}", false},
      {R"({"Software": {"KOVU": {"Travexor": {"IgnoreRoadClosures": 1}}}})", true},
      // The cursors belong to no solver, whose group of settings could say more.
      {R"({"Software": {"KOVU": {"Travexor": {"VRPSolver": {"IgnoreRoadClosures": 1}}}}})", false},
      {R"({"Software": {"KOVU": {"Travexor": {"IgnoreRoadClosures": 0}}}})", false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.settings);
    // The same object is used for each case and only the settings file changes, so a setting has
    // to take effect at the next cursor or export without a new Initialize.
    WriteFile(settings.path(), each.settings);
    const auto [read, read_without_mode, exported] = minutes();
    if (each.ignored) {
      EXPECT_DOUBLE_EQ(read, open) << "as though the feed closed nothing";
      EXPECT_DOUBLE_EQ(read_without_mode, open_without_mode) << "as though the feed closed nothing";
      // Both numbers were read from text rounded in the same way, so they can be compared exactly,
      // unlike an exported number and one from a cursor.
      EXPECT_DOUBLE_EQ(exported, open_exported);
    } else {
      EXPECT_NE(read, open) << "closed";
      EXPECT_NE(read_without_mode, open_without_mode) << "closed";
      EXPECT_NE(exported, open_exported);
    }
  }
}

TEST(NetworkDatasetObject, MergesCustomSettingsIntoTheDefinitionAndKeepsTheBuild) {
  const TestNetwork town = Streets("A---B").Build();
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  // The build's time is noted first and compared at the end, to show that none of the updates
  // without a rebuild made a new build.
  const int64_t built = town->BuildTime();
  ASSERT_OK(
      object->UpdateNetworkDefinition({}, L"{\"Minutes\":{\"class\":\"x\"}}", L"{\"style\":1}", false, L"service-1"));
  EXPECT_EQ(
      Property(*town.network(), L"CustomSettingsJSON"),
      L"{\"customDirections\":{\"style\":1},\"customEvaluatorsByAttributeName\":{\"Minutes\":{\"class\":\"x\"}}}");
  // Without service settings a service ID has nowhere to go.
  EXPECT_EQ(Property(*town.network(), L"ServiceJSON"), L"(none)");
  // An empty object removes its part, while std::nullopt leaves a part as it was: the directions
  // go and the evaluators stay.
  ASSERT_OK(object->UpdateNetworkDefinition({}, std::nullopt, L"{}", false, std::nullopt));
  EXPECT_EQ(Property(*town.network(), L"CustomSettingsJSON"),
            L"{\"customEvaluatorsByAttributeName\":{\"Minutes\":{\"class\":\"x\"}}}");
  ASSERT_OK(object->UpdateNetworkDefinition({}, L"{}", std::nullopt, false, std::nullopt));
  // When the last part is removed the property itself goes, rather than staying behind as an empty
  // object.
  EXPECT_EQ(Property(*town.network(), L"CustomSettingsJSON"), L"(none)");
  EXPECT_EQ(town->BuildTime(), built);
  EXPECT_EQ(town->State(), NetworkState::kBuilt);
  EXPECT_FAILS(E_INVALIDARG, object->UpdateNetworkDefinition({}, L"{not json", std::nullopt, false, std::nullopt));
}

// A script that holds the object while its streets are edited and built again by another program, such as the command
// line, reads the new build, as its solver objects do, where it went on calling the network unbuilt.
TEST(NetworkDatasetObject, ReadsTheBuildThatAnotherProgramMadeAfterAnEdit) {
  const TemporaryFolder folder;
  const std::filesystem::path city = folder.path() / "city.lms";
  // The town is built in a workspace on disk, because the edit below comes from another process
  // and needs a file to open.
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(city)));
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  // The DELETE goes straight to the database, past the object and its network, so neither is told
  // of the change. ShellWord makes the path a single word for the shell.
  const std::string edit =
      "ogrinfo -q " + ShellWord(city / "data.gpkg") + " -sql \"DELETE FROM Streets WHERE Name = 'BC'\"";
  ASSERT_EQ(std::system(edit.c_str()), 0);
  // Starting from true shows that the call really wrote its answer, since a flag left alone would
  // fail the next check.
  bool built = true;
  ASSERT_OK(object->get_StatusFlag(&built));
  EXPECT_FALSE(built) << "edited since its build";

  // A second dataset opened from the same catalog path plays the other program. The object under
  // test is not initialised again afterwards.
  const Ref<NetworkDataset> elsewhere = OpenNetworkDataset(town->CatalogPath());
  elsewhere->Build();
  ASSERT_OK(object->get_StatusFlag(&built));
  EXPECT_TRUE(built);
  int64_t edges = 0;
  ASSERT_OK(object->get_EdgeCount(&edges));
  // The count is of edges, not directions: AB alone is left and counts as 1, while the cursor
  // below gives its 2 rows.
  EXPECT_EQ(edges, 1);
  EXPECT_EQ(ReadAll(*Open(*object, Kind::kEdges, {})).size(), 2U);
  OleDate time{};
  ASSERT_OK(object->get_BuildTime(&time));
  // An OLE date counts days from 30 December 1899, and 1 January 1970 is day 25569. The build time
  // is in seconds, so a build at second 86400 would be day 25570.
  EXPECT_DOUBLE_EQ(time.days, 25569 + static_cast<double>(elsewhere->BuildTime()) / 86400);
  ASSERT_OK(object->ExportCSVFiles(PathText(folder.path() / "out"), {}, nullptr));
  EXPECT_EQ(Lines(ReadFile(folder.path() / "out" / "Edges.csv")).size(), 1 + 2U);
}

// An attribute that another program gives an evaluator that cannot run here is refused by the cursors, as it is on a
// network that had it from the start.
TEST(NetworkDatasetObject, NotesTheUnsupportedEvaluatorsOfADefinitionThatAnotherProgramChanged) {
  const TestNetwork town = Streets("A---B").Build();
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  const NetworkElementQuery meters = {.attribute_names = {L"Meters"}};
  // The query works before the change, so the refusal at the end can only come from the new
  // evaluator.
  ASSERT_EQ(ReadAll(*Open(*object, Kind::kEdges, meters)).size(), 2U);

  const Ref<NetworkDataset> elsewhere = OpenNetworkDataset(town->CatalogPath());
  // The schema is copied, changed and handed back whole through UpdateSchema; editing the copy
  // alone would change nothing in the network.
  NetworkSchema schema = elsewhere->schema();
  const auto attribute = std::ranges::find(schema.attributes, std::wstring(L"Meters"), &NetworkAttribute::name);
  ASSERT_NE(attribute, schema.attributes.end());
  attribute->evaluators = {{.evaluator = UnsupportedEvaluator{.language = L"VBScript", .text = L"Value = 1"}}};
  elsewhere->UpdateSchema(std::move(schema));
  elsewhere->Build();
  EXPECT_THAT(OutcomeOf([&] { Open(*object, Kind::kEdges, meters); }).description,
              HasSubstr("\"Meters\" is configured with an unsupported evaluator"));
}

TEST(NetworkCsvExport, WritesEveryKindInItsLayout) {
  const TestNetwork town = Streets(R"(
      A---B---C
          |
          D)")
                               .BanTurn("ABD")
                               .Build();
  const TemporaryFolder folder;
  const Ref<IGPRZNetworkDataset> object = ObjectOn(town);
  ASSERT_OK(object->ExportCSVFiles(PathText(folder.path() / "out"), {}, Mode(town, L"Driving Time")));

  const std::string edges = ReadFile(folder.path() / "out" / "Edges.csv");
  EXPECT_EQ(edges.find('\r'), std::string::npos);
  const auto edge_lines = Lines(edges);
  // Three edges with two rows each and the header make 7 lines.
  ASSERT_EQ(edge_lines.size(), 1 + 2 * 3u);
  EXPECT_THAT(edge_lines[0], testing::StartsWith("EID,FromPosition,ToPosition,FromJunction,ToJunction,SourceID,"
                                                 "SourceOID,IsHyperedge,TurnParticipation,FromAzimuth,ToAzimuth,"
                                                 "Minutes,Meters,"));
  const Edge ab = town.EdgeOf("AB");
  // The row along AB runs from position 0 to 1 and heads 90 degrees, due east, as the street is
  // drawn from left to right. Its first cell is the edge's own number, not the directed EID of a
  // cursor.
  EXPECT_THAT(edge_lines[2 * ab.Id() - 1],
              testing::StartsWith(fmt::format("{},0.0000,1.0000,{},{},1,{},N,2,90.0000,90.0000,1.0000,100.0000,",
                                              ab.Id(), ab.FromJunction().Id(), ab.ToJunction().Id(), ab.ObjectId())));
  for (const std::string& line : edge_lines) EXPECT_EQ(line.back(), ',');

  const auto turns = Lines(ReadFile(folder.path() / "out" / "Turns.csv"));
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_THAT(turns[0], testing::StartsWith("EID,Junction,SourceID,SourceOID,Edge1,Edge2,"));
  EXPECT_THAT(turns[1], testing::StartsWith(fmt::format("1,{},", town.JunctionOf('B').Id())));
  // The F after an edge's number marks travel along its feature, so the two directions can be told
  // apart although the file numbers them alike.
  EXPECT_THAT(turns[1], HasSubstr(fmt::format(",{}F,{}F,", ab.Id(), town.EdgeOf("BD").Id())));

  const auto adjacencies = Lines(ReadFile(folder.path() / "out" / "Adjacencies.csv"));
  EXPECT_EQ(adjacencies[0], "EID,Edge1,Edge2,Edge3,");
  EXPECT_EQ(adjacencies.size(), 1 + 4u);
  // B joins three edges, so the header has three edge columns. A has one edge, and its row fills
  // the other two with empty cells to keep the same number of commas.
  const std::string a_row = fmt::format("{},{}F,,,", town.JunctionOf('A').Id(), ab.Id());
  EXPECT_THAT(adjacencies, testing::Contains(a_row));
  EXPECT_EQ(Lines(ReadFile(folder.path() / "out" / "Junctions.csv")).size(), 1 + 4u);
}

TEST(NetworkCsvExport, CutsLargeKindsIntoChunksThatMeetWithoutOverlap) {
  const TestNetwork town = Streets("A---B---C---D---E---F").Build();
  const TemporaryFolder folder;
  // Five edges at 2 to a file need three files, and six junctions at 4 to a file need two. The
  // limit counts edges, not rows, so a full edge file has 4 rows.
  ExportNetworkCsv(*town.network(), folder.path(), {}, {.edges = 2, .others = 4});
  std::vector<std::string> edge_ids;
  for (const char* name : {"Edges_1.csv", "Edges_2.csv", "Edges_3.csv"}) {
    const auto lines = Lines(ReadFile(folder.path() / name));
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_THAT(lines[0], testing::StartsWith("EID,"));
    // Index 0 is the header that each chunk repeats, so the rows are read from 1 and cut at their
    // first comma.
    for (size_t i = 1; i < lines.size(); ++i) edge_ids.push_back(lines[i].substr(0, lines[i].find(',')));
  }
  EXPECT_THAT(edge_ids, ElementsAre("1", "1", "2", "2", "3", "3", "4", "4", "5", "5"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Edges_4.csv"));
  EXPECT_EQ(Lines(ReadFile(folder.path() / "Junctions_2.csv")).size(), 1 + 2u);
  // A kind that fits in one chunk keeps its plain name without a number, and one without elements
  // still gets a file with its header.
  EXPECT_EQ(Lines(ReadFile(folder.path() / "Turns.csv")).size(), 1u);
}

TEST(NetworkCsvExport, RefusesABuildThatItsSourcesHaveOutgrown) {
  const TemporaryFolder folder;
  const std::filesystem::path city = folder.path() / "city.lms";
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(city)));
  const std::string edit =
      "ogrinfo -q " + ShellWord(city / "data.gpkg") + " -sql \"DELETE FROM Streets WHERE Name = 'BC'\"";
  ASSERT_EQ(std::system(edit.c_str()), 0);
  const Outcome outcome =
      OutcomeOf([&] { return ObjectOn(town)->ExportCSVFiles(PathText(folder.path() / "out"), {}, nullptr); });
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_THAT(outcome.description, HasSubstr("is not built, or its sources have changed"));
  // The folder has been made by the time the export is refused, but no file is in it.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "out"));
}

TEST(NetworkCsvExport, FailsWhenAFileCannotBeWritten) {
  const TestNetwork town = Streets("A---B").Build();
  const TemporaryFolder folder;
  std::filesystem::create_directories(folder.path() / "Edges.csv");  // a folder where the file should go
  const Outcome outcome =
      OutcomeOf([&] { return ObjectOn(town)->ExportCSVFiles(PathText(folder.path()), {}, nullptr); });
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_THAT(outcome.description, HasSubstr("Edges.csv"));
}

TEST(NetworkCsvExport, SaysWhichFileStandsWhereItsFolderWouldGo) {
  const TestNetwork town = Streets("A---B").Build();
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "file.txt";
  WriteFile(file, "kept");
  // The path is tried as the file itself and as a folder below it. In both cases the message must
  // name the file that stands in the way, not just the path that was given.
  for (const std::filesystem::path& given : {file, file / "out"}) {
    const Outcome outcome = OutcomeOf([&] { return ObjectOn(town)->ExportCSVFiles(PathText(given), {}, nullptr); });
    EXPECT_EQ(outcome.code, E_INVALIDARG) << given;
    EXPECT_EQ(outcome.description, "The folder \"" + given.string() + "\" for the files cannot be made: \"" +
                                       file.string() + "\" is a file.");
  }
  EXPECT_EQ(ReadFile(file), "kept");
}

TEST(NetworkCsvExport, ReplacesNoDatabaseThroughALinkToItsFile) {
  // A file is written through a link to the file that it leads to, which would take the whole database with it.
  const TestNetwork town = Streets("A---B").Build();
  const TemporaryFolder folder;
  CreateWorkspace(PathText(folder.path() / "shops.gpkg"));
  const std::string kept = ReadFile(folder.path() / "shops.gpkg");
  std::filesystem::create_directories(folder.path() / "out");
  std::filesystem::create_symlink(folder.path() / "shops.gpkg", folder.path() / "out" / "Junctions.csv");
  const Outcome outcome =
      OutcomeOf([&] { return ObjectOn(town)->ExportCSVFiles(PathText(folder.path() / "out"), {}, nullptr); });
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_THAT(outcome.description, HasSubstr("Junctions.csv\" is the file of the database"));
  // Comparing inside EXPECT_TRUE keeps a failure from printing both copies of a binary database.
  EXPECT_TRUE(ReadFile(folder.path() / "shops.gpkg") == kept);
  // Nothing of the export takes the place of what the folder held.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out" / "Edges.csv"));
}

// A disk that fills up on the way fails the export and keeps the files of the one before, each whole, with nothing
// beside them: where the first file is whole and a later one is not, neither takes the place of its earlier one. The
// file size limit plays the full disk, in a child of its own.
TEST(NetworkCsvExport, AWriteThatTheDiskCannotTakeKeepsTheFilesOfTheExportBefore) {
  // Each edge has a file of its own, and the junctions, which the edges outnumber, one file larger than each of those.
  const TestNetwork town = Streets("A---B---C---D---E---F---G---H---I---J---K---L---M---N---O---P").Build();
  const CsvChunkSizes chunks{.edges = 1, .others = 100};
  const TemporaryFolder folder;
  // A first export at full size supplies the names and sizes of the files, from which the limits
  // below are taken.
  ExportNetworkCsv(*town.network(), folder.path(), {}, chunks);
  std::map<std::filesystem::path, std::string> before;
  uintmax_t largest_but_junctions = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
    if (file.path().filename() != "Junctions.csv")
      largest_but_junctions = std::max(largest_but_junctions, file.file_size());
    // Each file is to hold a text of its own instead of its real content. A second export would
    // write the same bytes again, so a replaced file could not be told from a kept one.
    before[file.path()] = "earlier " + file.path().filename().string();
  }
  // The second limit relies on this: were the junctions no larger than the largest other file,
  // they would fit as well and the export would succeed.
  ASSERT_GT(std::filesystem::file_size(folder.path() / "Junctions.csv"), largest_but_junctions);
  for (const auto& [path, text] : before) WriteFile(path, text);
  // The whole folder is read, so a leftover temporary file would appear as an extra entry and fail
  // the comparison just as a changed text would.
  const auto files = [&] {
    std::map<std::filesystem::path, std::string> now;
    for (const auto& file : std::filesystem::directory_iterator(folder.path()))
      now[file.path()] = ReadFile(file.path());
    return now;
  };
  // Room for part of the first file, and room for every file but the junctions.
  for (const rlim_t room : {rlim_t{64}, static_cast<rlim_t>(largest_but_junctions)}) {
    SCOPED_TRACE(room);
    // The limit is set in a child process because it applies to the whole process and would
    // otherwise hold for the tests that follow.
    const int status = StatusOfChild([&] {
      const rlimit limit{.rlim_cur = room, .rlim_max = RLIM_INFINITY};
      // By default SIGXFSZ ends a process that writes past the limit. Ignored, it lets the write
      // fail with "File too large", which the export can then report as it would a full disk.
      signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
      const Outcome outcome = OutcomeOf([&] { ExportNetworkCsv(*town.network(), folder.path(), {}, chunks); });
      // _exit runs no destructors, so the child cannot clear away the temporary folder that the
      // parent still needs. The code is 0 for the expected failure, 1 for another outcome and 3
      // where the limit could not be set.
      _exit(outcome.code == E_FAIL && outcome.description.find("File too large") != std::string::npos ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(files(), before);
  }
}

}  // namespace
}  // namespace kovu::test
