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

  /// Orders a third of the way along streets, which the streets' costs reach by no round number, as real places are;
  /// the order on `waiting` opens at `opens` only.
  static std::wstring OrdersAtThirds(const TestNetwork& town, std::vector<std::string> streets,
                                     std::string_view waiting, double opens) {
    const Ref<Table> orders =
        town.workspace()->CreateTable({L"Thirds",
                                       {MakeShapeField({GeometryType::kPoint, town->GetSpatialReference()}),
                                        {L"Name", FieldType::kString},
                                        {L"TimeWindowStart", FieldType::kDate}}});
    for (const std::string& street : streets) {
      orders->Insert({{L"Shape", town.Point(street, 1.0 / 3, 5)},
                      {L"Name", FromUtf8(street)},
                      {L"TimeWindowStart", street == waiting ? Variant(OleDate{opens}) : Variant::Null()}});
    }
    return town.workspace()->Path() + L"/Thirds";
  }

  /// The directions tell of an early arrival at an order exactly where the solve has it wait, as it has at least one.
  static void ExpectEarlyArrivalsWhereOrdersWait(const GPRZSolverResultBase& result, int32_t orders,
                                                 int32_t direction_points) {
    const std::vector<std::wstring> names = Column(result, orders, L"Name");
    const std::vector<std::wstring> waits = Column(result, orders, L"WaitTime");
    const std::vector<std::wstring> texts = Column(result, direction_points, L"DisplayText");
    EXPECT_TRUE(std::ranges::any_of(waits, [](const std::wstring& wait) { return std::stod(wait) > 0; }));
    for (size_t k = 0; k < names.size(); ++k) {
      const bool early = std::ranges::any_of(
          texts, [&](const std::wstring& text) { return text.starts_with(L"Arrive early at " + names[k] + L","); });
      EXPECT_EQ(early, std::stod(waits[k]) > 0) << ToUtf8(names[k]) << " waits " << ToUtf8(waits[k]);
    }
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
    for (const auto& row : rows.rows) {
      const Variant& value = row[static_cast<size_t>(at - rows.fields.begin())];
      column.push_back(value.HasValue() ? value.ToString() : std::wstring());
    }
    return column;
  }
  /// Every value of the outputs, as texts, row by row.
  static std::vector<std::vector<std::wstring>> Everything(const GPRZSolverResultBase& result,
                                                           std::initializer_list<int32_t> outputs) {
    std::vector<std::vector<std::wstring>> all;
    for (const int32_t output : outputs) {
      for (const auto& row : result.ReadOutput(output).rows) {
        std::vector<std::wstring> texts;
        for (const Variant& value : row) texts.push_back(value.HasValue() ? value.ToString() : std::wstring());
        all.push_back(std::move(texts));
      }
    }
    return all;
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
