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
};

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

TEST_F(DeleteLayer, NeedsNoNetwork) {
  town_->Delete();
  ASSERT_SUCCEEDS(Delete(L"One;Two"));
  EXPECT_THAT(OpenWorkspace(PathText(folder_.path() / "network_analysis.lms"))->Datasets(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace kovu::test
