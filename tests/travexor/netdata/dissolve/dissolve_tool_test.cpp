/*
 * Runs the DissolveNetwork tool on a small street network and checks what it writes, which outputs
 * it refuses and what a failed run leaves behind. Each test starts from the fixture's two
 * databases, one holding the built network and one empty for the result, both in a temporary
 * folder. Most runs go through RunTool with an input and an output path, and the results are then
 * read back from disk by path. One test calls the exported validate and execute functions
 * directly, in the order a host would. Because a run refuses names already taken, a test that
 * needs a second result gives it a new output.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "platform/framework/files.h"
#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/catalog.h"
#include "platform/store/write_faults.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/module/exports.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

/// The street network in a database of its own, as a user would have it.
class DissolveTool : public ::testing::Test {
 protected:
  // The order matters: the town is built into the input database, so that database has to exist
  // first. The output database is created but gets no datasets, which the failing-write test
  // relies on.
  DissolveTool() {
    input_ = CreateWorkspace(PathText(folder_.path() / "city.lms"));
    town_.emplace(Streets(R"(
        A---B---C)")
                      .Name("ABC", L"Main")
                      .Build(input_));
    output_ = CreateWorkspace(PathText(folder_.path() / "roads.lms"));
  }

  // The dataset's path runs through the database folder and then "main". The tool keeps both of
  // these names in the output, so the expected result path is Output() followed by
  // "/main/Streets_ND".
  std::wstring Input() const { return PathText(folder_.path() / "city.lms" / "main" / "Streets_ND"); }
  std::wstring Output() const { return PathText(folder_.path() / "roads.lms"); }

  // Declared first so that it is constructed before the workspaces whose paths lie in it and
  // destroyed after them.
  TemporaryFolder folder_;
  Ref<Workspace> input_;
  // Optional because the network can only be built in the constructor body, once input_ has been
  // created.
  std::optional<TestNetwork> town_;
  Ref<Workspace> output_;
  gp::Environment environment_;
};

TEST_F(DissolveTool, WritesTheNetworkAndTheMappingBesideTheDatabase) {
  const ToolOutcome outcome = RunTool(
      L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", Output()}}, environment_);
  ASSERT_TRUE(outcome.succeeded) << outcome.Log();
  // Looking for both lines as one string checks their order too, and that nothing is logged
  // between them.
  EXPECT_NE(outcome.Log().find("Creating connectivity graph.\nCreating feature chains.\n"), std::string::npos);
  EXPECT_EQ(outcome.Text(L"out_network_dataset"), Output() + L"/main/Streets_ND");
  const Ref<NetworkDataset> dissolved = OpenNetworkDataset(Output() + L"/main/Streets_ND");
  // Only two streets meet at B, so A-B and B-C are joined into a single row.
  EXPECT_EQ(dissolved->SourceTable(1)->RowCount(), 1);
  // The chain runs from C to A, so both streets lie against the joined one.
  EXPECT_EQ(ReadFile(folder_.path() / "roads-Streets-dissolve-oid-mapping.csv"),
            "OriginalOID,DissolvedOID,FromPosition,ToPosition\r\n1,1,1.0,0.500\r\n2,1,0.500,0.0\r\n");

  // A second run finds the names taken.
  const ToolOutcome again = RunTool(
      L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", Output()}}, environment_);
  EXPECT_FALSE(again.succeeded);
  EXPECT_NE(again.Log().find("already exists in the output workspace"), std::string::npos) << again.Log();
}

// The location is passed as "roads.lms/", and simply appending "/main" to it would give a double
// separator in the derived path.
TEST_F(DissolveTool, AnOutputLocationThatEndsInASeparatorNamesTheNetworkWithOne) {
  const ToolOutcome outcome =
      RunTool(L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", Output() + L"/"}},
              environment_);
  ASSERT_TRUE(outcome.succeeded) << outcome.Log();
  EXPECT_EQ(outcome.Text(L"out_network_dataset"), Output() + L"/main/Streets_ND");
}

TEST_F(DissolveTool, AHostThatCallsTheExportsValidatesAndDissolves) {
  gp::Parameters parameters = Require<gp::Tool>(gp::FindTool(L"DissolveNetwork"))->ParameterInfo();
  const Ref<Messages> messages = Make<Messages>();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  // Neither required value is set here, and only the input is set in the next call. Both are
  // refused through the return code, and the check further down shows that no message was added.
  EXPECT_EQ(DissolveNetwork_Validate(&parameters, true, &environment_, messages), E_INVALIDARG);
  parameters[L"in_network_dataset"].Give(Input(), environment_);
  EXPECT_EQ(DissolveNetwork_Validate(&parameters, true, &environment_, messages), E_INVALIDARG);
  parameters[L"out_workspace_location"].Give(Output(), environment_);
  ASSERT_EQ(DissolveNetwork_Validate(&parameters, true, &environment_, messages), S_OK);
  // Validation fills in the derived output parameter before anything has been executed.
  EXPECT_EQ(parameters[L"out_network_dataset"].Text(), Output() + L"/main/Streets_ND");
  // A refused value is told on its parameter alone, where the host shows it.
  gp::Parameters refused = parameters;
  // The bad location goes onto a copy, so parameters keeps the good output that the execute calls
  // below need.
  refused[L"out_workspace_location"].Give(PathText(folder_.path() / "out.kxc"), environment_);
  // The return code tells whether the call itself could be carried out, so it stays S_OK even
  // though a value was refused.
  EXPECT_EQ(DissolveNetwork_Validate(&refused, true, &environment_, messages), S_OK);
  EXPECT_TRUE(refused[L"out_workspace_location"].HasError());
  // The same message list went to all four validate calls above, so this covers the two that
  // returned E_INVALIDARG as well.
  EXPECT_TRUE(messages->All().empty());

  ASSERT_EQ(DissolveNetwork_Execute(&parameters, cancel, &environment_, messages), S_OK);
  EXPECT_EQ(OpenNetworkDataset(Output() + L"/main/Streets_ND")->SourceTable(1)->RowCount(), 1);
  // A second run fails, and says why.
  EXPECT_TRUE(Failed(DissolveNetwork_Execute(&parameters, cancel, &environment_, messages)));
  EXPECT_THAT(messages->All(), Contains(Field(&GPMessage::text, HasSubstr(L"already exists in the output workspace"))));

  // A host that passes fewer parameters than the tool has is told so by the code alone.
  gp::Parameters too_few({parameters[0], parameters[1]});
  // A fresh list is needed because messages already holds the text of the failed second run.
  const Ref<Messages> none = Make<Messages>();
  EXPECT_EQ(DissolveNetwork_Validate(&too_few, true, &environment_, none), E_UNEXPECTED);
  EXPECT_EQ(DissolveNetwork_Execute(&too_few, cancel, &environment_, none), E_UNEXPECTED);
  EXPECT_TRUE(none->All().empty());
}

TEST_F(DissolveTool, RefusesAnOutputThatIsNoFileDatabase) {
  const std::wstring missing = PathText(folder_.path() / "missing.lms");
  // ElementsAre asks for exactly one code, so a follow-on error after the first would fail the
  // test too.
  EXPECT_THAT(RunTool(L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", missing}},
                      environment_)
                  .Codes(),
              ElementsAre(373));

  // A path with no extension names no database, a folder or not; another extension names a workspace of another
  // kind, and the text says whether that is a folder.
  std::filesystem::create_directory(folder_.path() / "plain");
  std::filesystem::create_directory(folder_.path() / "shapes.dir");
  WriteFile(folder_.path() / "roads.gpkg", "");
  // The name decides before existence does: "plain" is a real folder yet is reported as not
  // existing, while "new.gpkg" was never created and gets the same code as the existing
  // "roads.gpkg". "plain/" shows that a trailing separator changes nothing.
  const struct {
    const char* name;
    int32_t code;
    const char* says;
  } kOutputs[] = {
      {"plain", 373, "The output database does not exist."},
      {"plain/", 373, "The output database does not exist."},
      {"shapes.dir", 837, "The workspace is a folder."},
      {"roads.gpkg", 837, "roads.gpkg\" is no file database. Give a file database (.lms)"},
      {"new.gpkg", 837, "new.gpkg\" is no file database."},
  };
  for (const auto& output : kOutputs) {
    const ToolOutcome ran =
        RunTool(L"DissolveNetwork",
                {{L"in_network_dataset", Input()},
                 {L"out_workspace_location", PathText(folder_.path()) + L"/" + FromUtf8(output.name)}},
                environment_);
    EXPECT_THAT(ran.Codes(), ElementsAre(output.code)) << output.name << "\n" << ran.Log();
    EXPECT_THAT(ran.Log(), HasSubstr(output.says)) << output.name;
  }

  // A file named like a database is opened as one, and cannot be; a link to a database is the database.
  WriteFile(folder_.path() / "file.lms", "not a database");
  const ToolOutcome file =
      RunTool(L"DissolveNetwork",
              {{L"in_network_dataset", Input()}, {L"out_workspace_location", PathText(folder_.path() / "file.lms")}},
              environment_);
  // The path exists and has the right extension, so the failure comes from opening it and has a
  // different code from the missing database above.
  EXPECT_THAT(file.Codes(), ElementsAre(171)) << file.Log();
  std::filesystem::create_directory(folder_.path() / "real.lms");
  std::filesystem::create_directory_symlink(folder_.path() / "real.lms", folder_.path() / "link.lms");
  const ToolOutcome linked =
      RunTool(L"DissolveNetwork",
              {{L"in_network_dataset", Input()}, {L"out_workspace_location", PathText(folder_.path() / "link.lms")}},
              environment_);
  ASSERT_TRUE(linked.succeeded) << linked.Log();
  // The result is read through the real folder, not the link, which proves that the run wrote to
  // the link's target.
  EXPECT_TRUE(OpenNetworkDataset(PathText(folder_.path() / "real.lms") + L"/main/Streets_ND"));

  // A folder named like a database that holds something else cannot be opened as one.
  const std::filesystem::path other = folder_.path() / "other.lms";
  std::filesystem::create_directory(other);
  WriteFile(other / "notes.txt", "not a database");
  const ToolOutcome unreadable =
      RunTool(L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", PathText(other)}},
              environment_);
  EXPECT_THAT(unreadable.Codes(), ElementsAre(171)) << unreadable.Log();
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

TEST_F(DissolveTool, WarnsOfStreetsThatChangedSinceTheBuild) {
  const ToolOutcome fresh = RunTool(
      L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", Output()}}, environment_);
  ASSERT_TRUE(fresh.succeeded) << fresh.Log();
  // This first run is the control: without it, a warning given on every run would also pass the
  // check below.
  EXPECT_THAT(fresh.Codes(Severity::kWarning), Not(Contains(30344)));

  // The build's edges and turns no longer say how the streets meet.
  input_->OpenTable(L"Streets")->DeleteRows({.ids = std::vector<int64_t>{2}});
  // The first run took the names in the usual output, so the second needs a folder of its own.
  const std::filesystem::path again = folder_.path() / "again.lms";
  std::filesystem::create_directory(again);
  const ToolOutcome stale =
      RunTool(L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", PathText(again)}},
              environment_);
  // Only the warning is checked here, not whether the stale run succeeds.
  EXPECT_THAT(stale.Codes(Severity::kWarning), Contains(30344)) << stale.Log();
}

TEST_F(DissolveTool, AnEmptyFolderNamedLikeADatabaseBecomesOne) {
  const std::filesystem::path fresh = folder_.path() / "fresh.lms";
  std::filesystem::create_directory(fresh);
  const ToolOutcome outcome =
      RunTool(L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", PathText(fresh)}},
              environment_);
  ASSERT_TRUE(outcome.succeeded) << outcome.Log();
  EXPECT_EQ(OpenNetworkDataset(PathText(fresh / "main" / "Streets_ND"))->SourceTable(1)->RowCount(), 1);

  // A link to such a folder stays a link, and the database lies where it leads.
  const std::filesystem::path elsewhere = folder_.path() / "elsewhere";
  // Only the link bears the database extension; the folder it leads to has none. The location is
  // therefore judged by the name given, not by the target's.
  const std::filesystem::path link = folder_.path() / "linked.lms";
  std::filesystem::create_directory(elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, link);
  const ToolOutcome linked =
      RunTool(L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", PathText(link)}},
              environment_);
  ASSERT_TRUE(linked.succeeded) << linked.Log();
  // is_symlink looks at the link itself, so this fails if the run replaced the link with a real
  // folder.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists(elsewhere / "data.gpkg"));
}

TEST_F(DissolveTool, AWriteThatFailsLeavesTheOutputAsItWas) {
  const std::filesystem::path mapping = folder_.path() / "roads-Streets-dissolve-oid-mapping.csv";
  // Each pass makes a later write fail, until fail_at exceeds the number of writes in a run. If a
  // run made three writes, passes 1 to 3 would fail and pass 4 would go through and end the loop.
  // The passes share one output, so each also depends on the one before having left it as it was.
  for (int64_t fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    const auto [ran, failed] = RunFailingWrite(fail_at, [&] {
      return RunTool(L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", Output()}},
                     environment_);
    });
    // No write was made to fail, so the run has to succeed, which also shows that the earlier
    // failures do not block a later run.
    if (!failed) {
      ASSERT_TRUE(ran.succeeded) << ran.Log();
      EXPECT_TRUE(std::filesystem::exists(mapping));
      EXPECT_EQ(OpenNetworkDataset(Output() + L"/main/Streets_ND")->SourceTable(1)->RowCount(), 1);
      break;
    }
    // These checks are ASSERTs because they return from the test; with EXPECT the loop, which has
    // no upper bound, would go on after a failure.
    ASSERT_FALSE(ran.succeeded) << ran.Log();
    ASSERT_THAT(output_->Datasets(), IsEmpty()) << ran.Log();
    ASSERT_FALSE(std::filesystem::exists(mapping));
  }
}

TEST_F(DissolveTool, ARunThatFailsLeavesTheEmptyFolderEmpty) {
  // A turn source added to the network leaves it unbuilt, which no run can dissolve.
  const ToolOutcome turns = RunTool(L"CreateTurnFeatureClass",
                                    {{L"out_location", PathText(folder_.path() / "city.lms" / "main")},
                                     {L"out_feature_class_name", L"MoreTurns"},
                                     {L"in_network_dataset", Input()}},
                                    environment_);
  ASSERT_TRUE(turns.succeeded) << turns.Log();
  const std::filesystem::path fresh = folder_.path() / "fresh.lms";
  std::filesystem::create_directory(fresh);
  const ToolOutcome outcome =
      RunTool(L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", PathText(fresh)}},
              environment_);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_NE(outcome.Log().find("has not been built"), std::string::npos) << outcome.Log();
  EXPECT_TRUE(std::filesystem::is_directory(fresh));
  // A successful run turns such a folder into a database, so a failed one must take away whatever
  // it had put there.
  EXPECT_TRUE(std::filesystem::is_empty(fresh));

  // A database that was there keeps what it held.
  const ToolOutcome into_database = RunTool(
      L"DissolveNetwork", {{L"in_network_dataset", Input()}, {L"out_workspace_location", Output()}}, environment_);
  EXPECT_FALSE(into_database.succeeded);
  // Here the database was made by the fixture before the run, so clearing up after the failure
  // must not remove it as it would one the run had begun itself.
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "roads.lms" / "data.gpkg"));
}

}  // namespace
}  // namespace kovu::test
