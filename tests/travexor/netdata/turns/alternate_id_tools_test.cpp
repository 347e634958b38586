/*
 * Exercises two geoprocessing tools end to end on small street networks: one copies a chosen
 * street field into the AltID fields of the turns, the other uses those values to find the turns'
 * edges again once the streets have new object IDs. Most tests follow one path: build a network,
 * populate, renumber the streets, run a tool, then compare columns of the Turns table with a copy
 * read earlier. Populating has to come before updating, which is refused while the turns lack the
 * alternate ID fields. The rest cover refusals, cancellation and failed writes, after which the
 * compared turn column must be unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/store/write_faults.h"
#include "tests/travexor/netdata/turns/turn_fixtures.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Alternate IDs beyond 32 bits, which once all compared equal.
constexpr int64_t kFirstStableId = 5'000'000'000;

/// A grid with a banned left turn, a banned turn through three edges and a U-turn ban; each street carries its
/// stable ID in "StableID".
TestNetwork Town(bool with_stable_ids = true, Ref<Workspace> workspace = nullptr) {
  // The order of the bans matters: tests fetch row 2 of the turns and rely on it being DEFC, the
  // one turn with three edges.
  return Streets(R"(
      A---B---C
      |   |   |
      D---E---F
      |   |   |
      G---H---I)")
      .BanTurn("ABE")
      .BanTurn("DEFC")
      .BanTurn("HEH")
      .Adapt([with_stable_ids](NetworkSchema&, Workspace& workspace) {
        const Ref<Table> streets = workspace.OpenTable(L"Streets");
        // The field is added in either case; the flag only decides whether it gets values. Street
        // 3, for example, gets 5,000,000,021.
        streets->AddField({L"StableID", FieldType::kBigInteger});
        if (!with_stable_ids) return;
        for (Row& street : streets->Update()) {
          street.Set(L"StableID", kFirstStableId + 7 * street.Id());
          street.Store();
        }
      })
      .Build(std::move(workspace));
}

std::vector<std::pair<Ref<Geometry>, Ref<Geometry>>> Trips(const TestNetwork& town) {
  // The first two trips would run straight through the banned turns ABE and DEFC, and the third
  // starts and ends on the same street, HE. A turn that lost its edges would therefore change the
  // minutes.
  return {{town.Point("AB"), town.Point("BE")},
          {town.Point("DE"), town.Point("CF")},
          {town.Point("HE", 0.9), town.Point("EH", 0.9)},
          {town.Point("GH"), town.Point("BC")}};
}

std::vector<gp::Argument> On(const TestNetwork& town, std::wstring field = L"StableID") {
  return {{L"in_network_dataset", town->CatalogPath()}, {L"alternate_ID_field_name", std::move(field)}};
}

TEST(AlternateIdTools, TurnsFollowTheirEdgesThroughARenumbering) {
  const TestNetwork town = Town();
  const std::vector<double> before = RouteMinutes(town, Trips(town));
  // Guards the later comparison: unless the ban already shapes this route, equal minutes
  // afterwards would prove nothing. Three minutes fits half a street back to A, one each for AD
  // and DE, and half of EB.
  ASSERT_EQ(before[0], 3);  // back by A and E, since the turn at B is banned

  gp::Environment environment;
  const ToolOutcome populated = RunTool(L"PopulateAlternateIDFields", On(town), environment);
  ASSERT_TRUE(populated.succeeded) << populated.Log();
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  for (int edge = 1; edge <= 5; ++edge) {
    const int field = turns->FindField(Format(L"AltID{}", edge));
    ASSERT_GE(field, 0);
    // The new fields take the type of the street field, so values above the 32-bit range fit.
    EXPECT_EQ((*turns->GetFields())[field].type, FieldType::kBigInteger);
  }
  for (const Row& turn : turns->Search()) {
    for (int edge = 1; edge <= 5; ++edge) {
      const Variant& fid = turn.Value(Format(L"Edge{}FID", edge));
      // A turn has five edge slots but uses only as many as it has edges. ABE fills two, so its
      // AltID3 to AltID5 must be null, just like its Edge3FID to Edge5FID.
      const Variant expected = fid.HasValue() ? Variant(kFirstStableId + 7 * fid.ToInt64()) : Variant::Null();
      EXPECT_EQ(turn.Value(Format(L"AltID{}", edge)), expected) << turn.Id() << " " << edge;
    }
  }

  // Street 1 becomes 99 and street 12 becomes 88, so for the grid's twelve streets no new ID
  // coincides with an old one, and an edge ID left stale cannot match by luck.
  RenumberStreets(*town.workspace(), [](int64_t id) { return 100 - id; });
  const ToolOutcome updated = RunTool(L"UpdateByAlternateIDFields", On(town), environment);
  ASSERT_TRUE(updated.succeeded) << updated.Log();
  EXPECT_THAT(updated.Log(), Not(HasSubstr("Could not locate")));
  // Kept as the answer by alternate ID, to be checked against a second tool that works from the
  // turns' shapes. If both find the same edges, the column does not change.
  const std::vector<Variant> by_alternate_id = ColumnOf(*turns, L"Edge2FID");
  const ToolOutcome by_geometry =
      RunTool(L"UpdateByGeometry", {{L"in_turn_features", turns->CatalogPath()}}, environment);
  ASSERT_TRUE(by_geometry.succeeded) << by_geometry.Log();
  EXPECT_EQ(ColumnOf(*turns, L"Edge2FID"), by_alternate_id);

  // The network is built again from the renumbered streets before routing, so the equal minutes
  // below come from the updated turns. All three turns must survive the build.
  town->Build();
  EXPECT_EQ(BuildErrors(*town.network()), "");
  EXPECT_EQ(town->ElementCount(ElementType::kTurn), 3);
  EXPECT_EQ(RouteMinutes(town, Trips(town)), before);
}

TEST(AlternateIdTools, ATurnWhoseEdgeHasNoAlternateIdIsListedAndKept) {
  const TestNetwork town = Town();
  gp::Environment environment;
  ASSERT_TRUE(RunTool(L"PopulateAlternateIDFields", On(town), environment).succeeded);
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const Ref<Row> turn = turns->GetRow(2);
  // Only the second of this turn's three edges loses its alternate ID; the first and third still
  // have theirs.
  turn->SetNull(turn->FindField(L"AltID2"));
  turn->Store();
  // Read before the renumbering, so these are the old edge IDs that both expectations below start
  // from.
  const std::vector<Variant> fids = ColumnOf(*turns, L"Edge1FID");

  RenumberStreets(*town.workspace(), [](int64_t id) { return id + 1000; });
  const ToolOutcome updated = RunTool(L"UpdateByAlternateIDFields", On(town), environment);
  ASSERT_TRUE(updated.succeeded) << updated.Log();
  EXPECT_THAT(updated.Log(), HasSubstr("AltID = <null>. Turn OID = 2."));
  const std::vector<Variant> after = ColumnOf(*turns, L"Edge1FID");
  // Index 1 is turn 2. Its first edge could still be found, yet it keeps the old ID: one edge that
  // cannot be found holds back the whole turn, so it never mixes old and new IDs. Turn 1 moves on
  // by 1000 as usual.
  EXPECT_EQ(after[1], fids[1]);
  EXPECT_EQ(after[0], Variant(fids[0].ToInt32() + 1000));
}

TEST(AlternateIdTools, PopulateListsEachEdgeThatIsGone) {
  const TestNetwork town = Town();
  {
    const Ref<Table> streets = town.workspace()->OpenTable(L"Streets");
    const Ref<Row> turn = town.workspace()->OpenTable(L"Turns")->GetRow(2);
    // The edge IDs are read from the turn itself, so the test doesn't depend on how the streets
    // are numbered. This removes EF and FC, which neither of the other two turns uses.
    streets->GetRow(turn->Int(turn->FindField(L"Edge2FID")))->Delete();
    streets->GetRow(turn->Int(turn->FindField(L"Edge3FID")))->Delete();
  }
  gp::Environment environment;
  const ToolOutcome populated = RunTool(L"PopulateAlternateIDFields", On(town), environment);
  ASSERT_TRUE(populated.succeeded) << populated.Log();
  const std::vector<GPMessage>& messages = populated.messages;
  // The details are not in the messages themselves: one message names a text file, and the test
  // looks it up by the word "contains".
  const auto listed =
      std::ranges::find_if(messages, [](const GPMessage& m) { return m.text.find(L"contains") != m.text.npos; });
  ASSERT_NE(listed, messages.end());
  const std::wstring& text = listed->text;
  const size_t open = text.find(L'"');
  // Cuts out the path between the first two quotation marks. With marks at positions 5 and 12, it
  // takes 12 - 5 - 1 = 6 characters starting at position 6.
  const std::string file = ReadFile(ToPath(text.substr(open + 1, text.find(L'"', open + 1) - open - 1)));
  EXPECT_THAT(file, HasSubstr("2 Could not locate referenced line feature.  FCID = "));
  // One line for each deleted street, so the listing does not stop at a turn's first missing edge.
  EXPECT_EQ(std::ranges::count(file, '\n'), 2);
  const Ref<Row> turn = town.workspace()->OpenTable(L"Turns")->GetRow(2);
  // Unlike the update, populating works edge by edge: the edge that still exists gets its
  // alternate ID, and the missing one stays null.
  EXPECT_FALSE(turn->IsNull(turn->FindField(L"AltID1")));
  EXPECT_TRUE(turn->IsNull(turn->FindField(L"AltID2")));
}

// A table need not hold its object ID first: one made without it gets it last. The tools know it by its type.
TEST(AlternateIdTools, KnowTheObjectIdWhereverTheTableHoldsIt) {
  const TestNetwork town = Streets("A---B---C")
                               .Adapt([](NetworkSchema&, Workspace& workspace) {
                                 const Ref<Table> old = workspace.OpenTable(L"Streets");
                                 TableDefinition definition{.name = L"Streets", .feature_dataset = L"main"};
                                 // Code goes in first and the object ID field is left out of the
                                 // copied definition, which is what moves the object ID away from
                                 // index 0.
                                 definition.fields.push_back({L"Code", FieldType::kInteger});
                                 for (const Field& field : *old->GetFields()) {
                                   if (field.type != FieldType::kOid) definition.fields.push_back(field);
                                 }
                                 // Holds each street in memory, because the old table is deleted
                                 // before the new one of the same name is created.
                                 struct Copied {
                                   int64_t id;
                                   Ref<Geometry> shape;
                                   std::vector<std::pair<std::wstring, Variant>> values;
                                 };
                                 std::vector<Copied> rows;
                                 for (Row& row : old->Search()) {
                                   Copied& copied = rows.emplace_back(row.Id(), row.ShapeCopy());
                                   for (const Field& field : *old->GetFields()) {
                                     // The object ID and the shape are left out here because they
                                     // are set through SetId and SetShape below.
                                     if (field.type != FieldType::kOid && field.type != FieldType::kGeometry)
                                       copied.values.emplace_back(field.name, row.Value(field.name));
                                   }
                                 }
                                 workspace.DeleteDataset(L"Streets");
                                 const Ref<Table> streets = workspace.CreateTable(definition);
                                 for (const Copied& row : rows) {
                                   const Ref<Row> copy = streets->CreateRowBuffer();
                                   for (const auto& [name, value] : row.values) copy->Set(name, value);
                                   copy->Set(L"Code", int32_t(10 * row.id));
                                   copy->SetShape(row.shape.get());
                                   copy->SetId(row.id);
                                   // Keeps the original object IDs, so each street is still known
                                   // by the same ID after the table is replaced.
                                   streets->InsertKeepingId(*copy);
                                 }
                               })
                               .Build();
  const Ref<Table> streets = town.workspace()->OpenTable(L"Streets");
  // Confirms the layout the test depends on: Code is first and the object ID is last.
  ASSERT_EQ(streets->FindField(L"Code"), 0);
  ASSERT_EQ(streets->GetFields()->IdIndex(), streets->GetFields()->Count() - 1);
  gp::Environment environment;
  // Populate runs first because it creates the AltID fields that the update needs. Each tool must
  // refuse the object ID field by its type and still accept Code, which sits at index 0.
  for (const wchar_t* tool : {L"PopulateAlternateIDFields", L"UpdateByAlternateIDFields"}) {
    EXPECT_THAT(RunTool(tool, On(town, streets->IdFieldName()), environment).Codes(), ElementsAre(30028)) << tool;
    const ToolOutcome outcome = RunTool(tool, On(town, L"Code"), environment);
    EXPECT_TRUE(outcome.succeeded) << tool << outcome.Log();
  }
  EXPECT_GE(town.workspace()->OpenTable(L"Turns")->FindField(L"AltID1"), 0);
}

TEST(AlternateIdTools, RefuseWhatCannotServe) {
  const TestNetwork town = Town();
  gp::Environment environment;
  // A field that does not exist and the object ID field below are refused with the same code.
  EXPECT_THAT(RunTool(L"PopulateAlternateIDFields", On(town, L"NoSuchField"), environment).Codes(), ElementsAre(30028));
  const Ref<Table> streets = town.workspace()->OpenTable(L"Streets");
  for (const wchar_t* tool : {L"PopulateAlternateIDFields", L"UpdateByAlternateIDFields"}) {
    EXPECT_THAT(RunTool(tool, On(town, streets->IdFieldName()), environment).Codes(), ElementsAre(30028)) << tool;
  }
  // The refused runs must not have added any alternate ID field, and the update check below needs
  // them still absent.
  EXPECT_LT(town.workspace()->OpenTable(L"Turns")->FindField(L"AltID1"), 0);
  streets->AddField({L"Since", FieldType::kDate});
  EXPECT_THAT(RunTool(L"PopulateAlternateIDFields", On(town, L"Since"), environment).Codes(), ElementsAre(30029));
  // StableID itself is acceptable, so this refusal comes from the turns having no alternate ID
  // fields yet. It must run before the populate below, which adds AltID1.
  EXPECT_THAT(RunTool(L"UpdateByAlternateIDFields", On(town), environment).Codes(), ElementsAre(30031));

  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  // A text field already holds the name AltID2, which clashes with the big integer type of
  // StableID. Populating reports this, yet AltID1 is there afterwards.
  turns->AddField({L"AltID2", FieldType::kString});
  EXPECT_THAT(RunTool(L"PopulateAlternateIDFields", On(town), environment).Codes(), Contains(30030));
  EXPECT_GE(turns->FindField(L"AltID1"), 0);
}

TEST(AlternateIdTools, ACancelledRunLeavesTheTurnsAsTheyWere) {
  const TestNetwork town = Town();
  gp::Environment environment;
  ASSERT_TRUE(RunTool(L"PopulateAlternateIDFields", On(town), environment).succeeded);
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const std::vector<Variant> fids = ColumnOf(*turns, L"Edge2FID");
  // Gives the update real work: every street ID moves by 50, so a run that ignored the cancel
  // would change Edge2FID.
  RenumberStreets(*town.workspace(), [](int64_t id) { return id + 50; });

  for (const std::wstring_view tool : {L"UpdateByAlternateIDFields", L"PopulateAlternateIDFields"}) {
    const Ref<TrackCancel> cancel = Make<TrackCancel>();
    // Cancelled before the tool starts, so the tool meets the request at its first check.
    cancel->Cancel();
    const ToolOutcome outcome = RunTool(*Require<gp::Tool>(gp::FindTool(tool)), On(town), environment, cancel);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_THAT(outcome.Log(), HasSubstr("Cancelled function"));
    EXPECT_EQ(ColumnOf(*turns, L"Edge2FID"), fids);
  }
}

TEST(AlternateIdTools, ACancelAtAnyRowLeavesWhatTheyWrite) {
  const TestNetwork town = Town();
  gp::Environment environment;
  ASSERT_TRUE(RunTool(L"PopulateAlternateIDFields", On(town), environment).succeeded);
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  for (const auto& [tool, field] :
       {std::pair{L"UpdateByAlternateIDFields", L"Edge2FID"}, std::pair{L"PopulateAlternateIDFields", L"AltID2"}}) {
    // After the streets swap their IDs the tool changes the turns: their edge IDs, or the alternate IDs they name.
    std::vector<int64_t> ids = town.workspace()->OpenTable(L"Streets")->SelectIds();
    std::ranges::sort(ids);
    // Mirrors the sorted IDs: with 1 to 12, street 3 is at index 2 and gets ids[9], which is 10.
    // The set of IDs stays the same, so a stale edge ID still names a street, but the wrong one.
    // The sort is needed both for lower_bound and for the mirroring.
    RenumberStreets(*town.workspace(), [&](int64_t id) {
      return ids[ids.size() - 1 - (std::ranges::lower_bound(ids, id) - ids.begin())];
    });
    const std::vector<Variant> before = ColumnOf(*turns, field);
    bool finished = false;
    // Each round lets the tool get one poll further before cancelling, until a run completes. A
    // cancelled run must leave the column as it was, so every round starts from the same state.
    // The limit of 100 ends the loop if the tool never completes.
    for (int polls = 0; polls < 100 && !finished; ++polls) {
      const ToolOutcome outcome =
          RunTool(*Require<gp::Tool>(gp::FindTool(tool)), On(town), environment, Make<CancelAtPoll>(polls));
      finished = outcome.succeeded;
      if (finished) break;
      EXPECT_THAT(outcome.Log(), HasSubstr("Cancelled function")) << polls;
      EXPECT_EQ(ColumnOf(*turns, field), before) << tool << " cancelled after " << polls << " polls";
    }
    ASSERT_TRUE(finished);
    // Shows that the tool had something to change, without which the unchanged columns above would
    // mean nothing.
    EXPECT_NE(ColumnOf(*turns, field), before);
  }
}

TEST(AlternateIdTools, AWriteThatFailsLeavesTheTurnsAsTheyWere) {
  // Declared before the network so that it is destroyed after it, and the workspace file is let go
  // before its folder is removed.
  const TemporaryFolder folder;
  const TestNetwork town = Town(true, CreateWorkspace(PathText(folder.path() / "town.lms")));
  gp::Environment environment;
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  for (const auto& [tool, field] :
       {std::pair{L"PopulateAlternateIDFields", L"AltID2"}, std::pair{L"UpdateByAlternateIDFields", L"Edge2FID"}}) {
    SCOPED_TRACE(ToUtf8(tool));
    // Repeated for each tool: it brings the alternate IDs in line with the current streets before
    // the next swap, since the previous round left them changed.
    ASSERT_TRUE(RunTool(L"PopulateAlternateIDFields", On(town), environment).succeeded);
    std::vector<int64_t> ids = town.workspace()->OpenTable(L"Streets")->SelectIds();
    std::ranges::sort(ids);
    RenumberStreets(*town.workspace(), [&](int64_t id) {
      return ids[ids.size() - 1 - (std::ranges::lower_bound(ids, id) - ids.begin())];
    });
    const std::vector<Variant> before = ColumnOf(*turns, field);
    // Fails the first write, then the second, and so on. The loop has no upper limit: it ends when
    // a run gets through without reaching the failing write.
    for (int64_t fail_at = 1;; ++fail_at) {
      SCOPED_TRACE(fail_at);
      const auto [ran, failed] = RunFailingWrite(fail_at, [&] { return RunTool(tool, On(town), environment); });
      if (!failed) {
        // No write failed: the tool ran to its end.
        ASSERT_TRUE(ran.succeeded) << ran.Log();
        EXPECT_NE(ColumnOf(*turns, field), before);
        break;
      }
      // Assertions rather than expectations, because a half-written table would spoil the
      // following rounds, and stopping here also ends the open loop.
      ASSERT_FALSE(ran.succeeded) << ran.Log();
      ASSERT_EQ(ColumnOf(*turns, field), before) << ran.Log();
    }
  }
}

}  // namespace
}  // namespace kovu::test
