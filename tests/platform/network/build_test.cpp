#include <gmock/gmock.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

#include "platform/framework/files.h"
#include "platform/framework/property_set.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/build_record.h"
#include "platform/network/builder/graph_builder.h"
#include "platform/network/openlr_cache.h"
#include "platform/network/route_index/location.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/child_process.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/shell_word.h"
#include "tests/support/basics/stop_after.h"
#include "tests/support/streets/damaged_shape.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/star_search.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {
namespace {

/// Copies the shapes of `file` with ogr2ogr into the table `table` of the city's GeoPackage, made by the first copy,
/// in EPSG:32632; `options` are ogr2ogr's own, each followed by a blank. Whether ogr2ogr succeeded.
bool CopyWithGdal(const std::filesystem::path& file, const std::filesystem::path& city, std::string_view table,
                  const std::string& options = "") {
  const std::string update = std::filesystem::exists(city / "data.gpkg") ? "-update " : "";
  const std::string command = "ogr2ogr " + update + options + "-a_srs EPSG:32632 -nln " + std::string(table) + " " +
                              ShellWord(city / "data.gpkg") + " " + ShellWord(file) + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

using testing::HasSubstr;

/// Lines and points written by their coordinates, for what a drawing cannot show.
class Survey {
 public:
  explicit Survey(Ref<SpatialReference> reference = SpatialReference::FromCode(32632))
      : workspace_(CreateMemoryWorkspace()), dataset_(workspace_->CreateFeatureDataset(L"main", reference)) {}

  Survey& Line(std::wstring_view table, std::initializer_list<Vertex> path, Variant from = {}, Variant to = {}) {
    TableOf(table, GeometryType::kPolyline)->Insert({{L"Shape", MakePolyline(path)}, {L"F", from}, {L"T", to}});
    return *this;
  }

  Survey& Shape(std::wstring_view table, Ref<Geometry> shape) {
    TableOf(table, shape->Type())->Insert({{L"Shape", shape}});
    return *this;
  }
  Survey& Point(std::wstring_view table, Vertex point) {
    TableOf(table, GeometryType::kPoint)->Insert({{L"Shape", MakePoint(point)}});
    return *this;
  }

  /// A table without shapes beside the sources, such as one of historical traffic.
  Survey& Rows(std::wstring_view table, std::vector<Field> fields, const std::vector<std::vector<Variant>>& rows) {
    const Ref<Table> created = workspace_->CreateTable({std::wstring(table), fields});
    for (const std::vector<Variant>& values : rows) {
      const Ref<Row> row = created->CreateRowBuffer();
      for (size_t i = 0; i < values.size(); ++i) row->Set(fields[i].name, values[i]);
      created->Insert(*row);
    }
    return *this;
  }
  int32_t ClassIdOf(std::wstring_view table) const { return workspace_->OpenTable(table)->ClassId(); }

  /// `more` follows the attributes, as historical traffic does.
  Ref<NetworkDataset> Build(const std::string& elevation, const std::string& sources,
                            const std::string& attributes = "", const std::string& more = "") {
    const Ref<NetworkDataset> network = CreateNetworkDatasetFromTemplate(
        *dataset_, "<NetworkDataset name='N' elevation='" + elevation + "'><Sources>" + sources +
                       "</Sources><Attributes>" + attributes + "</Attributes>" + more + "</NetworkDataset>");
    network->Build();
    return network;
  }

 private:
  Ref<Table> TableOf(std::wstring_view name, GeometryType type) {
    if (const Ref<Table> table = workspace_->FindTable(name)) return table;
    return dataset_->CreateTable({std::wstring(name), {MakeShapeField({.type = type, .has_z = true}), {L"F"}, {L"T"}}});
  }

  Ref<Workspace> workspace_;
  Ref<FeatureDataset> dataset_;
};

/// Junctions and edges.
std::pair<int, int> SizeOf(const NetworkDataset* network) {
  return {network->ElementCount(ElementType::kJunction), network->ElementCount(ElementType::kEdge)};
}

TEST(Build, EndsConnectWithinTheToleranceAtEqualElevation) {
  const auto junctions = [](double gap, Variant left, Variant right) {
    return SizeOf(Survey()
                      .Line(L"S", {{0, 0}, {9.9996, 0}}, {}, left)
                      .Line(L"S", {{9.9996 + gap, 0}, {20, 0}}, right)
                      .Build("fields", "<EdgeSource name='S' fromElevation='F' toElevation='T'/>"))
        .first;
  };
  EXPECT_EQ(junctions(0.0009, 1, 1), 3);
  EXPECT_EQ(junctions(0.0011, 1, 1), 4);
  EXPECT_EQ(junctions(0, 0, 1), 4) << "an overpass";
  EXPECT_EQ(junctions(0, {}, {}), 3);
  EXPECT_EQ(junctions(0, {}, 0), 4);
}

TEST(Build, HeightsSeparateLinesAndALiftJoinsThem) {
  const auto network = Survey()
                           .Line(L"S", {{0, 0, 0}, {10, 0, 0}})
                           .Line(L"S", {{10, 0, 4}, {20, 0, 4}})
                           .Line(L"S", {{10, 0, 0}, {10, 0, 4}})
                           .Build("z", "<EdgeSource name='S'/>",
                                  "<Cost name='Feet' units='Feet'><Field source='S'>!Shape!</Field></Cost>");
  EXPECT_EQ(SizeOf(network), std::pair(4, 3));
  EXPECT_EQ(network->EdgeById(3).ToJunction(), network->EdgeById(2).FromJunction());
  EXPECT_EQ(network->EdgeById(3).ToJunction().Z(), 4);
  EXPECT_NEAR(network->values().Value(network->EdgeById(3), 1), 4 / 0.3048, 1e-4);
}

// On a map in feet the heights may be metres above a datum, as the compound system of New York's plane and NAVD88 has
// them: a lift of 10 was 10 feet long.
TEST(Build, ALengthTakesTheHeightsInTheirOwnUnits) {
  const auto network = Survey(SpatialReference::FromText(L"EPSG:2263+5703"))
                           .Line(L"S", {{0, 0, 0}, {0, 0, 10}})
                           .Line(L"S", {{0, 0, 10}, {100, 0, 20}})
                           .Build("z", "<EdgeSource name='S'/>",
                                  "<Cost name='M' units='Meters'><Field source='S'>!Shape!</Field></Cost>");
  EXPECT_NEAR(network->values().Value(network->EdgeById(1), 1), 10, 1e-9);
  EXPECT_NEAR(network->values().Value(network->EdgeById(2), 1), std::hypot(30.48006096, 10), 1e-6);
}

TEST(Build, PoliciesDecideWhetherALineIsMetInItsInterior) {
  const auto size = [](const std::string& sources) {
    return SizeOf(Survey()
                      .Line(L"S", {{0, 0}, {10, 0}, {10, 0}, {20, 0}, {30, 0}})
                      .Line(L"S", {{10, 0}, {10, 10}})
                      .Point(L"P", {10, 0})
                      .Build("none", sources));
  };
  EXPECT_EQ(size("<EdgeSource name='S'/>"), std::pair(4, 2));
  EXPECT_EQ(size("<EdgeSource name='S' connectivity='anyVertex'/>"), std::pair(4, 3));
  EXPECT_EQ(size("<EdgeSource name='S'/><JunctionSource name='P'/>"), std::pair(4, 2));
  EXPECT_EQ(size("<EdgeSource name='S'/><JunctionSource name='P' connectivity='override'/>"), std::pair(4, 3));
}

TEST(Build, GroupsConnectOnlyThroughAJunctionFeatureOfBoth) {
  const auto network = Survey()
                           .Line(L"Roads", {{0, 0}, {10, 0}})
                           .Line(L"Rails", {{0, 0}, {5, 5}, {10, 0}})
                           .Point(L"Stations", {10, 0})
                           .Point(L"Stations", {10, 0})
                           .Build("none",
                                  "<EdgeSource name='Roads'/><EdgeSource name='Rails' group='2'/><JunctionSource "
                                  "name='Stations' groups='1 2'/>");
  const Edge road = network->EdgeAt(1, 1, 0), rail = network->EdgeAt(2, 1, 0);
  EXPECT_NE(road.FromJunction(), rail.FromJunction());
  EXPECT_EQ(road.ToJunction(), rail.ToJunction());
  EXPECT_EQ(road.ToJunction(), network->JunctionOfFeature(3, 1));
  EXPECT_EQ(BuildErrors(*network),
            "SourceName: Stations, ObjectID: 2, Another junction feature lies at the same place.\n");
}

TEST(Build, AFeatureMetInItsInteriorBecomesEdgesThatShareItsCost) {
  const TestNetwork town = Streets(R"(
          G
          |
      A---+---B---C
          |   |
          H   D)")
                               .Join("ABC")
                               .Minutes("ABC", 6)
                               .Build();
  EXPECT_EQ(SizeOf(town.network()), std::pair(6, 4));
  const Edge cb = town.EdgeOf("CB");
  EXPECT_EQ(cb.Direction(), EdgeDirection::kAgainst);
  EXPECT_EQ(cb.FromPosition(), 1);
  EXPECT_DOUBLE_EQ(cb.ToPosition(), 2.0 / 3);
  EXPECT_DOUBLE_EQ(town->values().Value(cb, town.AttributeId(L"Minutes")), 2);
  EXPECT_EQ(town->values().Value(cb, town.AttributeId(L"MaxHeight"), 0, 0.5), 99);
  EXPECT_THAT(town->EdgesOfFeature(1, cb.ObjectId()), testing::ElementsAre(town.EdgeOf("AB"), cb.Opposite()));

  const Junction b = town.JunctionOf('B');
  EXPECT_EQ(b.EdgeCount(), 3);
  const Ref<Geometry> point = town->SourceTable(b.SourceId())->GetRow(b.ObjectId())->Shape();
  EXPECT_EQ(town.LettersOn(*point), "B");
  EXPECT_EQ(town->JunctionOfFeature(b.SourceId(), b.ObjectId()), b);
}

TEST(Build, ALoopIsOneEdgeWithTwoHeadings) {
  const TestNetwork town = Streets(R"(
      A---B   C

              D)")
                               .Add("BCDB")
                               .Build();
  const Edge loop = town.EdgeOf("BB");
  EXPECT_EQ(SizeOf(town.network()), std::pair(2, 2));
  EXPECT_EQ(loop.FromJunction(), loop.ToJunction());
  EXPECT_EQ(loop.ToJunction().EdgeCount(), 3);
  EXPECT_EQ(loop.StartAzimuth(), 90);
  EXPECT_EQ(loop.EndAzimuth(), 315);
  EXPECT_EQ(loop.Opposite().EndAzimuth(), 270);
}

TEST(Build, GeographicLinesHaveTrueLengthsAndHeadings) {
  const auto network = Survey(SpatialReference::Wgs84())
                           .Line(L"S", {{0, 0}, {1, 0}})
                           .Line(L"S", {{0, 60}, {0.002, 60.001}})
                           .Build("none", "<EdgeSource name='S'/>",
                                  "<Cost name='Km' units='Kilometers'><Field source='S'>!Shape!</Field></Cost>");
  EXPECT_NEAR(network->values().Value(network->EdgeById(1), 1), 111.3195, 1e-4);
  EXPECT_NEAR(network->EdgeById(2).StartAzimuth(), 45, 0.2);
}

// Positions along a line are in degrees there, in which a metre that runs east counts for twice as much as one that
// runs north at 60 degrees; the costs still follow the ground.
TEST(Build, OnAGeographicSystemTheEdgesOfAFeatureShareItsCostByTheirTrueLengths) {
  const auto network = Survey(SpatialReference::Wgs84())
                           .Line(L"S", {{0, 60}, {0.002, 60}, {0.002, 60.001}})
                           .Line(L"S", {{0.002, 60}, {0.003, 60}})
                           .Build("none", "<EdgeSource name='S' connectivity='anyVertex'/>",
                                  "<Cost name='M' units='Meters'><Field source='S'>!Shape!</Field></Cost>");
  const Edge east = network->EdgeAt(1, 1, 0.1), north = network->EdgeAt(1, 1, 0.9);
  EXPECT_NEAR(east.ToPosition(), 2.0 / 3, 1e-9);
  EXPECT_NEAR(network->values().Value(east, 1), 111.600, 0.01);
  EXPECT_NEAR(network->values().Value(north, 1), 111.412, 0.01);
}

// In degrees a line runs the way it is drawn, as it is snapped to and searched: one from 179.9 to -179.9, or one that
// steps from 180 to -180, goes nearly or all the way round the parallel, and a stop far from Fiji on that parallel is
// not a few kilometres from it. The shares of the line's edges follow the same lengths.
TEST(Build, OnAGeographicSystemALineAcrossTheAntimeridianIsAsLongAsItIsDrawn) {
  const auto network = Survey(SpatialReference::Wgs84())
                           .Line(L"S", {{179.9, -17}, {-179.9, -17}})
                           .Line(L"S", {{179.9, -16.9}, {180, -16.9}, {-180, -16.9}, {-179.9, -16.9}})
                           .Line(L"S", {{179.8, -16.8}, {179.9, -16.8}, {-179.9, -16.8}})
                           .Line(L"S", {{179.9, -16.8}, {179.9, -16.7}})
                           .Build("none", "<EdgeSource name='S' connectivity='anyVertex'/>",
                                  "<Cost name='Km' units='Kilometers'><Field source='S'>!Shape!</Field></Cost>");
  // A degree of the parallel, on the WGS 84 ellipsoid, and of the equator.
  const auto degree_of_parallel = [](double latitude) {
    const double phi = latitude * std::numbers::pi / 180, e2 = 0.00669437999014;
    return 6378.137 * std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi)) * std::numbers::pi / 180;
  };
  const auto km = [&](int feature, double position) {
    return network->values().Value(network->EdgeAt(1, feature, position), 1);
  };
  EXPECT_NEAR(km(1, 0.5), 359.8 * degree_of_parallel(17), 1);
  EXPECT_NEAR(km(2, 0.5), 360.2 * degree_of_parallel(16.9), 1);
  // The short stretch of the third line, where the fourth meets it, keeps its own length.
  EXPECT_NEAR(km(3, 0.0001), 0.1 * degree_of_parallel(16.8), 0.01);
  EXPECT_NEAR(km(3, 0.9), 359.8 * degree_of_parallel(16.8), 1);
}

/// Builds the survey's lines of "S" with a steady historical traffic whose one row gives `minutes` to the whole of
/// the first line, at `factor` of its speed; the second result reads an edge's free-flow minutes.
std::pair<Ref<NetworkDataset>, std::function<double(const Edge&)>> BuildWithTrafficOnFirstLine(Survey& survey,
                                                                                               double minutes,
                                                                                               double factor = 1) {
  std::vector<Field> hours;
  std::vector<Variant> steady;
  for (int hour = 0; hour < 24; ++hour) {
    hours.push_back({.name = Format(L"H{}", hour), .type = FieldType::kDouble});
    steady.emplace_back(factor);
  }
  survey.Rows(L"P", hours, {steady});
  const std::vector<Field> join{{L"EdgeFCID"},
                                {L"EdgeFID"},
                                {.name = L"EdgeFrmPos", .type = FieldType::kDouble},
                                {.name = L"EdgeToPos", .type = FieldType::kDouble},
                                {.name = L"M", .type = FieldType::kDouble},
                                {L"A"}};
  survey.Rows(L"J", join, {{survey.ClassIdOf(L"S"), 1, 0.0, 1.0, minutes, 1}});
  const auto network = survey.Build(
      "none", "<EdgeSource name='S' connectivity='anyVertex'/>",
      "<Cost name='M' units='Meters'><Field source='S'>!Shape!</Field></Cost>",
      "<HistoricalTraffic><Profiles table='P' firstSlice='H0' lastSlice='H23' start='00:00' sliceMinutes='60'/><Join "
      "table='J' freeFlowMinutes='M' sunday='A' monday='A' tuesday='A' wednesday='A' thursday='A' friday='A' "
      "saturday='A'/></HistoricalTraffic>");
  return {network, [network](const Edge& edge) {
            const Graph& graph = network->graph();
            return graph.free_flow_minutes[graph.arc_traffic[edge.arc()]];
          }};
}

// So do the free-flow minutes of historical traffic that a row gives for the whole line.
TEST(Build, OnAGeographicSystemTheEdgesOfAFeatureShareItsTrafficMinutesByTheirTrueLengths) {
  Survey survey(SpatialReference::Wgs84());
  survey.Line(L"S", {{0, 60}, {0.002, 60}, {0.002, 60.001}}).Line(L"S", {{0.002, 60}, {0.003, 60}});
  const auto [network, minutes] = BuildWithTrafficOnFirstLine(survey, 10);
  const Edge east = network->EdgeAt(1, 1, 0.1), north = network->EdgeAt(1, 1, 0.9);
  EXPECT_NEAR(minutes(east), 10 * 111.600 / (111.600 + 111.412), 0.001);
  EXPECT_NEAR(minutes(north), 10 * 111.412 / (111.600 + 111.412), 0.001);
}

// Elsewhere a row's minutes go to its edges by their positions, to the last bit: a sum of the edges' parts of the
// stretch would be 0.9999999999999999 here.
TEST(Build, OnAProjectedSystemTrafficMinutesFollowThePositionsExactly) {
  Survey survey;
  survey.Line(L"S", {{0, 0}, {1, 0}, {2, 0}, {5, 0}, {12, 0}});
  for (const double x : {1, 2, 5}) survey.Line(L"S", {{x, 0}, {x, 1}});
  const auto [network, minutes] = BuildWithTrafficOnFirstLine(survey, 10);
  for (const double middle : {0.5 / 12, 1.5 / 12, 3.5 / 12, 8.5 / 12}) {
    const Edge edge = network->EdgeAt(1, 1, middle);
    EXPECT_EQ(minutes(edge), 10 * (edge.ToPosition() - edge.FromPosition())) << middle;
  }
}

TEST(Build, ASpeedFactorThatIsNoFiniteNumberAboveZeroIsListed) {
  for (const double factor : {0.0, -1.0, std::numeric_limits<double>::infinity()}) {
    Survey survey;
    survey.Line(L"S", {{0, 0}, {1, 0}});
    const Ref<NetworkDataset> network = BuildWithTrafficOnFirstLine(survey, 10, factor).first;
    EXPECT_THAT(BuildErrors(*network), testing::HasSubstr("A speed factor is not a finite number above zero."))
        << factor;
  }
}

TEST(Build, BadFeaturesAreListedAndSkippedOrClosed) {
  const auto network = Survey()
                           .Line(L"S", {{0, 0}, {0, 0}}, 1)
                           .Line(L"S", {}, 1)
                           .Line(L"S", {{0, 0}, {1, 0}}, 0)
                           .Line(L"S", {{1, 0}, {2, 0}}, 4)
                           .Build("none", "<EdgeSource name='S'/>",
                                  "<Cost name='C'><Field source='S'>2 / !F!</Field></Cost><Descriptor name='D'><Field "
                                  "source='S'>!T!</Field></Descriptor>");
  EXPECT_EQ(BuildErrors(*network),
            "SourceName: S, ObjectID: 1, The geometry has zero length.\n"
            "SourceName: S, ObjectID: 2, The geometry is empty.\n"
            "SourceName: S, ObjectID: 3, The attribute \"C\" cannot be evaluated. Division by zero.\n");
  const AttributeValues& values = network->values();
  EXPECT_FALSE(network->EdgeAt(1, 1, 0.5));
  EXPECT_EQ(values.Value(network->EdgeAt(1, 3, 0.5), 1, 0.2, 0.2), kNotTraversable);
  EXPECT_EQ(values.Value(network->EdgeAt(1, 4, 0.5), 1), 0.5);
  EXPECT_TRUE(values.ToVariant(2, values.Value(network->EdgeById(1), 2)).IsNull());
}

// A junction's own zone is never read, so the junction source is not named.
TEST(Build, AnEdgeInATimeZoneThatTheNetworkDoesNotListIsNamed) {
  const auto network =
      Survey()
          .Line(L"S", {{0, 0}, {1, 0}}, 1)
          .Line(L"S", {{1, 0}, {2, 0}}, 2)
          .Line(L"S", {{2, 0}, {3, 0}}, 0)
          .Line(L"S", {{3, 0}, {4, 0}}, -1)
          .Line(L"S", {{4, 0}, {5, 0}})
          .Point(L"P", {5, 0})
          .Build("none", "<EdgeSource name='S'/><JunctionSource name='P'/>",
                 "<Cost name='C'><Constant source='S'>1</Constant></Cost><Descriptor name='Zone' type='integer'><Field "
                 "source='S'>!F!</Field><Constant source='P'>2</Constant></Descriptor>",
                 "<TimeZones attribute='Zone'><Zone id='1' name='Europe/Vaduz'/></TimeZones>");
  EXPECT_EQ(BuildErrors(*network),
            "SourceName: S, ObjectID: 2, The attribute \"Zone\" gives the time zone 2, which the network does not "
            "list: its zones are numbered 1 to 1. The edge's times would be taken as UTC.\n"
            "SourceName: S, ObjectID: 4, The attribute \"Zone\" gives the time zone -1, which the network does not "
            "list: its zones are numbered 1 to 1. The edge's times would be taken as UTC.\n");
  EXPECT_TRUE(network->EdgeAt(1, 2, 0.5));
}

TEST(Build, HistoricalTrafficWhoseSlicesRunPastMidnightIsRefused) {
  struct Case {
    int32_t start;
    int32_t slice_minutes;
    std::string message;
  };
  for (const Case& c : {Case{0, 60, ""}, Case{0, 15, ""}, Case{60, 15, ""},
                        Case{0, 90, "In \"Profiles\" 24 time slices of 90 minutes from 00:00 run past midnight."},
                        Case{360, 60, "In \"Profiles\" 24 time slices of 60 minutes from 06:00 run past midnight."}}) {
    std::mt19937 random(1);
    const Outcome outcome = OutcomeOf([&] {
      TestNetwork(RandomStreetMap(random, {.columns = 2, .rows = 2, .traffic = true}), nullptr,
                  [&](NetworkSchema& schema, Workspace&) {
                    schema.traffic->first_slice_minute = c.start;
                    schema.traffic->slice_minutes = c.slice_minutes;
                  });
    });
    EXPECT_EQ(outcome.code, c.message.empty() ? S_OK : E_INVALIDARG) << c.start << " " << c.slice_minutes;
    if (!c.message.empty()) {
      EXPECT_EQ(outcome.description, c.message);
    }
  }
}

TEST(Build, TrafficRowsThatMatchNoEdgeGoToTheErrorFileWithTheValueAtFault) {
  std::array<double, 24> steady;
  steady.fill(1);
  const auto errors = [&](const wchar_t* field, Variant value) {
    const TestNetwork town = Streets("A---B---C")
                                 .Traffic("AB", steady)
                                 .Adapt([&](NetworkSchema& schema, Workspace& tables) {
                                   const Ref<Row> row = tables.OpenTable(schema.traffic->join_table)->GetRow(1);
                                   row->Set(field, value);
                                   row->Store();
                                 })
                                 .Build();
    return BuildErrors(*town.network());
  };
  EXPECT_EQ(errors(L"EdgeFCID", 77),
            "SourceName: Traffic, ObjectID: 1, EdgeFCID 77 is the class of no edge source of the network.\n");
  EXPECT_THAT(errors(L"EdgeFCID", {}), HasSubstr("ObjectID: 1, EdgeFCID is empty."));
  EXPECT_THAT(errors(L"EdgeFID", 999), HasSubstr("ObjectID: 1, The row matches no edge of the network."));
  EXPECT_THAT(errors(L"EdgeFID", {}), HasSubstr("ObjectID: 1, EdgeFID is empty."));
}

TEST(Build, ATrafficRowForAStretchThatAnEarlierRowServesGoesToTheErrorFile) {
  std::array<double, 24> steady;
  steady.fill(1);
  // The copy of the first row, with other minutes, took its place without a word. The street's other direction and
  // the next street are no repeats.
  const TestNetwork town = Streets("A---B---C")
                               .Traffic("ABC", steady)
                               .Traffic("CBA", steady)
                               .Adapt([](NetworkSchema& schema, Workspace& tables) {
                                 const Ref<Table> join = tables.OpenTable(schema.traffic->join_table);
                                 const Ref<Row> copy = join->GetRow(1);
                                 copy->Set(L"Minutes", 99.0);
                                 join->Insert(*copy);
                               })
                               .Build();
  const std::string errors = BuildErrors(*town.network());
  EXPECT_EQ(errors,
            "SourceName: Traffic, ObjectID: 5, An earlier row gives traffic to the same edge in this direction.\n");
}

constexpr std::string_view kLadder = R"(
    A---B---C---D
        |   |   |
    E---F---G---H)";

TEST(Build, AThreeEdgeTurnMarksItsEdgesInItsOwnDirection) {
  const TestNetwork town = Streets(kLadder).BanTurn("ABFE").BanTurn("EFBA").Build();
  EXPECT_EQ(BuildErrors(*town.network()), "");
  const Turn turn = town->TurnById(1);
  ASSERT_EQ(turn.EdgeCount(), 3);
  EXPECT_EQ(turn.EdgeAt(1), town.EdgeOf("BF"));
  EXPECT_EQ(turn.LastEdge(), town.EdgeOf("FE"));
  EXPECT_EQ(town->TurnOfFeature(turn.SourceId(), 2).FirstEdge(), town.EdgeOf("EF"));
  EXPECT_EQ(town.EdgeOf("AB").Participation(), TurnParticipation::kExterior);
  EXPECT_EQ(town.EdgeOf("BF").Participation(), TurnParticipation::kInterior);
  EXPECT_EQ(town.EdgeOf("BC").Participation(), TurnParticipation::kNone);
}

// A loop starts and ends at one junction, so the references of a turn onto it do not say which way round it goes: the
// turn's line does.
TEST(Build, ATurnOntoALoopGoesTheWayRoundThatItsLineGoes) {
  for (const bool by_c : {true, false}) {
    SCOPED_TRACE(by_c ? "by C" : "by D");
    StreetMap map = Streets(R"(
        A---B   C

                D)")
                        .Add("BCDB")
                        .map();
    // AB, BA, the loop by C and the loop by D.
    const std::vector<MapLink> links = map.Links();
    map.turns.push_back({1, {links[0], links[by_c ? 2 : 3]}});
    const TestNetwork town(map);
    EXPECT_EQ(BuildErrors(*town.network()), "");
    EXPECT_EQ(town->TurnById(1).LastEdge(), by_c ? town.EdgeOf("BB") : town.EdgeOf("BB").Opposite());
  }
}

TEST(Build, TurnsThatASearchCouldNotFollowGoToTheErrorFile) {
  const auto errors = [](const Streets& streets) { return BuildErrors(*streets.Build().network()); };
  const auto edited = [&](const wchar_t* field, Variant value) {
    return errors(Streets(kLadder).BanTurn("ABF").Adapt([&](NetworkSchema&, Workspace& tables) {
      const Ref<Row> row = tables.OpenTable(L"Turns")->GetRow(1);
      row->Set(field, value);
      row->Store();
    }));
  };
  EXPECT_THAT(edited(L"Edge1End", L"N"), HasSubstr("Edge 2 of the turn does not connect"));
  EXPECT_THAT(edited(L"Edge2FID", 999), HasSubstr("Edge 2 of the turn is not in the network"));
  EXPECT_THAT(edited(L"Edge2FCID", {}), HasSubstr("2 to 50 edges"));
  EXPECT_THAT(edited(L"Edge2FCID", -1),
              HasSubstr("ObjectID: 1, Edge2FCID holds -1, which is the class ID of no source."));
  EXPECT_THAT(edited(L"Edge2Pos", 1.5), HasSubstr("ObjectID: 1, Edge2Pos is not between 0 and 1."));
  EXPECT_THAT(edited(L"Edge1Pos", -0.25), HasSubstr("Edge1Pos is not between 0 and 1."));
  EXPECT_THAT(errors(Streets(kLadder).BanTurn("ABF").BanTurn("ABF")), HasSubstr("ObjectID: 2, Another turn follows"));
  EXPECT_EQ(errors(Streets(kLadder).BanTurn("ABFE").BanTurn("CBF")),
            "SourceName: Turns, ObjectID: 1, One of the turn's interior edges is the first or last edge of a turn.\n");
  EXPECT_THAT(errors(Streets(kLadder).BanTurn("ABCGHD").BanTurn("ABFGHD")),
              HasSubstr("cannot be told from another path"));
}

TEST(Build, AFieldThatHasLeftASourceIsNamedWithTheSourceAndTheEarlierNetworkStays) {
  for (const auto& [table, field] : {std::pair(L"Turns", L"Edge1End"), std::pair(L"Streets", L"FT_Minutes")}) {
    const TestNetwork town = Streets(kLadder).BanTurn("ABF").Build();
    town.workspace()->OpenTable(table)->DeleteField(field);
    const Outcome refused = OutcomeOf([&] { town->Build(); });
    EXPECT_EQ(refused.code, store_error::kFieldNotFound);
    EXPECT_EQ(refused.description,
              ToUtf8(Format(LR"(There is no field "{}". The network reads it from its source "{}".)", field, table)));
    EXPECT_EQ(OpenNetworkDataset(town->CatalogPath())->ElementCount(ElementType::kTurn), 1);
  }
}

TEST(Build, StateFollowsBuildsAndEdits) {
  const TestNetwork town = Streets("A---B---C").Build();
  const Ref<NetworkDataset> earlier = OpenNetworkDataset(town->CatalogPath());
  EXPECT_EQ(town->State(), NetworkState::kBuilt);
  town->SourceTable(1)->GetRow(2)->Delete();
  EXPECT_EQ(town->State(), NetworkState::kStale);

  town->Build();
  EXPECT_EQ(town->State(), NetworkState::kBuilt);
  EXPECT_NE(town->BuildHash(), earlier->BuildHash());
  EXPECT_EQ(SizeOf(town.network()), std::pair(2, 1));
  EXPECT_EQ(SizeOf(earlier), std::pair(3, 2)) << "a reader keeps the build that it opened";
  EXPECT_TRUE(earlier->Refresh());
  EXPECT_EQ(SizeOf(earlier), std::pair(2, 1));

  NetworkSchema schema = town->schema();
  schema.travel_modes.pop_back();
  schema.service_area_index = true;  // which Build Network makes, not the build
  town->UpdateSchema(schema);
  EXPECT_EQ(town->State(), NetworkState::kBuilt);
  EXPECT_TRUE(town->schema().service_area_index);
  schema.attributes.push_back({.name = L"Fare"});
  town->UpdateSchema(schema);
  EXPECT_EQ(town->State(), NetworkState::kEmpty);
  EXPECT_FAILS(kNetworkNotBuilt, town->CreateForwardStar());

  town->Delete();
  EXPECT_FALSE(town.workspace()->Contains(L"Streets_ND") || town.workspace()->Contains(L"Streets_ND_Junctions"));
}

// Path costs tell a build from the one before it by its time alone, so a script that waits for the clock to show the
// next second must see its rebuild take that second, however soon after the second began it starts.
TEST(Build, ABuildThatBeginsAsASecondBeginsTakesThatSecond) {
  const TestNetwork town = Streets("A---B---C").Build();
  using std::chrono::system_clock;
  const auto seconds = [] { return system_clock::to_time_t(system_clock::now()); };
  const std::time_t before = seconds();
  std::time_t turned = before;
  while (turned == before) turned = seconds();
  town->Build();
  EXPECT_GE(town->BuildTime(), turned);
  EXPECT_GE(OpenNetworkDataset(town->CatalogPath())->BuildTime(), turned) << "as stored";
}

TEST(Build, RecordsTheRankOfTheLowestRoadsOfTheHierarchy) {
  const TestNetwork town = Streets(R"(
      A---B---C
          |
          D)")
                               .Hierarchy("ABC", 1)
                               .Hierarchy("BD", 2)
                               .Build();
  EXPECT_EQ(town->HierarchyTopRank(), 2);
  EXPECT_EQ(OpenNetworkDataset(town->CatalogPath())->HierarchyTopRank(), 2) << "stored with the build";
  NetworkSchema schema = town->schema();
  std::erase_if(schema.attributes, [](const NetworkAttribute& a) { return a.usage == AttributeUsage::kHierarchy; });
  town->UpdateSchema(schema);
  town->Build();
  EXPECT_EQ(town->HierarchyTopRank(), -1);
  EXPECT_EQ(BuildRecord::FromText(LR"({"hash": 7, "time": 1})").hierarchy_top_rank, -1) << "an older build";
}

TEST(Build, ACancelledOrUndoneBuildLeavesTheEarlierNetwork) {
  const TestNetwork town = Streets("A---B---C").Build();
  town->SourceTable(1)->GetRow(2)->Delete();
  const auto expect_earlier = [&] {
    const Ref<NetworkDataset> network = OpenNetworkDataset(town->CatalogPath());
    EXPECT_EQ(SizeOf(network), std::pair(3, 2));
    EXPECT_EQ(network->SourceTable(2)->RowCount(), 3);
  };
  for (const int polls : {0, 1}) {
    EXPECT_FAILS(E_ABORT, town->Build(Make<StopAfter>(polls)));
    expect_earlier();
  }
  {
    const EditScope undone(town.workspace());
    town->Build();
  }
  expect_earlier();
}

// Where every junction meets every other, the hierarchy of the turns outgrows any memory. Such a build fails with its
// reason before it takes the memory, not when the system ends it, and the earlier network stays. A limit of the
// address space plays the small computer, in a child of its own.
TEST(Build, ANetworkTooDenseForTheMemoryFailsWithItsReasonAndLeavesTheEarlierOne) {
  constexpr int kCorners = 90;
  const auto corner = [](int i) {
    const double angle = 2 * std::numbers::pi * i / kCorners;
    return Vertex{1000 * std::cos(angle), 1000 * std::sin(angle)};
  };
  Survey survey;
  for (int i = 0; i < kCorners; ++i) survey.Line(L"S", {corner(i), corner((i + 1) % kCorners)});
  const Ref<NetworkDataset> network = survey.Build("none", "<EdgeSource name='S'/>");
  for (int i = 0; i < kCorners; ++i) {
    for (int j = i + 2; j < kCorners; ++j) {
      if (j != (i + kCorners - 1) % kCorners) survey.Line(L"S", {corner(i), corner(j)});
    }
  }
  const int status = StatusOfChild([&] {
    uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlimit limit{.rlim_cur = pages * sysconf(_SC_PAGESIZE) + (64 << 20), .rlim_max = RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    const Outcome outcome = OutcomeOf([&] { network->Build(); });
    if (outcome.code != E_OUTOFMEMORY) _exit(1);
    if (outcome.description.find("cannot be built in the memory") == std::string::npos) _exit(2);
    _exit(SizeOf(network) == std::pair(kCorners, kCorners) ? 0 : 4);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

/// Lets the work go on, and counts how often it was asked.
class CountPolls final : public TrackCancel {
 public:
  bool Continue() override {
    ++polls_;
    return true;
  }
  int polls() const { return polls_; }

 private:
  int polls_ = 0;
};

// The files are written once the graph is made, the route index among them, which can take as long again. A cancel
// that comes meanwhile still leaves the earlier network.
TEST(Build, ACancelThatComesOnceTheGraphIsMadeLeavesTheEarlierNetwork) {
  const TestNetwork town = Streets("A---B---C").Build();
  town->SourceTable(1)->GetRow(2)->Delete();
  const auto making_the_graph = Make<CountPolls>();
  network_builder::BuildGraph(*town.workspace(), town->schema(), 1, making_the_graph.get());
  EXPECT_FAILS(E_ABORT, town->Build(Make<StopAfter>(making_the_graph->polls())));
  EXPECT_EQ(SizeOf(OpenNetworkDataset(town->CatalogPath())), std::pair(3, 2));
}

TEST(Build, ABuildClearsAwayTheDraftsOfAKilledOne) {
  const TestNetwork town = Streets("A---B---C").Build();
  const std::filesystem::path folder = town.workspace()->SideFile(L"x").parent_path();
  std::filesystem::path graph;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".graph") graph = entry.path();
  }
  ASSERT_FALSE(graph.empty());
  const std::string prefix = graph.native().substr(0, graph.native().size() - std::string("00000000.graph").size());
  const std::vector<std::filesystem::path> drafts = {graph.native() + ".4242-0.tmp", prefix + "deadbeef.graph.17-3.tmp",
                                                     prefix + "deadbeef.errors.txt.17-4.tmp"};
  const std::filesystem::path others = folder / "network-999-deadbeef.graph.17-5.tmp";
  for (const auto& file : drafts) WriteFile(file, "half a graph");
  WriteFile(others, "another network's");
  EXPECT_FAILS(E_ABORT, town->Build(Make<StopAfter>(0)));
  for (const auto& file : drafts) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_TRUE(std::filesystem::exists(others));
  EXPECT_EQ(SizeOf(OpenNetworkDataset(town->CatalogPath())), std::pair(3, 2));
}

/// The longest name of one step that `folder` takes, as the system says, or 255 where it does not say, as the writers
/// of files take it.
size_t NameLimitOf(const std::filesystem::path& folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// Beside a database of a long name a draft keeps only a start of its file's name, which may show some of the hash, none
// of it, or end within the prefix; the drafts go all the same, and those of other files with the same start stay.
TEST(Build, ABuildClearsAwayTheDraftsOfAKilledOneThatKeepOnlyAStartOfTheirNames) {
  const TemporaryFolder folder;
  const size_t limit = NameLimitOf(folder.path());
  if (limit < 64) GTEST_SKIP() << "The temporary folder takes names of " << limit << " bytes.";
  // The prefix leaves room for the longest name of a build's files, and for a network ID of two digits.
  constexpr size_t kLongestEnd = std::string_view("00000000.errors.txt").size();
  const size_t database = limit - kLongestEnd - std::string_view("-side.network-00-").size();
  const TestNetwork town =
      Streets("A---B---C").Build(CreateWorkspace(PathText(folder.path() / (std::string(database - 5, 'n') + ".gpkg"))));
  const BuildFiles files(*town.workspace(), town->Id());
  const std::string graph = files.GraphPath(0).filename();
  const std::string prefix = graph.substr(0, graph.size() - std::string_view("00000000.graph").size());
  ASSERT_LE(prefix.size() + kLongestEnd, limit);
  // A writer's own part that leaves room for `kept` bytes of the file's name.
  const auto draft_of = [&](const std::filesystem::path& file, size_t kept) {
    const size_t own = limit - kept - std::string_view("~00000000").size();
    return PathBeside(file, "." + std::string(own - std::string_view(".-0.tmp").size(), '4') + "-0.tmp");
  };
  std::vector<std::filesystem::path> drafts, others;
  for (const size_t kept : {prefix.size() + 2, prefix.size(), prefix.size() - 4}) {
    drafts.push_back(draft_of(files.GraphPath(0xdeadbeef), kept));
    drafts.push_back(draft_of(files.HierarchyPath(0x0badcafe), kept));
    drafts.push_back(draft_of(files.ErrorPath(0x12345678), kept));
  }
  others.push_back(draft_of(files.GraphPath(0xdeadbeef).native() + ".old", prefix.size() + 2));
  others.push_back(folder.path() / (prefix + "de~12345678.17-3"));
  for (const auto& file : drafts) {
    ASSERT_NE(file.filename().native().find('~'), std::string::npos) << file;
    WriteFile(file, "half a graph");
  }
  for (const auto& file : others) WriteFile(file, "another file's");
  EXPECT_FAILS(E_ABORT, town->Build(Make<StopAfter>(0)));
  for (const auto& file : drafts) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  for (const auto& file : others) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_EQ(SizeOf(OpenNetworkDataset(town->CatalogPath())), std::pair(3, 2));
}

// Beside a database of a name so long that the folder takes the name of the hierarchy but not the usual one of the
// errors file, a build that has errors writes them under a shorter name with the build's hash. The next build clears
// that file away, and the draft of it that a killed writer left.
TEST(Build, ErrorsBesideADatabaseOfALongNameGoUnderAShorterName) {
  const TemporaryFolder folder;
  const size_t limit = NameLimitOf(folder.path());
  if (limit < 64) GTEST_SKIP() << "The temporary folder takes names of " << limit << " bytes.";
  const size_t database =
      limit - std::string_view("00000000.hierarchy").size() - std::string_view("-side.network-1-").size();
  const std::filesystem::path file = folder.path() / (std::string(database - 5, 'n') + ".gpkg");
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(file)));
  DamageStoredShape(file, "Streets", 2);
  const Ref<NetworkDataset> network = OpenNetworkDataset(town->CatalogPath());
  network->Build();
  EXPECT_EQ(BuildErrors(*network), "SourceName: Streets, ObjectID: 2, A stored shape is damaged.\n");
  const std::filesystem::path errors = network->BuildErrorFile();
  const std::string graph = BuildFiles(*network->GetWorkspace(), network->Id()).GraphPath(network->BuildHash());
  EXPECT_LE(errors.filename().native().size(), limit);
  EXPECT_TRUE(errors.native().starts_with(graph.substr(0, graph.size() - std::string_view(".graph").size()))) << errors;
  const std::filesystem::path draft = PathBeside(errors, ".17-3.tmp");
  WriteFile(draft, "half the errors");
  network->Build();
  EXPECT_NE(network->BuildErrorFile(), errors);
  EXPECT_FALSE(std::filesystem::exists(errors));
  EXPECT_FALSE(std::filesystem::exists(draft)) << draft;
  EXPECT_EQ(BuildErrors(*network), "SourceName: Streets, ObjectID: 2, A stored shape is damaged.\n");
}

TEST(Build, ADamagedStoredShapeIsNamedAndSkipped) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "town.gpkg";
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(file)));
  DamageStoredShape(file, "Streets", 2);
  const Ref<NetworkDataset> network = OpenNetworkDataset(town->CatalogPath());
  EXPECT_THAT(OutcomeOf([&] { network->SourceTable(1)->GetRow(2); }).description,
              HasSubstr("The row with the ID 2 in \"Streets\" cannot be read. A stored shape is damaged."));
  network->Build();
  EXPECT_EQ(BuildErrors(*network), "SourceName: Streets, ObjectID: 2, A stored shape is damaged.\n");
  EXPECT_EQ(SizeOf(network), std::pair(2, 1));
}

// SQLite lets another program store a text in a column of numbers. Where the network reads it, the street is listed
// with the field and skipped, where its value was taken as 0.
TEST(Build, AStreetWithATextInAColumnOfNumbersIsNamedWithItsFieldAndSkipped) {
  const TemporaryFolder folder;
  const std::filesystem::path city = folder.path() / "city.lms";
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(city)));
  const auto edit = [&](const std::string& sql) {
    const std::string command = "ogrinfo -q " + ShellWord(city / "data.gpkg") + " -sql \"" + sql + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
  };
  // A field that the network does not read keeps no street out.
  edit("ALTER TABLE Streets ADD COLUMN Lanes MEDIUMINT");
  edit("UPDATE Streets SET Lanes = 'two' WHERE Name = 'AB'");
  edit("UPDATE Streets SET RoadClass = 'abc' WHERE Name = 'BC'");
  town->Build();
  EXPECT_EQ(BuildErrors(*town.network()),
            "SourceName: Streets, ObjectID: 2, The value \"abc\" does not suit the field \"RoadClass\".\n");
  EXPECT_EQ(SizeOf(town.network()), std::pair(2, 1));
}

// GDAL keeps shapes of several types, as from a GeoJSON file of streets and squares, in a table of no one type, which
// takes the type of its first shape. A square was a loop of street there, a line a junction at its first vertex and
// a point a street of no length.
TEST(Build, AShapeOfAnotherTypeThanItsSourceTakesIsNamedAndSkipped) {
  const TemporaryFolder folder;
  const std::filesystem::path city = folder.path() / "city.lms";
  std::filesystem::create_directory(city);
  const auto bring = [&](std::string_view table, std::string_view features) {
    const std::filesystem::path file = folder.path() / (std::string(table) + ".geojson");
    WriteFile(file, R"({"type": "FeatureCollection", "features": [)" + std::string(features) + "]}");
    ASSERT_TRUE(CopyWithGdal(file, city, table));
  };
  const auto feature = [](std::string_view type, std::string_view coordinates) {
    return R"({"type": "Feature", "properties": {}, "geometry": {"type": ")" + std::string(type) +
           R"(", "coordinates": )" + std::string(coordinates) + "}}";
  };
  bring("Streets", feature("LineString", "[[0, 0], [10, 0]]") + "," +
                       feature("Polygon", "[[[10, 0], [20, 0], [20, 10], [10, 0]]]") + "," +
                       feature("Point", "[20, 0]") + "," + feature("LineString", "[[10, 0], [10, 10], [20, 10]]"));
  bring("Crossings", feature("Point", "[30, 30]") + "," + feature("LineString", "[[10, 10], [10, 20]]"));
  const Ref<NetworkDataset> network = CreateNetworkDatasetFromTemplate(
      *OpenWorkspace(PathText(city))->OpenFeatureDataset(L"main"),
      "<NetworkDataset name='N'><Sources><EdgeSource name='Streets'/><JunctionSource name='Crossings' "
      "connectivity='override'/></Sources><Attributes/></NetworkDataset>");
  network->Build();
  EXPECT_EQ(BuildErrors(*network),
            "SourceName: Streets, ObjectID: 2, The geometry is a polygon, not a line.\n"
            "SourceName: Streets, ObjectID: 3, The geometry is a point, not a line.\n"
            "SourceName: Crossings, ObjectID: 2, The geometry is a line, not a point.\n");
  EXPECT_EQ(SizeOf(network), std::pair(4, 2));
  EXPECT_EQ(network->EdgesOfFeature(1, 4).size(), 1u) << "no junction in the middle of the last street";
}

// Every form of line that a table of lines may hold is a street: plain, multipart, curved, or a collection of lines,
// whatever type GDAL gives the table.
TEST(Build, TakesALineInEachFormThatATableOfLinesHolds) {
  for (const std::string_view type : {"", "MULTICURVE", "COMPOUNDCURVE"}) {
    SCOPED_TRACE(type);
    const TemporaryFolder folder;
    const std::filesystem::path city = folder.path() / "city.lms";
    std::filesystem::create_directory(city);
    const std::filesystem::path file = folder.path() / "streets.csv";
    WriteFile(file,
              "id,WKT\n"
              "1,\"LINESTRING (0 0,10 0)\"\n"
              "2,\"MULTILINESTRING ((10 0,10 10),(10 10,20 10))\"\n"
              "3,\"CIRCULARSTRING (20 10,25 15,30 10)\"\n"
              "4,\"COMPOUNDCURVE ((30 10,40 10),CIRCULARSTRING (40 10,45 15,50 10))\"\n"
              "5,\"MULTICURVE ((50 10,60 10))\"\n"
              "6,\"GEOMETRYCOLLECTION (LINESTRING (60 10,70 10))\"\n"
              "7,\"LINESTRING Z (70 10 0,80 10 0)\"\n");
    ASSERT_TRUE(CopyWithGdal(file, city, "Streets", type.empty() ? "" : "-nlt " + std::string(type) + " "));
    const Ref<NetworkDataset> network = CreateNetworkDatasetFromTemplate(
        *OpenWorkspace(PathText(city))->OpenFeatureDataset(L"main"),
        "<NetworkDataset name='N'><Sources><EdgeSource name='Streets'/></Sources><Attributes/></NetworkDataset>");
    network->Build();
    EXPECT_EQ(BuildErrors(*network), "");
    // The two parts of the multipart line are two edges that meet at (10, 10).
    EXPECT_EQ(SizeOf(network), std::pair(9, 8));
  }
}

// GDAL writes a time that knows its offset from UTC with that offset. An expression reads it as its moment in UTC,
// where it read as None.
TEST(Build, ATimeWithItsOffsetIsReadAtItsMomentInUtc) {
  const TemporaryFolder folder;
  const std::filesystem::path city = folder.path() / "city.lms";
  std::filesystem::create_directory(city);
  const std::filesystem::path file = folder.path() / "streets.csv";
  WriteFile(file,
            "WKT,Opened\n"
            "\"LINESTRING (0 0,10 0)\",2024-03-05T08:30:00+02:00\n"
            "\"LINESTRING (10 0,20 0)\",2024-03-05T06:30:00Z\n");
  WriteFile(folder.path() / "streets.csvt", "WKT,DateTime\n");
  ASSERT_TRUE(CopyWithGdal(file, city, "Streets"));
  const Ref<NetworkDataset> network = CreateNetworkDatasetFromTemplate(
      *OpenWorkspace(PathText(city))->OpenFeatureDataset(L"main"),
      "<NetworkDataset name='N'><Sources><EdgeSource name='Streets'/></Sources><Attributes><Descriptor name='Hour' "
      "type='double'><Field source='Streets'>!Opened! % 1 * 24</Field></Descriptor></Attributes></NetworkDataset>");
  network->Build();
  EXPECT_EQ(BuildErrors(*network), "");
  const int32_t hour = network->schema().FindAttribute(L"Hour")->id;
  for (const int64_t street : {1, 2}) {
    EXPECT_NEAR(network->values().Value(network->EdgesOfFeature(1, street).at(0), hour), 6.5, 1e-9) << street;
  }
}

// The build reads no more of its sources than the network uses, yet every field that an attribute reads comes to it,
// whatever its source, direction or usage: one left out would read as null.
TEST(Build, EveryFieldThatAnAttributeReadsComesToTheBuild) {
  const TestNetwork town = Streets(R"(
      A---B---C
          |
          D)")
                               .Minutes("AB", 3)
                               .OneWay("BC")
                               .Hierarchy("AB", 2)
                               .RoadClass("AB", 4)
                               .MaxHeight("AB", 3.5)
                               .Toll("BD")
                               .TurnMinutes("ABD", 0.5)
                               .BanTurn("DBA")
                               .JunctionMinutes('B', 0.25)
                               .Build();
  const AttributeValues& values = town->values();
  const auto edge = [&](std::string_view letters, std::wstring_view attribute) {
    return values.Value(town.EdgeOf(letters), town.AttributeId(attribute));
  };
  const auto turn = [&](int id, std::wstring_view attribute) {
    return values.Value(town->TurnById(id), town.AttributeId(attribute));
  };
  EXPECT_EQ(edge("AB", L"Minutes"), 3);
  EXPECT_EQ(edge("BA", L"Minutes"), 3);
  EXPECT_EQ(edge("BC", L"Oneway"), 0);
  EXPECT_EQ(edge("CB", L"Oneway"), 1);
  EXPECT_EQ(edge("AB", L"Hierarchy"), 2);
  EXPECT_EQ(edge("AB", L"RoadClass"), 4);
  EXPECT_EQ(edge("AB", L"MaxHeight"), 3.5);
  EXPECT_EQ(edge("BD", L"Toll"), 1);
  EXPECT_EQ(edge("AB", L"Toll"), 0);
  EXPECT_EQ(turn(1, L"Minutes"), 0.5);
  EXPECT_EQ(turn(2, L"TurnRestriction"), 1);
  EXPECT_EQ(turn(1, L"TurnRestriction"), 0);
  EXPECT_EQ(values.Value(town.JunctionOf('B'), town.AttributeId(L"Minutes")), 0.25);
}

TEST(Build, EachPartOfALineIsAnEdgeWithItsShareOfTheCost) {
  const Ref<Geometry> broken = MakePolyline({{0, 0}, {10, 0}});
  broken->AddParts(*MakePolyline({{50, 0}, {80, 0}}));
  const auto network = Survey()
                           .Shape(L"S", broken)
                           .Line(L"S", {{50, 0}, {50, 9}})
                           .Build("none", "<EdgeSource name='S'/>",
                                  "<Cost name='M' units='Meters'><Field source='S'>!Shape!</Field></Cost>");
  EXPECT_EQ(SizeOf(network), std::pair(5, 3));
  const Edge first = network->EdgeAt(1, 1, 0.1), second = network->EdgeAt(1, 1, 0.5);
  EXPECT_EQ(second.FromPosition(), 0.25);
  EXPECT_EQ(network->values().Value(first, 1), 10);
  EXPECT_EQ(network->values().Value(second, 1), 30);
  EXPECT_EQ(first.ToJunction().EdgeCount(), 1);
  EXPECT_EQ(second.FromJunction(), network->EdgeAt(1, 2, 0).FromJunction());
}

TEST(Build, SourcesInDifferentCoordinateSystemsAreRefused) {
  const TemporaryFolder folder;
  const Ref<Workspace> city = CreateWorkspace(PathText(folder.path() / "city.lms"));
  const Ref<FeatureDataset> dataset = city->CreateFeatureDataset(L"Transport", SpatialReference::FromCode(32632));
  dataset->CreateTable({L"Roads", {MakeShapeField({GeometryType::kPolyline})}});
  city->CreateTable({L"Rails", {MakeShapeField({GeometryType::kPolyline, SpatialReference::Wgs84()})}});
  const Outcome refused = OutcomeOf([&] {
    CreateNetworkDatasetFromTemplate(*dataset,
                                     "<NetworkDataset name='N' elevation='none'><Sources><EdgeSource name='Roads'/>"
                                     "<EdgeSource name='Rails'/></Sources></NetworkDataset>");
  });
  EXPECT_THAT(refused.description, HasSubstr(R"("Roads" and "Rails" have different coordinate systems)"));
  EXPECT_FALSE(city->Contains(L"N"));
}

TEST(Build, AnEditByGdalMakesTheNetworkStale) {
  const TemporaryFolder folder;
  const std::filesystem::path city = folder.path() / "city.lms";
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(city)));
  ASSERT_EQ(town->State(), NetworkState::kBuilt);
  const std::string edit =
      "ogrinfo -q " + ShellWord(city / "data.gpkg") + " -sql \"DELETE FROM Streets WHERE Name = 'BC'\"";
  ASSERT_EQ(std::system(edit.c_str()), 0);
  EXPECT_EQ(town->State(), NetworkState::kStale);
  town->Build();
  EXPECT_EQ(town->State(), NetworkState::kBuilt);
  EXPECT_EQ(SizeOf(town.network()), std::pair(2, 1));
}

TEST(Build, TheProgressorRunsFromStartToEndAndIsGivenBack) {
  std::vector<StepProgressor::State> shown;
  const auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) {
    if (state.visible) shown.push_back(state);
  });
  const auto track_cancel = Make<TrackCancel>(progressor);
  Streets("A---B").Build()->Build(track_cancel);
  ASSERT_GT(shown.size(), 2u);
  EXPECT_EQ(shown[1].message, L"Reading Streets");
  EXPECT_EQ(shown.back().position, shown.back().maximum);
  EXPECT_LT(shown[shown.size() - 2].position, shown.back().maximum);
  EXPECT_FALSE(progressor->Current().visible);
  EXPECT_EQ(track_cancel->Progressor(), progressor);
}

TEST(NetworkDataset, KeepsTheMetadataOfItsServiceAreaIndexUnderItsNumber) {
  const TemporaryFolder folder;
  const TestNetwork town = Streets("A---B").Build(CreateWorkspace(PathText(folder.path() / "town.lms")));
  EXPECT_EQ(town->ServiceAreaIndexMetadata(), nullptr);
  town->StoreServiceAreaIndexMetadata(*PropertySet::Of({{L"TS1 meters", 25.0}, {L"BLOBFields", L"TS1"}}));
  const Ref<PropertySet> found = OpenNetworkDataset(town->CatalogPath())->ServiceAreaIndexMetadata();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetProperty(L"TS1 meters"), Variant(25.0));
  EXPECT_EQ(found->GetProperty(L"BLOBFields"), Variant(L"TS1"));

  // Indexes stored before are found by this name.
  const std::wstring document = L"ND_" + std::to_wstring(town->Id()) + L"_SAI";
  EXPECT_TRUE(town.workspace()->FindDocument(document));
  town.workspace()->PutDocument(document, std::wstring_view(L"<Damaged"));
  EXPECT_EQ(town->ServiceAreaIndexMetadata(), nullptr);
}

/// "A---B---C" in a database of its own, with a route index and a cache table for live feeds.
TestNetwork IndexedTown(const TemporaryFolder& folder) {
  return Streets("A---B---C")
      .Adapt([](NetworkSchema& schema, Workspace&) {
        schema.indexed_travel_modes = {L"Driving Time"};
        schema.live_feed_settings = LR"({"feedIds": ["town"], "attributeMapping": {"distanceCost": "Meters"}})";
      })
      .Build(CreateWorkspace(PathText(folder.path() / "town.lms")));
}

/// A file as the fast-traffic display of the network leaves it.
std::filesystem::path WriteFastTrafficRows(const NetworkDataset& network) {
  std::filesystem::create_directories(network.FastTrafficFolder());
  const std::filesystem::path rows = network.FastTrafficFolder() / "Traffic_Rows_";
  WriteFile(rows, "TXFTROWS");
  return rows;
}

// The files of its build, its route index and its fast-traffic display, its display class, and the tables and
// metadata of its service-area index and of its OpenLR cache, which are known by its name or its number, go with a
// deleted network, however it is deleted; another network's index and a table of another name stay.
TEST(NetworkDataset, TakesWhatIsItsOwnWithItWhenItIsDeleted) {
  const std::pair<const char*, void (*)(const TestNetwork&)> ways[] = {
      {"by itself", [](const TestNetwork& town) { town->Delete(); }},
      {"by its workspace", [](const TestNetwork& town) { town.workspace()->DeleteDataset(L"Streets_ND"); }},
      {"with its feature dataset", [](const TestNetwork& town) { town.workspace()->DeleteDataset(L"main"); }},
  };
  for (const auto& [way, remove] : ways) {
    SCOPED_TRACE(way);
    const TemporaryFolder folder;
    const TestNetwork town = IndexedTown(folder);
    Workspace& workspace = *town.workspace();
    const BuildFiles build(workspace, town->Id());
    const std::filesystem::path index = GetRouteIndexBasePath(*town.network());
    std::vector<std::filesystem::path> files{build.GraphPath(town->BuildHash()), build.HierarchyPath(town->BuildHash()),
                                             WriteFastTrafficRows(*town.network())};
    for (const std::string_view extension : kRouteIndexExtensions) files.push_back(RouteIndexFile(index, extension));
    for (const std::filesystem::path& file : files) ASSERT_TRUE(std::filesystem::exists(file)) << file;
    const std::wstring number = std::to_wstring(town->Id());
    const std::wstring own = L"ND_" + number + L"_Streets_SAI", other = L"ND_" + number + L"1_Streets_SAI",
                       unlike = L"ND_" + number + L"_Streets_SAIL", cache = OpenLrCacheTableName(town->Id());
    ASSERT_TRUE(workspace.Contains(cache));
    for (const std::wstring& name : {own, other, unlike}) {
      workspace.CreateTable({.name = name, .fields = {MakeIdField(L"OID"), MakeShapeField({GeometryType::kPolygon})}});
    }
    const std::wstring display = town->schema().FastTrafficName();
    workspace.CreateTable(
        {.name = display, .fields = {MakeIdField(L"OID"), MakeShapeField({GeometryType::kPolyline})}});
    town->StoreServiceAreaIndexMetadata(*PropertySet::Of({{L"BLOBFields", L"TS1"}}));

    remove(town);
    for (const std::filesystem::path& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_FALSE(std::filesystem::exists(index.parent_path())) << "an empty folder of indexes";
    EXPECT_FALSE(std::filesystem::exists(town->FastTrafficFolder()));
    for (const std::wstring& gone :
         {std::wstring(L"Streets_ND"), std::wstring(L"Streets_ND_Junctions"), display, own, cache}) {
      EXPECT_FALSE(workspace.Contains(gone)) << gone;
    }
    EXPECT_TRUE(workspace.Contains(other));
    EXPECT_TRUE(workspace.Contains(unlike));
    EXPECT_EQ(workspace.FindStoredDocument(L"ND_" + number + L"_SAI"), std::nullopt);
  }
}

// A network made under the name of one that its workspace deleted, from another template, is built and searched as it
// is, and finds nothing of the other's.
TEST(NetworkDataset, OneMadeUnderTheNameOfADeletedOneStartsAfresh) {
  const TemporaryFolder folder;
  const TestNetwork town = IndexedTown(folder);
  Workspace& workspace = *town.workspace();
  const Junction a = town.JunctionOf('A'), c = town.JunctionOf('C');
  const std::pair<double, double> from{a.X(), a.Y()}, to{c.X(), c.Y()};
  const std::filesystem::path index = GetRouteIndexBasePath(*town.network());
  WriteFastTrafficRows(*town.network());
  workspace.DeleteDataset(L"Streets_ND");

  NetworkSchema schema = town->schema();
  schema.indexed_travel_modes.clear();
  schema.live_feed_settings.clear();
  std::erase_if(schema.travel_modes, [](const TravelModeSettings& mode) { return mode.name == L"Driving Distance"; });
  const Ref<NetworkDataset> again = CreateNetworkDataset(*workspace.OpenFeatureDataset(L"main"), schema);
  again->Build();
  EXPECT_EQ(SizeOf(again), std::pair(3, 2));
  EXPECT_EQ(again->schema().travel_modes.size(), schema.travel_modes.size());
  for (const std::string_view extension : kRouteIndexExtensions) {
    EXPECT_FALSE(std::filesystem::exists(RouteIndexFile(index, extension))) << extension;
  }
  EXPECT_FALSE(std::filesystem::exists(again->FastTrafficFolder()));

  const auto junction_at = [&](std::pair<double, double> place) {
    for (ElementId id = 1; id <= again->ElementCount(ElementType::kJunction); ++id) {
      const Junction junction = again->JunctionById(id);
      if (std::pair(junction.X(), junction.Y()) == place) return junction;
    }
    return Junction();
  };
  const StarPlace goal{junction_at(to)};
  const Ref<ForwardStar> star = again->CreateForwardStar();
  const int32_t minutes = again->schema().Attribute(L"Minutes").id;
  EXPECT_DOUBLE_EQ(SearchOverStar(*star, minutes, {junction_at(from)}, {&goal, 1})[0], 2) << "A to C";
}

// A dataset that only shares a name with what a network keeps beside it stays when the network is deleted, also where
// the network's own class of that name is gone.
TEST(NetworkDataset, LeavesAFeatureDatasetNamedLikeItsJunctionsWhenItIsDeleted) {
  const TemporaryFolder folder;
  const TestNetwork town = IndexedTown(folder);
  Workspace& workspace = *town.workspace();
  workspace.CreateFeatureDataset(L"Streets_ND_Junctions", nullptr);
  workspace.CreateTable({.name = L"Keep", .fields = {MakeIdField(L"OID")}, .feature_dataset = L"Streets_ND_Junctions"});
  workspace.DeleteDataset(L"Streets_ND_Junctions", DatasetType::kFeatureClass);

  workspace.DeleteDataset(L"Streets_ND");
  EXPECT_TRUE(workspace.Contains(L"Streets_ND_Junctions", DatasetType::kFeatureDataset));
  EXPECT_TRUE(workspace.Contains(L"Keep"));
  EXPECT_FALSE(workspace.Contains(L"Streets_ND"));
}

// A network whose record cannot be read any more is deleted all the same, with what it keeps beside it, and one of its
// name can be made again.
TEST(NetworkDataset, OneWithADamagedRecordIsDeletedByItsWorkspace) {
  const TemporaryFolder folder;
  const TestNetwork town = IndexedTown(folder);
  Workspace& workspace = *town.workspace();
  const NetworkSchema schema = town->schema();
  const std::filesystem::path rows = WriteFastTrafficRows(*town.network());
  const std::filesystem::path graph = BuildFiles(workspace, town->Id()).GraphPath(town->BuildHash());
  const std::filesystem::path index = RouteIndexFile(GetRouteIndexBasePath(*town.network()), kRouteIndexExtensions[0]);
  DatasetRecord record = *workspace.FindRecord(L"Streets_ND");
  record.definition = L"<Damaged";
  workspace.PutRecord(record);

  workspace.DeleteDataset(L"Streets_ND");
  for (const std::wstring& gone : {std::wstring(L"Streets_ND"), OpenLrCacheTableName(record.id)}) {
    EXPECT_FALSE(workspace.Contains(gone)) << gone;
  }
  for (const std::filesystem::path& file : {rows, graph, index}) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_NO_THROW(CreateNetworkDataset(*workspace.OpenFeatureDataset(L"main"), schema)->Build());
}

// Deleted inside an edit session, a network held elsewhere comes back whole when the session is undone, and goes
// when it is saved.
TEST(NetworkDataset, DeletedByItsWorkspaceInAnEditSessionFollowsTheSession) {
  const TemporaryFolder folder;
  const TestNetwork town = IndexedTown(folder);
  Workspace& workspace = *town.workspace();
  const NetworkSchema schema = town->schema();

  workspace.StartEditing();
  workspace.DeleteDataset(L"Streets_ND");
  EXPECT_FALSE(workspace.Contains(L"Streets_ND"));
  workspace.StopEditing(false);
  ASSERT_TRUE(workspace.Contains(L"Streets_ND"));
  EXPECT_TRUE(workspace.Contains(L"Streets_ND_Junctions"));
  EXPECT_EQ(SizeOf(OpenNetworkDataset(workspace, L"Streets_ND")), std::pair(3, 2));

  workspace.StartEditing();
  workspace.DeleteDataset(L"Streets_ND");
  workspace.StopEditing(true);
  EXPECT_FALSE(workspace.Contains(L"Streets_ND"));
  EXPECT_FALSE(workspace.Contains(L"Streets_ND_Junctions"));
  EXPECT_NO_THROW(CreateNetworkDataset(*workspace.OpenFeatureDataset(L"main"), schema)->Build());
}

// The files of the build that an edit session began with stay until the session is saved, whatever is built or
// deleted inside it: undone, the session brings that build back whole.
TEST(NetworkDataset, BuiltAgainOrDeletedInAnEditSessionThatIsUndoneKeepsTheBuildItBeganWith) {
  const std::function<void(NetworkDataset&)> changes[] = {
      [](NetworkDataset& network) {
        network.Build();
        network.Build();
      },
      [](NetworkDataset& network) {
        network.Build();
        network.Delete();
      },
  };
  for (const auto& change : changes) {
    const TemporaryFolder folder;
    const TestNetwork town = IndexedTown(folder);
    Workspace& workspace = *town.workspace();
    const uint32_t began_with = town->BuildHash();
    workspace.StartEditing();
    change(*OpenNetworkDataset(workspace, L"Streets_ND"));
    workspace.StopEditing(false);
    const Ref<NetworkDataset> network = OpenNetworkDataset(workspace, L"Streets_ND");
    EXPECT_EQ(network->BuildHash(), began_with);
    // This process still has the graph open; another would not find it.
    const BuildFiles files(workspace, network->Id());
    EXPECT_TRUE(std::filesystem::exists(files.GraphPath(began_with)));
    EXPECT_TRUE(std::filesystem::exists(files.HierarchyPath(began_with)));
    // The next build outside a session keeps only its own.
    network->Build();
    int graphs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(files.GraphPath(0).parent_path()))
      graphs += entry.path().extension() == ".graph" ? 1 : 0;
    EXPECT_EQ(graphs, 1);
  }
}

}  // namespace
}  // namespace kovu::test
