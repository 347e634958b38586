/*
 * Runs the tool that turns a table of legacy turns into a turn feature class, and reads the
 * results back from disk. A fixture writes streets, a turn table and a table of junctions; the
 * tests convert them and check the edges, positions and lines of the turns, or that a refused,
 * cancelled or failed run leaves no class behind. The later tests do the same with shapefiles,
 * where records count from 0 and field names are short. Source tables are closed before the tool
 * opens them by path, so what it reads is what the files hold.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/network/turn_class.h"
#include "platform/store/catalog.h"
#include "platform/store/write_faults.h"
#include "tests/travexor/netdata/turns/turn_fixtures.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

/// Turn Table To Turn Feature Class on the table at `table`, against the streets at `streets`, into a class `name`.
ToolOutcome ConvertTurnTable(const std::wstring& table, const std::wstring& streets, const std::wstring& name,
                             gp::Environment& environment) {
  // No table of nodes is given, so whether the tool finds one by itself shows in the outcome.
  return RunTool(L"TurnTableToTurnFeatureClass",
                 {{L"in_turn_table", table}, {L"reference_line_features", streets}, {L"out_feature_class_name", name}},
                 environment);
}

/// Streets in a file database, numbered from 1, and a legacy turn table beside it:
///
///     A --1--> B --2--> C    C --4--> E
///              ^
///              3
///              |
///              D
class TurnTableConversion : public ::testing::Test {
 protected:
  // Writes six streets, six rows of turns and the junctions of the streets. The handles are local
  // and are let go on return, so the tests open the data again by path.
  void SetUp() override {
    const Ref<Workspace> city = CreateWorkspace(PathText(folder_.path() / "city.lms"));
    const Ref<SpatialReference> utm = SpatialReference::FromCode(32632);
    const Ref<FeatureDataset> main = city->CreateFeatureDataset(L"main", utm);
    const Ref<Table> streets = main->CreateTable(
        {.name = L"Streets", .fields = {MakeIdField(), MakeShapeField({GeometryType::kPolyline, utm})}});
    // The order of insertion gives the streets their IDs, 1 to 6. Streets 5 and 6 lie beyond E and
    // share both ends; the last one bends by way of (350, 50).
    for (const std::initializer_list<Vertex> line : {std::initializer_list<Vertex>{{0, 0}, {100, 0}},
                                                     {{100, 0}, {200, 0}},
                                                     {{100, -100}, {100, 0}},
                                                     {{200, 0}, {300, 0}},
                                                     {{300, 0}, {400, 0}},
                                                     {{300, 0}, {350, 50}, {400, 0}}}) {
      streets->Insert({{L"Shape", MakePolyline(line, utm)}});
    }
    const Ref<Table> table =
        CreateTable(PathText(folder_.path() / "turns.dbf"), {.fields = {{L"JUNCTION", FieldType::kInteger},
                                                                        {L"F_EDGE", FieldType::kInteger},
                                                                        {L"T_EDGE", FieldType::kInteger},
                                                                        {L"Minutes", FieldType::kDouble},
                                                                        {L"Angle", FieldType::kDouble}}});
    // The first three rows meet at B. The fourth pairs streets 1 and 4, which do not touch; the
    // fifth names a street 99 that does not exist; the sixth pairs the two streets that meet at
    // both ends.
    for (const auto& [node, from, to, minutes] :
         {std::tuple{2, 1, 2, 0.5}, {2, 3, 2, 1.0}, {2, 2, 3, 1.5}, {2, 1, 4, 2.0}, {2, 1, 99, 2.5}, {6, 5, 6, 3.0}}) {
      table->Insert({{L"JUNCTION", node}, {L"F_EDGE", from}, {L"T_EDGE", to}, {L"Minutes", minutes}, {L"Angle", 90.0}});
    }
    // The junctions at the ends of each street, in the order of the streets.
    const Ref<Table> nodes =
        CreateTable(PathText(folder_.path() / "nodes.dbf"),
                    {.fields = {{L"FNODE", FieldType::kInteger}, {L"TNODE", FieldType::kInteger}}});
    // Row 3, for example, says that street 3 runs from junction 4 to junction 2, which is D to B.
    // Streets 5 and 6 both end at junction 6, the junction of the last turn.
    for (const auto& [from, to] : {std::pair{1, 2}, {2, 3}, {4, 2}, {3, 5}, {5, 6}, {5, 6}}) {
      nodes->Insert({{L"FNODE", from}, {L"TNODE", to}});
    }
  }

  std::wstring Path(std::string_view name) const { return PathText(folder_.path() / name); }

  // With "#" for the nodes the tool has no junction numbers and goes by the shapes of the streets
  // alone; a test that needs the numbers gives the path of nodes.dbf. Repeated calls in one test
  // write to the same class name and share the environment, so a setting changed between them
  // applies to the later ones.
  ToolOutcome Convert(const Ref<TrackCancel>& cancel = Make<TrackCancel>(), std::wstring nodes = L"#",
                      std::string_view streets = "city.lms/main/Streets") {
    return RunTool(*Require<gp::Tool>(gp::FindTool(L"TurnTableToTurnFeatureClass")),
                   {{L"in_turn_table", Path("turns.dbf")},
                    {L"reference_line_features", Path(streets)},
                    {L"out_feature_class_name", L"Turns"},
                    {L"reference_nodes_table", std::move(nodes)}},
                   environment_, cancel);
  }

  // GoogleTest makes a new fixture for each test, so the data is written afresh and one test's
  // output does not meet the next one's.
  TemporaryFolder folder_;
  gp::Environment environment_;
};

TEST_F(TurnTableConversion, GivesATurnForEachRowThatMeetsAtAJunction) {
  const ToolOutcome converted = Convert();
  // Rows that cannot become turns do not fail the run: three of the six are left out and reported.
  ASSERT_TRUE(converted.succeeded) << converted.Log();
  EXPECT_EQ(converted.Text(L"out_turn_features"), Path("city.lms/main/Turns"));
  // The records of the table count from 0, so this is the fourth row: street 1 ends at x = 100 and
  // street 4 starts at x = 200.
  EXPECT_THAT(converted.Log(), HasSubstr("Edge features are not connected. Turn OID = 3."));
  EXPECT_THAT(converted.Log(), HasSubstr("contains the full list of turns not able to be imported."));
  // The second message names the file alone, without the first one's text again.
  const std::wstring told = converted.messages.at(1).text;
  EXPECT_TRUE(told.starts_with(L'"') && told.ends_with(L"\" contains the full list of turns not able to be imported."))
      << ToUtf8(told);
  // The path of the list is what stands between the first two quotation marks of the message.
  const size_t open = told.find(L'"');
  // Streets 5 and 6 both run from (300, 0) to (400, 0): without the numbers of their junctions, the turn has no end.
  EXPECT_EQ(ReadFile(ToPath(told.substr(open + 1, told.find(L'"', open + 1) - open - 1))),
            "3 Edge features are not connected.\n4 Invalid edge reference in the turn.\n"
            "5 The junction of the turn cannot be determined.\n");

  const Ref<Table> turns = OpenTable(Path("city.lms/main/Turns"));
  EXPECT_EQ(MaximumTurnEdges(*turns->GetFields()), 5);
  // The angle is left out of the class, while the minutes are carried over to each turn.
  EXPECT_LT(turns->FindField(L"Angle"), 0);
  struct Expected {
    const wchar_t* end;
    int first;
    double first_position;
    int second;
    double second_position;
    double minutes;
  };
  // A street left by its end has position 0.75 and one entered at its start has 0.25. The third
  // turn goes the other way about: it leaves street 2 by its start, hence "N" and 0.25, and enters
  // street 3 at its end, hence 0.75.
  const Expected expected[] = {
      {L"Y", 1, 0.75, 2, 0.25, 0.5}, {L"Y", 3, 0.75, 2, 0.25, 1.0}, {L"N", 2, 0.25, 3, 0.75, 1.5}};
  std::vector<Ref<Row>> rows;
  // The search hands out constant rows and the reference takes a plain pointer, hence the cast.
  // The references let the rows be counted and then read by index after the loop.
  for (const Row& row : turns->Search()) rows.push_back(Ref<Row>(const_cast<Row*>(&row)));
  ASSERT_EQ(rows.size(), std::size(expected));
  const int32_t streets = OpenTable(Path("city.lms/main/Streets"))->ClassId();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = *rows[i];
    EXPECT_EQ(row.Text(row.FindField(L"Edge1End")), expected[i].end) << i;
    EXPECT_EQ(row.Int(row.FindField(L"Edge1FCID")), streets);
    EXPECT_EQ(row.Int(row.FindField(L"Edge1FID")), expected[i].first) << i;
    EXPECT_EQ(row.Double(row.FindField(L"Edge1Pos")), expected[i].first_position) << i;
    EXPECT_EQ(row.Int(row.FindField(L"Edge2FID")), expected[i].second) << i;
    EXPECT_EQ(row.Double(row.FindField(L"Edge2Pos")), expected[i].second_position) << i;
    EXPECT_EQ(row.Double(row.FindField(L"Minutes")), expected[i].minutes) << i;
  }
  // From the last quarter of street 1 into the first quarter of street 2.
  const std::span<const Vertex> line = rows[0]->Shape()->Vertices();
  ASSERT_GE(line.size(), 2);
  // Street 1 runs from 0 to 100, and three quarters of it is 75; street 2 runs from 100 to 200,
  // and one quarter of it is 125.
  EXPECT_DOUBLE_EQ(line.front().x, 75);
  EXPECT_DOUBLE_EQ(line.back().x, 125);

  // A feature dataset given with a separator at its end names the network with one.
  const ToolOutcome created = RunTool(L"CreateNetworkDataset",
                                      {{L"feature_dataset", Path("city.lms/main") + L"/"},
                                       {L"out_name", L"ND"},
                                       {L"source_feature_class_names", L"Streets;Turns"}},
                                      environment_);
  ASSERT_TRUE(created.succeeded) << created.Log();
  EXPECT_EQ(created.Text(L"out_network_dataset"), Path("city.lms/main/ND"));
  // The build reads the turns' references to the streets, so it shows that they hold for a network
  // too: each of the three turns becomes an element.
  const ToolOutcome built = RunTool(L"BuildNetwork", {{L"in_network_dataset", Path("city.lms/main/ND")}}, environment_);
  ASSERT_TRUE(built.succeeded) << built.Log();
  EXPECT_THAT(built.Codes(Severity::kWarning), Not(Contains(30116)));
  EXPECT_EQ(OpenNetworkDataset(Path("city.lms/main/ND"))->ElementCount(ElementType::kTurn), 3);
}

TEST_F(TurnTableConversion, PutsTheTurnsBesideStreetsNamedWithoutTheirFeatureDataset) {
  // The path leaves out "main", yet the class must go where the streets really are and not into
  // the root of the database, where the path seems to point.
  const ToolOutcome converted = Convert(Make<TrackCancel>(), L"#", "city.lms/Streets");
  ASSERT_TRUE(converted.succeeded) << converted.Log();
  EXPECT_EQ(converted.Text(L"out_turn_features"), Path("city.lms/main/Turns"));
  EXPECT_EQ(OpenTable(Path("city.lms/main/Turns"))->Entry().feature_dataset, L"main");
}

TEST_F(TurnTableConversion, TellsTheEndsOfTwoStreetsThatMeetTwiceByTheirJunctions) {
  const ToolOutcome converted = Convert(Make<TrackCancel>(), Path("nodes.dbf"));
  ASSERT_TRUE(converted.succeeded) << converted.Log();
  const Ref<Table> turns = OpenTable(Path("city.lms/main/Turns"));
  // This is the sixth row, which fails without the table of nodes. Its junction, 6, is the second
  // of both streets' pairs, so the turn leaves street 5 by its end and enters street 6 at its end,
  // at 0.75.
  const Ref<Row> turn = turns->Search({.where = L"Edge1FID = 5"})->Next();
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->Text(turn->FindField(L"Edge1End")), L"Y");
  EXPECT_EQ(turn->Double(turn->FindField(L"Edge2Pos")), 0.75);
  // One more than without the nodes: the rows of the streets that do not touch and of the unknown
  // street still give no turn.
  EXPECT_EQ(turns->RowCount(), 4);
}

TEST_F(TurnTableConversion, ACancelledConversionLeavesNoClass) {
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  // Set before the run starts, so the tool is already cancelled when it first asks.
  cancel->Cancel();
  const ToolOutcome converted = Convert(cancel);
  EXPECT_FALSE(converted.succeeded);
  EXPECT_FALSE(OpenWorkspace(Path("city.lms"))->Contains(L"Turns"));
}

TEST_F(TurnTableConversion, ACancelAtAnyRowLeavesNoClass) {
  bool finished = false;
  // Each pass lets the tool go on for one poll more before it is stopped, until a run ends without
  // being stopped. The bound of 50 keeps the loop finite; a tool that polled more often than that
  // would fail the check after it.
  for (int polls = 0; polls < 50 && !finished; ++polls) {
    // The counter is used up by a run, so each one needs an object of its own.
    const ToolOutcome converted = Convert(Make<CancelAtPoll>(polls));
    finished = converted.succeeded;
    if (finished) break;
    EXPECT_THAT(converted.Log(), HasSubstr("Cancelled function")) << polls;
    EXPECT_FALSE(OpenWorkspace(Path("city.lms"))->Contains(L"Turns")) << "cancelled after " << polls << " polls";
  }
  ASSERT_TRUE(finished);
  EXPECT_TRUE(OpenWorkspace(Path("city.lms"))->Contains(L"Turns"));
}

TEST_F(TurnTableConversion, AWriteThatFailsLeavesNoClass) {
  // Fails the first write, then the second, and so on. The loop has no bound of its own: it ends
  // once the number is beyond the last write, when the run succeeds and no write has failed.
  for (int64_t fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    const auto [converted, failed] = RunFailingWrite(fail_at, [&] { return Convert(); });
    const Ref<Workspace> city = OpenWorkspace(Path("city.lms"));
    if (converted.succeeded) {
      // Only a write that may fail, such as the choice of a journal, came before.
      ASSERT_EQ(city->OpenTable(L"Turns")->RowCount(), 3);
      if (!failed) break;
      // Removed so that the next run starts without the class, and one found after a failure can
      // only come from that run.
      city->DeleteDataset(L"Turns");
      continue;
    }
    // A run that fails though no write did has another cause, which this test must not pass over.
    ASSERT_TRUE(failed) << converted.Log();
    ASSERT_FALSE(city->Contains(L"Turns")) << converted.Log();
  }
}

TEST_F(TurnTableConversion, AnEdgeNumberThatIsNoNumberNamesItsRowAndLeavesNoClass) {
  {
    // Let go before the tool reads it, as a file whose records count from 0.
    const Ref<Table> table = CreateTable(Path("texts.dbf"), {.fields = {{L"JUNCTION", FieldType::kInteger},
                                                                        {L"F_EDGE", FieldType::kString, 8},
                                                                        {L"T_EDGE", FieldType::kInteger}}});
    // A good row comes first, so the tool meets the bad one after a row that it could convert, and
    // must still leave no class.
    table->Insert({{L"JUNCTION", 2}, {L"F_EDGE", L"1"}, {L"T_EDGE", 2}});
    table->Insert({{L"JUNCTION", 2}, {L"F_EDGE", L"x3"}, {L"T_EDGE", 2}});
  }
  // An unknown street number just leaves its row out, but text that is no number stops the whole
  // run.
  const ToolOutcome refused =
      ConvertTurnTable(Path("texts.dbf"), Path("city.lms/main/Streets"), L"Turns", environment_);
  EXPECT_FALSE(refused.succeeded);
  // Records count from 0, so row 1 is the second one, with "x3".
  EXPECT_THAT(refused.Log(), HasSubstr(R"(Row 1 of "texts.dbf", field F_EDGE: The value "x3" cannot be converted)"));
  EXPECT_FALSE(OpenWorkspace(Path("city.lms"))->Contains(L"Turns"));
}

TEST_F(TurnTableConversion, ColumnsNamedLikeTheTurnsOwnFieldsAreNotCopiedOverThem) {
  {
    // Four of the columns bear names of the turn class's own fields, two of them in another case.
    // The minutes have no such clash.
    const Ref<Table> table = CreateTable(Path("named.dbf"), {.fields = {{L"JUNCTION", FieldType::kInteger},
                                                                        {L"F_EDGE", FieldType::kInteger},
                                                                        {L"T_EDGE", FieldType::kInteger},
                                                                        {L"edge1end", FieldType::kString, 1},
                                                                        {L"Edge1FID", FieldType::kInteger},
                                                                        {L"Edge2Pos", FieldType::kDouble},
                                                                        {L"SHAPE", FieldType::kString, 8},
                                                                        {L"Minutes", FieldType::kDouble}}});
    // The clashing values differ from the ones the turn should get, such as "N" against "Y" and
    // street 5 against street 1, so a copy over the turn's own fields would show.
    table->Insert({{L"JUNCTION", 2},
                   {L"F_EDGE", 1},
                   {L"T_EDGE", 2},
                   {L"edge1end", L"N"},
                   {L"Edge1FID", 5},
                   {L"Edge2Pos", 0.9},
                   {L"SHAPE", L"road"},
                   {L"Minutes", 0.5}});
  }
  const ToolOutcome converted =
      ConvertTurnTable(Path("named.dbf"), Path("city.lms/main/Streets"), L"Turns", environment_);
  ASSERT_TRUE(converted.succeeded) << converted.Log();
  // One warning for each of the four columns that are not copied.
  EXPECT_THAT(converted.Codes(Severity::kWarning), ElementsAre(30084, 30084, 30084, 30084));
  const Ref<Row> turn = OpenTable(Path("city.lms/main/Turns"))->Search()->Next();
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->Id(), 1);
  EXPECT_EQ(turn->Text(turn->FindField(L"Edge1End")), L"Y");
  EXPECT_EQ(turn->Int(turn->FindField(L"Edge1FID")), 1);
  EXPECT_EQ(turn->Double(turn->FindField(L"Edge2Pos")), 0.25);
  EXPECT_EQ(turn->Double(turn->FindField(L"Minutes")), 0.5);
  EXPECT_DOUBLE_EQ(turn->Shape()->Vertices().front().x, 75);
}

TEST_F(TurnTableConversion, AnOutputThatCannotBeReplacedIsNamedAndKept) {
  ASSERT_TRUE(Convert().succeeded);
  // Once the class is a source of a network, it cannot be deleted while the network uses it.
  ASSERT_TRUE(RunTool(L"CreateNetworkDataset",
                      {{L"feature_dataset", Path("city.lms/main")},
                       {L"out_name", L"ND"},
                       {L"source_feature_class_names", L"Streets;Turns"}},
                      environment_)
                  .succeeded);
  // Overwriting is allowed from here on, so the refusal comes from the network's use of the class
  // and not from this setting.
  environment_.overwrite_outputs = true;
  const ToolOutcome refused = Convert();
  EXPECT_FALSE(refused.succeeded);
  // Why the class cannot go comes first, then that it stays.
  const std::string log = refused.Log();
  const size_t reason = log.find("is a source of the network \"ND\"");
  const size_t kept = log.find("Output " + ToUtf8(Path("city.lms/main/Turns")) + " already exists.");
  ASSERT_NE(reason, std::string::npos) << log;
  ASSERT_NE(kept, std::string::npos) << log;
  EXPECT_LT(reason, kept) << log;
  // The turns of the first conversion are still there.
  EXPECT_EQ(OpenTable(Path("city.lms/main/Turns"))->RowCount(), 3);
}

// The class goes beside the streets: a name that is a path, which would put it into the database's root or another
// database, is refused.
TEST_F(TurnTableConversion, AClassNameThatIsAPathIsRefused) {
  // Gives the second path a database that exists, so that it is refused for being a path and not
  // for lacking a target.
  CreateWorkspace(Path("other.lms"));
  // Seen from city.lms/main, the first path leads to the root of the same database and the second
  // to the database beside it.
  for (const wchar_t* name : {L"../Loose", L"../../other.lms/Far"}) {
    const ToolOutcome refused = ConvertTurnTable(Path("turns.dbf"), Path("city.lms/main/Streets"), name, environment_);
    EXPECT_FALSE(refused.succeeded) << ToUtf8(name);
    EXPECT_THAT(refused.Log(), HasSubstr("is not a valid name for a dataset.")) << ToUtf8(name);
  }
  EXPECT_FALSE(OpenWorkspace(Path("city.lms"))->Contains(L"Loose"));
  EXPECT_FALSE(OpenWorkspace(Path("other.lms"))->Contains(L"Far"));
}

// Beside streets in a database the extension of a shapefile is part of the class's name, whose "." no class may have.
TEST_F(TurnTableConversion, AClassNameWithTheExtensionOfAShapefileIsRefusedInADatabase) {
  const ToolOutcome refused =
      ConvertTurnTable(Path("turns.dbf"), Path("city.lms/main/Streets"), L"Turns.shp", environment_);
  EXPECT_THAT(refused.Codes(), ElementsAre(30101)) << refused.Log();
  EXPECT_FALSE(OpenWorkspace(Path("city.lms"))->Contains(L"Turns.shp"));
}

TEST_F(TurnTableConversion, RefusesATableWithoutTheTurnFields) {
  // The table has NODE_ but no columns for the two arcs.
  CreateTable(Path("other.txt.dbf"), {.fields = {{L"NODE_", FieldType::kInteger}}});
  const ToolOutcome refused = RunTool(L"TurnTableToTurnFeatureClass",
                                      {{L"in_turn_table", Path("other.txt.dbf")},
                                       {L"reference_line_features", Path("city.lms/main/Streets")},
                                       {L"out_feature_class_name", L"Turns"},
                                       {L"maximum_edges", L"51"}},
                                      environment_);
  // Both errors come from one run: the table without its fields, and a maximum of 51 edges, which
  // is out of range. The tool does not stop checking at the first.
  EXPECT_THAT(refused.Codes(), ElementsAre(869, 30068));
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

// Arc numbers in the turn table start at 1 while the features of a shapefile start at 0, so the
// tool has to shift them. The nodes are looked for in a folder that has the name of the streets
// and the extension "nws".
TEST(ShapefileTurnTable, NumbersArcsByRecordAndFindsTheNodesTableBesideTheStreets) {
  const TemporaryFolder folder;
  const auto path = [&](std::string_view name) { return PathText(folder.path() / name); };
  const Ref<SpatialReference> utm = SpatialReference::FromCode(32632);
  {
    // Written and let go, so that the tool reads them as files, whose records count from 0.
    const Ref<Table> streets =
        CreateTable(path("streets.shp"),
                    {.fields = {MakeShapeField({GeometryType::kPolyline, utm}), {L"Name", FieldType::kString, 20}}});
    streets->Insert({{L"Shape", MakePolyline({{0, 0}, {100, 0}}, utm)}, {L"Name", L"West"}});
    streets->Insert({{L"Shape", MakePolyline({{100, 0}, {200, 0}}, utm)}, {L"Name", L"East"}});
    std::filesystem::create_directory(folder.path() / "streets.nws");
    const Ref<Table> nodes = CreateTable(
        path("streets.nws/nodes.dbf"), {.fields = {{L"FNODE", FieldType::kInteger}, {L"TNODE", FieldType::kInteger}}});
    // The first row belongs to the first street and the second to the second; they share junction
    // 2, where the turn is made.
    nodes->Insert({{L"FNODE", 1}, {L"TNODE", 2}});
    nodes->Insert({{L"FNODE", 2}, {L"TNODE", 3}});
    const Ref<Table> table = CreateTable(path("turns.dbf"), {.fields = {{L"NODE_", FieldType::kInteger},
                                                                        {L"ARC1_", FieldType::kInteger},
                                                                        {L"ARC2_", FieldType::kInteger}}});
    table->Insert({{L"NODE_", 2}, {L"ARC1_", 1}, {L"ARC2_", 2}});
  }

  gp::Environment environment;
  const ToolOutcome converted = ConvertTurnTable(path("turns.dbf"), path("streets.shp"), L"turns_fc", environment);
  ASSERT_TRUE(converted.succeeded) << converted.Log();
  // The path was not given: the tool reports the table that it found by itself.
  EXPECT_EQ(converted.Text(L"reference_nodes_table"), path("streets.nws/nodes.dbf"));
  // The name was given without an extension, and the output beside a shapefile becomes one too.
  EXPECT_EQ(converted.Text(L"out_turn_features"), path("turns_fc.shp"));
  const Ref<Table> turns = OpenTable(path("turns_fc.shp"));
  const Ref<Row> turn = turns->Search()->Next();
  ASSERT_NE(turn, nullptr) << converted.Log() << turns->RowCount();
  // Arc 1 is record 0, and arc 2 below is record 1.
  EXPECT_EQ(turn->Int(turn->FindField(L"Edge1FID")), 0);
  EXPECT_EQ(turn->Int(turn->FindField(L"Edge2FID")), 1);
  EXPECT_EQ(turn->Text(turn->FindField(L"Edge1End")), L"Y");
}

TEST(ShapefileTurnTable, ATurnLineHasEachPointOnceWhereAQuarterOfAStreetEndsAtAVertex) {
  const TemporaryFolder folder;
  const auto path = [&](std::string_view name) { return PathText(folder.path() / name); };
  const Ref<SpatialReference> utm = SpatialReference::FromCode(32632);
  {
    const Ref<Table> streets =
        CreateTable(path("streets.shp"), {.fields = {MakeShapeField({GeometryType::kPolyline, utm})}});
    // The vertex at 75 lies just where the last quarter of this street starts, and the one at 125
    // below just where the first quarter of the next ends. A cut there must not add the same point
    // again.
    streets->Insert({{L"Shape", MakePolyline({{0, 0}, {75, 0}, {100, 0}}, utm)}});
    streets->Insert({{L"Shape", MakePolyline({{100, 0}, {125, 0}, {200, 0}}, utm)}});
    const Ref<Table> table = CreateTable(path("turns.dbf"), {.fields = {{L"NODE_", FieldType::kInteger},
                                                                        {L"ARC1_", FieldType::kInteger},
                                                                        {L"ARC2_", FieldType::kInteger}}});
    table->Insert({{L"NODE_", 2}, {L"ARC1_", 1}, {L"ARC2_", 2}});
    // The same turn the other way, so that the cuts are also checked on streets followed against
    // their direction.
    table->Insert({{L"NODE_", 2}, {L"ARC1_", 2}, {L"ARC2_", 1}});
  }

  gp::Environment environment;
  const ToolOutcome converted = ConvertTurnTable(path("turns.dbf"), path("streets.shp"), L"turns_fc", environment);
  ASSERT_TRUE(converted.succeeded) << converted.Log();
  std::vector<std::vector<double>> lines;
  for (const Row& turn : OpenTable(path("turns_fc.shp"))->Search()) {
    std::vector<double>& line = lines.emplace_back();
    for (const Vertex& vertex : turn.Shape()->Vertices()) line.push_back(vertex.x);
  }
  // The junction at 100 ends one piece and starts the next, and must appear once as well.
  EXPECT_THAT(lines, ElementsAre(ElementsAre(75, 100, 125), ElementsAre(125, 100, 75)));
}

// A column of ten letters in a code page of one byte each, as Cyrillic in 1251, takes twenty bytes in the UTF-8 of the
// turns' shapefile, which holds ten: it is cut to fit there, and one that comes out like it takes a number.
TEST(ShapefileTurnTable, ColumnsWhoseNamesTakeMoreThanTenBytesOfUtf8AreCutToFit) {
  const TemporaryFolder folder;
  const auto path = [&](std::string_view name) { return PathText(folder.path() / name); };
  const Ref<SpatialReference> utm = SpatialReference::FromCode(32632);
  {
    const Ref<Table> streets =
        CreateTable(path("streets.shp"), {.fields = {MakeShapeField({GeometryType::kPolyline, utm})}});
    streets->Insert({{L"Shape", MakePolyline({{0, 0}, {100, 0}}, utm)}});
    streets->Insert({{L"Shape", MakePolyline({{100, 0}, {200, 0}}, utm)}});
    // The two names of ten letters hold the place for the Cyrillic ones, which are put into the
    // bytes of the file afterwards.
    const Ref<Table> table = CreateTable(path("turns.dbf"), {.fields = {{L"NODE_", FieldType::kInteger},
                                                                        {L"ARC1_", FieldType::kInteger},
                                                                        {L"ARC2_", FieldType::kInteger},
                                                                        {L"AAAAAAAAAA", FieldType::kString, 8},
                                                                        {L"BBBBBBBBBB", FieldType::kString, 8}}});
    table->Insert({{L"NODE_", 2}, {L"ARC1_", 1}, {L"ARC2_", 2}, {L"AAAAAAAAAA", L"one"}, {L"BBBBBBBBBB", L"two"}});
  }
  // "Примечание" and "Примечани2" in code page 1251.
  std::string dbf = ReadFile(folder.path() / "turns.dbf");
  // Ten bytes replace ten, so nothing else in the file moves.
  dbf.replace(dbf.find("AAAAAAAAAA"), 10, "\xCF\xF0\xE8\xEC\xE5\xF7\xE0\xED\xE8\xE5");
  dbf.replace(dbf.find("BBBBBBBBBB"), 10,
              "\xCF\xF0\xE8\xEC\xE5\xF7\xE0\xED\xE8"
              "2");
  WriteFile(folder.path() / "turns.dbf", dbf);
  // This file beside the table names the code page in which the tool is to read its column names.
  WriteFile(folder.path() / "turns.cpg", "1251");

  gp::Environment environment;
  const ToolOutcome converted = ConvertTurnTable(path("turns.dbf"), path("streets.shp"), L"turns_fc", environment);
  ASSERT_TRUE(converted.succeeded) << converted.Log();
  const Ref<Row> turn = OpenTable(path("turns_fc.shp"))->Search()->Next();
  ASSERT_NE(turn, nullptr);
  // Five Cyrillic letters of two bytes each fill the ten bytes.
  EXPECT_EQ(turn->Text(turn->FindField(L"Приме")), L"one");
  // This name would be cut to the same five letters, so it is cut further to make room for its
  // number: three letters and "_1" take eight bytes. Each column keeps its own value.
  EXPECT_EQ(turn->Text(turn->FindField(L"При_1")), L"two");
}

}  // namespace
}  // namespace kovu::test
