// Service-area polygons of the hierarchy with simplified polygons, which the TIN builder contours, on streets whose
// blocks are 100 m long and take a minute each; checked by GEOS.

#include <gmock/gmock.h>

#include <queue>
#include <set>

#include "examples/town/town.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/support/basics/private_settings.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/streets/real_streets.h"
#include "tests/travexor/solvers/service_area/classic_search_fixtures.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/netdata/hierarchy/hierarchy_generation.h"
#include "travexor/solvers/service_area/classic/tin_polygons.h"
#include "travexor/solvers/service_area/service_area_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

/// With the hierarchy and simplified polygons the classic path draws its polygons on a TIN.
class TinServiceArea : public ServiceAreaAnalysis {
 public:
  TinServiceArea(const TestNetwork& town, std::vector<double> breaks, SolvePath path = SolvePath::kClassic)
      : ServiceAreaAnalysis(town, std::move(breaks), path) {
    Check((*this)->put_UseHierarchy(true));
    Check((*this)->put_OutputPolygons(OutputPolygonType::kSimplified));
  }
};

bool Inside(GeosCheck& geos, const Geometry& polygon, char junction) {
  const Vertex at = Grid().Point(junction)->Position();
  return geos.Contains(polygon, at.x, at.y);
}

TEST(ClassicTinPolygons, MeasureTheirPiecesByTheFirstAttributeInUnitsOfLength) {
  const auto network = [](std::vector<Units> units) {
    NetworkSchema schema;
    for (size_t a = 0; a < units.size(); ++a) {
      schema.attributes.push_back({.id = static_cast<int32_t>(a + 1), .name = L"A", .units = units[a]});
    }
    return schema;
  };
  constexpr int32_t kImpedance = 1;
  EXPECT_EQ(sa::PieceLengthAttribute(network({Units::kMinutes, Units::kMeters, Units::kFeet}), kImpedance), 2);
  EXPECT_EQ(sa::PieceLengthAttribute(network({Units::kMinutes, Units::kPoints, Units::kDecimalDegrees}), kImpedance),
            3);
  EXPECT_EQ(sa::PieceLengthAttribute(network({Units::kMinutes, Units::kUnknown}), kImpedance), kImpedance);
}

TEST(ClassicTinPolygons, AreValidDisksOrRingsAroundTheJunctionsWithinTheirBreak) {
  GeosCheck geos;
  for (const SolvePath path : {SolvePath::kClassic, SolvePath::kEngine}) {
    for (const bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(path) << split);
      TinServiceArea area(Grid(), {1.5, 2.5}, path);
      Check(area->put_SplitPolygonsAtBreaks(split));
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
      ASSERT_OK(area.Solve());
      EXPECT_FALSE(area.partial());
      EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"),
                  ElementsAre(split ? L"Middle : 1.5 - 2.5" : L"Middle : 0 - 2.5", L"Middle : 0 - 1.5"));
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      ASSERT_EQ(rows.size(), 2u);
      for (const Ref<Row>& row : rows) EXPECT_TRUE(geos.Valid(*row->Shape())) << geos.Reason();
      const Geometry& inner = *rows[1]->Shape();
      // The junctions one block from M are within 1.5 minutes, those two blocks away within 2.5, and the corners, four
      // blocks away, beyond both. Outlines are generalized by half a block, so the junctions three blocks away, half a
      // block beyond the outer contour, may lie on either side of it.
      for (const char junction : std::string("HLNR")) EXPECT_TRUE(Inside(geos, inner, junction)) << junction;
      for (const char junction : std::string("CKOWGS")) {
        EXPECT_FALSE(Inside(geos, inner, junction)) << junction;
        EXPECT_TRUE(Inside(geos, *rows[0]->Shape(), junction)) << junction;
      }
      for (const char junction : std::string("AEUY"))
        EXPECT_FALSE(Inside(geos, *rows[0]->Shape(), junction)) << junction;
    }
  }
}

TEST(ClassicTinPolygons, ComeWithLinesThatEndAtTheLargestDefaultBreak) {
  TinServiceArea area(Grid(), {1.5, 2.5});
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  // Its own breaks reach further than the defaults, which the lines beside a hierarchy keep to.
  area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}, {L"Breaks_Minutes", L"1 3.5"}});
  ASSERT_OK(area.Solve());
  EXPECT_FALSE(area.Rows(L"SAPolygons").empty());
  const std::vector<double> ends = area.Column<double>(L"SALines", L"ToCumul_Minutes");
  ASSERT_FALSE(ends.empty());
  EXPECT_NEAR(*std::ranges::max_element(ends), 2.5, 1e-9);
}

TEST(ClassicTinPolygons, OfFacilitiesThatShareNoAreaDoNotOverlapAndMergedOnesHaveNoFacility) {
  GeosCheck geos;
  for (const bool merge : {false, true}) {
    TinServiceArea area(Grid(), {1, 2});
    Check(area->put_OverlapPolygons(false));
    Check(area->put_MergeSimilarPolygonRanges(merge));
    Check(area->put_SplitPolygonsAtBreaks(false));
    area.AddPlace(L"Facilities", Grid(), Grid().At('K'), {{L"Name", L"West"}});
    area.AddPlace(L"Facilities", Grid(), Grid().At('O'), {{L"Name", L"East"}});
    ASSERT_OK(area.Solve());
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    for (const Ref<Row>& row : rows) EXPECT_TRUE(geos.Valid(*row->Shape())) << geos.Reason();
    if (merge) {
      EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"0 - 2", L"0 - 1"));
      EXPECT_TRUE(Inside(geos, *rows[1]->Shape(), 'K'));
      EXPECT_TRUE(Inside(geos, *rows[1]->Shape(), 'O'));
      continue;
    }
    ASSERT_EQ(rows.size(), 4u);
    for (size_t a = 0; a < rows.size(); ++a) {
      for (size_t b = a + 1; b < rows.size(); ++b) {
        if (rows[a]->Text(rows[a]->GetFields().IndexOf(L"Name")).substr(0, 4) ==
            rows[b]->Text(rows[b]->GetFields().IndexOf(L"Name")).substr(0, 4)) {
          continue;
        }
        EXPECT_LT(geos.SharedArea(*rows[a]->Shape(), *rows[b]->Shape()), 1.0) << a << b;
      }
    }
  }
}

TEST(ClassicTinPolygons, OfOneSearchForAllLeaveTheGroundBeyondAFacilitysOwnBreaksToItsNeighbour) {
  // West's own break is 1 minute, East's the default 4.5. The one search for both must stop West at its own break:
  // else West, 2 minutes from G and H against East's 4 and 3, takes them from East.
  GeosCheck geos;
  TinServiceArea area(Grid(), {4.5});
  Check(area->put_OverlapPolygons(false));
  Check(area->put_MergeSimilarPolygonRanges(false));
  area.AddPlace(L"Facilities", Grid(), Grid().At('K'), {{L"Name", L"West"}, {L"Breaks_Minutes", L"1"}});
  area.AddPlace(L"Facilities", Grid(), Grid().At('O'), {{L"Name", L"East"}});
  ASSERT_OK(area.Solve());
  ASSERT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"West : 0 - 1", L"East : 0 - 4.5"));
  const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
  for (const Ref<Row>& row : rows) EXPECT_TRUE(geos.Valid(*row->Shape())) << geos.Reason();
  for (const char junction : std::string("GHQR")) EXPECT_TRUE(Inside(geos, *rows[1]->Shape(), junction)) << junction;
  EXPECT_TRUE(Inside(geos, *rows[0]->Shape(), 'K'));
  EXPECT_FALSE(Inside(geos, *rows[0]->Shape(), 'G'));
}

TEST(ClassicTinPolygons, OfOneSearchForAllGiveAPlaceToAFacilityThatReachesItWithinItsOwnBreaks) {
  // G may go half a minute, I four. Everything west of G is G's first, as G gets there sooner; beyond G's half minute
  // it is I's, by way of G: F is three minutes from I, and I's only way to it within four passes G.
  GeosCheck geos;
  TinServiceArea area(Grid(), {4});
  Check(area->put_OverlapPolygons(false));
  Check(area->put_MergeSimilarPolygonRanges(false));
  area.AddPlace(L"Facilities", Grid(), Grid().At('G'), {{L"Name", L"G"}, {L"Breaks_Minutes", L"0.5"}});
  area.AddPlace(L"Facilities", Grid(), Grid().At('I'), {{L"Name", L"I"}});
  ASSERT_OK(area.Solve());
  ASSERT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"G : 0 - 0.5", L"I : 0 - 4"));
  const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
  for (const Ref<Row>& row : rows) EXPECT_TRUE(geos.Valid(*row->Shape())) << geos.Reason();
  EXPECT_LT(geos.SharedArea(*rows[0]->Shape(), *rows[1]->Shape()), 1.0);
  EXPECT_TRUE(Inside(geos, *rows[0]->Shape(), 'G'));
  for (const char junction : std::string("FHNM")) EXPECT_TRUE(Inside(geos, *rows[1]->Shape(), junction)) << junction;
}

TEST(ClassicTinPolygons, OfOneSearchForAllLeaveAFacilityOfTheDefaultsAtTheDefaults) {
  // As above with the breaks the other way round: G has the default half minute, I its own four. G searches no
  // further than its half minute, as the larger search is I's, and leaves the ground beyond it to I.
  GeosCheck geos;
  TinServiceArea area(Grid(), {0.5});
  Check(area->put_OverlapPolygons(false));
  Check(area->put_MergeSimilarPolygonRanges(false));
  area.AddPlace(L"Facilities", Grid(), Grid().At('G'), {{L"Name", L"G"}});
  area.AddPlace(L"Facilities", Grid(), Grid().At('I'), {{L"Name", L"I"}, {L"Breaks_Minutes", L"4"}});
  ASSERT_OK(area.Solve());
  ASSERT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"G : 0 - 0.5", L"I : 0 - 4"));
  const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
  EXPECT_TRUE(Inside(geos, *rows[0]->Shape(), 'G'));
  for (const char junction : std::string("FHNM")) EXPECT_TRUE(Inside(geos, *rows[1]->Shape(), junction)) << junction;
}

TEST(ClassicTinPolygons, OfOneSearchForAllReachTheLargestBreakOfAFacilityThatGoesBeyondTheDefaults) {
  // The default break is one minute; M's own is three, which reaches two blocks out all round and no further.
  GeosCheck geos;
  TinServiceArea area(Grid(), {1});
  Check(area->put_OverlapPolygons(false));
  Check(area->put_MergeSimilarPolygonRanges(false));
  area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"M"}, {L"Breaks_Minutes", L"3"}});
  ASSERT_OK(area.Solve());
  ASSERT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"M : 0 - 3"));
  const Ref<Row> row = area.Rows(L"SAPolygons").front();
  EXPECT_TRUE(geos.Valid(*row->Shape())) << geos.Reason();
  for (const char junction : std::string("CGIKOQSW")) EXPECT_TRUE(Inside(geos, *row->Shape(), junction)) << junction;
  for (const char junction : std::string("AEUY")) EXPECT_FALSE(Inside(geos, *row->Shape(), junction)) << junction;
}

TEST(ClassicTinPolygons, AFacilityThatReachesNothingIsWarnedOfAndTheSolveIsPartial) {
  // Searched alone, or with the others where polygons share no area. A delay of 1.1 minutes is spent within the
  // search's reach beyond the break: Late reaches streets, but none within its break.
  for (const bool overlap : {true, false}) {
    for (const double delay : {5.0, 1.1}) {
      SCOPED_TRACE(testing::Message() << overlap << " " << delay);
      TinServiceArea area(Grid(), {1});
      Check(area->put_OverlapPolygons(overlap));
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
      area.AddPlace(L"Facilities", Grid(), Grid().At('A'), {{L"Name", L"Late"}, {L"Attr_Minutes", delay}});
      ASSERT_OK(area.Solve());
      EXPECT_TRUE(area.partial());
      EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"Middle : 0 - 1"));
      EXPECT_EQ(area.CountMessages(L"Unable to create service area polygon(s) for Location \"Late\"."), 1);
      EXPECT_EQ(area.CountMessages(L"The network reachable"), 0);
    }
  }
}

/// What a generated hierarchy adds to the schema that the solver looks for.
void MarkHierarchyGenerated(NetworkSchema& schema, Workspace&) {
  schema.attributes.push_back(
      {.name = L"Kovu_HF", .usage = AttributeUsage::kDescriptor, .data_type = AttributeDataType::kInteger});
}

TEST(ClassicTinPolygons, SearchAGeneratedHierarchyUpToTheTopLevelThatItsBuildRecorded) {
  HierarchySettings levels{.use = true, .attribute = L"Hierarchy", .level_count = 3, .max_values = {1, 3}};
  const struct {
    int lowest_rank;
    bool generated;
    int32_t top_rank;
  } cases[] = {
      {12, false, 4},  // one above the last level but one
      {12, true, 11},  // a generated top above 10 is lowered by one
      {10, true, 10},
      {1, true, 1},  // one level: nothing to thin out
  };
  for (const auto& [lowest, generated, top] : cases) {
    Streets streets("A---B---C");
    streets.Hierarchy("AB", 1).Hierarchy("BC", lowest);
    if (generated) streets.Adapt(MarkHierarchyGenerated);
    const TestNetwork town = streets.Build();
    EXPECT_EQ(sa::TinSearchTopRank(levels, *town.network()), top) << lowest << generated;
  }
  const TestNetwork generated = Streets("A---B---C").Hierarchy("BC", 7).Adapt(MarkHierarchyGenerated).Build();
  EXPECT_EQ(sa::GetGeneratedTopHierarchyLevel(*generated.network(), L"hierarchy"), 7);
  EXPECT_EQ(sa::GetGeneratedTopHierarchyLevel(*generated.network(), L""), -1);
  EXPECT_EQ(sa::GetGeneratedTopHierarchyLevel(*generated.network(), L"RoadClass"), -1);
  levels.level_count = 1;
  levels.max_values.clear();
  EXPECT_EQ(sa::TinSearchTopRank(levels, *Grid().network()), 1);
}

/// The edges that a search of ranks up to `limit` reaches from a junction, which takes any rank: a plain Dijkstra
/// over junctions, for streets without turns, one-ways or junction costs.
std::set<EdgeIndex> EdgesReachedUpToRank(const NetworkDataset& network, JunctionIndex start, double cutoff,
                                         int32_t limit) {
  const Graph& graph = network.graph();
  const int32_t minutes = network.schema().Attribute(L"Minutes").id;
  const int32_t ranks = network.schema().Attribute(L"Hierarchy").id;
  std::vector<double> cost(graph.JunctionCount(), INFINITY);
  using Entry = std::pair<double, JunctionIndex>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  std::set<EdgeIndex> reached;
  cost[start] = 0;
  queue.emplace(0, start);
  while (!queue.empty()) {
    const auto [at_cost, at] = queue.top();
    queue.pop();
    if (at_cost > cost[at] || at_cost > cutoff) continue;
    for (const Arc arc : graph.ArcsFrom(at)) {
      if (at != start && network.values().ArcValue(ranks, arc) > limit) continue;
      reached.insert(graph.EdgeOf(arc));
      const double next = at_cost + network.values().ArcValue(minutes, arc);
      if (next < cost[graph.head[arc]]) {
        cost[graph.head[arc]] = next;
        queue.emplace(next, graph.head[arc]);
      }
    }
  }
  return reached;
}

TEST(ClassicTinPolygons, ASearchFarFromItsFacilityLeavesOutTheLowestRanksOfAGeneratedHierarchy) {
  int compared = 0;
  int thinned = 0;
  for (int seed = 0; seed < 12; ++seed) {
    std::mt19937 random(seed);
    StreetMap map = RandomStreetMap(random, {.columns = 8, .rows = 7, .junction_features = false});
    map.turns.clear();
    std::uniform_int_distribution<int> rank(1, 12);
    for (MapStreet& street : map.streets) {
      street.closed = {false, false};
      for (double& minutes : street.minutes) minutes = std::abs(minutes) + 0.1;
      street.hierarchy = rank(random);
    }
    const TestNetwork town(map, nullptr, MarkHierarchyGenerated);
    HierarchySettings levels{.use = true, .attribute = L"Hierarchy", .level_count = 3, .max_values = {1, 2}};
    const int32_t top = sa::TinSearchTopRank(levels, *town.network());
    ASSERT_EQ(top, town->HierarchyTopRank() > 10 ? town->HierarchyTopRank() - 1 : town->HierarchyTopRank());
    const Ref<ForwardStar> star = sa::StarFor(town, {.one_ways = false, .banned_turns = false}, true);
    const int node = std::uniform_int_distribution<int>(0, static_cast<int>(map.nodes.size()) - 1)(random);
    const MapPlace place{.node = node};
    const JunctionIndex start = town.JunctionOf(node).index();
    if (town->graph().Degree(start) == 0) continue;
    constexpr double kCutoff = 6;
    const sa::FacilityLocationRecord at[] = {sa::LocationOf(town, place, 0, kCutoff)};
    std::vector<ServiceAreaLineRecord> records;
    sa::ServiceAreaNetworkSearch(*star).Run(at,
                                            {.impedance_id = town.AttributeId(L"Minutes"),
                                             .hierarchy_id = town.AttributeId(L"Hierarchy"),
                                             .top_rank = top,
                                             .transitions_to_top = 0,
                                             .min_scanned_edges = 0,
                                             .largest_cutoff = kCutoff},
                                            records);
    std::set<EdgeIndex> found;
    for (const ServiceAreaLineRecord& r : records) {
      found.insert(town->graph().EdgeAt(static_cast<int32_t>(r.source_id), r.source_oid,
                                        (r.from_source_position + r.to_source_position) / 2));
    }
    // The facility's own ways raise the top to their rank.
    int32_t own_top = top;
    for (const Arc arc : town->graph().ArcsFrom(start)) {
      own_top = std::max(own_top, static_cast<int32_t>(town->values().ArcValue(town.AttributeId(L"Hierarchy"), arc)));
    }
    EXPECT_EQ(found, EdgesReachedUpToRank(*town.network(), start, kCutoff, own_top - 1)) << "seed " << seed;
    thinned += found != EdgesReachedUpToRank(*town.network(), start, kCutoff, 12);
    ++compared;
  }
  EXPECT_GT(compared, 8);
  EXPECT_GT(thinned, compared / 2) << "the hierarchy left streets out";
}

/// A generated hierarchy, written into the fields of a network in a file database and built.
class GeneratedHierarchy {
 public:
  /// The example town.
  GeneratedHierarchy() : workspace_(CreateWorkspace(PathText(folder_.path() / "town.lms"))) {
    town::WriteTown(*workspace_);
    network_ =
        CreateNetworkDatasetFromTemplate(*workspace_->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
    Generate();
  }
  /// A large random street map, large enough for more than one level.
  explicit GeneratedHierarchy(const StreetMap& map)
      : workspace_(CreateWorkspace(PathText(folder_.path() / "random.lms"))) {
    town_.emplace(map, workspace_);
    network_ = town_->network();
    Generate();
  }

  NetworkDataset& network() const { return *network_; }
  /// The largest level that generation wrote into an edge feature.
  int32_t LowestLevel() const {
    int32_t lowest = -1;
    for (const NetworkSource& source : network_->schema().sources) {
      if (source.element_type() != ElementType::kEdge) continue;
      for (const Row& row : network_->SourceTable(source.id)->Search())
        lowest = std::max(lowest, row.Int(row.FindField(L"Kovu_Hier")));
    }
    return lowest;
  }

 private:
  void Generate() {
    network_->Build();
    hierarchy::GenerateNetworkHierarchy(*network_, {.beacon_seed = 7, .log_folder = folder_.path(), .workers = 1});
    network_->Build();
  }

  TemporaryFolder folder_;
  Ref<Workspace> workspace_;
  std::optional<TestNetwork> town_;
  Ref<NetworkDataset> network_;
};

/// A junction of four streets or more, the nearest to the middle of the network.
JunctionPoint CrossingNearTheMiddle(const NetworkDataset& network) {
  const Graph& graph = network.graph();
  Envelope extent;
  for (const JunctionPoint& p : graph.junction_point) extent.Add(Vertex{p.x, p.y});
  const Vertex middle = extent.Center();
  JunctionPoint best{INFINITY, INFINITY};
  for (JunctionIndex j = 0; j < graph.JunctionCount(); ++j) {
    const JunctionPoint& p = graph.junction_point[j];
    if (graph.Degree(j) >= 4 &&
        std::hypot(p.x - middle.x, p.y - middle.y) < std::hypot(best.x - middle.x, best.y - middle.y))
      best = p;
  }
  return best;
}

/// The TIN path on a generated hierarchy, its search thinned out from the start or never.
std::vector<Ref<Row>> GeneratedHierarchyPolygons(NetworkDataset& network, const Geometry& facility, bool thinned,
                                                 std::vector<double> breaks) {
  const PrivateSettings settings;
  const std::wstring_view key = L"Software\\KOVU\\Travexor\\ServiceArea";
  const ScopedSetting transitions(key, L"NumTransitions", Json(thinned ? 0 : 1 << 30));
  const ScopedSetting scanned(key, L"MinScannedEdgesFactor", Json(thinned ? 0 : 1 << 30));
  Analysis area(&network, Make<RZServiceAreaSolver>(), SolvePath::kClassic);
  const Ref<RZServiceAreaSolver> solver = area.settings<RZServiceAreaSolver>();
  Check(solver->put_DefaultBreaks(Make<DoubleArray>(std::move(breaks)).get()));
  Check(solver->put_UseHierarchy(true));
  Check(solver->put_OutputPolygons(OutputPolygonType::kSimplified));
  Check(solver->put_SplitPolygonsAtBreaks(false));
  area.Add(L"Facilities", &facility, {{L"Name", L"Here"}});
  EXPECT_OK(area.Solve());
  EXPECT_FALSE(area.partial());
  return area.Rows(L"SAPolygons");
}

/// The disks of the TIN path from the crossing nearest the middle, with the search thinned out from the start and with
/// it never thinned out. Each is valid by GEOS and reaches the facility.
struct ThinnedAndWhole {
  std::vector<Ref<Geometry>> thinned;
  std::vector<Ref<Geometry>> whole;
};
ThinnedAndWhole PolygonsFromTheMiddle(NetworkDataset& network, const std::vector<double>& breaks) {
  const JunctionPoint middle = CrossingNearTheMiddle(network);
  const Ref<Geometry> facility = MakePoint({middle.x, middle.y}, network.GetSpatialReference());
  GeosCheck geos;
  ThinnedAndWhole polygons;
  for (const bool thinned : {true, false}) {
    for (const Ref<Row>& row : GeneratedHierarchyPolygons(network, *facility, thinned, breaks)) {
      const Ref<Geometry> shape = row->Shape();
      EXPECT_TRUE(geos.Valid(*shape)) << geos.Reason();
      // Outlines are generalized by half a block, which may pass just beside the facility.
      EXPECT_LT(geos.Distance(*shape, middle.x, middle.y), 50);
      (thinned ? polygons.thinned : polygons.whole).push_back(shape);
    }
    EXPECT_EQ((thinned ? polygons.thinned : polygons.whole).size(), breaks.size());
  }
  return polygons;
}

TEST(ClassicTinPolygons, OfTheTownsGeneratedHierarchyOfOneLevelThinNothingOut) {
  const GeneratedHierarchy town;
  ASSERT_EQ(town.LowestLevel(), 1);
  EXPECT_EQ(sa::GetGeneratedTopHierarchyLevel(town.network(), L"Hierarchy"), 1);
  const ThinnedAndWhole polygons = PolygonsFromTheMiddle(town.network(), {1, 2});
  ASSERT_EQ(polygons.thinned.size(), polygons.whole.size());
  GeosCheck geos;
  for (size_t i = 0; i < polygons.thinned.size(); ++i) {
    const double area = geos.Area(*polygons.whole[i]);
    EXPECT_NEAR(geos.Area(*polygons.thinned[i]), area, 1e-6 * area);
  }
}

TEST(ClassicTinPolygons, OfALargeGeneratedHierarchyStayValidWhenTheSearchKeepsToItsUpperLevels) {
  std::mt19937 random(3);
  const GeneratedHierarchy generated(RandomStreetMap(random, {.columns = 48, .rows = 48, .junction_features = false}));
  const int32_t lowest = generated.LowestLevel();
  ASSERT_GT(lowest, 1);
  EXPECT_EQ(generated.network().HierarchyTopRank(), lowest);
  EXPECT_EQ(sa::GetGeneratedTopHierarchyLevel(generated.network(), L"Hierarchy"), lowest) << "the network has Kovu_HF";
  PolygonsFromTheMiddle(generated.network(), {10, 20});
}

TEST(ClassicTinPolygons, OnLiechtensteinGrowWithTheirBreak) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  const std::vector<RealPlace> places = streets.Places();
  // Some of P6's streets, cut at 6 minutes, end a hair beside streets that run on: sliver triangles on the contour.
  ASSERT_EQ(places[5].name, L"P6");
  Analysis area(streets.network(), Make<RZServiceAreaSolver>(), SolvePath::kClassic);
  const Ref<RZServiceAreaSolver> solver = area.settings<RZServiceAreaSolver>();
  Check(solver->put_UseHierarchy(true));
  Check(solver->put_OutputPolygons(OutputPolygonType::kSimplified));
  Check(solver->put_SplitPolygonsAtBreaks(false));
  Check(solver->put_DefaultBreaks(Make<DoubleArray>(std::vector<double>{5, 6, 7}).get()));
  area.Add(L"Facilities", places[5].point.get());
  ASSERT_OK(area.Solve());
  // The rows come from the largest break down.
  std::vector<double> areas;
  for (const Ref<Row>& row : area.Rows(L"SAPolygons")) areas.push_back(row->Shape()->Area());
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_GT(areas[0], areas[1]);
  EXPECT_GT(areas[1], areas[2]);
}

}  // namespace
}  // namespace kovu::test
