#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/travexor/netdata/turns/turn_fixtures.h"
#include "travexor/netdata/turns/turn_edges.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

/// AXB and EXF pass each other at X, where both have a vertex, and CGHIC is a loop.
TestNetwork Drawn(EdgeConnectivity connectivity) {
  return Streets(R"(
          E
          |
      A---X---B---C---G
          |   |   |   |
          F   D   I---H)")
      .Join("AXB")
      .Join("EXF")
      .Join("CGHIC")
      .Adapt([connectivity](NetworkSchema& schema, Workspace&) {
        schema.sources.front().edge_connectivity = connectivity;
      })
      .Build();
}

/// A turn whose edge fields say nothing yet, along a line through the letters.
int64_t AddTurn(const TestNetwork& town, std::string_view letters) {
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  std::vector<Vertex> line;
  for (const char letter : letters) {
    const Ref<Geometry> point = town.Point(letter);
    line.push_back(point->Vertices()[0]);
  }
  const Ref<Row> turn = turns->CreateRowBuffer();
  turn->Set(L"Edge1End", L"Y");
  turn->Set(L"Edge1FCID", 1);
  turn->Set(L"Edge1FID", 999);
  turn->Set(L"Edge2FCID", 1);
  turn->Set(L"Edge2FID", 998);
  turn->SetShape(MakePolyline(line, town->GetSpatialReference()));
  return turns->Insert(*turn);
}

/// The edges that the turn names, by the links that hold them, and whether it passes the end of its first.
struct Named {
  std::vector<ElementId> edges;
  bool by_end;
  bool operator==(const Named&) const = default;
};

Named NamedBy(const TestNetwork& town, int64_t turn_id) {
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const TurnFeatureReader reader(*turns);
  const Ref<Row> turn = turns->GetRow(turn_id);
  Named named{{}, reader.LeavesFirstEdgeByEnd(*turn)};
  for (const TurnEdgeRef& edge : reader.EdgesOf(*turn)) {
    EXPECT_EQ(edge.class_id, town.workspace()->OpenTable(L"Streets")->ClassId());
    named.edges.push_back(town->EdgeAt(TestNetwork::kStreetsSource, edge.feature_id, edge.position).Id());
  }
  return named;
}

Named Expected(const TestNetwork& town, std::vector<std::string_view> links, bool by_end) {
  Named named{{}, by_end};
  for (const std::string_view link : links) named.edges.push_back(town.EdgeOf(link).Id());
  return named;
}

ToolOutcome UpdateTurns(const TestNetwork& town) {
  gp::Environment environment;
  return RunTool(L"UpdateByGeometry", {{L"in_turn_features", town.workspace()->OpenTable(L"Turns")->CatalogPath()}},
                 environment);
}

TEST(UpdateByGeometry, FollowsTheLinesOverAnOverpassAndRoundALoop) {
  const TestNetwork town = Drawn(EdgeConnectivity::kEndpoints);
  const int64_t straight = AddTurn(town, "AXBC");
  const int64_t against = AddTurn(town, "DBC");
  const int64_t loop = AddTurn(town, "XBCGHIC");
  const int64_t back = AddTurn(town, "IHGCB");
  const int64_t at_the_overpass = AddTurn(town, "EXB");

  const ToolOutcome updated = UpdateTurns(town);
  ASSERT_TRUE(updated.succeeded) << updated.Log();
  EXPECT_EQ(NamedBy(town, straight), Expected(town, {"AX", "BC"}, true));
  EXPECT_EQ(NamedBy(town, against), Expected(town, {"BD", "BC"}, false));
  EXPECT_EQ(NamedBy(town, loop), Expected(town, {"XB", "BC", "CGHIC"}, true));
  EXPECT_EQ(NamedBy(town, back), Expected(town, {"CGHIC", "BC"}, false));

  // The streets do not meet at X, so that turn is left as it was, and the build leaves it out.
  EXPECT_THAT(updated.Log(), HasSubstr("Turn OID = " + std::to_string(at_the_overpass) + "."));
  const Ref<Row> kept = town.workspace()->OpenTable(L"Turns")->GetRow(at_the_overpass);
  EXPECT_EQ(kept->Int(kept->FindField(L"Edge1FID")), 999);
  gp::Environment environment;
  const ToolOutcome built = RunTool(L"BuildNetwork", {{L"in_network_dataset", town->CatalogPath()}}, environment);
  EXPECT_THAT(built.Codes(Severity::kWarning), Contains(30116));
  EXPECT_THAT(BuildErrors(*OpenNetworkDataset(town->CatalogPath())), HasSubstr(std::to_string(at_the_overpass)));
}

TEST(UpdateByGeometry, ChangesEdgesAtEachJunctionThatTheLinePasses) {
  struct Case {
    std::string_view letters;
    std::vector<std::string_view> links;
  };
  // Streets that connect at any vertex are split where another touches the middle vertex of one. Where they connect at
  // their ends only, the line may pass a junction without a vertex of its own there.
  const std::vector<std::pair<EdgeConnectivity, std::vector<Case>>> towns = {
      {EdgeConnectivity::kAnyVertex, {{"EXB", {"EX", "XB"}}, {"AXB", {"AX", "XB"}}}},
      {EdgeConnectivity::kEndpoints, {{"AG", {"AX", "BC", "CGHIC"}}, {"XC", {"AX", "BC"}}}},
  };
  for (const auto& [connectivity, cases] : towns) {
    const TestNetwork town = Drawn(connectivity);
    std::vector<int64_t> turns;
    for (const Case& turn : cases) turns.push_back(AddTurn(town, turn.letters));
    const ToolOutcome updated = UpdateTurns(town);
    ASSERT_TRUE(updated.succeeded) << updated.Log();
    ASSERT_THAT(updated.Log(), Not(HasSubstr("Turn OID")));
    for (size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(NamedBy(town, turns[i]), Expected(town, cases[i].links, true)) << cases[i].letters;
    }
    if (connectivity == EdgeConnectivity::kAnyVertex) {
      EXPECT_NE(town.EdgeOf("AX").Id(), town.EdgeOf("XB").Id());
    }
  }
}

TEST(UpdateByGeometry, KeepsTheStreetThatATurnNamesWhereAnotherLiesOnTheSameLine) {
  // A second street drawn over BC: the turn's line fits either, and the one that it names stays named, run after run,
  // so that a turn does not move to another street where nothing was edited.
  const TestNetwork town = Drawn(EdgeConnectivity::kEndpoints);
  const Ref<Table> streets = town.workspace()->OpenTable(L"Streets");
  const int64_t street = town.EdgeOf("BC").ObjectId();
  const Ref<Row> copy = streets->CreateRowBuffer();
  copy->CopyValuesFrom(*streets->GetRow(street));
  EditScope edit(town.workspace().get());
  const int64_t twin = streets->Insert(*copy);
  edit.Commit();

  const int64_t turn = AddTurn(town, "AXBC");
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const int second = turns->FindField(L"Edge2FID");
  for (const int64_t named : {street, twin, street}) {
    const Ref<Row> row = turns->GetRow(turn);
    row->Set(second, named);
    row->Store();
    const ToolOutcome updated = UpdateTurns(town);
    ASSERT_TRUE(updated.succeeded) << updated.Log();
    EXPECT_EQ(turns->GetRow(turn)->Int(second), named);
    EXPECT_EQ(turns->GetRow(turn)->Int(turns->FindField(L"Edge1FID")), town.EdgeOf("AX").ObjectId());
  }
}

TEST(UpdateByGeometry, ACancelledRunLeavesTheTurnsAsTheyWere) {
  const TestNetwork town = Drawn(EdgeConnectivity::kEndpoints);
  const int64_t turn = AddTurn(town, "AXBC");
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  cancel->Cancel();
  gp::Environment environment;
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const ToolOutcome cancelled = RunTool(*Require<gp::Tool>(gp::FindTool(L"UpdateByGeometry")),
                                        {{L"in_turn_features", turns->CatalogPath()}}, environment, cancel);
  EXPECT_FALSE(cancelled.succeeded);
  EXPECT_THAT(cancelled.Log(), HasSubstr("Cancelled function"));
  EXPECT_EQ(turns->GetRow(turn)->Int(turns->FindField(L"Edge1FID")), 999);
}

TEST(UpdateByGeometry, ACancelAtAnyTurnLeavesTheTurnsAsTheyWere) {
  const TestNetwork town = Drawn(EdgeConnectivity::kEndpoints);
  for (const std::string_view letters : {"AXBC", "DBC", "XBCGHIC", "IHGCB"}) AddTurn(town, letters);
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const std::vector<Variant> before = ColumnOf(*turns, L"Edge1FID");
  gp::Environment environment;
  bool finished = false;
  for (int polls = 0; polls < 50 && !finished; ++polls) {
    finished = RunTool(*Require<gp::Tool>(gp::FindTool(L"UpdateByGeometry")),
                       {{L"in_turn_features", turns->CatalogPath()}}, environment, Make<CancelAtPoll>(polls))
                   .succeeded;
    if (!finished) {
      EXPECT_EQ(ColumnOf(*turns, L"Edge1FID"), before) << "cancelled after " << polls << " polls";
    }
  }
  ASSERT_TRUE(finished);
  EXPECT_NE(ColumnOf(*turns, L"Edge1FID"), before);
}

TEST(UpdateByGeometry, RefusesAClassThatIsNoTurnFeatureClass) {
  const TestNetwork town = Drawn(EdgeConnectivity::kEndpoints);
  gp::Environment environment;
  const ToolOutcome refused =
      RunTool(L"UpdateByGeometry", {{L"in_turn_features", town.workspace()->OpenTable(L"Streets")->CatalogPath()}},
              environment);
  EXPECT_THAT(refused.Codes(), ElementsAre(869));
}

}  // namespace
}  // namespace kovu::test
