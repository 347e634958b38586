/*
 * Tests what deleting a network analysis layer takes with it: its rows, the stored result of its
 * last solve and the layer itself. The fixture makes two route layers, One and Two, and the tests
 * run tools on them by name. Effects are checked by reopening the layers and the workspace
 * "network_analysis.lms", not through objects held from before the run. The later tests cover
 * lists that are refused, fail midway or are cancelled, where it matters which layers are already
 * gone.
 */
#include <algorithm>
#include <map>
#include <set>

#include "platform/framework/track_cancel.h"
#include "tests/travexor/gptools/analysis/town_project.h"

namespace kovu::test {
namespace {

using ::testing::ElementsAre;

class DeleteLayer : public TownProject {
 protected:
  void SetUp() override {
    for (const wchar_t* name : {L"One", L"Two"}) ASSERT_SUCCEEDS(MakeLayer(L"MakeRouteAnalysisLayer", {}, name));
  }

  ToolOutcome Delete(const std::wstring& layers) const {
    return Run(L"DeleteNetworkAnalysisLayer", {{L"in_network_analysis_layers", layers}});
  }

  /// Solves a route of the layer from A to E, and gives the name of the document that keeps its traversal result.
  std::wstring SolveAndName(const std::wstring& name) const {
    // The name is built from the dataset of the layer's first sublayer, so it must be taken while
    // the layer still exists; after a deletion there is nothing left to ask.
    const Ref<AnalysisMapLayer> layer = Reopen(name);
    const Ref<Table> stops = layer->FindClassTable(L"Stops");
    for (const char letter : {'A', 'E'}) {
      // The row count is read before the insert, so on a new layer A gets sequence 1 and E gets 2.
      stops->Insert({{L"Shape", town_.Point(letter)}, {L"Sequence", stops->RowCount() + 1}});
    }
    const ToolOutcome solved = Run(L"Solve", {{L"in_network_analysis_layer", name}});
    // This is an EXPECT because the ASSERT macros return without a value and can't stand in a
    // function that returns one.
    EXPECT_TRUE(solved.succeeded) << solved.Log();
    return L"traversal result of " + layer->Definition().layers.front()->data.dataset;
  }

  bool Keeps(const std::wstring& document) const {
    return OpenWorkspace(PathText(folder_.path() / "network_analysis.lms"))->FindStoredDocument(document).has_value();
  }
};

TEST_F(DeleteLayer, TakesTheKeptResultOfItsLastSolveWithItAsALayerThatReplacesItDoes) {
  const std::wstring one = SolveAndName(L"One"), two = SolveAndName(L"Two");
  ASSERT_TRUE(Keeps(one));
  ASSERT_TRUE(Keeps(two));
  ASSERT_SUCCEEDS(Delete(L"One"));
  EXPECT_FALSE(Keeps(one));
  // Making a layer named Two again replaces the old one, whose kept result must go just as in a
  // deletion.
  ASSERT_SUCCEEDS(
      Run(L"MakeRouteAnalysisLayer", {{L"network_data_source", town_->CatalogPath()}, {L"layer_name", L"Two"}}, true));
  EXPECT_FALSE(Keeps(two));
}

TEST_F(DeleteLayer, TakesItsRowsAndKeptResultWithItWhenANetworkLayerReplacesIt) {
  const std::wstring one = SolveAndName(L"One");
  ASSERT_SUCCEEDS(Run(L"MakeNetworkDatasetLayer",
                      {{L"in_network_dataset", town_->CatalogPath()}, {L"output_layer", L"One"}}, true));
  EXPECT_FALSE(Keeps(one));
  const Ref<Workspace> project = OpenWorkspace(PathText(folder_.path() / "network_analysis.lms"));
  // Cutting the prefix off the document's name leaves the dataset's name, which shows that the
  // rows went along with the result.
  EXPECT_FALSE(
      project->Contains(one.substr(std::wstring_view(L"traversal result of ").size()), DatasetType::kFeatureClass));
  EXPECT_TRUE(HasAllClassLayerData(*Reopen(L"Two")));
}

// One stands first in each refused list and is still whole at the end, so a list is checked before
// anything is deleted. "One;one" is refused as well: names that differ only in case count as the
// same layer.
TEST_F(DeleteLayer, AWrongListDeletesNothing) {
  EXPECT_THAT(Delete(L"One;Three").Codes(), ElementsAre(30001));
  EXPECT_THAT(Delete(L"One;Two/Stops").Codes(), ElementsAre(30001));
  EXPECT_THAT(Delete(L"One;one").Codes(), ElementsAre(400));
  // A single absent name is no error: the run succeeds with a warning, and out_results is false
  // because nothing was deleted.
  const ToolOutcome absent = Delete(L"Three");
  EXPECT_TRUE(absent.succeeded);
  EXPECT_THAT(absent.Codes(Severity::kWarning), ElementsAre(732));
  EXPECT_FALSE(absent.parameters.Find(L"out_results")->Bool());
  EXPECT_TRUE(HasAllClassLayerData(*Reopen(L"One")));
}

TEST_F(DeleteLayer, ALayerThatFailsStaysWholeAndThoseBeforeItStayGone) {
  // Without its Routes table, Two can't be deleted. One comes before it in the list and is already
  // gone by then, while Two must keep its Stops.
  Reopen(L"Two")->FindClassTable(L"Routes")->Delete();
  EXPECT_THAT(Delete(L"One;Two").Codes(), ElementsAre(30330));
  EXPECT_EQ(Reopen(L"One"), nullptr);
  EXPECT_TRUE(HasClassLayerData(L"Stops", *Reopen(L"Two")));
}

TEST_F(DeleteLayer, ACancelEndsTheRunAfterTheLayerAtHandAndIsReportedOnlyWhereLayersAreLeft) {
  const struct {
    const wchar_t* list;
    const wchar_t* cancelled_at;  ///< The end of the progress text while which the user cancels.
    bool succeeded;
    std::set<std::wstring> gone;
  } cases[] = {
      {L"One;Two;Three", L"(2 of 3).", false, {L"One", L"Two"}},
      // All that was asked has gone by the time the cancel is seen: the run is done, not cancelled.
      {L"One;Two;Three", L"(3 of 3).", true, {L"One", L"Two", L"Three"}},
      {L"One", L"(1 of 1).", true, {L"One"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(std::wstring(c.list) + L" cancelled at " + c.cancelled_at));
    std::map<std::wstring, std::wstring> data;
    for (const wchar_t* name : {L"One", L"Two", L"Three"}) {
      // Earlier cases delete layers, and Three is not made by the fixture, so each case first
      // makes whichever is lacking.
      if (!Reopen(name)) {
        ASSERT_SUCCEEDS(MakeLayer(L"MakeRouteAnalysisLayer", {}, name));
      }
      // Dataset names are noted before the run, since a deleted layer can no longer tell them.
      data[name] = Reopen(name)->Definition().layers.front()->data.dataset;
    }
    // The callback and the cancel object need each other: the callback captures this variable by
    // reference, and it's filled once the progressor exists. It must be set before the tool
    // reports a matching text.
    Ref<TrackCancel> cancel;
    const auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) {
      if (state.message.ends_with(c.cancelled_at)) cancel->Cancel();
    });
    cancel = Make<TrackCancel>(progressor);
    gp::Environment environment(folder_.path());
    const ToolOutcome outcome = RunTool(*Require<gp::Tool>(gp::FindTool(L"DeleteNetworkAnalysisLayer")),
                                        {{L"in_network_analysis_layers", c.list}}, environment, cancel);
    EXPECT_EQ(outcome.succeeded, c.succeeded) << outcome.Log();
    // The abort message must be there exactly when the run fails. In the first case the cancel
    // comes while Two is being deleted; Two still goes, Three is left, and so the run is reported
    // as cancelled.
    EXPECT_EQ(std::ranges::any_of(outcome.messages,
                                  [](const GPMessage& message) {
                                    return message.severity == Severity::kAbort && message.code == E_ABORT;
                                  }),
              !c.succeeded)
        << outcome.Log();
    EXPECT_TRUE(outcome.parameters.Find(L"out_results")->Bool()) << "the layers that went are gone for good";
    const Ref<Workspace> project = OpenWorkspace(PathText(folder_.path() / "network_analysis.lms"));
    // Layers outside the list are checked too: when only One is asked for, Two and Three must stay
    // whole.
    for (const auto& [name, dataset] : data) {
      const bool gone = c.gone.contains(name);
      EXPECT_EQ(Reopen(name) == nullptr, gone) << ToUtf8(name);
      EXPECT_EQ(project->Contains(dataset, DatasetType::kFeatureClass), !gone) << ToUtf8(name);
      if (!gone) {
        EXPECT_TRUE(HasAllClassLayerData(*Reopen(name))) << ToUtf8(name);
      }
    }
  }
}

TEST_F(DeleteLayer, NeedsNoNetwork) {
  // The network goes first, so the deletion has to work from the layers alone and still leave no
  // dataset behind.
  town_->Delete();
  ASSERT_SUCCEEDS(Delete(L"One;Two"));
  EXPECT_THAT(OpenWorkspace(PathText(folder_.path() / "network_analysis.lms"))->Datasets(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace kovu::test
