#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <span>
#include <vector>

#include "platform/framework/files.h"
#include "platform/store/write_faults.h"

#include "tests/travexor/netdata/turns/turn_fixtures.h"
#include "travexor/netdata/turns/turn_edges.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

/// AXB and EXF pass each other at X, where both have a vertex, and CGHIC is a loop.
TestNetwork Drawn(EdgeConnectivity connectivity, Ref<Workspace> workspace = nullptr) {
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
      .Build(std::move(workspace));
}

/// A second street drawn over the street of `letters`, with its values, and against it where `reversed`.
int64_t AddTwin(const TestNetwork& town, std::string_view letters, bool reversed) {
  const Ref<Table> streets = town.workspace()->OpenTable(L"Streets");
  const Ref<Row> copy = streets->CreateRowBuffer();
  copy->CopyValuesFrom(*streets->GetRow(town.EdgeOf(letters).ObjectId()));
  if (reversed) {
    const std::span<const Vertex> drawn = copy->Shape()->Vertices();
    copy->SetShape(MakePolyline(std::vector<Vertex>(drawn.rbegin(), drawn.rend()), town->GetSpatialReference()));
  }
  EditScope edit(town.workspace().get());
  const int64_t twin = streets->Insert(*copy);
  edit.Commit();
  return twin;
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

/// Names `values` in the turn's fields, then runs the tool over the turns.
ToolOutcome NameAndUpdate(const TestNetwork& town, int64_t turn, std::initializer_list<Table::NamedValue> values) {
  const Ref<Row> row = town.workspace()->OpenTable(L"Turns")->GetRow(turn);
  for (const Table::NamedValue& value : values) row->Set(value.field, value.value);
  row->Store();
  return UpdateTurns(town);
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
  const int64_t street = town.EdgeOf("BC").ObjectId();
  const int64_t twin = AddTwin(town, "BC", false);

  const int64_t turn = AddTurn(town, "AXBC");
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const int second = turns->FindField(L"Edge2FID");
  for (const int64_t named : {street, twin, street}) {
    const ToolOutcome updated = NameAndUpdate(town, turn, {{L"Edge2FID", named}});
    ASSERT_TRUE(updated.succeeded) << updated.Log();
    EXPECT_EQ(turns->GetRow(turn)->Int(second), named);
    EXPECT_EQ(turns->GetRow(turn)->Int(turns->FindField(L"Edge1FID")), town.EdgeOf("AX").ObjectId());
  }
}

TEST(UpdateByGeometry, KeepsEachStreetOfAUTurnBetweenTwoStreetsOnOneLine) {
  // Two carriageways drawn over each other in opposite directions: a U-turn at C from one onto the other fits the line
  // as well as a U-turn on either, and it keeps the streets in the order that it names them.
  const TestNetwork town = Drawn(EdgeConnectivity::kEndpoints);
  const int64_t street = town.EdgeOf("BC").ObjectId();
  const int64_t twin = AddTwin(town, "BC", true);

  const int64_t turn = AddTurn(town, "BCB");
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const int first = turns->FindField(L"Edge1FID");
  const int second = turns->FindField(L"Edge2FID");
  for (const auto& [from, to] : {std::pair{street, twin}, {twin, street}, {street, street}, {twin, twin}}) {
    const ToolOutcome updated = NameAndUpdate(town, turn, {{L"Edge1FID", from}, {L"Edge2FID", to}});
    ASSERT_TRUE(updated.succeeded) << updated.Log();
    const Ref<Row> now = turns->GetRow(turn);
    EXPECT_EQ(now->Int(first), from) << from << " " << to;
    EXPECT_EQ(now->Int(second), to) << from << " " << to;
    // The line runs along BC as it is drawn, and against its twin.
    EXPECT_EQ(now->Text(turns->FindField(L"Edge1End")), from == street ? L"Y" : L"N") << from << " " << to;
  }
}

TEST(UpdateByGeometry, KeepsTheSourceOfTheStreetThatATurnNames) {
  // A street of a second source lies over a street of the first, with the same object ID: the turn keeps the source
  // that it names.
  int64_t copied = 0;
  const TestNetwork town = Streets("A---B---C")
                               .Adapt([&](NetworkSchema& schema, Workspace& workspace) {
                                 const Ref<Table> streets = workspace.OpenTable(L"Streets");
                                 const Ref<Table> ramps =
                                     workspace.CreateTable({.name = L"Ramps", .fields = streets->GetFields()->List()});
                                 int64_t first_id = 0;
                                 for (const Row& row : streets->Search()) {
                                   first_id = row.Id();
                                   break;
                                 }
                                 const Ref<Row> first = streets->GetRow(first_id);
                                 const Ref<Row> copy = ramps->CreateRowBuffer();
                                 copy->CopyValuesFrom(*first);
                                 copied = ramps->Insert(*copy);
                                 ASSERT_EQ(copied, first->Id());
                                 NetworkSource ramp = schema.sources.front();
                                 ramp.id = static_cast<int32_t>(schema.sources.size()) + 1;
                                 ramp.name = L"Ramps";
                                 schema.sources.push_back(ramp);
                               })
                               .Build();
  const int32_t streets = town.workspace()->OpenTable(L"Streets")->ClassId();
  const int32_t ramps = town.workspace()->OpenTable(L"Ramps")->ClassId();
  ASSERT_NE(streets, ramps);
  const int64_t turn = AddTurn(town, "ABC");
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  for (const int32_t source : {ramps, streets, ramps}) {
    const ToolOutcome updated = NameAndUpdate(town, turn, {{L"Edge1FCID", source}, {L"Edge1FID", copied}});
    ASSERT_TRUE(updated.succeeded) << updated.Log();
    const Ref<Row> now = turns->GetRow(turn);
    EXPECT_EQ(now->Int(turns->FindField(L"Edge1FCID")), source);
    EXPECT_EQ(now->Int(turns->FindField(L"Edge1FID")), copied);
  }
}

TEST(UpdateByGeometry, MatchesATurnWhoseFieldsNameNoFeatureFromItsLine) {
  // No class ID names nothing to keep: the turn gets its edges from the line alone. A feature ID beyond 32 bits, put
  // there by another program, cannot be read at all, and the run changes no turn.
  const TemporaryFolder folder;
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(folder.path() / "city.lms")));
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const int64_t no_class = AddTurn(town, "ABC");
  const auto clear_class = [&] {
    const Ref<Row> row = turns->GetRow(no_class);
    row->SetNull(turns->FindField(L"Edge1FCID"));
    row->Store();
  };
  clear_class();
  const ToolOutcome updated = UpdateTurns(town);
  ASSERT_TRUE(updated.succeeded) << updated.Log();
  EXPECT_THAT(updated.Log(), Not(HasSubstr("Turn OID")));
  EXPECT_EQ(NamedBy(town, no_class), Expected(town, {"AB", "BC"}, true));

  clear_class();
  const int64_t beyond = AddTurn(town, "ABC");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder.path() / "city.lms" / "data.gpkg").c_str(), &db), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, sqlite3_close);
  // The other program sets the value with the spatial index's triggers put aside, as it does not change the shape.
  std::vector<std::string> triggers;
  const auto keep = [](void* kept, int, char** values, char**) {
    static_cast<std::vector<std::string>*>(kept)->push_back(values[0]);
    return 0;
  };
  ASSERT_EQ(sqlite3_exec(db, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'Turns'", keep,
                         &triggers, nullptr),
            SQLITE_OK);
  std::string edit;
  for (const std::string& trigger : triggers) {
    const size_t name = trigger.find("TRIGGER") + 8;
    edit += "DROP TRIGGER " + trigger.substr(name, trigger.find(' ', name) - name) + ";";
  }
  edit += "UPDATE \"Turns\" SET \"Edge2FID\" = 8589934592 WHERE rowid = " + std::to_string(beyond) + ";";
  for (const std::string& trigger : triggers) edit += trigger + ";";
  ASSERT_EQ(sqlite3_exec(db, edit.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);

  const ToolOutcome refused = UpdateTurns(town);
  EXPECT_FALSE(refused.succeeded);
  EXPECT_THAT(refused.Log(), HasSubstr("8589934592"));
  EXPECT_TRUE(turns->GetRow(no_class)->IsNull(turns->FindField(L"Edge1FCID")));
}

TEST(UpdateByGeometry, ATurnThatFollowsOneEdgeIsListedAndKept) {
  const TestNetwork town = Streets("A---B---C").Build();
  const int64_t turn = AddTurn(town, "AB");
  const ToolOutcome updated = UpdateTurns(town);
  ASSERT_TRUE(updated.succeeded) << updated.Log();
  EXPECT_THAT(updated.Log(),
              HasSubstr("The shape of the turn follows one edge, where the turn feature class takes 2 to 5. Turn OID"));
  EXPECT_EQ(town.workspace()->OpenTable(L"Turns")->GetRow(turn)->Value(L"Edge1FID").ToInt64(), 999);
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

TEST(UpdateByGeometry, AWriteThatFailsLeavesTheTurnsAsTheyWere) {
  const TemporaryFolder folder;
  const TestNetwork town = Drawn(EdgeConnectivity::kEndpoints, CreateWorkspace(PathText(folder.path() / "town.lms")));
  for (const std::string_view letters : {"AXBC", "DBC", "XBCGHIC", "IHGCB"}) AddTurn(town, letters);
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const std::vector<Variant> before = ColumnOf(*turns, L"Edge1FID");
  for (int64_t fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    const auto [ran, failed] = RunFailingWrite(fail_at, [&] { return UpdateTurns(town); });
    if (!failed) {
      ASSERT_TRUE(ran.succeeded) << ran.Log();
      EXPECT_NE(ColumnOf(*turns, L"Edge1FID"), before);
      break;
    }
    ASSERT_FALSE(ran.succeeded) << ran.Log();
    ASSERT_EQ(ColumnOf(*turns, L"Edge1FID"), before) << ran.Log();
  }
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
