#include "travexor/netdata/dissolve/dissolve_network.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "examples/town/town.h"
#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/curve.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/star_search.h"
#include "tests/support/streets/streets.h"
#include "travexor/netdata/dissolve/messages.h"
#include "travexor/netdata/dissolve/summation_comparators.h"
#include "travexor/netdata/hierarchy/hierarchy_generation.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"

namespace kovu::test {
namespace {

using Place = std::pair<int64_t, int64_t>;

/// The junctions of a network by their place, to the millimetre.
std::map<Place, Junction> JunctionsByPlace(NetworkDataset& network) {
  std::map<Place, Junction> junctions;
  for (ElementId id = 1; id <= network.ElementCount(ElementType::kJunction); ++id) {
    const Junction junction = network.JunctionById(id);
    junctions.emplace(Place{std::llround(junction.X() * 1000), std::llround(junction.Y() * 1000)}, junction);
  }
  return junctions;
}

/// The least costs between every two of the places, in a travel mode.
std::vector<double> CostMatrix(NetworkDataset& network, const std::wstring& mode_name, const std::vector<Place>& places,
                               const wchar_t* impedance = nullptr, double time = 0) {
  const TravelModeSettings& mode = *network.schema().FindTravelMode(mode_name);
  network.SetParameterValues(mode.parameter_values);
  const Ref<ForwardStar> star = network.CreateForwardStar();
  star->SetUTurnPolicy(mode.u_turns);
  for (const std::wstring& name : mode.restrictions) star->AddRestriction(network.schema().Attribute(name).id);
  const std::map<Place, Junction> junctions = JunctionsByPlace(network);
  std::vector<StarPlace> goals;
  for (const Place& place : places) goals.push_back({junctions.at(place)});
  std::vector<double> costs;
  for (const StarPlace& origin : goals) {
    const std::vector<double> row = SearchOverStar(
        *star, network.schema().Attribute(impedance ? impedance : mode.impedance_attribute).id, origin, goals, time);
    costs.insert(costs.end(), row.begin(), row.end());
  }
  return costs;
}

/// A dissolve into a new database, and the places that both networks have.
struct Dissolved {
  TemporaryFolder folder;
  Ref<Workspace> database;
  DissolveSummary summary;
  std::vector<Place> common;
};

std::unique_ptr<Dissolved> Dissolve(NetworkDataset& input) {
  auto result = std::make_unique<Dissolved>();
  result->database = CreateWorkspace(PathText(result->folder.path() / "out.lms"));
  result->summary = DissolveNetwork(input, *result->database);
  result->summary.output->Build();
  EXPECT_EQ(BuildErrors(*result->summary.output), "");
  const std::map<Place, Junction> before = JunctionsByPlace(input);
  for (const auto& [place, junction] : JunctionsByPlace(*result->summary.output)) {
    if (before.contains(place)) result->common.push_back(place);
  }
  return result;
}

/// The costs agree up to the summation tolerance of the impedance, once for each end of a route, which may lie inside a
/// joined edge whose cost is then shared out by length.
void ExpectSameCosts(NetworkDataset& input, const Dissolved& dissolved) {
  for (const TravelModeSettings& mode : input.schema().travel_modes) {
    SCOPED_TRACE(mode.name);
    const Units units = input.schema().Attribute(mode.impedance_attribute).units;
    const double tolerance = 2 * DissolveMaxError(units).value_or(0);
    const std::vector<double> before = CostMatrix(input, mode.name, dissolved.common);
    const std::vector<double> after = CostMatrix(*dissolved.summary.output, mode.name, dissolved.common);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
      if (std::isinf(before[i])) {
        EXPECT_TRUE(std::isinf(after[i])) << i;
      } else {
        EXPECT_NEAR(before[i], after[i], tolerance + 1e-6 * (1 + before[i])) << i;
      }
    }
  }
}

/// The town dissolves into `edges` edges, at the costs it had.
void ExpectDissolvesInto(const TestNetwork& town, int64_t edges) {
  const auto dissolved = Dissolve(*town.network());
  EXPECT_EQ(dissolved->summary.output_edges, edges);
  ExpectSameCosts(*town.network(), *dissolved);
}

/// A main street through a side street that leaves it at C.
TestNetwork MainAndSideStreets() {
  return Streets(R"(
      A---B---C---D
              |
              E---F)")
      .Name("ABCD", L"Main")
      .Name("CEF", L"Side")
      .Build();
}

TEST(DissolveNetwork, JoinsAStreetThroughItsSideStreetAndKeepsTheSideStreetConnected) {
  const TestNetwork town = MainAndSideStreets();
  const auto dissolved = Dissolve(*town.network());
  EXPECT_EQ(dissolved->summary.input_edges, 5);
  EXPECT_EQ(dissolved->summary.output_edges, 2);
  // A, C, D and F survive; the joined street still meets the side street at C, which splits it in the network.
  EXPECT_EQ(dissolved->common.size(), 4u);
  EXPECT_EQ(dissolved->summary.output->ElementCount(ElementType::kEdge), 3);
  ExpectSameCosts(*town.network(), *dissolved);
}

TEST(DissolveNetwork, TheProgressorStepsThroughTheDissolveAndCountsTheChains) {
  // Without turns, signposts, landmarks and traffic there are no tables to copy, and one step less.
  const auto without_turns = [](NetworkSchema& schema, Workspace&) {
    std::erase_if(schema.sources, [](const NetworkSource& source) { return source.name == L"Turns"; });
    for (NetworkAttribute& attribute : schema.attributes) {
      std::erase_if(attribute.evaluators, [](const EvaluatorAssignment& one) { return one.source == L"Turns"; });
    }
  };
  for (const bool turns : {true, false}) {
    SCOPED_TRACE(turns);
    Streets streets(R"(
      A---B---C---D
              |
              E---F)");
    streets.Name("ABCD", L"Main").Name("CEF", L"Side");
    if (!turns) streets.Adapt(without_turns);
    const TestNetwork town = streets.Build();
    std::vector<std::wstring> texts;
    std::vector<StepProgressor::State> states;
    const Ref<StepProgressor> progressor = Make<StepProgressor>([&](const StepProgressor::State& state) {
      if (!state.message.empty() && (texts.empty() || texts.back() != state.message)) texts.push_back(state.message);
      states.push_back(state);
    });
    const Ref<TrackCancel> cancel = Make<TrackCancel>(progressor);
    TemporaryFolder folder;
    const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
    DissolveNetwork(*town.network(), *database, cancel);
    // The steps' texts, and not those of the steps within them, such as the build of the connectivity network.
    std::vector<std::wstring> expected = {L"Copying edge source into a scratch workspace.",
                                          L"Examining input network dataset for undissolvable junctions.",
                                          L"Creating connectivity graph.",
                                          L"Creating feature chains.",
                                          L"Dissolving feature chains.",
                                          L"Dissolving feature chains (0 of 2 chains processed).",
                                          L"Creating override points.",
                                          L"Copying and updating turns, signposts, and traffic tables.",
                                          L"Creating the output network dataset."};
    // With nothing to copy, the table step is not announced.
    if (!turns) std::erase(expected, L"Copying and updating turns, signposts, and traffic tables.");
    EXPECT_EQ(texts, expected);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front().maximum, turns ? 9 : 8);
    EXPECT_EQ(states.back().position, turns ? 8 : 7);
    EXPECT_FALSE(states.back().visible);
    EXPECT_EQ(cancel->Progressor(), progressor);
  }
}

TEST(DissolveNetwork, ADissolvedNetworkDissolvesAgainBesideItsOverridePoints) {
  const TestNetwork town = MainAndSideStreets();
  const auto once = Dissolve(*town.network());
  const auto twice = Dissolve(*once->summary.output);
  EXPECT_EQ(twice->summary.output_edges, once->summary.output_edges);
  EXPECT_TRUE(twice->database->Contains(L"Streets_Override", DatasetType::kFeatureClass));
  EXPECT_TRUE(twice->database->Contains(L"Streets_Override_1", DatasetType::kFeatureClass));
  ExpectSameCosts(*once->summary.output, *twice);
  // Each dissolve adds a class of its own.
  const auto thrice = Dissolve(*twice->summary.output);
  EXPECT_EQ(thrice->summary.output_edges, once->summary.output_edges);
  EXPECT_TRUE(thrice->database->Contains(L"Streets_Override_2", DatasetType::kFeatureClass));
  ExpectSameCosts(*town.network(), *thrice);
}

TEST(DissolveNetwork, KeepsOnewaysTurnsAndDifferentValuesApart) {
  const TestNetwork town = Streets(R"(
      A---B---C---D---E
          |       |
          F---G---H---I)")
                               .Name("ABCDE", L"Main")
                               .Name("FGHI", L"Low")
                               .Name("BF", L"West")
                               .Name("DH", L"East")
                               .OneWay("GHI")
                               .Minutes("DE", 3)
                               .BanTurn("CDH")
                               .Build();
  const auto dissolved = Dissolve(*town.network());
  EXPECT_LT(dissolved->summary.output_edges, dissolved->summary.input_edges);
  ExpectSameCosts(*town.network(), *dissolved);
}

TEST(DissolveNetwork, TurnsAndRoadClassesKeepTheirEdges) {
  struct Case {
    const char* what;
    std::function<Streets&(Streets&)> change;
    int64_t edges;
  };
  const Case cases[] = {
      {"nothing in the way", [](Streets& streets) -> Streets& { return streets; }, 1},
      // A turn through B, where only two edges meet, needs B.
      {"a turn at a junction of two edges", [](Streets& streets) -> Streets& { return streets.BanTurn("ABC"); }, 2},
      {"road class 3", [](Streets& streets) -> Streets& { return streets.RoadClass("ABC", 3); }, 2},
      {"road class 4", [](Streets& streets) -> Streets& { return streets.RoadClass("ABC", 4); }, 1},
      // A delay for passing B would vanish into a joined edge; one for turning back alone does not keep B.
      {"a delay for going straight on",
       [](Streets& streets) -> Streets& { return streets.TurnDelays({.straight = 5}); }, 2},
      {"a delay for turning back", [](Streets& streets) -> Streets& { return streets.TurnDelays({.reverse = 5}); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Streets streets(R"(
        A---B---C)");
    streets.Name("ABC", L"Main");
    const TestNetwork town = c.change(streets).Build();
    ExpectDissolvesInto(town, c.edges);
  }
}

TEST(DissolveNetwork, ABendKeepsItsCornerForADelayOfTurningEitherWay) {
  struct Case {
    const char* drawing;
    const char* path;
    MapTurnDelays delays;
    int64_t edges;
  };
  // Eastwards then south through B is a right turn, and back north then west a left one.
  const char* bend = R"(
      A---B
          |
          C)";
  // Each corner of the ring is a junction of two edges; unweighed, the ring becomes two halves.
  const char* ring = R"(
      A---B
      |   |
      C---D)";
  const Case cases[] = {
      {bend, "ABC", {.right = 5}, 2}, {bend, "ABC", {.left = 5}, 2},    {bend, "ABC", {.straight = 5}, 1},
      {ring, "ABDCA", {}, 2},         {ring, "ABDCA", {.right = 5}, 4}, {ring, "ABDCA", {.left = 5}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drawing << " right " << c.delays.right << " left " << c.delays.left);
    Streets streets(c.drawing);
    streets.Name(c.path, L"Main");
    if (c.delays.straight + c.delays.right + c.delays.left > 0) streets.TurnDelays(c.delays);
    const TestNetwork town = streets.Build();
    ExpectDissolvesInto(town, c.edges);
  }
}

TEST(DissolveNetwork, StreetsStayApartWhereAJoinedEdgeWouldHaveOtherValues) {
  struct Case {
    const char* what;
    Evaluator evaluator;
    int64_t edges;
    AttributeUsage usage = AttributeUsage::kCost;
  };
  // Joined, the streets of 100 m and 1 minute and of 300 m and 3 minutes add up their minutes to 4, and the values are
  // worked out again from the sum and the joined shape.
  const Case cases[] = {
      {"a formula chosen by a field that stays",
       FieldEvaluator{L"!FT_Minutes! * 2 if !RoadClass! == 4 else !FT_Minutes!"}, 1},
      {"a constant added to each street", FieldEvaluator{L"!FT_Minutes! + 0.1"}, 2},
      // Each street alone costs twice as much at twice its minutes; the two together cross the threshold.
      {"a formula chosen by the summed minutes",
       FieldEvaluator{L"!FT_Minutes! * 2 if !FT_Minutes! > 2.5 else !FT_Minutes!"}, 2},
      {"a constant for each edge", ConstantEvaluator{1}, 2},
      {"a constant of nothing", ConstantEvaluator{0}, 1},
      {"a restriction of short streets", FieldEvaluator{L"!Shape! < 350"}, 2, AttributeUsage::kRestriction},
      {"a restriction of streets that stays", FieldEvaluator{L"!RoadClass! == 4"}, 1, AttributeUsage::kRestriction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool is_cost = c.usage == AttributeUsage::kCost;
    const TestNetwork town = Streets(R"(
        A---B-----------C)")
                                 .Name("ABC", L"Main")
                                 .Adapt([&](NetworkSchema& schema, Workspace&) {
                                   schema.attributes.push_back(
                                       {.name = L"Padded",
                                        .usage = c.usage,
                                        .data_type = is_cost ? AttributeDataType::kDouble : AttributeDataType::kBoolean,
                                        .units = is_cost ? Units::kMinutes : Units::kUnknown,
                                        .evaluators = {{.source = L"Streets", .evaluator = c.evaluator}}});
                                 })
                                 .Build();
    const auto dissolved = Dissolve(*town.network());
    EXPECT_EQ(dissolved->summary.output_edges, c.edges);
    const bool warned = std::ranges::any_of(dissolved->summary.warnings, [](const DissolveWarning& warning) {
      return warning.id == Message::DissolveValuesKeptApart.id && warning.text.find(L"Padded") != std::wstring::npos;
    });
    EXPECT_EQ(warned, c.edges == 2);
    if (is_cost) {
      const std::wstring& mode = town.network()->schema().travel_modes.front().name;
      EXPECT_EQ(CostMatrix(*town.network(), mode, dissolved->common, L"Padded"),
                CostMatrix(*dissolved->summary.output, mode, dissolved->common, L"Padded"));
    }
    ExpectSameCosts(*town.network(), *dissolved);
  }
}

TEST(DissolveNetwork, AOnewayCodeThatTheTemplateReadsAsTwoWayIsNotJoinedToAOneway) {
  // The rules read "F" as "FT"; the template restricts only "FT" against the streets, so "F" is open both ways.
  for (const wchar_t* code : {L"F", L"FT"}) {
    SCOPED_TRACE(ToUtf8(code));
    const TestNetwork town = Streets(R"(
        A--->B--->C)")
                                 .Name("ABC", L"Main")
                                 .Adapt([&](NetworkSchema&, Workspace& workspace) {
                                   const Ref<Table> streets = workspace.OpenTable(L"Streets");
                                   for (Row& row : streets->Search()) {
                                     if (row.Id() != 1) continue;
                                     row.Set(L"Oneway", std::wstring(code));
                                     row.Store();
                                   }
                                 })
                                 .Build();
    const auto dissolved = Dissolve(*town.network());
    EXPECT_EQ(dissolved->summary.output_edges, std::wstring_view(code) == L"F" ? 2 : 1);
    ExpectSameCosts(*town.network(), *dissolved);
  }
}

TEST(DissolveNetwork, NoChainPassesWhereThreeMergeableStreetsEnd) {
  const TestNetwork town = Streets(R"(
      A---B---C---D
          |
          E)")
                               .Name("ABCD", L"Main")
                               .Name("BE", L"Main")
                               .Build();
  const auto dissolved = Dissolve(*town.network());
  // B forks: AB, BE and BCD.
  EXPECT_EQ(dissolved->summary.output_edges, 3);
  ExpectSameCosts(*town.network(), *dissolved);
}

TEST(DissolveNetwork, TheOverpassLogReplacesNoFileOfADatabase) {
  const TestNetwork town = Streets("A---B---C").Build();
  TemporaryFolder folder;
  CreateWorkspace(PathText(folder.path() / "shops.gpkg"));
  const std::string kept = ReadFile(folder.path() / "shops.gpkg");
  std::filesystem::create_symlink("shops.gpkg", folder.path() / "overpasses.txt");
  const Ref<Workspace> output = CreateWorkspace(PathText(folder.path() / "out.lms"));
  for (const char* name : {"shops.gpkg", "overpasses.txt"}) {
    const std::filesystem::path log = folder.path() / name;
    const ScopedSetting setting(kDissolveSettingsKey, L"DissolveNetworkOverpassLogFilePath", PathText(log));
    try {
      DissolveNetwork(*town.network(), *output);
      ADD_FAILURE() << name;
    } catch (const HrException& refused) {
      EXPECT_THAT(ToUtf8(refused.GetErrorDescription()),
                  ::testing::HasSubstr(std::string(name) + "\" is the file of the database"));
    }
    EXPECT_TRUE(ReadFile(folder.path() / "shops.gpkg") == kept) << name;
  }
  // A hard link is another name of the same file: the log takes that name's place and the database keeps its own.
  std::filesystem::create_hard_link(folder.path() / "shops.gpkg", folder.path() / "hard.txt");
  const ScopedSetting setting(kDissolveSettingsKey, L"DissolveNetworkOverpassLogFilePath",
                              PathText(folder.path() / "hard.txt"));
  DissolveNetwork(*town.network(), *output);
  EXPECT_TRUE(ReadFile(folder.path() / "shops.gpkg") == kept);
  EXPECT_EQ(std::filesystem::hard_link_count(folder.path() / "hard.txt"), 1u);
}

TEST(DissolveNetwork, NoChainPassesALevelCrossingWhichTheOverpassLogNamesOnce) {
  // At B the ramp EBD crosses above Main, and both have a junction there on their own level.
  const TestNetwork town = Streets(R"(
          E
          |
      A---B---C
          |
          D)")
                               .Name("ABC", L"Main")
                               .Name("EBD", L"Ramp")
                               .Adapt([](NetworkSchema& schema, Workspace& workspace) {
                                 const Ref<Table> streets = workspace.OpenTable(L"Streets");
                                 streets->AddField({L"F_ZLEV", FieldType::kInteger});
                                 streets->AddField({L"T_ZLEV", FieldType::kInteger});
                                 const int name = streets->FieldIndex(L"Name");
                                 double ground = 0;
                                 for (Row& row : streets->Search()) {
                                   if (row.Text(name) == L"Main") ground = row.Shape()->FromPoint().y;
                                 }
                                 const auto level = [&](const Row& row, const Vertex& end) {
                                   return row.Text(name) == L"Ramp" && std::abs(end.y - ground) < 1e-6 ? 1 : 0;
                                 };
                                 for (Row& row : streets->Search()) {
                                   row.Set(L"F_ZLEV", level(row, row.Shape()->FromPoint()));
                                   row.Set(L"T_ZLEV", level(row, row.Shape()->ToPoint()));
                                   row.Store();
                                 }
                                 schema.elevation_model = ElevationModel::kFields;
                                 NetworkSource& edges = *std::ranges::find(
                                     schema.sources, NetworkSourceType::kEdgeFeature, &NetworkSource::type);
                                 edges.from_elevation_field = L"F_ZLEV";
                                 edges.to_elevation_field = L"T_ZLEV";
                               })
                               .Build();
  TemporaryFolder folder;
  const std::filesystem::path log = folder.path() / "overpasses.txt";
  std::ofstream(log) << "left from before\n";
  const ScopedSetting setting(kDissolveSettingsKey, L"DissolveNetworkOverpassLogFilePath", PathText(log));
  const auto dissolved = Dissolve(*town.network());
  // Both streets stop at B, each from both sides.
  EXPECT_EQ(dissolved->summary.output_edges, 4);
  ExpectSameCosts(*town.network(), *dissolved);

  const Ref<Table> streets = town.network()->SourceTable(1);
  const Vertex b = streets->GetRow(streets->SelectIds({.where = L"Name = 'Main'"}).front())->Shape()->ToPoint();
  std::ifstream lines(log);
  std::vector<std::string> read;
  for (std::string line; std::getline(lines, line);) read.push_back(line);
  ASSERT_EQ(read.size(), 1u);
  double x = 0;
  double y = 0;
  ASSERT_EQ(std::sscanf(read[0].c_str(), "%lf,%lf", &x, &y), 2);
  EXPECT_NEAR(x, b.x, 1e-6);
  EXPECT_NEAR(y, b.y, 1e-6);
}

TEST(DissolveNetwork, WithGeneratedBeaconsChainsStopWhereStreetNamesMeet) {
  for (const bool beacons : {false, true}) {
    SCOPED_TRACE(beacons);
    const TestNetwork town =
        Streets(R"(
        A---B---C
            |
            D)")
            .Name("ABC", L"Main")
            .Name("BD", L"Side")
            .Adapt([&](NetworkSchema& schema, Workspace&) {
              if (!beacons) return;
              schema.properties.emplace_back(L"GeneratedHierarchyImpedanceProperties",
                                             LR"({"Minutes": {"BeaconBaseName": "Kovu_Minutes"}})");
            })
            .Build();
    const auto dissolved = Dissolve(*town.network());
    EXPECT_EQ(dissolved->summary.output_edges, beacons ? 3 : 2);
    ExpectSameCosts(*town.network(), *dissolved);
  }
}

TEST(DissolveNetwork, TimedCostsWithHistoricalTrafficAgree) {
  std::array<double, 24> slow;
  slow.fill(1);
  slow[8] = 0.25;
  const TestNetwork town = Streets(R"(
      A---B---C---D---E)")
                               .Name("ABCDE", L"Main")
                               .Traffic("BC", slow)
                               .Traffic("CD", slow)
                               .Build();
  const auto dissolved = Dissolve(*town.network());
  EXPECT_LT(dissolved->summary.output_edges, dissolved->summary.input_edges);
  const double rush_hour = OleDate::FromCivil({2026, 1, 5, 8, 10})->days;
  const double night = OleDate::FromCivil({2026, 1, 5, 2, 0})->days;
  for (const double time : {rush_hour, night}) {
    const std::vector<double> before =
        CostMatrix(*town.network(), L"Driving Time", dissolved->common, L"TravelTime", time);
    const std::vector<double> after =
        CostMatrix(*dissolved->summary.output, L"Driving Time", dissolved->common, L"TravelTime", time);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(before[i], after[i], 1e-6) << i;
  }
}

/// A place on a feature of a network's first source.
struct StreetPlace {
  int64_t street = 0;
  double position = 0;
  Heading heading;
};

/// The feature of a network's first source that passes through a point, and where it does.
StreetPlace StreetThrough(NetworkDataset& network, const Vertex& point) {
  const Ref<Table> streets = network.SourceTable(1);
  for (const int64_t id : streets->SelectIds({.envelope = Envelope::Around(point, 0.01)})) {
    const Ref<Geometry> shape = streets->GetRow(id)->Shape();
    const CurveHit hit = NearestPoint(shape->Curve(), point);
    if (hit.distance < 1e-6) return {id, hit.fraction, TangentAt(shape->Curve(), hit.fraction)};
  }
  ADD_FAILURE() << "no street passes through " << point.x << " " << point.y;
  return {};
}

/// The directions of a drive between the middles of blocks of the example town, given as columns and rows of its
/// grid, on the town's network or on one made from it.
std::vector<std::string> DriveThroughTheTown(NetworkDataset& town, NetworkDataset& network,
                                             const std::vector<Vertex>& blocks) {
  DescribedRoutes routes(&network, L"Driving Time");
  for (const Vertex& block : blocks) {
    const Envelope place = Envelope::Around({536'000 + block.x * 150, 5'220'000 + block.y * 150}, 1);
    const Ref<Table> streets = town.SourceTable(1);
    const Vertex middle =
        PointAt(streets->GetRow(streets->SelectIds({.envelope = place}).at(0))->Shape()->Curve(), 0.5);
    const StreetPlace original = StreetThrough(town, middle);
    const StreetPlace here = StreetThrough(network, middle);
    // Each stop is on the right of the town's street, which a joined street may run against.
    const bool reversed = original.heading.dx * here.heading.dx + original.heading.dy * here.heading.dy < 0;
    routes.AddStop(L"Stop", here.street, here.position, L"Route", reversed ? SideOfEdge::kLeft : SideOfEdge::kRight);
  }
  routes.Solve();
  EXPECT_TRUE(routes.messages->empty());
  return routes.Texts();
}

/// The example town has signposts, landmarks, historical traffic and a highway whose ramps leave it halfway up to a
/// bridge, where the joined highway must be split again.
TEST(DissolveNetwork, TheTownKeepsItsCostsAndItsDirectionsNameTheSameSignpostsAndLandmarksOnTheSameSide) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "town.lms"));
  town::WriteTown(*workspace);
  const Ref<NetworkDataset> town =
      CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  town->Build();
  const auto dissolved = Dissolve(*town);
  EXPECT_LT(dissolved->summary.output_edges, dissolved->summary.input_edges);
  ExpectSameCosts(*town, *dissolved);
  // A ramp, signposted exits, a ferry, a roundabout and a landmark to look for; then a landmark passed both ways.
  for (const std::vector<Vertex>& drive : std::vector<std::vector<Vertex>>{
           {{0, 6.5}, {12.5, 6}, {10.5, 0}, {8.5, 0}, {2.5, 3}}, {{7.5, 8}, {10.5, 8}}, {{10.5, 8}, {7.5, 8}}}) {
    const std::vector<std::string> before = DriveThroughTheTown(*town, *town, drive);
    EXPECT_THAT(before, ::testing::Contains(
                            ::testing::AnyOf(::testing::HasSubstr("toward"), ::testing::HasSubstr("Old Mill"))));
    EXPECT_EQ(DriveThroughTheTown(*town, *dissolved->summary.output, drive), before);
  }
}

/// One street of two edges, which the dissolve joins.
TestNetwork MainStreet() {
  return Streets(R"(
      A---B---C)")
      .Name("ABC", L"Main")
      .Build();
}

TEST(DissolveNetwork, AFailedDissolveLeavesTheOutputEmpty) {
  const TestNetwork town = MainStreet();
  TemporaryFolder folder;
  const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  cancel->Cancel();
  try {
    DissolveNetwork(*town.network(), *database, cancel);
    ADD_FAILURE() << "not cancelled";
  } catch (const HrException& error) {
    EXPECT_EQ(error.Code(), E_ABORT);
  }
  EXPECT_TRUE(database->Datasets().empty());
  // Nothing but the database is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  // A second run in the same process works.
  const DissolveSummary summary = DissolveNetwork(*town.network(), *database);
  EXPECT_EQ(summary.output_edges, 1);
  EXPECT_NE(CheckDissolveOutput(*town.network(), *database), L"");
}

// Cancelled at each poll in turn, with turns and traffic to copy: the dissolve fails as cancelled and leaves the output
// as empty as it was; the run after the last cancel dissolves the network whole.
TEST(DissolveNetwork, ADissolveCancelledAtAnyPollLeavesTheOutputEmpty) {
  struct Countdown final : TrackCancel {
    explicit Countdown(int polls) : left(polls) {}
    bool Continue() override { return left-- > 0; }
    std::atomic<int> left;
  };
  std::array<double, 24> slow;
  slow.fill(0.5);
  const TestNetwork town = Streets(R"(
      A---B---C---D
              |
              E---F)")
                               .Name("ABCD", L"Main")
                               .Name("CEF", L"Side")
                               .TurnMinutes("BCE", 0.25)
                               .Traffic("AB", slow)
                               .Build();
  const auto whole = Dissolve(*town.network());
  int polls = 0;
  for (;; ++polls) {
    SCOPED_TRACE(polls);
    TemporaryFolder folder;
    const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
    try {
      const DissolveSummary summary = DissolveNetwork(*town.network(), *database, Make<Countdown>(polls));
      EXPECT_EQ(summary.output_edges, whole->summary.output_edges);
      EXPECT_EQ(database->Datasets().size(), whole->database->Datasets().size());
      EXPECT_EQ(CheckDissolveOutput(*town.network(), *database),
                CheckDissolveOutput(*town.network(), *whole->database));
      break;
    } catch (const HrException& error) {
      ASSERT_EQ(error.Code(), E_ABORT);
    }
    EXPECT_TRUE(database->Datasets().empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  }
  EXPECT_GT(polls, 5);
}

TEST(DissolveNetwork, ATableOfTheNetworkThatTheOutputHoldsAlreadyIsRefusedBeforeAnythingIsWritten) {
  std::array<double, 24> slow;
  slow.fill(0.5);
  const TestNetwork town = Streets(R"(
      A---B---C)")
                               .Name("ABC", L"Main")
                               .Traffic("AB", slow)
                               .Build();
  for (const std::wstring name : {L"Traffic", L"Profiles"}) {
    SCOPED_TRACE(ToUtf8(name));
    TemporaryFolder folder;
    const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
    database->CreateTable({.name = name, .fields = {MakeIdField(L"OID")}});
    const std::wstring taken(Message::DissolveTableExists(name));
    EXPECT_EQ(CheckDissolveOutput(*town.network(), *database), taken);
    const Ref<Messages> messages = Make<Messages>();
    try {
      DissolveNetwork(*town.network(), *database, nullptr, messages.get());
      ADD_FAILURE() << "not refused";
    } catch (const HrException& error) {
      EXPECT_EQ(error.GetErrorDescription(), taken);
    }
    // Refused before its first step.
    EXPECT_TRUE(messages->empty());
    EXPECT_EQ(database->Datasets().size(), 1u);
  }
}

TEST(DissolveNetwork, ATableOfDirectionsWithoutTheFieldOfItsEdgesIsRefusedBeforeAnythingIsWritten) {
  // Its rows could not follow the dissolved edges, and would name others of the same numbers.
  struct Case {
    const wchar_t* table;
    const wchar_t* missing;
    std::vector<std::wstring> fields;
    std::wstring NetworkDirections::*setting;
  };
  const Case cases[] = {
      {L"SignpostStreets",
       L"EdgeFID",
       {L"SignpostID", L"Sequence", L"EdgeFCID", L"EdgeOID", L"EdgeFrmPos", L"EdgeToPos"},
       &NetworkDirections::signpost_streets_table},
      {L"Branches", L"EdgeFID", {L"EdgeFCID", L"EdgeFrmPos", L"EdgeToPos"}, &NetworkDirections::road_splits_table},
      {L"Sights",
       L"Edge2FID",
       {L"Edge1FCID", L"Edge1FID", L"Edge1FrmPos", L"Edge1ToPos", L"Edge2FCID", L"Side"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.table));
    const TestNetwork town = Streets(R"(
      A---B---C)")
                                 .Name("ABC", L"Main")
                                 .Adapt([&](NetworkSchema& schema, Workspace& workspace) {
                                   std::vector<Field> fields = {MakeIdField()};
                                   for (const std::wstring& name : c.fields) {
                                     fields.push_back({.name = name, .type = FieldType::kDouble});
                                   }
                                   workspace.CreateTable({.name = c.table, .fields = fields});
                                   if (c.setting) {
                                     (*schema.directions).*c.setting = c.table;
                                   } else {
                                     schema.directions->landmark_tables.push_back(c.table);
                                   }
                                 })
                                 .Build();
    TemporaryFolder folder;
    const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
    try {
      DissolveNetwork(*town.network(), *database);
      ADD_FAILURE() << "not refused";
    } catch (const HrException& error) {
      EXPECT_EQ(error.Code(), E_UNEXPECTED);
      EXPECT_EQ(error.GetErrorDescription(),
                Format(L"The table {} has no field {}, by which its rows refer to edges.", c.table, c.missing));
    }
    EXPECT_TRUE(database->Datasets().empty());
  }
}

TEST(DissolveNetwork, TheOutputIsMarkedDissolvedAndHierarchyGenerationRefusesIt) {
  const TestNetwork town = MainStreet();
  ASSERT_FALSE(IsDissolved(town.network()->schema()));
  const auto dissolved = Dissolve(*town.network());
  const Ref<NetworkDataset> stored = OpenNetworkDataset(*dissolved->database, dissolved->summary.output->Name());
  EXPECT_TRUE(IsDissolved(stored->schema()));

  const TemporaryFolder logs;
  try {
    hierarchy::ValidateHierarchyInput(*stored, logs.path());
    ADD_FAILURE() << "not refused";
  } catch (const HrException& error) {
    EXPECT_EQ(error.Code(), E_FAIL);
    EXPECT_THAT(ToUtf8(error.GetErrorDescription()), ::testing::HasSubstr("already dissolved"));
  }
  const hierarchy::HierarchyLog log(logs.path());
  EXPECT_THAT(ReadFile(log.path()), ::testing::EndsWith(": Error: input network is already dissolved\n"));
}

bool WarnsOfNoMappingFile(const DissolveSummary& summary) {
  return std::ranges::any_of(
      summary.warnings, [](const DissolveWarning& warning) { return warning.id == Message::DissolveNoMappingFile.id; });
}

TEST(DissolveNetwork, AnOutputInMemoryGetsNoMappingFile) {
  const TestNetwork town = MainStreet();
  TemporaryFolder folder;
  // A file written beside a path that is no place on disk would land in the current folder.
  struct WorkingFolder {
    std::filesystem::path before = std::filesystem::current_path();
    ~WorkingFolder() { std::filesystem::current_path(before); }
  } working;
  std::filesystem::current_path(folder.path());
  const Ref<Workspace> memory = CreateMemoryWorkspace(L"dissolved");
  const DissolveSummary summary = DissolveNetwork(*town.network(), *memory);
  EXPECT_EQ(summary.output_edges, 1);
  EXPECT_TRUE(summary.mapping_file.empty());
  EXPECT_FALSE(WarnsOfNoMappingFile(summary));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(DissolveNetwork, TheMappingFileIsNamedForTheDatabaseAndTheEdgeSourceAsTheyStand) {
  EXPECT_EQ(DissolveMappingFile("/data/Zürich.lms", L"Straßen"), "/data/Zürich-Straßen-dissolve-oid-mapping.csv");
  EXPECT_EQ(DissolveMappingFile("/data/roads.lms/", L"Streets"), "/data/roads-Streets-dissolve-oid-mapping.csv");
}

TEST(DissolveNetwork, AMappingFileThatCannotTakeItsPlaceIsAWarning) {
  const TestNetwork town = MainStreet();
  TemporaryFolder folder;
  const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
  const std::filesystem::path place = DissolveMappingFile(folder.path() / "out.lms", L"Streets");
  std::filesystem::create_directories(place / "taken");
  const DissolveSummary summary = DissolveNetwork(*town.network(), *database);
  EXPECT_EQ(summary.output_edges, 1);
  EXPECT_TRUE(summary.mapping_file.empty());
  EXPECT_TRUE(WarnsOfNoMappingFile(summary));
  EXPECT_NE(CheckDissolveOutput(*town.network(), *database), L"");
  // The database, and the folder in the file's way; no partial file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

// The file is written through a link to the one that it leads to, but for a database's, which would lose all that it
// holds: that is left whole, and the dissolve goes on without the file as where it cannot be written.
TEST(DissolveNetwork, AMappingFileThatLinksToADatabaseIsAWarningAndReplacesNoFileOfIt) {
  const TestNetwork town = MainStreet();
  TemporaryFolder folder;
  CreateWorkspace(PathText(folder.path() / "shops.gpkg"));
  const std::string kept = ReadFile(folder.path() / "shops.gpkg");
  const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
  const std::filesystem::path place = DissolveMappingFile(folder.path() / "out.lms", L"Streets");
  std::filesystem::create_symlink("shops.gpkg", place);
  const DissolveSummary summary = DissolveNetwork(*town.network(), *database);
  EXPECT_EQ(summary.output_edges, 1);
  EXPECT_TRUE(summary.mapping_file.empty());
  const auto warning = std::ranges::find(summary.warnings, Message::DissolveNoMappingFile.id, &DissolveWarning::id);
  ASSERT_NE(warning, summary.warnings.end());
  EXPECT_THAT(ToUtf8(warning->text),
              ::testing::HasSubstr("-dissolve-oid-mapping.csv\" is the file of the database \"" +
                                   ToUtf8(PathText(std::filesystem::canonical(folder.path() / "shops.gpkg")))));
  EXPECT_TRUE(ReadFile(folder.path() / "shops.gpkg") == kept);
  // The database, the link and the database that it leads to: no draft either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);

  // A link to an ordinary file: that file is replaced, and the link stays.
  TemporaryFolder again;
  const Ref<Workspace> other = CreateWorkspace(PathText(again.path() / "out.lms"));
  WriteFile(again.path() / "earlier.csv", "earlier");
  const std::filesystem::path link = DissolveMappingFile(again.path() / "out.lms", L"Streets");
  std::filesystem::create_symlink("earlier.csv", link);
  EXPECT_EQ(DissolveNetwork(*town.network(), *other).mapping_file, link);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(again.path() / "earlier.csv").rfind("OriginalOID,DissolvedOID,FromPosition,ToPosition\r\n", 0),
            0u);
}

TEST(DissolveNetwork, TheMappingFileOfAnotherRunOnItsWayIsLeftAlone) {
  const TestNetwork town = MainStreet();
  TemporaryFolder folder;
  const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
  const std::filesystem::path place = DissolveMappingFile(folder.path() / "out.lms", L"Streets");
  // Another dissolve into the same database, started a moment before, is writing its lines.
  const std::filesystem::path other = place.string() + ".part";
  WriteFile(other, "OriginalOID,DissolvedOID,FromPosition,ToPosition\r\n");
  const DissolveSummary summary = DissolveNetwork(*town.network(), *database);
  EXPECT_EQ(summary.mapping_file, place);
  EXPECT_EQ(ReadFile(other), "OriginalOID,DissolvedOID,FromPosition,ToPosition\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

TEST(DissolveNetwork, LiechtensteinKeepsItsCostsWithFewerEdges) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  auto dissolved = Dissolve(*streets.network());
  EXPECT_LT(dissolved->summary.output_edges, dissolved->summary.input_edges);
  EXPECT_LT(dissolved->summary.output->ElementCount(ElementType::kEdge), streets->ElementCount(ElementType::kEdge));
  // A spread of the junctions that both networks have.
  std::vector<Place> sample;
  const size_t step = std::max<size_t>(1, dissolved->common.size() / 30);
  for (size_t i = 0; i < dissolved->common.size(); i += step) sample.push_back(dissolved->common[i]);
  dissolved->common = sample;
  ExpectSameCosts(*streets.network(), *dissolved);
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

struct MappingLine {
  int64_t original;
  int64_t dissolved;
  double from;
  double to;
};

std::vector<MappingLine> ReadMapping(const std::filesystem::path& file) {
  std::vector<MappingLine> lines;
  const std::string text = ReadFile(file);
  size_t at = text.find("\r\n") + 2;
  EXPECT_EQ(text.substr(0, at), "OriginalOID,DissolvedOID,FromPosition,ToPosition\r\n");
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    MappingLine line{};
    EXPECT_EQ(std::sscanf(text.substr(at, end - at).c_str(), "%ld,%ld,%lf,%lf", &line.original, &line.dissolved,
                          &line.from, &line.to),
              4);
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

/// Each line of the mapping names a stretch of its dissolved edge that lies on the original edge, point for point, to
/// the three decimals that the file keeps; and every original edge is named once.
void ExpectMappingMatchesShapes(Table& original, Table& dissolved, const std::vector<MappingLine>& lines) {
  std::set<int64_t> seen;
  double original_length = 0;
  for (const MappingLine& line : lines) {
    SCOPED_TRACE(line.original);
    EXPECT_TRUE(seen.insert(line.original).second);
    const Ref<Geometry> before = original.GetRow(line.original)->Shape();
    const Ref<Geometry> joined = dissolved.GetRow(line.dissolved)->Shape();
    original_length += before->Length();
    const Ref<Geometry> stretch = joined->SubCurve(std::min(line.from, line.to), std::max(line.from, line.to));
    if (line.from > line.to) stretch->Reverse();
    const double tolerance = 0.0005 * joined->Length() + 1e-6;
    for (int i = 0; i <= 10; ++i) {
      const Vertex a = before->PointAt(i / 10.0)->Position();
      const Vertex b = stretch->PointAt(i / 10.0)->Position();
      EXPECT_NEAR(a.x, b.x, 2 * tolerance);
      EXPECT_NEAR(a.y, b.y, 2 * tolerance);
    }
  }
  EXPECT_EQ(static_cast<int64_t>(seen.size()), original.RowCount());
  double dissolved_length = 0;
  for (Row& row : dissolved.Search()) dissolved_length += row.Shape()->Length();
  EXPECT_NEAR(dissolved_length, original_length, 1e-6 * original_length);
}

TEST(DissolveNetwork, ReversedMembersGappedIdsOverpassesTurnsAndARing) {
  // The ring KLM closes on itself; at + the streets cross without meeting; DC is digitized against the street.
  const TestNetwork town = Streets(R"(
      A---B---C   D---E
          |
      F---+---G---H
          |
          J

      K---L
       \ /
        M)")
                               .Add("DC")
                               .Name("ABCDE", L"Main")
                               .Name("FGH", L"Low")
                               .Name("BJ", L"Bridge")
                               .Name("KLMK", L"Ring")
                               .OneWay("GH")
                               .BanTurn("ABJ")
                               // Where U-turns are allowed at every junction, a banned turn can make a route turn back
                               // at a junction of two edges, which the dissolve joins; at intersections and dead ends
                               // they stay.
                               .UTurns(UTurnPolicy::kAtDeadEndsAndIntersections)
                               .Adapt([](NetworkSchema&, Workspace& workspace) {
                                 // Moving a street of the ring to a new object ID leaves a gap.
                                 const Ref<Table> streets = workspace.OpenTable(L"Streets");
                                 const Ref<Row> first =
                                     streets->GetRow(streets->SelectIds({.where = L"Name = 'Ring'"}).front());
                                 const Ref<Row> copy = streets->CreateRowBuffer();
                                 copy->CopyValuesFrom(*first);
                                 first->Delete();
                                 streets->Insert(*copy);
                               })
                               .Build();
  const auto dissolved = Dissolve(*town.network());
  // Main becomes one edge; the one-way GH stays apart from FG; two of the ring's three edges join.
  EXPECT_EQ(dissolved->summary.input_edges, 10);
  EXPECT_EQ(dissolved->summary.output_edges, 6);
  ExpectSameCosts(*town.network(), *dissolved);
  const std::vector<MappingLine> lines = ReadMapping(dissolved->summary.mapping_file);
  EXPECT_TRUE(std::ranges::any_of(lines, [](const MappingLine& line) { return line.from > line.to; }));
  const Ref<Table> output_streets = dissolved->database->OpenTable(L"Streets");
  ExpectMappingMatchesShapes(*town.network()->SourceTable(1), *output_streets, lines);
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

TEST(DissolveNetwork, TwoStreetsThatCloseARingOnAThirdAreKept) {
  // BC, and the street from C round by E and D back to B, close a ring where AB ends.
  const TestNetwork town = Streets(R"(
      A---B---C
          |   |
          D---E)")
                               .Join("CEDB")
                               .Name("BCEDB", L"Ring")
                               .Build();
  const auto dissolved = Dissolve(*town.network());
  EXPECT_EQ(dissolved->summary.input_edges, 3);
  EXPECT_EQ(dissolved->summary.output_edges, 3);
  ExpectSameCosts(*town.network(), *dissolved);
}

TEST(DissolveNetwork, ARowThatTheNetworkLeavesOutIsKeptWhole) {
  // A street of no length is no edge of the network, yet a row of the edge source all the same.
  const TestNetwork town = Streets(R"(
      A---B---C)")
                               .Name("ABC", L"Main")
                               .Adapt([](NetworkSchema&, Workspace& workspace) {
                                 const Ref<Table> streets = workspace.OpenTable(L"Streets");
                                 const Ref<Row> first = streets->GetRow(streets->SelectIds().front());
                                 const Ref<Row> stub = streets->CreateRowBuffer();
                                 stub->CopyValuesFrom(*first);
                                 const Vertex at = first->Shape()->FromPoint();
                                 stub->SetShape(MakePolyline({at, at}, first->Shape()->GetSpatialReference()));
                                 streets->Insert(*stub);
                               })
                               .Build();
  ASSERT_NE(BuildErrors(*town.network()), "");
  TemporaryFolder folder;
  const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
  const DissolveSummary summary = DissolveNetwork(*town.network(), *database);
  EXPECT_EQ(summary.input_edges, 3);
  EXPECT_EQ(summary.output_edges, 2);
  EXPECT_EQ(database->OpenTable(L"Streets")->RowCount(), 2);
  std::set<int64_t> originals;
  for (const MappingLine& line : ReadMapping(summary.mapping_file)) originals.insert(line.original);
  EXPECT_EQ(originals.size(), 3u);
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

TEST(DissolveNetwork, LinesOfZCoordinatesJoinOnlyWhereTheyMeetAtOneHeight) {
  // AB ends on the ground below B, where the bridge BCDE of the same name starts; a junction feature lies at C, and the
  // side street DF ends at D on the bridge.
  const Ref<Workspace> input = CreateMemoryWorkspace();
  const Ref<FeatureDataset> dataset = input->CreateFeatureDataset(L"main", SpatialReference::FromCode(32632));
  const auto with_z = [&](const wchar_t* name, GeometryType type) {
    return dataset->CreateTable(
        {.name = name,
         .fields = {MakeIdField(), MakeShapeField({.type = type, .has_z = true}), {L"Name", FieldType::kString}}});
  };
  const Ref<Table> lines = with_z(L"S", GeometryType::kPolyline);
  const auto line = [&](const wchar_t* name, Vertex from, Vertex to) {
    lines->Insert({{L"Shape", MakePolyline({from, to})}, {L"Name", name}});
  };
  line(L"Bridge", {0, 0, 0}, {100, 0, 0});
  line(L"Bridge", {100, 0, 10}, {200, 0, 10});
  line(L"Bridge", {200, 0, 10}, {300, 0, 10});
  line(L"Bridge", {300, 0, 10}, {400, 0, 10});
  line(L"Side", {300, 0, 10}, {300, 100, 10});
  with_z(L"P", GeometryType::kPoint)->Insert({{L"Shape", MakePoint({200, 0, 10})}});
  const Ref<NetworkDataset> network = CreateNetworkDatasetFromTemplate(
      *dataset,
      "<NetworkDataset name='N' elevation='z'><Sources><EdgeSource name='S'/><JunctionSource name='P'/></Sources>"
      "<Directions><Source name='S'><StreetName base='Name'/></Source></Directions></NetworkDataset>");
  network->Build();
  ASSERT_EQ(network->ElementCount(ElementType::kJunction), 7);

  TemporaryFolder folder;
  const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
  const DissolveSummary summary = DissolveNetwork(*network, *database);
  summary.output->Build();
  EXPECT_EQ(BuildErrors(*summary.output), "");
  // AB, BC, CDE and DF: the bridge stops at the junction feature, and its junction at D stays for the side street.
  EXPECT_EQ(summary.output_edges, 4);
  EXPECT_EQ(summary.output->ElementCount(ElementType::kJunction), 7);
  EXPECT_EQ(summary.output->ElementCount(ElementType::kEdge), 5);
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

/// Main ABCD, whose level fields put B and C on level 1 and A and D on `outer`, and the side street CE, which starts at
/// C on `side` and ends on the ground.
TestNetwork LevelledMainAndSideStreets(int outer, int side, EdgeConnectivity connectivity) {
  return Streets(R"(
      A---B---C---D
              |
              E)")
      .Name("ABCD", L"Main")
      .Name("CE", L"Side")
      .Adapt([=](NetworkSchema& schema, Workspace& workspace) {
        const Ref<Table> streets = workspace.OpenTable(L"Streets");
        streets->AddField({L"F_ZLEV", FieldType::kInteger});
        streets->AddField({L"T_ZLEV", FieldType::kInteger});
        const int name = streets->FieldIndex(L"Name");
        double west = std::numeric_limits<double>::max();
        double east = std::numeric_limits<double>::lowest();
        for (Row& row : streets->Search()) {
          if (row.Text(name) != L"Main") continue;
          for (const Vertex& end : {row.Shape()->FromPoint(), row.Shape()->ToPoint()}) {
            west = std::min(west, end.x);
            east = std::max(east, end.x);
          }
        }
        const auto level = [&](const Vertex& end) { return end.x == west || end.x == east ? outer : 1; };
        for (Row& row : streets->Search()) {
          const bool main = row.Text(name) == L"Main";
          row.Set(L"F_ZLEV", main ? level(row.Shape()->FromPoint()) : side);
          row.Set(L"T_ZLEV", main ? level(row.Shape()->ToPoint()) : 0);
          row.Store();
        }
        schema.elevation_model = ElevationModel::kFields;
        NetworkSource& edges =
            *std::ranges::find(schema.sources, NetworkSourceType::kEdgeFeature, &NetworkSource::type);
        edges.from_elevation_field = L"F_ZLEV";
        edges.to_elevation_field = L"T_ZLEV";
        edges.edge_connectivity = connectivity;
      })
      .Build();
}

TEST(DissolveNetwork, AJoinedStreetKeepsASideStreetOfItsLevelWhereItPassesIt) {
  // Between its ends a line has a level only where both ends have one, so Main joined from A to D would lie on the
  // ground at C, where edges that connect at any vertex meet the side street on the bridge no more. A junction feature
  // meets a line that connects at its ends by place alone.
  struct Case {
    int outer;
    int side;
    EdgeConnectivity connectivity;
    int64_t edges;
  };
  for (const Case& test : {Case{0, 1, EdgeConnectivity::kAnyVertex, 3}, Case{1, 1, EdgeConnectivity::kAnyVertex, 2},
                           Case{0, 0, EdgeConnectivity::kAnyVertex, 3}, Case{0, 1, EdgeConnectivity::kEndpoints, 2}}) {
    SCOPED_TRACE(testing::Message() << test.outer << " " << test.side << " " << static_cast<int>(test.connectivity));
    const TestNetwork town = LevelledMainAndSideStreets(test.outer, test.side, test.connectivity);
    const auto dissolved = Dissolve(*town.network());
    EXPECT_EQ(dissolved->summary.output_edges, test.edges);
    ExpectSameCosts(*town.network(), *dissolved);
  }
}

}  // namespace
}  // namespace kovu::test
