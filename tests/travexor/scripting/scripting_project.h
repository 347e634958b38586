#pragma once

#include <gmock/gmock.h>

#include "platform/cartography/map.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/context.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/scripting/result_object.h"
#include "travexor/scripting/solver_object.h"

namespace kovu::test {

/// A project beside a town whose streets take a minute each, with the script's tables in the town's database.
class ScriptingProject : public testing::Test {
 protected:
  using Arguments = std::vector<gp::Argument>;

  ToolOutcome Run(std::wstring_view tool, const Arguments& arguments) const {
    gp::Environment environment(folder_.path());
    return RunTool(tool, arguments, environment);
  }

  /// Points 5 m beside the middles of streets, with gapped IDs (2, 4, ...), named for their streets.
  std::wstring Places(std::wstring name, std::vector<std::string> streets) const {
    const Ref<Table> places = town_.workspace()->CreateTable(
        {name, {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}), {L"Name", FieldType::kString}}});
    for (const std::string& street : streets) {
      places->Insert({{L"Name", L"spare"}});
      places->Insert({{L"Shape", town_.Point(street, 0.5, 5)}, {L"Name", FromUtf8(street)}});
    }
    places->DeleteRows({.where = L"Name = 'spare'"});
    return town_.workspace()->Path() + L"/" + name;
  }

  /// One barrier that adds time, in the script's units, part of the way along a street.
  Ref<Table> AddedTime(std::string_view street, double amount, double fraction = 0.5) const {
    const Ref<Workspace> memory = CreateMemoryWorkspace(L"Barriers");
    const Ref<Table> barriers =
        memory->CreateTable({L"Barriers",
                             {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                              {L"BarrierType"},
                              {L"AdditionalTime", FieldType::kDouble}}});
    barriers->Insert({{L"Shape", town_.Point(street, fraction)}, {L"BarrierType", 2}, {L"AdditionalTime", amount}});
    return barriers;
  }

  /// A solver object on the town, in the given units.
  template <class Object>
  Ref<Object> Script(Units time = Units::kMinutes, Units distance = Units::kKilometers) const {
    const auto object = Make<Object>();
    Check(object->Initialize(town_.network(), nullptr, nullptr));
    Check(object->put_TimeUnits(time));
    Check(object->put_DistanceUnits(distance));
    return object;
  }

  template <class Result>
  static Ref<Result> Solve(IGPRZAnalysisInputs& object) {
    Ref<IGPRZSolverResult> result;
    Check(object.Solve(&result));
    return Require<Result>(result);
  }

  /// A layer "L" made by the tool, with its network and name added.
  void MakeLayer(std::wstring_view tool, Arguments arguments = {}) const {
    arguments.push_back({L"network_data_source", town_->CatalogPath()});
    arguments.push_back({L"layer_name", L"L"});
    const ToolOutcome made = Run(tool, arguments);
    ASSERT_TRUE(made.succeeded) << made.Log();
  }
  void AddLocations(const std::wstring& sublayer, const std::wstring& table) const {
    const ToolOutcome added =
        Run(L"AddLocations", {{L"in_network_analysis_layer", L"L"}, {L"sub_layer", sublayer}, {L"in_table", table}});
    ASSERT_TRUE(added.succeeded) << added.Log();
  }
  void SolveLayer() const {
    const ToolOutcome solved = Run(L"Solve", {{L"in_network_analysis_layer", L"L"}});
    ASSERT_TRUE(solved.succeeded) << solved.Log();
  }

  /// A field of an output, as texts; a null reads as the empty text.
  static std::vector<std::wstring> Column(const GPRZSolverResultBase& result, int32_t output, std::wstring_view field) {
    const auto rows = result.ReadOutput(output);
    const auto at = std::ranges::find_if(rows.fields, [&](const auto& f) { return f.field.name == field; });
    if (at == rows.fields.end()) throw HrException(E_INVALIDARG, Format(L"no field {}", field));
    std::vector<std::wstring> column;
    for (const auto& row : rows.rows) column.push_back(row[static_cast<size_t>(at - rows.fields.begin())].ToString());
    return column;
  }
  static double Value(const GPRZSolverResultBase& result, int32_t output, std::wstring_view field) {
    return std::stod(Column(result, output, field).at(0));
  }

  std::vector<std::wstring> LayerColumn(std::wstring_view class_name, std::wstring_view field) const {
    const auto layer = As<AnalysisMapLayer>(Make<carto::Map>(folder_.path())->FindLayer(L"L"));
    const Ref<Table> table = layer->FindClassTable(class_name);
    std::vector<std::wstring> column;
    for (const Row& row : table->Search()) column.push_back(row.Text(table->FieldIndex(field)));
    return column;
  }

  TemporaryFolder folder_;
  const TestNetwork town_ = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                .Build(CreateWorkspace(PathText(folder_.path() / "town.lms")));
};

}  // namespace kovu::test
