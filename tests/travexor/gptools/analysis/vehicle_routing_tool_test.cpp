#include <gmock/gmock.h>

#include "platform/framework/files.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"

namespace kovu::test {
namespace {

namespace msg = gp::msg;
using Texts = std::vector<std::wstring>;

/// A town whose streets take a minute each, with a depot at A and orders around it, solved by the tool into the
/// town's own database.
class VehicleRoutingTool : public ::testing::Test {
 protected:
  void SetUp() override {
    const Ref<Workspace> workspace = town_.workspace();
    const auto point_table = [&](std::wstring name, std::vector<Field> fields) {
      fields.insert(fields.begin(), MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}));
      return workspace->CreateTable({std::move(name), std::move(fields)});
    };
    point_table(L"Depots", {{L"Name", FieldType::kString}})->Insert({{L"Shape", town_.Point('A')}, {L"Name", L"A"}});
    const Ref<Table> orders = point_table(L"Orders", {{L"Name", FieldType::kString},
                                                      {L"ServiceTime", FieldType::kDouble},
                                                      {L"DeliveryQuantities", FieldType::kString}});
    for (const char* street : {"BC", "CF", "EF", "DE"}) {
      orders->Insert({{L"Shape", town_.Point(street)}, {L"Name", FromUtf8(street)}, {L"DeliveryQuantities", L"1 2"}});
    }
    routes_ = workspace->CreateTable({L"Routes",
                                      {{L"Name", FieldType::kString},
                                       {L"StartDepotName", FieldType::kString},
                                       {L"EndDepotName", FieldType::kString},
                                       {L"Capacities", FieldType::kString},
                                       {L"MaxOrderCount", FieldType::kInteger}}});
    for (const wchar_t* van : {L"Van1", L"Van2"}) {
      routes_->Insert({{L"Name", van},
                       {L"StartDepotName", L"A"},
                       {L"EndDepotName", L"A"},
                       {L"Capacities", L"10 10"},
                       {L"MaxOrderCount", 3}});
    }
  }

  std::wstring Path(std::wstring_view name) const { return town_.workspace()->Path() + L"/" + std::wstring(name); }

  ToolOutcome Solve(std::vector<gp::Argument> more = {}, bool overwrite = true) const {
    std::vector<gp::Argument> arguments{{L"orders", Path(L"Orders")},
                                        {L"depots", Path(L"Depots")},
                                        {L"routes", Path(L"Routes")},
                                        {L"network_dataset", town_->CatalogPath()},
                                        {L"output_workspace_location", town_.workspace()->Path()},
                                        {L"default_date", L"2026-06-01"}};
    for (gp::Argument& argument : more) arguments.push_back(std::move(argument));
    gp::Environment environment(folder_.path());
    environment.overwrite_outputs = overwrite;
    return RunTool(L"SolveVehicleRoutingProblem", arguments, environment);
  }

  /// One column of an output, by its rows' ObjectIDs.
  Texts Column(std::wstring_view table, std::wstring_view field) const {
    const Ref<Table> rows = OpenTable(Path(table));
    const int index = rows->FieldIndex(field);
    Texts column;
    for (Row& row : rows->Search()) column.push_back(row.Text(index));
    return column;
  }

  static std::wstring Output(const ToolOutcome& outcome, std::wstring_view name) {
    return outcome.parameters.Find(name)->Text();
  }

  TemporaryFolder folder_;
  const TestNetwork town_ = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                .Build(CreateWorkspace(PathText(folder_.path() / "town.lms")));
  Ref<Table> routes_;
};

TEST_F(VehicleRoutingTool, EveryOrderIsAStopOrUnassignedOnceAndTheStopsCarryTheirQuantities) {
  const ToolOutcome solved = Solve({{L"time_units", L"Hours"}, {L"distance_units", L"Feet"}});
  ASSERT_TRUE(solved.succeeded) << solved.Log();
  EXPECT_EQ(Output(solved, L"solve_succeeded"), L"true");

  Texts names;
  const Texts stop_names = Column(L"Stops", L"Name"), types = Column(L"Stops", L"StopType");
  for (size_t k = 0; k < stop_names.size(); ++k) {
    if (types[k] == L"0") names.push_back(stop_names[k]);
  }
  const Texts unassigned = Column(L"UnassignedStops", L"Name");
  names.insert(names.end(), unassigned.begin(), unassigned.end());
  std::ranges::sort(names);
  EXPECT_EQ(names, (Texts{L"BC", L"CF", L"DE", L"EF"}));
  // Two depot visits for each van that drives, and the quantities as lists again.
  const Texts counts = Column(L"Routes", L"OrderCount");
  const auto driving = std::ranges::count_if(counts, [](const std::wstring& count) { return count != L"0"; });
  EXPECT_EQ(std::ranges::count(types, L"1"), 2 * driving);
  const Texts quantities = Column(L"Stops", L"DeliveryQuantities");
  for (size_t k = 0; k < stop_names.size(); ++k) {
    if (types[k] == L"0") {
      EXPECT_EQ(quantities[k], L"1 2");
    }
  }
  // Hours: each street takes a minute.
  double total = 0;
  for (const std::wstring& time : Column(L"Routes", L"TotalTime")) total += std::stod(time);
  EXPECT_GT(total, 0);
  EXPECT_NEAR(total * 60, std::round(total * 60), 1e-6);
}

}  // namespace
}  // namespace kovu::test
