// Each write of a command fails in turn; the project is then as it was before or after, and the command runs again.

#include <gmock/gmock.h>

#include <sstream>

#include "examples/town/town.h"
#include "platform/cartography/map.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/workspace.h"
#include "platform/store/write_faults.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<gp::Argument>;

/// A command under test and what it changes, in a project that the command is given.
struct Command {
  std::string name;
  std::wstring tool;
  std::function<Arguments(const fs::path& project)> arguments;
  std::function<std::string(const fs::path& project)> state;
};

/// Names a command in a test's description, where the bytes of its functions would be printed otherwise.
void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

ToolOutcome RunIn(const fs::path& project, std::wstring_view tool, const Arguments& arguments) {
  gp::Environment environment(project);
  return RunTool(tool, arguments, environment);
}

std::wstring In(const fs::path& project, std::string_view path) { return PathText(project / path); }

std::string RowsOf(const Ref<Table>& table) {
  std::string text;
  if (!table) return text;
  const Ref<Cursor> rows = table->Search();
  while (const Ref<Row> row = rows->Next()) {
    for (int field = 0; field < row->GetFields().Count(); ++field) {
      const FieldType type = row->GetFields()[field].type;
      // A blob or shape is the same when the rest of its row is.
      if (type == FieldType::kTimestampOffset && !row->IsNull(field)) {
        text += ToUtf8(As<TimestampOffset>(row->Value(field).GetObject())->ToString());
      } else if (type != FieldType::kGeometry && type != FieldType::kBlob) {
        text += ToUtf8(row->Text(field));
      }
      text += ";";
    }
    text += "\n";
  }
  return text;
}

Ref<AnalysisMapLayer> LayerOf(const fs::path& project, std::wstring_view name) {
  return Require<AnalysisMapLayer>(Make<carto::Map>(project)->GetLayer(name));
}

std::string RowsOf(const fs::path& project, std::wstring_view layer, std::wstring_view sublayer) {
  return RowsOf(LayerOf(project, layer)->FindClassTable(sublayer));
}

/// Whether the layer keeps a result of its solve, and whether the change stamps kept beside it are those of its inputs
/// now: a result kept without its stamps, or with those of another solve, would be used after another program's edits.
std::string KeptResultState(AnalysisMapLayer& layer) {
  Workspace& workspace = layer.GetWorkspace();
  const std::wstring& first = layer.Definition().layers.front()->data.dataset;
  const std::optional<StoredDocument> kept = workspace.FindStoredDocument(L"traversal result of " + first);
  const std::optional<StoredDocument> stamps = workspace.FindStoredDocument(L"input stamps of " + first);
  std::string state = kept && !kept->content.empty() ? "kept" : "none kept";
  if (!stamps) return state + ", no stamps";
  std::istringstream lines(stamps->content);
  for (std::string line; std::getline(lines, line);) {
    const size_t blank = line.rfind(' ');
    const uint64_t now = workspace.OpenTable(FromUtf8(line.substr(0, blank)))->ChangeStamp();
    if (std::to_string(now) != line.substr(blank + 1)) return state + ", stamps of other inputs";
  }
  return state + ", stamps of these inputs";
}

std::string NetworkState(const fs::path& project) {
  const Ref<NetworkDataset> network = OpenNetworkDataset(In(project, "town.lms/main/Streets_ND"));
  return fmt::format("{} {} {}", network->graph().EdgeCount(), static_cast<int>(network->State()),
                     OpenTable(In(project, "town.lms/Streets_ND_Junctions"))->RowCount());
}

const Command kCommands[] = {
    {"BuildNetwork", L"BuildNetwork",
     [](const fs::path& project) {
       return Arguments{{L"in_network_dataset", In(project, "town.lms/main/Streets_ND")}};
     },
     NetworkState},
    // Each location takes the same writes, a row and its entry in the spatial index: the town's two landmarks make
    // every kind of write that its junctions make.
    {"AddLocations", L"AddLocations",
     [](const fs::path& project) {
       return Arguments{{L"in_network_analysis_layer", L"OD"},
                        {L"sub_layer", L"Origins"},
                        {L"in_table", In(project, "town.lms/Landmarks")},
                        {L"append", L"CLEAR"}};
     },
     [](const fs::path& project) { return RowsOf(project, L"OD", L"Origins"); }},
    {"SolveCostMatrix", L"Solve",
     [](const fs::path&) {
       return Arguments{{L"in_network_analysis_layer", L"OD"}};
     },
     [](const fs::path& project) { return RowsOf(project, L"OD", L"ODLines"); }},
    {"SolveRoute", L"Solve",
     [](const fs::path&) {
       return Arguments{{L"in_network_analysis_layer", L"Route"}};
     },
     [](const fs::path& project) {
       const Ref<AnalysisMapLayer> layer = LayerOf(project, L"Route");
       return RowsOf(layer->FindClassTable(L"Routes")) + RowsOf(layer->DirectionPoints()) + KeptResultState(*layer);
     }},
    // Its routes are stored from the search's matrix, then its incidents and facilities row by row.
    {"SolveClosestFacility", L"Solve",
     [](const fs::path&) {
       return Arguments{{L"in_network_analysis_layer", L"Closest"}};
     },
     [](const fs::path& project) {
       const Ref<AnalysisMapLayer> layer = LayerOf(project, L"Closest");
       return RowsOf(layer->FindClassTable(L"CFRoutes")) + RowsOf(layer->FindClassTable(L"Incidents")) +
              RowsOf(layer->FindClassTable(L"Facilities"));
     }},
    // Its rows are written while other threads still search.
    {"SolveServiceArea", L"Solve",
     [](const fs::path&) {
       return Arguments{{L"in_network_analysis_layer", L"Areas"}};
     },
     [](const fs::path& project) {
       const Ref<AnalysisMapLayer> layer = LayerOf(project, L"Areas");
       return RowsOf(layer->FindClassTable(L"SALines")) + RowsOf(layer->FindClassTable(L"SAPolygons"));
     }},
    // Each street goes to its nearest stop, and its lines are written while the search still goes on.
    {"SolveNearestServiceAreaLines", L"Solve",
     [](const fs::path&) {
       return Arguments{{L"in_network_analysis_layer", L"NearestLines"}};
     },
     [](const fs::path& project) { return RowsOf(project, L"NearestLines", L"SALines"); }},
    // Its lines are inserted, then its demand points and facilities are stored row by row.
    {"SolveLocationAllocation", L"Solve",
     [](const fs::path&) {
       return Arguments{{L"in_network_analysis_layer", L"Allocation"}};
     },
     [](const fs::path& project) {
       const Ref<AnalysisMapLayer> layer = LayerOf(project, L"Allocation");
       return RowsOf(layer->FindClassTable(L"LALines")) + RowsOf(layer->FindClassTable(L"DemandPoints")) +
              RowsOf(layer->FindClassTable(L"Facilities"));
     }},
    // The generalized polygons are contoured on a TIN, split between the facilities.
    {"SolveGeneralizedServiceArea", L"Solve",
     [](const fs::path&) {
       return Arguments{{L"in_network_analysis_layer", L"Generalized"}};
     },
     [](const fs::path& project) { return RowsOf(project, L"Generalized", L"SAPolygons"); }},
    // Its answer goes into the rows of its orders and routes, and into new rows of depot visits; its routes are driven
    // along the streets, without directions.
    {"SolveLastMileDelivery", L"Solve",
     [](const fs::path&) {
       return Arguments{{L"in_network_analysis_layer", L"Deliveries"}};
     },
     [](const fs::path& project) {
       const Ref<AnalysisMapLayer> layer = LayerOf(project, L"Deliveries");
       return RowsOf(layer->FindClassTable(L"Orders")) + RowsOf(layer->FindClassTable(L"Routes")) +
              RowsOf(layer->FindClassTable(L"DepotVisits"));
     }},
};

#define ASSERT_SUCCEEDS(call)                     \
  do {                                            \
    const ::kovu::test::ToolOutcome ran = (call); \
    ASSERT_TRUE(ran.succeeded) << ran.Log();      \
  } while (false)

/// The example town with its network built, a cost matrix between the town's stops, a route through its landmarks,
/// service areas around them and the nearest lines of the stops; none is solved. Made once, and copied for each run.
class WriteFaults : public testing::TestWithParam<Command> {
 protected:
  static void SetUpTestSuite() {
    town_ = new TemporaryFolder;
    const fs::path& project = town_->path();
    town::WriteTown(*CreateWorkspace(In(project, "town.lms")));
    const std::wstring network = In(project, "town.lms/main/Streets_ND");
    const std::wstring stops = In(project, "town.lms/Stops");
    const std::wstring landmarks = In(project, "town.lms/Landmarks");
    const std::wstring vans = In(project, "vans.lms/Vans");
    ASSERT_SUCCEEDS(RunIn(project, L"CreateNetworkDatasetFromTemplate",
                          {{L"network_dataset_template", FromUtf8(TRAVEXOR_TOWN_TEMPLATE)},
                           {L"output_feature_dataset", In(project, "town.lms/main")}}));
    ASSERT_SUCCEEDS(RunIn(project, L"BuildNetwork", {{L"in_network_dataset", network}}));
    ASSERT_SUCCEEDS(
        RunIn(project, L"MakeODCostMatrixAnalysisLayer", {{L"network_data_source", network}, {L"layer_name", L"OD"}}));
    ASSERT_SUCCEEDS(
        RunIn(project, L"MakeRouteAnalysisLayer", {{L"network_data_source", network}, {L"layer_name", L"Route"}}));
    ASSERT_SUCCEEDS(
        RunIn(project, L"MakeServiceAreaAnalysisLayer",
              {{L"network_data_source", network}, {L"layer_name", L"Areas"}, {L"output_type", L"POLYGONS_AND_LINES"}}));
    ASSERT_SUCCEEDS(RunIn(project, L"MakeClosestFacilityAnalysisLayer",
                          {{L"network_data_source", network}, {L"layer_name", L"Closest"}}));
    ASSERT_SUCCEEDS(RunIn(project, L"MakeLocationAllocationAnalysisLayer",
                          {{L"network_data_source", network}, {L"layer_name", L"Allocation"}}));
    ASSERT_SUCCEEDS(RunIn(project, L"MakeServiceAreaAnalysisLayer",
                          {{L"network_data_source", network},
                           {L"layer_name", L"NearestLines"},
                           {L"output_type", L"LINES"},
                           {L"geometry_at_overlaps", L"SPLIT"}}));
    ASSERT_SUCCEEDS(RunIn(project, L"MakeServiceAreaAnalysisLayer",
                          {{L"network_data_source", network},
                           {L"layer_name", L"Generalized"},
                           {L"polygon_detail", L"GENERALIZED"},
                           {L"geometry_at_overlaps", L"SPLIT"}}));
    ASSERT_SUCCEEDS(RunIn(project, L"MakeLastMileDeliveryAnalysisLayer",
                          {{L"network_data_source", network},
                           {L"layer_name", L"Deliveries"},
                           {L"earliest_route_start_date", L"2026-06-01"},
                           {L"generate_directions_on_solve", L"NO_DIRECTIONS"}}));
    // Two vans set out from the Clock Tower.
    {
      const Ref<Table> table =
          CreateWorkspace(In(project, "vans.lms"))
              ->CreateTable({.name = L"Vans",
                             .fields = {{L"Name", FieldType::kString}, {L"StartDepotName", FieldType::kString}}});
      InsertCursor rows(*table);
      for (const wchar_t* name : {L"Van1", L"Van2"}) {
        rows.buffer().Set(0, name);
        rows.buffer().Set(1, L"Clock Tower");
        rows.Insert();
      }
      rows.Flush();
    }
    // Each write fails in a run of its own, and a route or a service area writes rows for each turn or street that it
    // reaches: from the town's two landmarks they make every kind of write that they make from its eight stops, with
    // fewer of each.
    for (const auto& [layer, sublayer, places] : {std::tuple{L"OD", L"Origins", &stops},
                                                  {L"OD", L"Destinations", &stops},
                                                  {L"Route", L"Stops", &landmarks},
                                                  {L"Closest", L"Facilities", &landmarks},
                                                  {L"Closest", L"Incidents", &stops},
                                                  {L"Areas", L"Facilities", &landmarks},
                                                  {L"NearestLines", L"Facilities", &stops},
                                                  {L"Allocation", L"Facilities", &landmarks},
                                                  {L"Allocation", L"Demand Points", &stops},
                                                  {L"Generalized", L"Facilities", &landmarks},
                                                  {L"Deliveries", L"Depots", &landmarks},
                                                  {L"Deliveries", L"Orders", &stops},
                                                  {L"Deliveries", L"Routes", &vans}}) {
      ASSERT_SUCCEEDS(RunIn(project, L"AddLocations",
                            {{L"in_network_analysis_layer", layer}, {L"sub_layer", sublayer}, {L"in_table", *places}}));
    }
  }
  static void TearDownTestSuite() { delete std::exchange(town_, nullptr); }

  void SetUp() override {
    fs::copy(town_->path(), prepared_.path(), fs::copy_options::recursive);
    // Otherwise the network would be built already.
    if (GetParam().name == "BuildNetwork") {
      OpenTable(In(prepared_.path(), "town.lms/Streets"))->Search()->Next()->Delete();
    }
    before_ = GetParam().state(prepared_.path());
  }

  /// A copy of the prepared project.
  std::unique_ptr<TemporaryFolder> Copy() const {
    auto copy = std::make_unique<TemporaryFolder>();
    fs::copy(prepared_.path(), copy->path(), fs::copy_options::recursive);
    return copy;
  }

  ToolOutcome RunCommand(const fs::path& project) const {
    return RunIn(project, GetParam().tool, GetParam().arguments(project));
  }

  static inline TemporaryFolder* town_ = nullptr;
  TemporaryFolder prepared_;
  std::string before_;
};

TEST_P(WriteFaults, LeaveTheProjectAsItWasOrAsTheCommandLeftIt) {
  const auto counted = Copy();
  int64_t writes = 0;
  {
    const kovu::WriteFaults counting;
    ASSERT_SUCCEEDS(RunCommand(counted->path()));
    writes = counting.Tried();
  }
  const std::string after = GetParam().state(counted->path());
  ASSERT_NE(after, before_);
  ASSERT_GT(writes, 0);

  int64_t failed = 0;
  for (int64_t fail_at = 1; fail_at <= writes && !HasFailure(); ++fail_at) {
    SCOPED_TRACE(fail_at);
    const auto project = Copy();
    ToolOutcome outcome;
    {
      const kovu::WriteFaults fault(fail_at);
      outcome = RunCommand(project->path());
      ASSERT_TRUE(fault.Failed());
    }
    failed += !outcome.succeeded;
    const std::string state = GetParam().state(project->path());
    ASSERT_TRUE(state == after || (state == before_ && !outcome.succeeded)) << outcome.Log();
    const ToolOutcome again = RunCommand(project->path());
    ASSERT_TRUE(again.succeeded) << again.Log();
    ASSERT_EQ(GetParam().state(project->path()), after);
  }
  RecordProperty("writes", std::to_string(writes));
  std::cout << GetParam().name << ": " << writes << " writes failed in turn, " << failed
            << " of them failed the command\n";
}

INSTANTIATE_TEST_SUITE_P(Commands, WriteFaults, testing::ValuesIn(kCommands),
                         [](const auto& command) { return command.param.name; });

}  // namespace
}  // namespace kovu::test
