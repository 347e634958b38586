#include "platform/cartography/layer_file.h"
#include "platform/cartography/layer_package.h"
#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver_kinds/od_cost_matrix.h"
#include "travexor/layer/analysis_package.h"
#include "travexor/scripting/od/od_cost_matrix_result_object.h"
#include "travexor/scripting/od/od_cost_matrix_solver_object.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kOrigins = static_cast<int32_t>(ODCostMatrixInput::kOrigins);
constexpr int32_t kDestinations = static_cast<int32_t>(ODCostMatrixInput::kDestinations);
constexpr int32_t kLines = static_cast<int32_t>(ODCostMatrixOutput::kLines);

using Result = GPRZODCostMatrixSolverResult;
using LineTexts = std::vector<std::vector<std::wstring>>;

class ODCostMatrixAgainstTools : public ScriptingProject {
 protected:
  /// Each row of the ODLines class of a saved analysis, as texts: its name, ends, rank and total, and the vertices of
  /// its shape.
  static LineTexts SavedLines(IRZContext& context) {
    const Ref<Table> lines = FindMember<Table>(Get(&context, &IRZContext::get_Classes), L"ODLines");
    LineTexts texts;
    for (const Row& row : lines->Search()) {
      std::vector<std::wstring> values;
      for (const wchar_t* field : {L"Name", L"OriginID", L"DestinationID", L"DestinationRank", L"Total_Minutes"})
        values.push_back(row.Text(lines->FieldIndex(field)));
      const Ref<Geometry> shape = row.Shape();
      if (shape) {
        for (const Vertex& vertex : shape->Vertices()) values.push_back(Format(L"{} {}", vertex.x, vertex.y));
      }
      texts.push_back(std::move(values));
    }
    return texts;
  }

  static std::wstring LocateSettings(IRZContext& context) {
    Json settings;
    Check(Require<IRZContextImpl>(&context)->GetLocateSettingsJSON(false, &settings));
    return settings.ToString();
  }

  IRZContext& Unpacked(const fs::path& package) {
    packages_.push_back(Require<AnalysisMapLayer>(
        carto::OpenLayerPackage(package, folder_.path() / ("unpacked" + std::to_string(packages_.size()))).at(0)));
    return packages_.back()->Context();
  }

  /// The lines of a package of the tools' analysis of the places, in a layer made with `arguments`.
  LineTexts ToolsLines(const Arguments& arguments) {
    MakeLayer(L"MakeODCostMatrixAnalysisLayer", arguments);
    AddLocations(L"Origins", origins_);
    AddLocations(L"Destinations", destinations_);
    SolveLayer();
    const fs::path tools = folder_.path() / "Tools.lpkx";
    {
      const auto layer = As<AnalysisMapLayer>(Make<carto::Map>(folder_.path())->FindLayer(L"L"));
      CopyLayerData(layer->Context(), layer->GetWorkspace(), tools);
    }
    return SavedLines(Unpacked(tools));
  }

  std::wstring origins_ = Places(L"Homes", {"AB", "EF"});
  std::wstring destinations_ = Places(L"Shops", {"BC", "DE", "CF"});
  std::vector<Ref<AnalysisMapLayer>> packages_;
};

// The script's lines are in its matrix, not in the class; a layer saved from it holds them in the class, as one saved
// from the tools' layer does, with a solver that writes them there.
TEST_F(ODCostMatrixAgainstTools, ALayerSavedFromTheScriptHoldsTheLinesOfTheToolsLayer) {
  // A destination without a name takes the one that loading gives it, in the lines of both.
  for (Row& row : OpenTable(destinations_)->Update()) {
    if (row.Value(L"Name").ToString() == L"CF") row.Set(L"Name", Variant::Null());
    row.Store();
  }
  const LineTexts expected = ToolsLines({});
  ASSERT_EQ(expected.size(), 6u);
  ASSERT_GT(expected[0].size(), 5u) << "the tools' lines are drawn";

  const auto object = Script<GPRZODCostMatrixSolver>();
  ASSERT_OK(object->put_SearchTolerance(123));
  ASSERT_OK(object->Load(kOrigins, OpenTable(origins_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kDestinations, OpenTable(destinations_), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_EQ(Get(result, &IGPRZResultOutputs::get_Count, kLines), 6);
  ASSERT_TRUE(SavedLines(*result->context()).empty());

  for (const char* file : {"Script.lpkx", "Script.lyr", "Again.lpkx"})
    ASSERT_OK(result->SaveAsLayerFile(PathText(folder_.path() / file))) << file;
  const Ref<IRZContext> from_file =
      Get(Require<IRZLayer>(carto::OpenLayerFile(folder_.path() / "Script.lyr")), &IRZLayer::get_Context);
  for (IRZContext* saved :
       {&Unpacked(folder_.path() / "Script.lpkx"), from_file.get(), &Unpacked(folder_.path() / "Again.lpkx")}) {
    EXPECT_EQ(SavedLines(*saved), expected);
    const auto solver = Require<IRZODCostMatrixSolver>(Get(saved, &IRZContext::get_Solver));
    EXPECT_TRUE(Get(solver, &IRZODCostMatrixSolver::get_PopulateODLines));
    EXPECT_EQ(Get(solver, &IRZODCostMatrixSolver::get_MatrixResultType), ODCostMatrixType::kNone);
  }
  // The layer file's copy of the analysis locates as the script's does, opens on its network and keeps its result.
  EXPECT_EQ(LocateSettings(*from_file), LocateSettings(*result->context()));
  EXPECT_TRUE(Get(from_file, &IRZContext::get_NetworkDataset));
  EXPECT_TRUE(Get(from_file, &IRZContext::get_Result));
  // The script's own analysis is as it was: it still keeps a matrix, and no lines.
  const auto own = Require<IRZODCostMatrixSolver>(Get(result->context(), &IRZContext::get_Solver));
  EXPECT_FALSE(Get(own, &IRZODCostMatrixSolver::get_PopulateODLines));
  EXPECT_EQ(Get(own, &IRZODCostMatrixSolver::get_MatrixResultType), ODCostMatrixType::kFull);
  EXPECT_TRUE(SavedLines(*result->context()).empty());
}

// A cutoff and a count leave out lines as the tools' solve does; without shapes neither draws any.
TEST_F(ODCostMatrixAgainstTools, ALayerSavedFromTheScriptHoldsOnlyTheLinesWithinItsLimits) {
  const LineTexts expected =
      ToolsLines({{L"cutoff", L"1.5"}, {L"number_of_destinations_to_find", L"2"}, {L"line_shape", L"NO_LINES"}});
  ASSERT_GT(expected.size(), 0u);
  ASSERT_LT(expected.size(), 4u) << "the cutoff leaves out lines that the count lets in";
  ASSERT_EQ(expected[0].size(), 5u) << "the tools' lines have no shapes";

  const auto object = Script<GPRZODCostMatrixSolver>();
  ASSERT_OK(object->put_DefaultCutoff(1.5));
  ASSERT_OK(object->put_DefaultTargetDestinationCount(2));
  ASSERT_OK(object->put_OutputLines(0));
  ASSERT_OK(object->Load(kOrigins, OpenTable(origins_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kDestinations, OpenTable(destinations_), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_OK(result->SaveAsLayerFile(PathText(folder_.path() / "Script.lpkx")));
  ASSERT_OK(result->SaveAsLayerFile(PathText(folder_.path() / "Script.lyr")));
  EXPECT_EQ(SavedLines(Unpacked(folder_.path() / "Script.lpkx")), expected);
  EXPECT_EQ(
      SavedLines(*Get(Require<IRZLayer>(carto::OpenLayerFile(folder_.path() / "Script.lyr")), &IRZLayer::get_Context)),
      expected);
}

}  // namespace
}  // namespace kovu::test
