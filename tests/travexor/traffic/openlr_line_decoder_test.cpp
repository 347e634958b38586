#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/geometry/projection.h"
#include "platform/geometry/spatial_reference.h"
#include "tests/support/streets/streets.h"
#include "travexor/traffic/openlr/config/traffic_config.h"
#include "travexor/traffic/openlr/decode/data_access.h"
#include "travexor/traffic/openlr/decode/line_decoder.h"
#include "travexor/traffic/openlr/decode/route_search.h"

namespace kovu::openlr {
namespace {

using kovu::test::Streets;
using kovu::test::TestNetwork;

// Road class from the streets' RoadClass, form of way from their hierarchy level (3, a single carriageway, by
// default), traffic where the one-way rule allows it.
void AddTrafficAttributes(NetworkSchema& schema, Workspace&) {
  const auto descriptor = [](std::wstring name, AttributeDataType type, std::vector<EvaluatorAssignment> evaluators) {
    return NetworkAttribute{
        .name = std::move(name), .usage = AttributeUsage::kDescriptor, .data_type = type, .evaluators = evaluators};
  };
  const auto field = [](std::wstring expression, EdgeDirection direction = EdgeDirection::kNone) {
    return EvaluatorAssignment{.source = L"Streets", .direction = direction, .evaluator = FieldEvaluator{expression}};
  };
  schema.attributes.push_back(descriptor(L"FRC", AttributeDataType::kInteger, {field(L"!RoadClass!")}));
  schema.attributes.push_back(descriptor(L"FOW", AttributeDataType::kInteger, {field(L"!Hierarchy!")}));
  schema.attributes.push_back(descriptor(L"TrafficAllowed", AttributeDataType::kBoolean,
                                         {field(L"0 if !Oneway! in (\"TF\", \"N\") else 1", EdgeDirection::kAlong),
                                          field(L"0 if !Oneway! in (\"FT\", \"N\") else 1", EdgeDirection::kAgainst)}));
}

NetworkTrafficConfig TownTraffic() {
  return {.fow = L"FOW", .frc = L"FRC", .traffic_allowed = L"TrafficAllowed", .distance_cost = L"Meters"};
}

// Each street is 200 m long, so that no junction is within the 100 m in which candidates are sought around another.
constexpr std::string_view kTown = R"(
    A-------B-------C-------D
            |       |
            |       |
            |       |
            E-------F)";

/// A drawn town with the attributes that decoding reads, and what a test needs to write locations on it.
class Town {
 public:
  explicit Town(Streets streets = Streets(kTown))
      : network_(streets.Adapt(AddTrafficAttributes).Build()),
        access_(std::make_shared<DataAccess>(network_.network(), TownTraffic())) {}

  const std::shared_ptr<DataAccess>& access() const { return access_; }
  const TestNetwork& network() const { return network_; }

  /// The line key of a street in the direction of its letters, such as "BA".
  int64_t Key(std::string_view letters) const {
    const Edge edge = network_.EdgeOf(letters);
    return LineKeyOf(edge.Id(), !edge.IsAlong());
  }
  Line LineOf(std::string_view letters) const {
    const Edge edge = network_.EdgeOf(letters);
    return {.key = Key(letters), .start_node = edge.FromJunction().Id(), .end_node = edge.ToJunction().Id()};
  }

  /// In WGS 84: at a letter, or a fraction of the way along a street.
  LonLat At(char letter) const { return Wgs84(*network_.Point(letter)); }
  LonLat Along(std::string_view letters, double fraction) const { return Wgs84(*network_.Point(letters, fraction)); }

  /// Decodes a location whose points are at these places.
  DecodedLocation Decode(LineLocation location) const {
    location.text = "location";
    for (size_t i = 0; i < location.points.size(); ++i) {
      location.points[i].index = static_cast<uint32_t>(i + 1);
      location.points[i].is_last = i + 1 == location.points.size();
    }
    return LineDecoder(access_).Decode(DecoderParameters(), location);
  }

  std::vector<int64_t> KeysOf(const std::vector<CoveredLine>& lines) const {
    std::vector<int64_t> keys;
    for (const CoveredLine& line : lines) keys.push_back(line.line_key);
    return keys;
  }
  std::vector<int64_t> Keys(const std::vector<std::string_view>& streets) const {
    std::vector<int64_t> keys;
    for (const std::string_view street : streets) keys.push_back(Key(street));
    return keys;
  }

 private:
  static LonLat Wgs84(const Geometry& point) {
    const Vertex vertex =
        Projected(point.Vertices().front(), point.GetSpatialReference().get(), SpatialReference::Wgs84().get());
    return {vertex.x, vertex.y};
  }

  TestNetwork network_;
  std::shared_ptr<DataAccess> access_;
};

constexpr double kEast = 90;
constexpr double kSouth = 180;
constexpr double kWest = 270;
constexpr double kNorth = 0;

/// A point of road class 1 and form of way 3, as the town's streets are. The last point's bearing looks back along the
/// location.
LocationReferencePoint Point(LonLat at, double bearing, int32_t dnp = 0) {
  return {.frc = 1, .fow = 3, .lon = at.x, .lat = at.y, .bearing = bearing, .dnp = dnp, .lfrcnp = 1};
}

LineLocation Through(std::vector<LocationReferencePoint> points) { return {.points = std::move(points)}; }

TEST(OpenLrLineDecoder, FollowsTheRouteBetweenPointsAtJunctions) {
  const Town town;
  struct Case {
    const char* name;
    std::vector<LocationReferencePoint> points;
    std::vector<std::string_view> streets;
  };
  const Case cases[] = {
      {"straight on", {Point(town.At('A'), kEast, 600), Point(town.At('D'), kWest)}, {"AB", "BC", "CD"}},
      {"round the corner", {Point(town.At('A'), kEast, 400), Point(town.At('E'), kNorth)}, {"AB", "BE"}},
      {"against the digitized direction", {Point(town.At('D'), kWest, 400), Point(town.At('B'), kEast)}, {"DC", "CB"}},
      {"through an intermediate point",
       {Point(town.At('A'), kEast, 200), Point(town.At('B'), kSouth, 400), Point(town.At('F'), kWest)},
       {"AB", "BE", "EF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedLocation decoded = town.Decode(Through(c.points));
    ASSERT_TRUE(decoded.IsMatched());
    EXPECT_EQ(town.KeysOf(decoded.lines), town.Keys(c.streets));
    for (const CoveredLine& line : decoded.lines) {
      EXPECT_EQ(line.start_fraction, 0.0);
      EXPECT_EQ(line.end_fraction, 1.0);
      EXPECT_EQ(line.length_meters, 200);
    }
    EXPECT_EQ(decoded.route_paths.size(), c.points.size());
    EXPECT_TRUE(decoded.route_paths.back().empty());
  }
}

TEST(OpenLrLineDecoder, TheBearingChoosesAmongTheLinesOfAJunction) {
  const Town town;
  const std::vector<CandidateNode> nodes = FindCandidateNodes(Point(town.At('B'), kSouth), {}, *town.access());
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(nodes.front().distance_m, 0);
  EXPECT_EQ(FindCandidateLines(Point(town.At('B'), kSouth), false, nodes, {}, town.access()).front().line.key,
            town.Key("BE"));
  EXPECT_EQ(FindCandidateLines(Point(town.At('B'), kEast), false, nodes, {}, town.access()).front().line.key,
            town.Key("BC"));
  // The last point takes the lines that end at its junction, and its bearing looks back along them.
  EXPECT_EQ(FindCandidateLines(Point(town.At('B'), kWest), true, nodes, {}, town.access()).front().line.key,
            town.Key("AB"));
}

TEST(OpenLrLineDecoder, OffsetsTrimTheEnds) {
  const Town town;
  struct Case {
    const char* name;
    OffsetKind kind;
    int32_t positive_m;
    int32_t negative_m;
    float positive_pct;
    float negative_pct;
    std::vector<std::string_view> streets;
    double start_fraction;
    double end_fraction;
    std::vector<int32_t> lengths;
  };
  const Case cases[] = {
      {"metres", OffsetKind::kMeters, 300, 60, 0, 0, {"BC", "CD"}, 0.5, 0.7, {100, 140}},
      {"percent of the way", OffsetKind::kPercent, 0, 0, 25, 50, {"AB", "BC"}, 0.75, 0.5, {50, 100}},
      // 500 + 300 exceeds the 600 m: both are scaled to 375 and 225, and the larger loses a metre.
      {"scaled down", OffsetKind::kMeters, 500, 300, 0, 0, {"BC"}, 0.87, 0.875, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineLocation location = Through({Point(town.At('A'), kEast, 600), Point(town.At('D'), kWest)});
    location.offset_kind = c.kind;
    location.positive_offset_m = c.positive_m;
    location.negative_offset_m = c.negative_m;
    location.positive_offset_pct = c.positive_pct;
    location.negative_offset_pct = c.negative_pct;
    const DecodedLocation decoded = town.Decode(location);
    ASSERT_TRUE(decoded.IsMatched());
    EXPECT_EQ(town.KeysOf(decoded.lines), town.Keys(c.streets));
    EXPECT_DOUBLE_EQ(decoded.lines.front().start_fraction, c.start_fraction);
    EXPECT_DOUBLE_EQ(decoded.lines.back().end_fraction, c.end_fraction);
    std::vector<int32_t> lengths;
    for (const CoveredLine& line : decoded.lines) lengths.push_back(line.length_meters);
    EXPECT_EQ(lengths, c.lengths);
  }
}

TEST(OpenLrLineDecoder, PointsBetweenJunctionsAreProjectedOntoTheirLine) {
  const Town town;
  // Both points lie on AB, 80 m from either end: one line, covered in its middle fifth.
  const DecodedLocation decoded =
      town.Decode(Through({Point(town.Along("AB", 0.4), kEast, 40), Point(town.Along("AB", 0.6), kWest)}));
  ASSERT_TRUE(decoded.IsMatched());
  ASSERT_EQ(town.KeysOf(decoded.lines), town.Keys({"AB"}));
  EXPECT_NEAR(decoded.lines[0].start_fraction, 0.4, 0.011);
  EXPECT_NEAR(decoded.lines[0].end_fraction, 0.6, 0.011);
  EXPECT_NEAR(decoded.lines[0].length_meters, 40, 1);

  // From the middle of AB to the middle of CD: the ends are cut at the projected points.
  const DecodedLocation across =
      town.Decode(Through({Point(town.Along("AB", 0.5), kEast, 400), Point(town.Along("CD", 0.5), kWest)}));
  ASSERT_TRUE(across.IsMatched());
  EXPECT_EQ(town.KeysOf(across.lines), town.Keys({"AB", "BC", "CD"}));
  EXPECT_NEAR(across.lines.front().start_fraction, 0.5, 0.011);
  EXPECT_NEAR(across.lines.back().end_fraction, 0.5, 0.011);
}

TEST(OpenLrLineDecoder, AStreetThatJunctionsSplitIntoEdgesIsMatchedEdgeByEdge) {
  // ABCD is one feature; with any-vertex connectivity BE and CF split it into three edges at B and C.
  const Town town(Streets(kTown).Join("ABCD").Adapt([](NetworkSchema& schema, Workspace&) {
    for (NetworkSource& source : schema.sources) source.edge_connectivity = EdgeConnectivity::kAnyVertex;
  }));
  struct Case {
    const char* name;
    std::vector<LocationReferencePoint> points;
    std::vector<std::string_view> streets;
    double start_fraction;
    double end_fraction;
  };
  const Case cases[] = {
      {"along the feature",
       {Point(town.Along("AB", 0.5), kEast, 400), Point(town.Along("CD", 0.5), kWest)},
       {"AB", "BC", "CD"},
       0.5,
       0.5},
      {"against it, off it at B",
       {Point(town.Along("DC", 0.25), kWest, 550), Point(town.At('E'), kNorth)},
       {"DC", "CB", "BE"},
       0.25,
       1},
      {"within its middle edge",
       {Point(town.Along("BC", 0.25), kEast, 100), Point(town.Along("BC", 0.75), kWest)},
       {"BC"},
       0.25,
       0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedLocation decoded = town.Decode(Through(c.points));
    ASSERT_TRUE(decoded.IsMatched());
    EXPECT_EQ(town.KeysOf(decoded.lines), town.Keys(c.streets));
    EXPECT_NEAR(decoded.lines.front().start_fraction, c.start_fraction, 0.011);
    EXPECT_NEAR(decoded.lines.back().end_fraction, c.end_fraction, 0.011);
  }
}

TEST(OpenLrLineDecoder, PercentOffsetsAreTakenOfTheWayToAnIntermediateProjectedPoint) {
  const Town town;
  // From A by the middle of BC to D: 300 m to the middle point and 300 m on from it. Half of each is cut off.
  LineLocation location =
      Through({Point(town.At('A'), kEast, 300), Point(town.Along("BC", 0.5), kEast, 300), Point(town.At('D'), kWest)});
  location.offset_kind = OffsetKind::kPercent;
  location.positive_offset_pct = 50;
  location.negative_offset_pct = 50;
  const DecodedLocation decoded = town.Decode(location);
  ASSERT_TRUE(decoded.IsMatched());
  EXPECT_EQ(town.KeysOf(decoded.lines), town.Keys({"AB", "BC", "CD"}));
  EXPECT_NEAR(decoded.lines.front().start_fraction, 0.75, 0.011);
  EXPECT_NEAR(decoded.lines.back().end_fraction, 0.25, 0.011);
  ASSERT_EQ(decoded.route_paths.size(), 3u);
  EXPECT_EQ(decoded.route_paths[0].size(), 1u);
  EXPECT_EQ(decoded.route_paths[1].size(), 2u);
}

TEST(OpenLrLineDecoder, WhatDoesNotFitIsNotMatched) {
  const Town town;
  struct Case {
    const char* name;
    LineLocation location;
  };
  const LonLat far = {town.At('A').x + 0.05, town.At('A').y + 0.05};
  LineLocation consumed = Through({Point(town.At('A'), kEast, 600), Point(town.At('D'), kWest)});
  consumed.positive_offset_m = 800;
  consumed.negative_offset_m = 400;
  const Case cases[] = {
      {"no line near a point", Through({Point(far, kEast, 600), Point(town.At('D'), kWest)})},
      {"the route is far shorter than the distance to the next point",
       Through({Point(town.At('A'), kEast, 1200), Point(town.At('D'), kWest)})},
      {"the route is far longer", Through({Point(town.At('A'), kEast, 200), Point(town.At('D'), kWest)})},
      {"the offsets take twice the length", consumed},
  };
  for (const Case& c : cases) EXPECT_FALSE(town.Decode(c.location).IsMatched()) << c.name;

  // Class 4 streets lie beyond what a lowest class of 1 to the next point allows.
  const Town minor(Streets(kTown).RoadClass("ABCD", 4));
  EXPECT_FALSE(minor.Decode(Through({Point(minor.At('A'), kEast, 600), Point(minor.At('D'), kWest)})).IsMatched());
}

TEST(OpenLrLineDecoder, TriesTheNextCandidatePairWhenTheBestFindsNoRoute) {
  // The best rated first line at B, BC, has no way onto BE but by a U-turn, so BE itself, rated lower, carries the
  // location.
  const Town town;
  LocationReferencePoint start = Point(town.At('B'), 120, 200);
  const DecodedLocation decoded = town.Decode(Through({start, Point(town.At('E'), kNorth)}));
  ASSERT_TRUE(decoded.IsMatched());
  EXPECT_EQ(town.KeysOf(decoded.lines), town.Keys({"BE"}));
}

TEST(OpenLrLineDecoder, ReroutesThePreviousPointWhenTheNextRouteStartsOnAnotherLine) {
  // The middle point at B looks south. Its best line, BX, is where the route from A ends, but from BX the way to Z is
  // too long; XY, a candidate of the same point at the next junction, fits. The route from A is then led on to X.
  const Town town(Streets(R"(
      A-------B---X-------C
                  |
                  |
                  |
                  |
                  Y-------Z)"));
  const DecodedLocation decoded = town.Decode(
      Through({Point(town.At('A'), kEast, 250), Point(town.At('B'), kSouth, 350), Point(town.At('Z'), kWest)}));
  ASSERT_TRUE(decoded.IsMatched());
  EXPECT_EQ(town.KeysOf(decoded.lines), town.Keys({"AB", "BX", "XY", "YZ"}));
  ASSERT_EQ(decoded.route_paths.size(), 3u);
  EXPECT_EQ(decoded.route_paths[0].size(), 2u);
}

TEST(OpenLrRouteSearch, KeepsToItsBounds) {
  const Town town(Streets(kTown).RoadClass("BC", 5));
  RouteSearch search(town.access());
  // BC is beyond road class 3, so the way round by E and F is the shortest that remains.
  ASSERT_EQ(search.Run(town.LineOf("AB"), town.LineOf("CD"), 1200, 3, RouteGoal::kThroughTarget),
            RouteSearch::Status::kFound);
  std::vector<int64_t> keys;
  for (const Line& line : search.path()) keys.push_back(line.key);
  EXPECT_EQ(keys, town.Keys({"AB", "BE", "EF", "FC", "CD"}));
  EXPECT_EQ(search.path_cost(), 1000);
  EXPECT_EQ(search.Run(town.LineOf("AB"), town.LineOf("CD"), 999, 3, RouteGoal::kThroughTarget),
            RouteSearch::Status::kNotFound);
  EXPECT_TRUE(search.path().empty());
  EXPECT_EQ(search.path_cost(), -1);
  // Road class 5 allowed: straight on.
  ASSERT_EQ(search.Run(town.LineOf("AB"), town.LineOf("CD"), 600, 5, RouteGoal::kThroughTarget),
            RouteSearch::Status::kFound);
  EXPECT_EQ(search.path_cost(), 600);
}

TEST(OpenLrRouteSearch, EndsAtTheTargetOrWhereItStarts) {
  const Town town;
  RouteSearch search(town.access());
  ASSERT_EQ(search.Run(town.LineOf("AB"), town.LineOf("AB"), 200, 7, RouteGoal::kThroughTarget),
            RouteSearch::Status::kFound);
  EXPECT_EQ(search.path().size(), 1u);
  EXPECT_EQ(search.path_cost(), 200);
  ASSERT_EQ(search.Run(town.LineOf("AB"), town.LineOf("BC"), 200, 7, RouteGoal::kAtTargetStart),
            RouteSearch::Status::kFound);
  EXPECT_EQ(search.path().size(), 1u);
  EXPECT_EQ(search.path_cost(), 200);
}

TEST(OpenLrRouteSearch, NeverTurnsBackOntoTheEdgeItCameBy) {
  const Town town(Streets("A---B---C"));
  RouteSearch search(town.access());
  EXPECT_EQ(search.Run(town.LineOf("AB"), town.LineOf("BA"), 1000, 7, RouteGoal::kThroughTarget),
            RouteSearch::Status::kNotFound);
}

TEST(OpenLrDataAccess, ReadsTheLinesOfEdgesAsTrafficMayUseThem) {
  const Town town(Streets("A-->B---C---D").Hierarchy("BC", 10).Hierarchy("CD", -3).RoadClass("AB", 9));
  DataAccess& access = *town.access();
  const int64_t b = town.network().JunctionOf('B').Id();
  std::vector<int64_t> keys;
  for (const Line& line : access.LinesAtNode(b)) keys.push_back(line.key);
  // AB one way, BC both ways: the digitized direction first.
  EXPECT_EQ(keys, town.Keys({"AB", "BC", "CB"}));
  EXPECT_EQ(access.NodeDegree(b), 2);
  EXPECT_EQ(access.LineLength(town.Key("AB")), 100);
  EXPECT_EQ(access.LineFrc(town.Key("AB")), 7);        // 9 is beyond the classes
  EXPECT_EQ(access.LineFormOfWay(town.Key("BC")), 6);  // 10, a slip road in some vendors' numbering
  EXPECT_EQ(access.LineFormOfWay(town.Key("CD")), 0);
  EXPECT_EQ(access.LineFormOfWay(town.Key("AB")), 3);
  const LinePoints points = access.LineGeometry(town.Key("CB"));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], access.NodePoint(town.network().JunctionOf('C').Id()));
  EXPECT_NEAR(AndoyerLambertDistance(points[0], points[1]), 100, 0.1);
}

TEST(OpenLrDataAccess, SearchesAsFarEastAndWestAsNorthAndSouth) {
  const Town town;
  ASSERT_GT(town.At('A').y, 40);  // where a degree of longitude is well short of one of latitude
  // 90 m east of A along AB.
  std::vector<NodeSource> nodes;
  town.access()->FindClosestNodes(town.Along("AB", 0.45), 100, nodes);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(town.access()->NodeOf(nodes[0]), town.network().JunctionOf('A').Id());
}

TEST(OpenLrDataAccess, MeasuresAndProjectsOnTheEllipsoid) {
  EXPECT_NEAR(AndoyerLambertDistance({0, 0}, {1, 0}), 111319.5, 1);
  EXPECT_EQ(GeodesicDistance({9.5, 47.1}, {9.5, 47.1}), 0);
  const std::vector<LonLat> one = {{9.5, 47.1}};
  const PolylineProjection none = ProjectOnPolyline(LinePoints(one, false), {9.5, 47.2});
  EXPECT_EQ(none.segment, PolylineProjection::kNoSegment);
  EXPECT_EQ(none.distance_m, 2147483647);
  const std::vector<LonLat> line = {{9.5, 47.1}, {9.5, 47.2}, {9.6, 47.2}};
  const PolylineProjection nearest = ProjectOnPolyline(LinePoints(line, false), {9.55, 47.21});
  EXPECT_EQ(nearest.segment, 3u);
  EXPECT_NEAR(nearest.ratio, 0.5, 1e-9);
  EXPECT_NEAR(nearest.distance_m, 1112, 2);
}

}  // namespace
}  // namespace kovu::openlr
