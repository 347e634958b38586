// A layer editing tool that runs in an edit session that its caller began: what it changes is its own edit operation
// there, which a failure takes back while the session and the caller's earlier edits go on.

#include "platform/store/write_faults.h"
#include "tests/travexor/gptools/analysis/editing/route_project.h"

namespace kovu::test {
namespace {

/// The route layer "L" of a map without a project, its rows in "layers.lms", which the caller is editing. The caller
/// has loaded the two places into the stops and renamed the first "Mine".
class CallersEditSession : public RouteProject {
 protected:
  void SetUp() override {
    RouteProject::SetUp();
    outside_.SetSetting(L"workspace", CreateWorkspace(PathText(folder_.path() / "layers.lms"))->Path());
    ASSERT_SUCCEEDS(RunTool(
        L"MakeRouteAnalysisLayer",
        {{L"network_data_source", city_->CatalogPath()}, {L"layer_name", L"L"}, {L"travel_mode", L"Trucking Time"}},
        outside_));
    stops_ = As<AnalysisMapLayer>(outside_.GetMap().FindLayer(L"L"))->FindClassTable(L"Stops");
    data_ = stops_->GetWorkspace();
    unedited_ = Contents();
    data_->StartEditing();
    ASSERT_SUCCEEDS(RunTool(L"AddLocations", Loading(), outside_));
    for (Row& stop : stops_->Update({.where = L"Name = 'West'"})) {
      stop.Set(L"Name", L"Mine");
      stop.Store();
    }
  }

  /// The fields of the stops as the store gives them, and the texts of their rows.
  std::string Contents() const {
    std::string text;
    for (const Field& field : stops_->GetFields()->List()) text += ToUtf8(field.name) + " ";
    for (const Row& row : stops_->Search()) {
      text += "\n";
      for (int field = 0; field < row.GetFields().Count(); ++field) {
        const FieldType type = row.GetFields()[field].type;
        if (type != FieldType::kGeometry && type != FieldType::kBlob) text += ToUtf8(row.Text(field));
        text += ";";
      }
    }
    return text;
  }

  gp::Environment outside_{Make<carto::Map>()};
  Ref<Table> stops_;
  Ref<Workspace> data_;
  std::string unedited_;
};

// A caller that edits the layer's data itself keeps what it wrote before, and a load that fails takes back only its
// own changes, the emptying included.
TEST_F(CallersEditSession, AFailedLoadLeavesTheSublayerAsItWas) {
  const Arguments replacing = Loading({{L"append", L"CLEAR"}, {L"sort_field", L"Rank"}});
  int checks = 0;
  for (ToolOutcome cancelled;
       !(cancelled = RunTool(*gp::FindTool(L"AddLocations"), replacing, outside_, Make<StopAfter>(checks))).succeeded;
       ++checks) {
    ASSERT_LT(checks, 50);
    EXPECT_EQ(Column(*stops_, L"Name"), (Texts{L"Mine", L"East"})) << checks << " checks";
    // A cancel is told as one, with no word of edits that cannot be made or saved.
    EXPECT_THAT(cancelled.Codes(Severity::kAbort), testing::ElementsAre(E_ABORT)) << cancelled.Log();
    EXPECT_THAT(cancelled.Codes(), testing::ElementsAre()) << cancelled.Log();
  }
  EXPECT_GE(checks, 4);
  EXPECT_FALSE(
      RunTool(L"AddLocations", Loading({{L"append", L"CLEAR"}, {L"field_mappings", L"CurbApproach Name #"}}), outside_)
          .succeeded);
  EXPECT_EQ(Column(*stops_, L"Name"), (Texts{L"East", L"West"}));
  ASSERT_TRUE(data_->IsBeingEdited());
  data_->StopEditing(true);
  EXPECT_EQ(Column(*stops_, L"Name"), (Texts{L"East", L"West"}));
}

// Each write of a tool fails in turn. The tool then fails, and the stops, their fields included, are as the caller
// left them; a field that a failed run added can be added again. The caller can still abandon all of it.
TEST_F(CallersEditSession, AToolWhoseWriteFailsTakesBackItsOwnChangesAlone) {
  const struct {
    std::wstring tool;
    Arguments arguments;
  } cases[] = {
      {L"AddFieldToAnalysisLayer", OnLayer({{L"sub_layer", L"Stops"}, {L"field_name", L"Rank"}})},
      {L"AddLocations", Loading({{L"append", L"CLEAR"}})},
      // East, 30 m from its street, is no longer located.
      {L"CalculateLocations", {{L"in_point_features", L"L/Stops"}, {L"search_tolerance", L"20 Meters"}}},
  };
  const std::string before = Contents();
  for (const auto& [tool, arguments] : cases) {
    SCOPED_TRACE(ToUtf8(tool));
    int64_t writes = 0;
    data_->StartEditOperation();
    {
      const WriteFaults counting;
      ASSERT_SUCCEEDS(RunTool(tool, arguments, outside_));
      writes = counting.Tried();
    }
    EXPECT_NE(Contents(), before);
    data_->AbortEditOperation();
    ASSERT_EQ(Contents(), before);
    ASSERT_GT(writes, 0);
    for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
      ToolOutcome outcome;
      {
        const WriteFaults fault(fail_at);
        outcome = RunTool(tool, arguments, outside_);
      }
      EXPECT_FALSE(outcome.succeeded) << fail_at;
      ASSERT_EQ(Contents(), before) << fail_at << "\n" << outcome.Log();
      ASSERT_TRUE(data_->IsBeingEdited() && !data_->IsInEditOperation());
    }
  }
  ASSERT_SUCCEEDS(RunTool(cases[0].tool, cases[0].arguments, outside_));
  EXPECT_GE(stops_->FindField(L"Rank"), 0);
  data_->StopEditing(false);
  EXPECT_EQ(Contents(), unedited_);
}

// Outside a session of the caller's, the tool's edits are a session of its own, whose commit can fail.
TEST_F(CallersEditSession, OutsideItAToolSaysWhenItsEditsCannotBeSaved) {
  data_->StopEditing(true);
  const auto adding = [](std::wstring name) {
    return OnLayer({{L"sub_layer", L"Stops"}, {L"field_name", std::move(name)}});
  };
  int64_t writes = 0;
  {
    const WriteFaults counting;
    ASSERT_SUCCEEDS(RunTool(L"AddFieldToAnalysisLayer", adding(L"First"), outside_));
    writes = counting.Tried();
  }
  const std::string before = Contents();
  ToolOutcome refused;
  {
    // The commit is the last write.
    const WriteFaults fault(writes);
    refused = RunTool(L"AddFieldToAnalysisLayer", adding(L"Second"), outside_);
  }
  EXPECT_THAT(refused.Codes(), testing::Contains(gp::msg::kCannotSaveEdits)) << refused.Log();
  EXPECT_EQ(Contents(), before);
  EXPECT_FALSE(data_->IsBeingEdited());
}

}  // namespace
}  // namespace kovu::test
