/*
 * Checks the helpers that turn results into messages, judge whether a network suits a tool, find
 * networks by path and guard edits to a workspace. Most tests build a one-street town, change its
 * description, schema or rows step by step, and compare the code after each step. Several steps
 * therefore rest on the state left by the one before. The message tests instead run through tables
 * of results with the words or codes expected for each.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "travexor/gptools/helpers/network_checks.h"
#include "travexor/gptools/helpers/network_paths.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/helpers/route_data_files.h"
#include "travexor/gptools/helpers/solve_messages.h"
#include "travexor/gptools/helpers/workspace_edit_scope.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Status = RZResultT::Status;

TEST(ResultMessages, PutEachKindOfResultIntoWords) {
  constexpr ResourceString kText{4433, L"No %1 here."};
  // The same result is sent through three outlets below, which must agree. A bare code stays as it
  // is with no text. A tool failure keeps its own number in the message but returns E_FAIL. A
  // result built from a resource text takes the returned code as its message code, and a warning
  // counts as success with S_FALSE.
  const std::tuple<RZResultT, HRESULT, GPMessage> cases[] = {
      {E_INVALIDARG, E_INVALIDARG, {}},
      {ToolFailure(864, {L"1", L"2"}), E_FAIL, {Severity::kError, 864, L"The value must be from 1 to 2."}},
      {ResourceResult(Status::kFailure, kText, {L"road"}), E_FAIL, {Severity::kError, E_FAIL, L"No road here."}},
      {ResourceResult(Status::kWarning, kText, {L"turn"}), S_FALSE, {Severity::kWarning, S_FALSE, L"No turn here."}},
  };
  for (const auto& [result, code, message] : cases) {
    SetErrorInfo(std::nullopt);  // a plain code adds no text of its own, so none may be left from an earlier failure
    gp::Parameter parameter;
    EXPECT_EQ(ReportRZResult(parameter, result), code);
    EXPECT_EQ(parameter.message, message);
    const auto messages = Make<Messages>();
    EXPECT_EQ(AddResultMessages(*messages, result), code);
    // A result without text adds no message at all, not an empty one.
    EXPECT_EQ(messages->size(), message.text.empty() ? 0 : 1);
    EXPECT_EQ(ErrorDescription(ResultToErrorInfo(result)), message.text);
  }
}

TEST(SolveMessages, DependOnTheCodeOnWhetherFailureIsAWarningAndOnTheDetailAsked) {
  const HRESULT no_solution = MakeHResult(0x80045035);
  using Said = std::vector<std::pair<Severity, int32_t>>;
  constexpr SolveFailure kFails = SolveFailure::kFailsTheTool;
  constexpr ErrorDetail kWithText = ErrorDetail::kAppendSolversText;
  // S_FALSE says nothing, while another success code, one with its top bit clear, gives a warning
  // and no solver text even when the text is asked for. Failures give the tool's own message first
  // and then, on request, a second one with the solver's code. When failure merely warns, both
  // become warnings.
  const std::tuple<HRESULT, SolveFailure, ErrorDetail, Said> cases[] = {
      {S_FALSE, kFails, kWithText, {}},
      {0x00045002, kFails, kWithText, {{Severity::kWarning, 30247}}},
      {E_FAIL, SolveFailure::kOnlyWarns, kWithText, {{Severity::kWarning, 30024}, {Severity::kWarning, E_FAIL}}},
      {E_FAIL, SolveFailure::kOnlyWarns, ErrorDetail::kCodeOnly, {{Severity::kWarning, 30024}}},
      {no_solution, kFails, kWithText, {{Severity::kError, 30212}, {Severity::kError, no_solution}}},
      {no_solution, kFails, ErrorDetail::kCodeOnly, {{Severity::kError, 30212}}},
  };
  for (const auto& [code, failure, detail, expected] : cases) {
    // The solver's words travel as the thread's error information, so they must be set before each
    // report.
    SetErrorInfo(ErrorInfo{.code = code, .description = L"The solver's own words."});
    const auto messages = Make<Messages>();
    ReportSolveResult(code, *messages, failure, detail);
    Said said;
    for (const GPMessage& message : messages->All()) said.emplace_back(message.severity, message.code);
    EXPECT_EQ(said, expected);
  }
}

TEST(NetworkChecks, AStaleNetworkWarnsAndAnUnbuiltOneFails) {
  const auto town = test::Streets("A---B").Build();
  gp::Parameter parameter;
  EXPECT_OK(CheckNetworkBuiltForValidate(*town.network(), parameter));
  EXPECT_EQ(parameter.message.code, 0);

  // Deleting source rows makes the network out of date but still usable: the check succeeds and
  // leaves a warning on the parameter.
  town.workspace()->OpenTable(L"Streets")->DeleteAllRows();
  EXPECT_OK(CheckNetworkBuiltForValidate(*town.network(), parameter));
  EXPECT_EQ(parameter.message.code, 30344);

  // A changed schema goes further than changed rows: now the check itself fails, and its message
  // replaces the earlier warning on the same parameter.
  NetworkSchema schema = town->schema();
  schema.attributes[0].units = Units::kHours;
  town->UpdateSchema(schema);
  EXPECT_EQ(CheckNetworkBuiltForValidate(*town.network(), parameter), kToolNeedsBuiltNetwork);
  EXPECT_EQ(parameter.message.code, 30350);
  // The check made for execution has no parameter to write to and throws the same code.
  EXPECT_FAILS(kToolNeedsBuiltNetwork, CheckNetworkBuiltForExecute(*town.network()));
}

TEST(NetworkChecks, FleetAnalysesNeedATimeBasedTravelMode) {
  const auto network = test::Streets("A---B").Build()->Describe();
  // Both checks run on each state of the description, because they share some codes and differ in
  // others.
  const auto verdicts = [&] {
    return std::pair<int, int>(CheckVRPTravelModes(*network), CheckLastMileNetworkNaming(network).Code());
  };
  EXPECT_EQ(verdicts(), std::pair(0, 0));
  // One evaluator of an unsupported kind on the first attribute is enough for both checks to
  // refuse the network.
  network->attributes[0].evaluators.push_back(
      {.evaluator = UnsupportedEvaluator{UnsupportedEvaluator::Kind::kPublicTransit}});
  EXPECT_EQ(verdicts(), std::pair(30252, 30252));
  // The unsupported evaluator is still there, so the new codes also show that missing time-based
  // modes are reported ahead of it. Having no travel modes at all, as below, gives yet another
  // code.
  std::erase_if(network->travel_modes, IsTimeBased);
  EXPECT_EQ(verdicts(), std::pair(30242, 30358));
  network->travel_modes.clear();
  EXPECT_EQ(verdicts(), std::pair(30253, 30253));
}

TEST(NetworkChecks, NameTheCharactersThatACostCannotHave) {
  const auto network = test::Streets("A---B").Build()->Describe();
  network->attributes[0].name = L"a $ b";
  const auto messages = Make<Messages>();
  EXPECT_TRUE(ReportAttributeNamesWithInvalidCharacters(*network, *messages));
  // The message quotes the offending characters as they stand in the name, two blanks around the
  // sign. The naming check below lists the sign and a single blank.
  EXPECT_THAT(messages->All().at(0).text, HasSubstr(L": \" $ \""));
  EXPECT_THAT(CheckLastMileNetworkNaming(network).Texts(), ElementsAre(L"a $ b", L"$ "));
  // A name made of blanks is invalid even when no characters are forbidden. In the next two cases
  // the place of the sign decides: with the same sets, "a$" is refused but " $a" passes.
  EXPECT_TRUE(IsInvalidName(L"  ", L"", L""));
  EXPECT_TRUE(IsInvalidName(L"a$", L"1", L"$"));
  EXPECT_FALSE(IsInvalidName(L" $a", L"1", L"$"));
}

TEST(NetworkPaths, LeadFromADescriptionToTheNetworkAndItsClasses) {
  NetworkPath parts;
  EXPECT_OK(SplitNetworkCatalogPath(L"C:\\data\\a.lms\\Transport\\Streets_ND", parts).GetHResult());
  // Joining the parts checks all three at once: dataset Transport, network Streets_ND and
  // extension .lms.
  EXPECT_EQ(parts.feature_dataset + parts.network + parts.extension, L"TransportStreets_ND.lms");
  // No folder on this path has a database extension, which gets a code of its own. A bare name
  // with no folders fails differently, with E_UNEXPECTED.
  EXPECT_EQ(SplitNetworkCatalogPath(L"/data/Transport/Streets_ND", parts).Code(), 30070);
  EXPECT_EQ(SplitNetworkCatalogPath(L"Streets_ND", parts).GetHResult(), E_UNEXPECTED);

  const TemporaryFolder folder;
  // The database is copied to disk because the network is opened again from the path in its
  // description.
  const auto town = test::Streets("A---B").Build(CopyTemplateDatabase(PathText(folder.path() / "a.lms")));
  const auto description = town->Describe();
  Ref<NetworkDataset> network;
  EXPECT_OK(OpenWorkspaceFromPath(description, network).GetHResult());
  EXPECT_EQ(OpenSiblingFeatureClass(*description, L"Streets"), OpenQualifiedClass(*network, L"Streets"));
  EXPECT_FAILS(E_FAIL, OpenSiblingFeatureClass(*description, L"Nothing"));
  // The longer path no longer leads to a network, so opening has to fail with its own code.
  description->catalog_path += L"2";
  EXPECT_EQ(OpenWorkspaceFromPath(description, network).Code(), 30060);
}

TEST(WorkspaceEditScope, KeepsOnlyWhatWasEndedAndLeavesARunningEditAlone) {
  const auto town = test::Streets("A---B").Build();
  const Ref<Table> streets = town.workspace()->OpenTable(L"Streets");
  // The pass without an end comes first and must leave the row in place, since the second pass
  // needs a row to delete.
  for (const bool end : {false, true}) {
    {
      WorkspaceEditScope outer(*streets);
      WorkspaceEditScope inner;
      // An edit is already running, so S_FALSE says that this scope did not start one. Its End
      // below must then not save the outer scope's work.
      EXPECT_EQ(inner.Begin(streets), S_FALSE);
      streets->DeleteAllRows();
      inner.End();
      if (end) outer.End();
    }
    // Leaving the block without ending the outer scope undoes the deletion, so one row remains.
    // With the end, none does.
    EXPECT_EQ(streets->RowCount(), end ? 0 : 1);
  }
}

}  // namespace
}  // namespace kovu
