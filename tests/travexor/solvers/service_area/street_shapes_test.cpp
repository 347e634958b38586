// The streets that service-area lines are cut from, read one by one or all in one pass.

#include "travexor/solvers/service_area/street_shapes.h"

#include <numeric>
#include <optional>
#include <set>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/streets/real_streets.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

using sa::StreetShapes;

/// The vertices of the shape, or nothing for none.
std::vector<std::pair<double, double>> Points(const Geometry* shape) {
  std::vector<std::pair<double, double>> points;
  if (shape) {
    for (const Vertex& vertex : shape->Vertices()) points.emplace_back(vertex.x, vertex.y);
  }
  return points;
}

/// Every edge's street as its source table gives it, found by the edge's own source and ID.
void ExpectEveryEdgeHasItsStreet(const NetworkDataset& network, const StreetShapes& read, int64_t gone_oid = -1) {
  const Graph& graph = network.graph();
  for (EdgeIndex edge = 0; edge < graph.EdgeCount(); ++edge) {
    ASSERT_TRUE(read.IsRead(edge));
    const auto source = static_cast<int32_t>(graph.edge_source[edge]);
    const int64_t oid = graph.edge_oid[edge];
    if (oid == gone_oid) {
      EXPECT_EQ(read.Of(edge), nullptr) << "edge " << edge;
      continue;
    }
    const Ref<Row> feature = network.SourceTable(source)->GetRow(oid);
    ASSERT_TRUE(feature) << "edge " << edge;
    EXPECT_EQ(Points(read.Of(edge)), Points(feature->Shape().get())) << "edge " << edge;
  }
}

std::vector<EdgeIndex> AllEdgesBackwards(const Graph& graph) {
  std::vector<EdgeIndex> edges(graph.EdgeCount());
  std::iota(edges.rbegin(), edges.rend(), EdgeIndex{0});
  return edges;
}

TEST(StreetShapes, AreEachEdgesOwnStreetWhetherReadOneByOneOrAllAtOnce) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets town("moscow");
  const Graph& graph = town->graph();

  StreetShapes all(*town.network(), graph);
  all.ReadAll();
  EXPECT_TRUE(all.AllRead());
  ExpectEveryEdgeHasItsStreet(*town.network(), all);

  StreetShapes one_by_one(*town.network(), graph);
  const std::vector<EdgeIndex> backwards = AllEdgesBackwards(graph);
  // Halfway, then the rest, as the searches of two facilities would ask for them.
  one_by_one.Read(std::span(backwards).first(backwards.size() / 2));
  one_by_one.Read(backwards);
  EXPECT_FALSE(one_by_one.AllRead());
  ExpectEveryEdgeHasItsStreet(*town.network(), one_by_one);

  // A pass stopped at once reads nothing, and the streets are then read one by one.
  StreetShapes stopped(*town.network(), graph);
  stopped.ReadAll([] { return false; });
  EXPECT_FALSE(stopped.AllRead());
  for (EdgeIndex edge = 0; edge < graph.EdgeCount(); ++edge) EXPECT_FALSE(stopped.IsRead(edge));
  stopped.Read(backwards);
  ExpectEveryEdgeHasItsStreet(*town.network(), stopped);
}

TEST(StreetShapes, OfAStreetCutIntoSeveralEdgesAreOneAndOfOneDeletedSinceTheBuildNone) {
  const TestNetwork town = GridStreets().Join("FGHIJ").Join("KLMNO").Build();
  ASSERT_EQ(town.EdgeOf("FG").ObjectId(), town.EdgeOf("IJ").ObjectId());
  const Ref<Table> streets = town->SourceTable(TestNetwork::kStreetsSource);
  const int64_t gone = town.EdgeOf("LM").ObjectId();
  streets->GetRow(gone)->Delete();
  for (const bool at_once : {true, false}) {
    SCOPED_TRACE(at_once ? "all at once" : "one by one");
    StreetShapes read(*town.network(), town->graph());
    if (at_once) {
      read.ReadAll();
    } else {
      read.Read(AllEdgesBackwards(town->graph()));
    }
    ExpectEveryEdgeHasItsStreet(*town.network(), read, gone);
    // The feature is read once for all of its edges.
    const auto index_of = [&](std::string_view letters) { return town->graph().EdgeOf(town.EdgeOf(letters).arc()); };
    EXPECT_EQ(read.Of(index_of("FG")), read.Of(index_of("IJ")));
  }
}

// A pass that stops between two edges of one street leaves the first read; reading the second then reads the street
// again, but the first keeps the shape that it had, which other threads may be cutting lines out of.
TEST(StreetShapes, WhatAStoppedPassReadStaysAsItWasWhenTheRestOfItsStreetIsRead) {
  // The pass asks whether to go on every 4096 edges: streets of one edge each up to there, then one of two edges, cut
  // by a spur that ends halfway along it.
  constexpr int kSingles = 4095;
  StreetMap map;
  const auto node = [&](double x, double y) {
    map.nodes.push_back({.x = 500'000 + x, .y = 5'200'000 + y});
    return static_cast<int>(map.nodes.size() - 1);
  };
  const auto street = [&](std::vector<int> nodes) {
    map.streets.push_back({.oid = static_cast<int64_t>(map.streets.size() + 1), .nodes = std::move(nodes)});
    map.streets.back().minutes.fill(1);
  };
  for (int single = 0; single < kSingles; ++single) {
    const double x = 100.0 * (single % 64), y = 100.0 * (single / 64);
    street({node(x, y), node(x + 50, y)});
  }
  const int middle = node(50, -200);
  street({node(0, -200), middle, node(100, -200)});
  street({middle, node(50, -300)});
  const TestNetwork town(map);
  const Graph& graph = town->graph();
  const EdgeIndex first = kSingles, second = kSingles + 1;
  ASSERT_EQ(graph.edge_oid[first], graph.edge_oid[second]);

  StreetShapes read(*town.network(), graph);
  int asked = 0;
  read.ReadAll([&] { return asked++ == 0; });
  ASSERT_TRUE(read.IsRead(first));
  ASSERT_FALSE(read.IsRead(second));
  const Geometry* kept = read.Of(first);
  const std::vector<EdgeIndex> rest{second};
  read.Read(rest);
  EXPECT_EQ(read.Of(first), kept);
  EXPECT_EQ(Points(read.Of(second)), Points(kept));
}

/// The vertices of a street of the drawing, by its letters: those of its nodes, with `between` after the one at the
/// letter `after`.
std::vector<Vertex> Drawn(const StreetMap& map, std::string_view letters, char after = 0,
                          std::vector<Vertex> between = {}) {
  std::vector<Vertex> line;
  for (const char letter : letters) {
    const auto node = std::ranges::find(map.nodes, letter, &MapNode::letter);
    line.push_back({node->x, node->y});
    if (letter == after) line.insert(line.end(), between.begin(), between.end());
  }
  return line;
}

/// The object ID of the street that runs through exactly these letters.
int64_t StreetId(const StreetMap& map, std::string_view letters) {
  for (const MapStreet& street : map.streets) {
    std::string through;
    for (const int node : street.nodes) through += map.nodes[node].letter;
    if (through == letters) return street.oid;
  }
  throw std::invalid_argument("no street " + std::string(letters));
}

// The streets whose ends do not set out toward each other are read, and only theirs; one that runs straight through
// a vertex between its junctions is not. With few of them they are read by ID, with many all in one pass, from a
// network in memory as from one in a GeoPackage.
TEST(StreetShapes, ReadBentTakesTheStreetsThatLeaveTheLineBetweenTheirJunctions) {
  struct Case {
    const char* what;
    std::vector<std::string_view> bent;
    bool all_read;
  };
  const Case cases[] = {
      {"none bent", {}, false},
      {"one bent among many, and a bend on one edge of a street of several", {"GH", "KLMNO"}, false},
      {"most of two rows bent", {"AB", "BC", "DE", "FG", "GH", "HI", "IJ"}, true},
  };
  const TemporaryFolder folder;
  int made = 0;
  for (const Case& test : cases) {
    for (const char* kind : {"", ".gpkg", ".lms"}) {
      SCOPED_TRACE(std::string(test.what) + " " + kind);
      Streets streets = GridStreets().Join("KLMNO");
      const StreetMap map = streets.map();
      streets.Adapt([&](NetworkSchema&, Workspace& tables) {
        const Ref<Table> table = tables.OpenTable(L"Streets");
        const auto reshape = [&](std::string_view letters, std::vector<Vertex> line) {
          const Ref<Row> row = table->GetRow(StreetId(map, letters));
          row->SetShape(MakePolyline(line, row->Shape()->GetSpatialReference()).get());
          row->Store();
        };
        // Straight, through a vertex halfway.
        const std::vector<Vertex> cd = Drawn(map, "CD");
        reshape("CD", Drawn(map, "CD", 'C', {{(cd[0].x + cd[1].x) / 2, cd[0].y}}));
        for (const std::string_view letters : test.bent) {
          // Out of line 30 m halfway along its first edge, or halfway from M to N.
          const char after = letters.size() > 2 ? 'M' : letters[0];
          const Vertex start = Drawn(map, std::string(1, after))[0];
          reshape(letters, Drawn(map, letters, after, {{start.x + 50, start.y + 30}}));
        }
      });
      const Ref<Workspace> workspace =
          *kind ? CreateWorkspace(PathText(folder.path() / (std::to_string(++made) + kind))) : nullptr;
      const TestNetwork town = streets.Build(workspace);
      const Graph& graph = town->graph();
      StreetShapes read(*town.network(), graph);
      {
        // In memory the edges are looked at on the calling thread where no other can start.
        std::optional<NoNewThreads> no_threads;
        if (!*kind) no_threads.emplace();
        read.ReadBent(0, 2);
      }
      EXPECT_EQ(read.AllRead(), test.all_read);

      std::set<int64_t> bent;
      for (const std::string_view letters : test.bent) bent.insert(StreetId(map, letters));
      const Ref<Table> table = town->SourceTable(TestNetwork::kStreetsSource);
      for (EdgeIndex edge = 0; edge < graph.EdgeCount(); ++edge) {
        const int64_t oid = graph.edge_oid[edge];
        const Geometry* shape = read.BentOf(TestNetwork::kStreetsSource, oid);
        EXPECT_EQ(Points(shape), bent.contains(oid) ? Points(table->GetRow(oid)->Shape().get()) : Points(nullptr))
            << "street " << oid;
        if (!test.all_read) {
          EXPECT_EQ(read.IsRead(edge), bent.contains(oid)) << "street " << oid;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kovu::test
