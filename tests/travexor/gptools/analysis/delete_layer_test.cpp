#include <algorithm>
#include <map>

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
    const Ref<AnalysisMapLayer> layer = Reopen(name);
    const Ref<Table> stops = layer->FindClassTable(L"Stops");
    for (const char letter : {'A', 'E'}) {
      stops->Insert({{L"Shape", town_.Point(letter)}, {L"Sequence", stops->RowCount() + 1}});
    }
    const ToolOutcome solved = Run(L"Solve", {{L"in_network_analysis_layer", name}});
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
  EXPECT_FALSE(
      project->Contains(one.substr(std::wstring_view(L"traversal result of ").size()), DatasetType::kFeatureClass));
  EXPECT_TRUE(HasAllClassLayerData(*Reopen(L"Two")));
}

TEST_F(DeleteLayer, AWrongListDeletesNothing) {
  EXPECT_THAT(Delete(L"One;Three").Codes(), ElementsAre(30001));
  EXPECT_THAT(Delete(L"One;Two/Stops").Codes(), ElementsAre(30001));
  EXPECT_THAT(Delete(L"One;one").Codes(), ElementsAre(400));
  const ToolOutcome absent = Delete(L"Three");
  EXPECT_TRUE(absent.succeeded);
  EXPECT_THAT(absent.Codes(Severity::kWarning), ElementsAre(732));
  EXPECT_FALSE(absent.parameters.Find(L"out_results")->Bool());
  EXPECT_TRUE(HasAllClassLayerData(*Reopen(L"One")));
}

TEST_F(DeleteLayer, ALayerThatFailsStaysWholeAndThoseBeforeItStayGone) {
  Reopen(L"Two")->FindClassTable(L"Routes")->Delete();
  EXPECT_THAT(Delete(L"One;Two").Codes(), ElementsAre(30330));
  EXPECT_EQ(Reopen(L"One"), nullptr);
  EXPECT_TRUE(HasClassLayerData(L"Stops", *Reopen(L"Two")));
}

TEST_F(DeleteLayer, ACancelDuringTheSecondOfThreeLayersEndsTheRunAfterItWithTheTwoGone) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeRouteAnalysisLayer", {}, L"Three"));
  Ref<TrackCancel> cancel;
  const auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) {
    if (state.message.ends_with(L"(2 of 3).")) cancel->Cancel();
  });
  cancel = Make<TrackCancel>(progressor);
  std::map<std::wstring, std::wstring> data;
  for (const wchar_t* name : {L"One", L"Two", L"Three"})
    data[name] = Reopen(name)->Definition().layers.front()->data.dataset;
  gp::Environment environment(folder_.path());
  const ToolOutcome outcome = RunTool(*Require<gp::Tool>(gp::FindTool(L"DeleteNetworkAnalysisLayer")),
                                      {{L"in_network_analysis_layers", L"One;Two;Three"}}, environment, cancel);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_TRUE(std::ranges::any_of(outcome.messages, [](const GPMessage& message) {
    return message.severity == Severity::kAbort && message.code == E_ABORT;
  })) << outcome.Log();
  EXPECT_TRUE(outcome.parameters.Find(L"out_results")->Bool()) << "the layers that went are gone for good";
  EXPECT_EQ(Reopen(L"One"), nullptr);
  EXPECT_EQ(Reopen(L"Two"), nullptr);
  ASSERT_TRUE(Reopen(L"Three"));
  EXPECT_TRUE(HasAllClassLayerData(*Reopen(L"Three")));
  const Ref<Workspace> project = OpenWorkspace(PathText(folder_.path() / "network_analysis.lms"));
  for (const auto& [name, dataset] : data)
    EXPECT_EQ(project->Contains(dataset, DatasetType::kFeatureClass), name == L"Three") << ToUtf8(name);
}

TEST_F(DeleteLayer, NeedsNoNetwork) {
  town_->Delete();
  ASSERT_SUCCEEDS(Delete(L"One;Two"));
  EXPECT_THAT(OpenWorkspace(PathText(folder_.path() / "network_analysis.lms"))->Datasets(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace kovu::test
