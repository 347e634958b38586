/*
 * Builds a small street network and a table of two places, then makes a route layer over them for
 * tests of tools that work on that layer. The network is built with the fixture object, so it
 * already exists when SetUp adds the table and runs the layer tool. Tests compose arguments
 * through Loading and OnLayer, run a tool, and read results back as text through Column.
 */
#pragma once

#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/stop_after.h"
#include "tests/travexor/gptools/analysis/town_project.h"

namespace kovu::test {

/// The route layer "L" for a truck 4 m high, which just passes the bridge over BC. The table "Places" holds "West", 10
/// m beside the middle of AB, and "East", 30 m beside the middle of CF.
class RouteProject : public TownProject {
 protected:
  using Texts = std::vector<std::wstring>;

  void SetUp() override {
    const Ref<Table> places = CreateFeatures(L"Places", GeometryType::kPoint);
    // Rank runs against insertion order: West goes in first with 2, East second with 1, so sorting
    // by Rank gives East, West.
    places->Insert({{L"Shape", city_.Point("AB", 0.5, -10)}, {L"Name", L"West"}, {L"Rank", 2}});
    places->Insert({{L"Shape", city_.Point("CF", 0.5, -30)}, {L"Name", L"East"}, {L"Rank", 1}});
    ASSERT_SUCCEEDS(Run(
        L"MakeRouteAnalysisLayer",
        {{L"network_data_source", city_->CatalogPath()}, {L"layer_name", L"L"}, {L"travel_mode", L"Trucking Time"}}));
  }

  Ref<Table> CreateFeatures(std::wstring name, GeometryType type) const {
    // Sharing the network's spatial reference lets points from city_.Point be stored without
    // conversion.
    return city_.workspace()->CreateTable(
        {name, {MakeShapeField({type, city_->GetSpatialReference()}), {L"Name", FieldType::kString}, {L"Rank"}}});
  }
  std::wstring PathOf(std::wstring_view table) const { return city_.workspace()->Path() + L"/" + std::wstring(table); }

  static Arguments OnLayer(Arguments arguments = {}) {
    arguments.push_back({L"in_network_analysis_layer", L"L"});
    return arguments;
  }

  Arguments Loading(Arguments arguments = {}, std::wstring_view table = L"Places",
                    std::wstring sublayer = L"Stops") const {
    // Caller arguments stay in front, followed by the sublayer and table; OnLayer appends the
    // layer name last.
    arguments.insert(arguments.end(), {{L"sub_layer", sublayer}, {L"in_table", PathOf(table)}});
    return OnLayer(arguments);
  }

  ToolOutcome RunCancelled(std::wstring_view tool, const Arguments& arguments, int checks) const {
    gp::Environment environment(folder_.path());
    return RunTool(*gp::FindTool(tool), arguments, environment, Make<StopAfter>(checks));
  }

  static Texts Column(Table& table, std::wstring_view field) {
    Texts values;
    for (const Row& row : table.Search()) values.push_back(row.Text(table.FieldIndex(field)));
    return values;
  }
  Texts Column(std::wstring_view class_name, std::wstring_view field) const {
    return Column(*Reopen()->FindClassTable(class_name), field);
  }

  /// Of the one route; -1 when there is none.
  double SolvedMinutes() const {
    // A successful Solve must leave a row in Routes, because at(0) throws on an empty column.
    return Run(L"Solve", OnLayer()).succeeded ? std::stod(Column(L"Routes", L"Total_Minutes").at(0)) : -1;
  }

  // The initializer needs folder_, which is inherited and therefore constructed earlier. Without
  // BC, the way from A to F is A-B-D-E-C-F, which includes the turn B-D-E and its 0.25 minutes.
  const TestNetwork city_ = Streets(R"(
      A---B---C---F
          |   |
          D---E)")
                                .MaxHeight("BC", 4.5)
                                .TurnMinutes("BDE", 0.25)
                                .Build(CreateWorkspace(PathText(folder_.path() / "city.lms")));
};

}  // namespace kovu::test
