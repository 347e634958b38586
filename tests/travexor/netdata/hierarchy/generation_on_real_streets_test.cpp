// Hierarchy generation on whole networks: what it writes, checked against a search and a component labelling of the
// test's own, and what a rebuilt network then does with it.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <queue>
#include <random>
#include <regex>
#include <set>

#include "platform/com/class_registry.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/table.h"
#include "tests/support/basics/made_locale.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/test_network.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/gp_utilities.h"
#include "travexor/netdata/hierarchy/beacons.h"
#include "travexor/netdata/hierarchy/hierarchy_generation.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"
#include "travexor/netdata/hierarchy/network_cache.h"
#include "travexor/netdata/hierarchy/subgraphs.h"
#include "travexor/search/hybrid_rows.h"
#include "travexor/search/multi_astar_search.h"

namespace kovu::hierarchy {
namespace {

/// Costs from every junction to one junction, by a plain junction-based Dijkstra over the impedance alone.
std::vector<double> CostsTo(const NetworkDataset& network, int32_t attribute, JunctionIndex target) {
  const Graph& graph = network.graph();
  // Infinity marks a junction that cannot reach the target. WritesBeaconCostsSubgraphsAndLevels
  // tests for it with isinf and expects -1 in the fields instead.
  std::vector<double> costs(graph.JunctionCount(), INFINITY);
  using Entry = std::pair<double, JunctionIndex>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  costs[target] = 0;
  queue.emplace(0, target);
  while (!queue.empty()) {
    const auto [cost, at] = queue.top();
    queue.pop();
    // Nothing is taken out of the queue when a cheaper way turns up, so a junction can be queued
    // several times. Entries dearer than the cost now known are left over and skipped here.
    if (cost > costs[at]) continue;
    // The search runs from the target outwards but must price travel towards it. So it walks the
    // arcs that leave a junction and takes the cost of each one's opposite; on a one-way street
    // the two differ.
    for (const Arc leaving : graph.ArcsFrom(at)) {
      const Arc arriving = graph.opposite[leaving];  // from graph.head[leaving] to `at`
      const JunctionIndex from = graph.head[leaving];
      const double step = network.values().ArcValue(attribute, arriving);
      // Written as a negation so that a NaN is passed over along with negative costs. Either would
      // break the rule that costs only grow along a path, on which the early skip of old entries
      // rests.
      if (!(step >= 0) || from == at) continue;
      if (cost + step < costs[from]) {
        costs[from] = cost + step;
        queue.emplace(costs[from], from);
      }
    }
  }
  return costs;
}

/// Component of each junction, numbered in no particular order.
std::vector<int> Components(const Graph& graph) {
  std::vector<int> parent(graph.JunctionCount());
  std::iota(parent.begin(), parent.end(), 0);
  // Finds the representative of a junction's set. On the way it links each junction to its
  // grandparent, which keeps later walks short.
  const auto root = [&](int j) {
    while (parent[j] != j) j = parent[j] = parent[parent[j]];
    return j;
  };
  for (JunctionIndex j = 0; j < graph.JunctionCount(); ++j) {
    // Costs play no part here: an arc joins its two ends even where it is closed to traffic, so a
    // component says what is connected, not what can be driven.
    for (const Arc arc : graph.ArcsFrom(j)) parent[root(static_cast<int>(j))] = root(static_cast<int>(graph.head[arc]));
  }
  std::vector<int> component(graph.JunctionCount());
  // The labels are the indices of representatives, with gaps between them, so they can be compared
  // for equality but not used as counts or positions.
  for (JunctionIndex j = 0; j < graph.JunctionCount(); ++j) component[j] = root(static_cast<int>(j));
  return component;
}

// What a run wrote on one street feature. ReadFeatures passes -99 beside each field as the value
// to fall back on. That is below anything the tests accept (levels from 1, boundaries from 0,
// beacon costs from -1), so a value left unwritten cannot pass for a good one.
struct FeatureValues {
  int32_t level = 0;
  int32_t boundary = 0;
  int32_t subgraph = 0;
  std::map<std::wstring, int32_t> beacons;
};

// Keyed by object id, so that the results of two runs, or of a run and a search of the graph, can
// be matched feature by feature.
std::map<int64_t, FeatureValues> ReadFeatures(const NetworkDataset& network, const std::vector<std::wstring>& beacons) {
  std::map<int64_t, FeatureValues> features;
  for (const Row& row : network.SourceTable(1)->Search()) {
    FeatureValues& values = features[row.Id()];
    values.level = row.Int(row.FindField(L"Kovu_Hier"), -99);
    values.boundary = row.Int(row.FindField(L"Kovu_HF"), -99);
    values.subgraph = row.Int(row.FindField(L"Kovu_SubgraphID"), -99);
    for (const std::wstring& name : beacons) values.beacons[name] = row.Int(row.FindField(name), -99);
  }
  return features;
}

// Returns the first file whose name ends as a log's does, and an empty string when there is none,
// so that a test looking for a line in it fails rather than stops.
std::string LogText(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().ends_with("_HierarchyGenerationLog.txt")) return ReadFile(entry.path());
  }
  return {};
}

// Each test gets its own copy of the streets with three beacon points in it. A test that needs
// several runs calls SetUp again, which replaces the network and the beacons but keeps the log
// folder. References into the old network or its graph do not outlive such a call.
class GenerationOnLiechtenstein : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_TEST_DATA();
    streets_ = std::make_unique<test::RealStreets>("liechtenstein");
    AddBeaconPoints();
  }

  NetworkDataset& network() const { return *streets_->network(); }

  /// On three junctions of the largest part, 3 m away, so that snapping has to find them.
  void AddBeaconPoints() {
    // SetUp can run more than once in a test. With the old three junctions still listed, the loop
    // below would end at once and leave the new Beacons table empty.
    beacon_junctions_.clear();
    const Graph& graph = network().graph();
    const std::vector<int> component = Components(graph);
    std::map<int, int> sizes;
    for (const int c : component) ++sizes[c];
    // Compares the parts by their counts and keeps the label of the biggest. All three beacons go
    // there, because a part with fewer beacons than another makes the run fail.
    const int largest = std::ranges::max_element(sizes, {}, &std::pair<const int, int>::second)->first;
    const Ref<Workspace> workspace = network().GetWorkspace();
    // Generate names no beacon table in its options, and other tests open this one by name to add
    // points, so the name has to stay as it is.
    const Ref<Table> beacons =
        workspace->CreateTable({.name = L"Beacons",
                                .fields = {MakeShapeField({GeometryType::kPoint, network().GetSpatialReference()})},
                                .feature_dataset = L"main"});
    // Steps of a fifth of the junctions spread the beacons out. With 10,000 junctions the loop
    // goes on 2,000 after each find, then moves up to the next junction of the largest part.
    for (JunctionIndex j = 0; j < graph.JunctionCount() && beacon_junctions_.size() < 3;
         j += graph.JunctionCount() / 5) {
      while (component[j] != largest) ++j;
      // The junction is kept, not the shifted point, since the expected costs are those of the
      // junction that the point should snap to. The order matters as well: the first beacon is
      // number 1 in the field names.
      beacon_junctions_.push_back(j);
      const JunctionPoint at = graph.junction_point[j];
      beacons->Insert({{L"Shape", MakePoint({at.x + 3, at.y}, network().GetSpatialReference())}});
    }
  }

  // The fixed seed takes chance out of a comparison between runs. Two workers are asked for
  // because a test expects the log to speak of parallel partitioning.
  void Generate() { GenerateNetworkHierarchy(network(), {.beacon_seed = 7, .log_folder = logs_.path(), .workers = 2}); }

  std::unique_ptr<test::RealStreets> streets_;
  std::vector<JunctionIndex> beacon_junctions_;
  TemporaryFolder logs_;
};

TEST_F(GenerationOnLiechtenstein, WritesBeaconCostsSubgraphsAndLevels) {
  // Everything that depends on the graph is worked out before Generate runs and held by value:
  // components, expected costs and the ends of edges.
  const std::vector<int> component = Components(network().graph());
  const int32_t minutes = network().schema().Attribute(L"Minutes").id;
  const int32_t meters = network().schema().Attribute(L"Meters").id;
  std::vector<std::pair<std::vector<double>, std::vector<double>>> expected;  // minutes, meters
  // Entry k of the expected costs belongs to the beacon whose fields carry the number k + 1.
  for (const JunctionIndex beacon : beacon_junctions_) {
    expected.emplace_back(CostsTo(network(), minutes, beacon), CostsTo(network(), meters, beacon));
  }
  // The ends of each feature's first edge; the graph goes with the schema's change.
  std::map<int64_t, std::pair<JunctionIndex, JunctionIndex>> first_edges;
  const Graph& graph = network().graph();
  // Counts down so that the lowest edge of each feature is written last and stays. A feature with
  // edges 4, 5 and 6 is set from 6, then 5, then 4, and keeps the ends of 4.
  for (EdgeIndex e = graph.EdgeCount(); e-- > 0;) {
    const Arc along = graph.along_arc[e];
    first_edges[graph.edge_oid[e]] = {graph.Tail(along), graph.head[along]};
  }

  Generate();

  std::vector<std::wstring> names;
  // The nesting fixes the position of each name: 4 * k + 2 * impedance, plus 1 for the far end,
  // with k from 0. Kovu_Meters_2_BT has k = 1 and impedance = 1, so it stands at 4 + 2 + 1 = 7.
  // The checks below compute the same positions.
  for (int k = 1; k <= 3; ++k) {
    for (const wchar_t* impedance : {L"Minutes", L"Meters"}) {
      for (const wchar_t* end : {L"_BF", L"_BT"})
        names.push_back(std::wstring(L"Kovu_") + impedance + L"_" + std::to_wstring(k) + end);
    }
  }
  const std::map<int64_t, FeatureValues> features = ReadFeatures(network(), names);
  std::map<int, int32_t> subgraph_of_component;
  int wrong_beacons = 0;
  int wrong_subgraphs = 0;
  int checked = 0;
  for (const auto& [oid, values] : features) {
    EXPECT_GE(values.level, 1);
    EXPECT_LE(values.level, 15);
    EXPECT_GE(values.boundary, 0);
    const auto edge = first_edges.find(oid);
    // A feature without an edge in the graph has no ends to compare. The count of checks at the
    // end makes sure that not everything is passed over here.
    if (edge == first_edges.end()) continue;
    const auto [from, to] = edge->second;
    // One number for each part: the same for all its edges, and different from the other parts'.
    const auto [known, fresh] = subgraph_of_component.try_emplace(component[from], values.subgraph);
    // The first feature met in a component sets its number, and each later one that disagrees is
    // counted. Looking up one end is enough, since an edge has both ends in the same component.
    wrong_subgraphs += known->second != values.subgraph;
    for (int k = 0; k < 3; ++k) {
      for (int impedance = 0; impedance < 2; ++impedance) {
        const std::vector<double>& costs = impedance == 0 ? expected[k].first : expected[k].second;
        // Minutes are stored as whole seconds and meters as they are, both cut off and not
        // rounded: 2.51 minutes give 150.6 and are stored as 150.
        const double factor = impedance == 0 ? 60 : 1;
        const auto value = [&](JunctionIndex j) {
          // When either end cannot reach the beacon, both ends are expected to hold -1, even if
          // the other end has a cost.
          return std::isinf(costs[from]) || std::isinf(costs[to]) ? -1.0 : std::trunc(costs[j] * factor);
        };
        const std::wstring stem = names[static_cast<size_t>(4 * k + 2 * impedance)];
        // Sums in another order may fall on the other side of a whole second.
        wrong_beacons += std::abs(values.beacons.at(stem) - value(from)) > 1;
        // The second name of the pair belongs to the end of the edge, as the first does to its
        // start.
        wrong_beacons +=
            std::abs(values.beacons.at(names[static_cast<size_t>(4 * k + 2 * impedance + 1)]) - value(to)) > 1;
        ++checked;
      }
    }
  }
  // Three beacons and two impedances make six checks a feature, so at least 167 features have been
  // compared.
  EXPECT_GT(checked, 1000);
  EXPECT_EQ(wrong_beacons, 0);
  EXPECT_EQ(wrong_subgraphs, 0);
  std::set<int32_t> numbers;
  for (const auto& [part, number] : subgraph_of_component) numbers.insert(number);
  // As many numbers as components means that no two components share one. The lowest has to be 1,
  // though gaps above it would go unnoticed.
  EXPECT_EQ(numbers.size(), subgraph_of_component.size());
  EXPECT_EQ(*numbers.begin(), 1);

  const std::string log = LogText(logs_.path());
  EXPECT_NE(log.find("Locating beacons"), std::string::npos);
  EXPECT_NE(log.find("Performing level two+ partitioning (parallel)"), std::string::npos);
  EXPECT_NE(log.find("Peak Memory Used (GB): "), std::string::npos);
}

TEST_F(GenerationOnLiechtenstein, GivesTheSchemaWhatReadsTheFieldsAndRunsAgain) {
  // Copied, because the run replaces the schema that holds the name.
  const std::wstring old_hierarchy = network().schema().HierarchyAttribute()->name;
  Generate();
  const NetworkSchema& schema = network().schema();
  const NetworkAttribute* hierarchy = schema.HierarchyAttribute();
  ASSERT_NE(hierarchy, nullptr);
  EXPECT_EQ(hierarchy->name, old_hierarchy);
  EXPECT_EQ(schema.hierarchy_level_maxima, (std::vector<int32_t>{2, 4, 5}));
  ASSERT_NE(schema.FindAttribute(L"FunctionalHierarchy"), nullptr);
  EXPECT_EQ(schema.FindAttribute(L"FunctionalHierarchy")->usage, AttributeUsage::kDescriptor);
  // Each beacon and impedance gets one attribute, ending in _B, that reads the pair of fields
  // ending in _BF and _BT.
  ASSERT_NE(schema.FindAttribute(L"Kovu_Minutes_3_B"), nullptr);
  EXPECT_EQ(schema.FindAttribute(L"Kovu_Minutes_3_B")->units, Units::kSeconds);
  EXPECT_EQ(schema.FindAttribute(L"Kovu_Meters_1_B")->units, Units::kMeters);
  // The modes are tested one by one, so that a failure names the mode that was not switched over.
  for (const TravelModeSettings& mode : schema.travel_modes) EXPECT_TRUE(mode.use_hierarchy) << ToUtf8(mode.name);
  EXPECT_TRUE(std::ranges::any_of(schema.properties, [](const auto& property) {
    return property.first == L"GeneratedHierarchyImpedanceProperties";
  }));
  const size_t attribute_count = schema.attributes.size();

  // The run leaves the network to be built again. Attribute values can be read from the graph only
  // after this.
  network().Build();
  const std::vector<std::wstring> beacon_names = {L"Kovu_Minutes_1_BF", L"Kovu_Minutes_1_BT"};
  const std::map<int64_t, FeatureValues> first = ReadFeatures(network(), beacon_names);
  const Graph& graph = network().graph();
  const int32_t levels = network().schema().HierarchyAttribute()->id;
  const int32_t along_beacon = network().schema().Attribute(L"Kovu_Minutes_1_B").id;
  // Every 97th edge is a sample spread over the whole network.
  for (EdgeIndex e = 0; e < graph.EdgeCount(); e += 97) {
    const FeatureValues& values = first.at(graph.edge_oid[e]);
    EXPECT_EQ(network().values().ArcValue(levels, graph.along_arc[e]), values.level);
    EXPECT_EQ(network().values().ArcValue(along_beacon, graph.along_arc[e]), values.beacons.at(L"Kovu_Minutes_1_BF"));
    // Travel along an edge reads the _BF field and travel against it reads _BT. The beacon
    // attribute therefore differs by direction.
    EXPECT_EQ(network().values().ArcValue(along_beacon, graph.ArcOf(e, true)), values.beacons.at(L"Kovu_Minutes_1_BT"));
  }

  // A second run on the rebuilt network keeps the fields and attributes, and gives the same beacon values.
  Generate();
  EXPECT_EQ(network().schema().attributes.size(), attribute_count);
  const std::map<int64_t, FeatureValues> second = ReadFeatures(network(), beacon_names);
  int changed = 0;
  // Only beacon values are compared here; a change of levels between the two runs would not be
  // noticed.
  for (const auto& [oid, values] : first) changed += values.beacons != second.at(oid).beacons;
  EXPECT_EQ(changed, 0);
  // The schema left by the second run must still be one that can be built.
  network().Build();
}

TEST_F(GenerationOnLiechtenstein, GivesTheSameLevelsWithoutATravelModeThatSearchesLikeAnother) {
  std::vector<std::map<int64_t, FeatureValues>> runs;
  for (const bool without_long_haul : {false, true}) {
    // Both runs need a copy that generation has not touched, or the second would start from the
    // results of the first.
    SetUp();
    if (without_long_haul) {
      NetworkSchema schema = network().schema();
      std::erase_if(schema.travel_modes, [](const TravelModeSettings& mode) { return mode.name == L"Long Haul Time"; });
      // Exactly one mode must have gone. If the name matched nothing, the test would compare two
      // equal runs and prove nothing.
      ASSERT_EQ(schema.travel_modes.size(), network().schema().travel_modes.size() - 1);
      network().UpdateSchema(schema);  // travel modes alone: the build stays
    }
    Generate();
    // Without beacon names only the level, the boundary and the subgraph are read, which is all
    // that is compared.
    runs.push_back(ReadFeatures(network(), {}));
  }
  int differ = 0;
  for (const auto& [oid, values] : runs[0]) {
    const FeatureValues& other = runs[1].at(oid);
    differ += values.level != other.level || values.boundary != other.boundary || values.subgraph != other.subgraph;
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(GenerationOnLiechtenstein, StopsBeforeChangingTheSchemaWhenBeaconsDoNotFit) {
  const Graph& graph = network().graph();
  const std::vector<int> component = Components(graph);
  // A junction of another part than the beacons' that no junction of a third part lies near.
  const int main_part = component[beacon_junctions_[0]];
  // Held as a point and not as an index or a reference, since SetUp replaces the network before
  // the point is used.
  JunctionPoint lonely{};
  for (JunctionIndex j = 0; j < graph.JunctionCount(); ++j) {
    if (component[j] == main_part) continue;
    double nearest = INFINITY;
    for (JunctionIndex k = 0; k < graph.JunctionCount(); ++k) {
      // Junctions of the same part may lie close, as they do not change which part the beacon
      // falls to. All others count, those of the main part included.
      if (component[k] == component[j]) continue;
      nearest = std::min(nearest, std::hypot(graph.junction_point[j].x - graph.junction_point[k].x,
                                             graph.junction_point[j].y - graph.junction_point[k].y));
    }
    // With 50 m clear of every other part, a beacon at this very junction goes to its own part.
    // That part then has one beacon against the main part's three, which is the mismatch the log
    // must report.
    if (nearest > 50) {
      lonely = graph.junction_point[j];
      break;
    }
  }
  const Envelope extent = network().Extent();
  // The first point lies 20 km beyond the eastern edge, far outside the 5 km within which a beacon
  // is looked for. The second can be located, but in the wrong part.
  const struct {
    JunctionPoint point;
    const char* line;
  } cases[] = {
      {{extent.xmax + 20000, extent.ymax}, " ERROR: unable to locate beacon at coordinates: "},
      {lonely,
       " ERROR: Inconsistent beacon count for subgraph encountered. 1 is less than the maximum subgraph beacon "
       "count of 3"},
  };
  for (const auto& [point, line] : cases) {
    SetUp();  // a fresh copy with the three good points
    network()
        .GetWorkspace()
        ->OpenTable(L"Beacons")
        ->Insert({{L"Shape", MakePoint({point.x, point.y}, network().GetSpatialReference())}});
    // Counted before the run, so that any field added ahead of the error shows up afterwards.
    const int fields = network().SourceTable(1)->GetFields()->Count();
    try {
      Generate();
      ADD_FAILURE() << line;
    } catch (const HrException& error) {
      // The code is the same for either case. Only the log tells them apart.
      EXPECT_EQ(error.Code(), E_FAIL);
    }
    EXPECT_NE(LogText(logs_.path()).find(line), std::string::npos) << line;
    EXPECT_EQ(network().SourceTable(1)->GetFields()->Count(), fields);
    // A change of the schema's attributes would have left the network to be built again, so this
    // state shows that the run stopped before one.
    EXPECT_EQ(network().State(), NetworkState::kBuilt);
  }
}

TEST_F(GenerationOnLiechtenstein, LogsABeaconItCannotLocateWithPeriodsInTheLocaleOfAScriptsHost) {
  const Envelope extent = network().Extent();
  network()
      .GetWorkspace()
      ->OpenTable(L"Beacons")
      ->Insert({{L"Shape", MakePoint({extent.xmax + 20000, extent.ymax}, network().GetSpatialReference())}});
  // German writes a comma in decimals, as a host that sets the locale for the whole process would
  // have it. The locale is in force until the end of the test, and the test is skipped where it
  // cannot be made.
  const test::MadeLocale german("de_DE");
  if (!german.missing().empty()) GTEST_SKIP() << german.missing();
  EXPECT_THROW(Generate(), HrException);
  const std::string log = LogText(logs_.path());
  // Asks for a period before six decimals in both coordinates: 1234.500000 matches and 1234,500000
  // does not.
  const std::regex line(R"(unable to locate beacon at coordinates: -?\d+\.\d{6}, -?\d+\.\d{6}\s)");
  EXPECT_TRUE(std::regex_search(log, line)) << log;
}

// Values that a field of another type would take as it does (texts, say) could not be read by the attributes that
// generation adds; a field of wider numbers can hold them.
TEST_F(GenerationOnLiechtenstein, RefusesFieldsOfItsNamesThatHoldNoNumbers) {
  const struct {
    Field field;
    bool refused;
  } cases[] = {{{L"Kovu_SubgraphID", FieldType::kString, 10}, true},
               {{L"Kovu_Meters_2_BT", FieldType::kDate}, true},
               {{L"Kovu_Minutes_1_BF", FieldType::kBigInteger}, false}};
  for (const auto& [field, refused] : cases) {
    SetUp();
    const Ref<Table> streets = network().SourceTable(1);
    streets->AddField(field);
    // Generation refuses an unbuilt network, so it has to be built here for the field's type to be
    // what decides.
    network().Build();
    const int fields = streets->GetFields()->Count();
    try {
      Generate();
      // Reached only when the run went through, so a case that should have been refused fails
      // here.
      EXPECT_FALSE(refused) << ToUtf8(field.name);
      // The wider field is taken as it is, and the other fields that the run needs are added
      // beside it.
      EXPECT_GT(streets->GetFields()->Count(), fields);
      continue;
    } catch (const HrException& error) {
      EXPECT_TRUE(refused) << ToUtf8(error.GetErrorDescription());
      EXPECT_EQ(error.Code(), E_FAIL);
      // The message has to name the field, so that a user knows which one to remove.
      EXPECT_NE(error.GetErrorDescription().find(field.name + L" of Streets holds no numbers of 32 bits"),
                std::wstring::npos)
          << ToUtf8(error.GetErrorDescription());
    }
    // The type is checked before anything is written: a refusal adds none of the other fields
    // either.
    EXPECT_EQ(streets->GetFields()->Count(), fields) << ToUtf8(field.name);
    EXPECT_EQ(network().State(), NetworkState::kBuilt);
  }
}

/// The cost between every two places, through the network's hierarchy or exactly.
std::vector<double> CostsBetweenPlaces(NetworkDataset& network, bool hierarchical) {
  std::vector<SearchLocation> places;
  for (const test::RealPlace& place : test::RealStreets::LocatePlaces(network)) {
    const Edge edge = network.EdgeAt(1, place.street_oid, place.position);
    // Ids run from 0 in the order of the list, so an id is also the position in the list. The row
    // index below counts on that.
    places.push_back({.LocationID = static_cast<uint32_t>(places.size()),
                      .EID = edge.Id(),
                      .PercentAlong = edge.FractionAt(place.position)});
  }
  const Ref<ForwardStar> star = network.CreateForwardStar();
  star->AddRestriction(network.schema().Attribute(L"Oneway").id);
  // The one difference between the two kinds of search, so any difference in cost comes from the
  // hierarchy.
  if (hierarchical) star->SetHierarchyAttribute(network.schema().HierarchyAttribute()->id);
  MultiAStarSearch search(*star,
                          {.AttributeIDs = {network.schema().Attribute(L"Minutes").id},
                           .HierMaxAttrValHint = HierarchyHintOf(network.schema().hierarchy_level_maxima)},
                          {});
  HybridRows rows;
  rows.Setup({L"Minutes"}, -1);
  RowIndex index;
  for (int32_t i = 0; i < std::ssize(places); ++i) {
    // One index serves origins and destinations alike, so each place has to be added to both in
    // the same order.
    rows.AddOriginIndex({1, i});
    index[i] = rows.AddDestinationIndex({1, i});
  }
  search.Solve({.origins = places,
                .destinations = places,
                .ResultRows = &rows,
                .OriginRowIndex = &index,
                .DestinationRowIndex = &index});
  std::vector<double> costs;
  for (const SearchLocation& from : places) {
    // Costs are laid out row by row, the origins outermost: among 4 places, the pair from 1 to 2
    // is entry 4 * 1 + 2 = 6. A pair without a route still takes an entry, so that the exact and
    // the hierarchical lists line up.
    for (const SearchLocation& to : places)
      costs.push_back(rows.GetCost(from.LocationID, to.LocationID, 0).value_or(kNoCost));
  }
  return costs;
}

TEST_F(GenerationOnLiechtenstein, GivesRoutesThroughTheHierarchyThatAreNeverCheaperThanExactOnes) {
  Generate();
  network().Build();
  const std::vector<double> exact = CostsBetweenPlaces(network(), false);
  const std::vector<double> found = CostsBetweenPlaces(network(), true);
  ASSERT_EQ(found.size(), exact.size());
  double excess = 0;
  int reached = 0;
  for (size_t i = 0; i < exact.size(); ++i) {
    // A hierarchical search leaves out some streets and can only lose by it. The small allowance
    // covers sums taken in another order.
    EXPECT_GE(found[i], exact[i] - 1e-9) << i;
    // Pairs without a route have no ratio, and a place paired with itself would divide by zero.
    if (exact[i] == kNoCost || exact[i] == 0) continue;
    EXPECT_NE(found[i], kNoCost) << i;
    ++reached;
    // Adds up relative excess: 10.5 found against 10 exact adds 0.05.
    excess += found[i] / exact[i] - 1;
  }
  EXPECT_GT(reached, 10);
  EXPECT_LT(excess / reached, 0.05) << "close to exact on average";
}

TEST(GenerationOnSmallNetworks, PutsEveryEdgeOfASmallNetworkAtTheTopWithoutBeacons) {
  std::mt19937 random(29);
  // Declared before the town so that it is destroyed after it; the town's workspace is a file in
  // this folder.
  const TemporaryFolder folder;
  const test::TestNetwork town(test::RandomStreetMap(random, {.columns = 10, .rows = 10}),
                               CreateWorkspace(PathText(folder.path() / "town.lms")));
  town->Build();
  ASSERT_GE(town->graph().JunctionCount(), 90U);
  GenerateNetworkHierarchy(*town.network(), {.log_folder = folder.path()});
  for (const Row& row : town->SourceTable(1)->Search()) {
    // A network this small is not split into parts, so every edge stays at level 1 and no boundary
    // is marked.
    EXPECT_EQ(row.Int(row.FindField(L"Kovu_Hier")), 1);
    EXPECT_EQ(row.Int(row.FindField(L"Kovu_HF")), 0);
  }
  // A missing field has the index -1: without beacons, no beacon fields are made.
  EXPECT_EQ(town->SourceTable(1)->FindField(L"Kovu_Minutes_1_BF"), -1);
  EXPECT_NE(LogText(folder.path()).find("No beacons provided and none auto generated."), std::string::npos);
  town->Build();
  EXPECT_EQ(town->State(), NetworkState::kBuilt);
}

// Generation repeats the last beacon when no junction qualifies; each of its points must still count, or the part
// ends with fewer beacons than the others and the run fails.
TEST(GenerationOnSmallNetworks, LocatesEveryPointOfARepeatedBeacon) {
  std::mt19937 random(29);
  const TemporaryFolder folder;
  const test::TestNetwork town(test::RandomStreetMap(random, {.columns = 10, .rows = 10}),
                               CreateWorkspace(PathText(folder.path() / "town.lms")));
  town->Build();
  const HierarchyLog log(folder.path());
  // Holds what the cached graphs point into, so it is declared before them and outlives them.
  std::pmr::monotonic_buffer_resource memory;
  AnalysisGraph whole;
  // These are the steps of a run made by hand: cache the network, split it into parts, then locate
  // beacons for a part.
  CacheNetworkDataset(*town.network(), HierarchyTravelModes(town->schema(), TravelModeChoice::kAll), memory, log,
                      whole);
  std::vector<AnalysisGraph> parts = FindDisconnectedSubgraphs(whole, log);
  const auto junction = static_cast<int32_t>(parts.front().junctions.begin()->first);
  // Junctions of the analysis graph are numbered from 1 and those of the network's graph from 0.
  const JunctionPoint& at = town->graph().junction_point[static_cast<size_t>(junction - 1)];
  // Three points in one place, two of them with the same number 7. Neither the shared number nor
  // the shared place may merge them, so three beacons are expected.
  BeaconLocation location{.read = {{7, at.x, at.y}, {7, at.x, at.y}, {8, at.x, at.y}}};
  LocateBeacons(*town.network(), parts.front(), {}, 0, location, log);
  EXPECT_EQ(parts.front().beacons, std::vector<int32_t>(3, junction));
  EXPECT_TRUE(location.unlocated.empty());

  // A point located for one part is passed over by the next.
  AnalysisGraph next = parts.front().EmptyLike();
  // The second part gets the junctions of the first, so the points would be found again if the
  // shared location did not remember that they have been placed.
  next.junctions = parts.front().junctions;
  LocateBeacons(*town.network(), next, {}, 0, location, log);
  EXPECT_TRUE(next.beacons.empty());
  EXPECT_TRUE(location.unlocated.empty());
}

// A beacon is looked for within 5 km on the ground, in whatever angular unit the network's degrees are kept: a grad is
// nine tenths of a degree.
TEST(GenerationOnSmallNetworks, LocatesBeaconsAsFarInGradsAsInDegrees) {
  const TemporaryFolder folder;
  const HierarchyLog log(folder.path());
  const struct {
    const char* system;
    const char* wkt;
    // Divides degrees to give the units of the system: 0.0432 degrees are 0.048 grads. Both
    // systems thus describe the same places on the ground.
    double degrees_per_unit;
  } systems[] = {
      {"degrees", nullptr, 1},
      {"grads",
       R"(GEOGCS["WGS 84 in grads",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
       R"(UNIT["grad",0.0157079632679489]])",
       0.9},
  };
  // Degrees north of the street's first end: 4.81 km, within 5 km, and 5.07 km, beyond.
  const struct {
    double north;
    bool located;
  } cases[] = {{0.0432, true}, {0.0455, false}};
  for (const auto& system : systems) {
    const Ref<SpatialReference> reference =
        system.wkt ? SpatialReference::FromWkt(system.wkt) : SpatialReference::Wgs84();
    test::StreetMap map;
    map.nodes = {{.x = 9.5 / system.degrees_per_unit, .y = 47.1 / system.degrees_per_unit},
                 {.x = 9.501 / system.degrees_per_unit, .y = 47.1 / system.degrees_per_unit}};
    map.streets = {{.oid = 1, .nodes = {0, 1}, .minutes = {1, 1}}};
    const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / (std::string(system.system) + ".lms")));
    // Made before the town so that the network's dataset has this reference and not one of the
    // town's choosing.
    workspace->CreateFeatureDataset(L"main", reference);
    const test::TestNetwork town(std::move(map), workspace);
    town->Build();
    // Read back from the town, as the map has been moved into it.
    const test::MapNode& end = town.map().nodes.front();
    for (const auto& [north, located] : cases) {
      SCOPED_TRACE(std::string(system.system) + " " + std::to_string(north));
      // Memory and graphs are made afresh for each case, because locating adds to a part's beacons
      // and splitting empties the whole graph.
      std::pmr::monotonic_buffer_resource memory;
      AnalysisGraph whole;
      CacheNetworkDataset(*town.network(), HierarchyTravelModes(town->schema(), TravelModeChoice::kAll), memory, log,
                          whole);
      std::vector<AnalysisGraph> parts = FindDisconnectedSubgraphs(whole, log);
      BeaconLocation location{.read = {{1, end.x, end.y + north / system.degrees_per_unit}}};
      LocateBeacons(*town.network(), parts.front(), {}, 0, location, log);
      EXPECT_EQ(parts.front().beacons,
                located ? std::vector<int32_t>{static_cast<int32_t>(town.JunctionOf(0).Id())} : std::vector<int32_t>{});
      // A point that no part takes has to stay on the list of unlocated ones, from which the run
      // can report it.
      EXPECT_EQ(location.unlocated.size(), located ? 0U : 1U);
    }
  }
}

TEST(GenerationOnSmallNetworks, RefusesNetworksItCannotChange) {
  std::mt19937 random(3);
  const TemporaryFolder folder;
  const test::TestNetwork unbuilt(test::RandomStreetMap(random), CreateWorkspace(PathText(folder.path() / "a.lms")));
  NetworkSchema changed = unbuilt->schema();
  changed.attributes.push_back({.name = L"Extra", .usage = AttributeUsage::kDescriptor});
  changed.Complete();
  // Unlike a change of travel modes alone, a new attribute makes the build out of date.
  unbuilt->UpdateSchema(changed);  // to be built again
  // Has no workspace file given, which is the second ground for refusal.
  const test::TestNetwork in_memory(test::RandomStreetMap(random));
  const struct {
    const test::TestNetwork& town;
    std::string line;
  } cases[] = {{unbuilt, "Error: input network is unbuilt"},
               {in_memory, "Error: input network is not in a file Loomstore workspace"}};
  for (const auto& [town, line] : cases) {
    const size_t fields = town->SourceTable(1)->GetFields()->Count();
    try {
      GenerateNetworkHierarchy(*town.network(), {.log_folder = folder.path()});
      ADD_FAILURE() << line;
    } catch (const HrException& error) {
      EXPECT_EQ(error.Code(), E_FAIL);
    }
    EXPECT_NE(LogText(folder.path()).find(line), std::string::npos);
    EXPECT_EQ(town->SourceTable(1)->GetFields()->Count(), fields) << "validation changes nothing";
  }
  // Without a hierarchy, one is made under the name "Hierarchy", which no other attribute may hold.
  NetworkSchema descriptor = unbuilt->schema();
  // Takes away the hierarchy and puts a descriptor under the same name in other case, so the name
  // that generation would use is taken whichever way it is spelled.
  std::erase_if(descriptor.attributes,
                [](const NetworkAttribute& attribute) { return attribute.usage == AttributeUsage::kHierarchy; });
  descriptor.attributes.push_back({.name = L"hierarchy", .usage = AttributeUsage::kDescriptor});
  descriptor.Complete();
  unbuilt->UpdateSchema(descriptor);
  unbuilt->Build();
  // The network must be built here, or the refusal below could come from its state and not from
  // the name.
  ASSERT_EQ(unbuilt->State(), NetworkState::kBuilt);
  const size_t fields = unbuilt->SourceTable(1)->GetFields()->Count();
  EXPECT_THROW(GenerateNetworkHierarchy(*unbuilt.network(), {.log_folder = folder.path()}), HrException);
  EXPECT_EQ(unbuilt->SourceTable(1)->GetFields()->Count(), fields);
  EXPECT_EQ(unbuilt->State(), NetworkState::kBuilt);

  // Where the tools reach it.
  const Ref<IGPRZUtilitiesImpl> utilities = Create<IGPRZUtilitiesImpl>(CLSID_GPRZUtilities);
  // Behind this interface errors come back as codes: the network that made the direct call throw
  // gives E_FAIL here.
  EXPECT_EQ(utilities->GenerateHierarchy(nullptr), E_INVALIDARG);
  EXPECT_EQ(utilities->GenerateHierarchy(unbuilt.network()), E_FAIL);
}

}  // namespace
}  // namespace kovu::hierarchy
