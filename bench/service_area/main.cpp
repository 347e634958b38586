// Service areas on New York, on eight threads: lines and polygons of many facilities, and the polygons of one, also on
// the network with a service-area index, where polygons that share no area are drawn too.

#include <random>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "platform/framework/arrays.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/property_set.h"
#include "platform/network/network_description.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/insert_cursor.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/context/class_table.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/service_area_index.h"
#include "travexor/interfaces/solver_kinds/service_area.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu::bench {
namespace {

// The settings of one solve. `Main` fills some of these by position, so a new field belongs at the
// end and the order must stay. The defaults write neither lines nor polygons, so a run names the
// output it wants.
struct Run {
  int facilities;
  // In minutes, as the runs below use them; each facility can get one polygon for each break.
  std::vector<double> breaks;
  OutputLineType lines = OutputLineType::kNone;
  OutputPolygonType polygons = OutputPolygonType::kNone;
  // When false, an edge goes only to its nearest facility.
  bool overlap_lines = true;
  bool overlap_polygons = true;
  bool classic = false;  ///< On the classic search rather than the engine.
};

/// Answers the seconds of the solve, locating and the commit of its rows included; `rows` counts what it wrote.
double Solve(NetworkDataset& network, const Run& run, int64_t& rows) {
  // Declared first and so destroyed last, after the workspace and the solver that use it. Each
  // solve gets a new workspace, so no rows of an earlier run are counted or slow it down.
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "analysis.lms"));
  const auto solver = Create<RZSolver>(CLSID_RZServiceAreaSolver);
  const auto messages = Make<Messages>();
  const Ref<IRZContext> context =
      Get(solver, &RZSolver::CreateContextInWorkspace, network.Describe(), L"Analysis", workspace, nullptr);
  // The context is bound to the network before the settings are made and the facilities written.
  Check(Require<IRZContextEdit>(context)->Bind(&network, messages));
  const Ref<IRZServiceAreaSolver> area = Require<IRZServiceAreaSolver>(solver);
  Check(solver->put_UseHierarchy(false));
  Check(area->put_DefaultBreaks(Make<DoubleArray>(run.breaks).get()));
  Check(area->put_OutputLines(run.lines));
  Check(area->put_OutputPolygons(run.polygons));
  Check(area->put_OverlapLines(run.overlap_lines));
  Check(area->put_OverlapPolygons(run.overlap_polygons));
  const auto overrides = Make<PropertySet>();
  overrides->SetProperty(L"ThreadCount", 8);
  // Set only for the classic search; other runs leave the choice to the solver's default.
  if (run.classic) overrides->SetProperty(L"UseRuntime", false);
  Check(Require<IRZSolverOverrides>(solver)->put_SolverOverrides(overrides));

  // Seeded anew for each solve, so runs with the same number of facilities on the same network get
  // the same places. The one facility of a small run is the first of the hundred.
  std::mt19937 random(1);
  // Both ends are included: the draw relies on junction ids that run from 1 to the number of
  // junctions.
  std::uniform_int_distribution<ElementId> any_junction(1, network.ElementCount(ElementType::kJunction));
  const Ref<Table> facilities = RequireContextClass(context, L"Facilities");
  {
    InsertCursor cursor(*facilities);
    for (int i = 1; i <= run.facilities; ++i) {
      const Junction junction = network.JunctionById(any_junction(random));
      // The facility lies exactly on a junction, in the network's own spatial reference.
      cursor.buffer().SetShape(MakePoint({junction.X(), junction.Y()}, network.GetSpatialReference()));
      cursor.buffer().Set(L"Name", Format(L"Facility {}", i));
      cursor.Insert();
    }
    // Writes out what the cursor still holds; the rows must be in the table before the solve reads
    // it.
    cursor.Flush();
  }
  const double seconds = Seconds([&] {
    // Opened and committed inside the timer, so that writing the rows counts as part of the solve.
    EditScope edit(workspace);
    Get(solver, &RZSolver::Solve, context, messages, nullptr);
    edit.Commit();
  });
  // Starts from zero, so the caller can pass the same variable to each solve. A table is looked up
  // only if its output was asked for.
  rows = 0;
  if (run.lines != OutputLineType::kNone) rows += RequireContextClass(context, L"SALines")->RowCount();
  if (run.polygons != OutputPolygonType::kNone) rows += RequireContextClass(context, L"SAPolygons")->RowCount();
  return seconds;
}

/// Gives the network a service-area index, as Build Network does where its template asks for one.
void IndexServiceAreas(NetworkDataset& network) {
  const auto index = Create<IServiceAreaIndex>(CLSID_ServiceAreaIndex);
  // A single edit covers the tables, the metadata and the content, and is committed only after the
  // rebuild. A failed step throws before that.
  EditScope edit(network.GetWorkspace().get());
  Ref<StringArray> tables;
  Check(index->CreateIndexTables(&network, &network.schema().sources, &tables));
  Ref<PropertySet> metadata;
  Check(index->CreateIndexMetadata(network.Describe().get(), network.GetWorkspace().get(), &metadata));
  // Stored on the network before the index is opened on it; the rebuild then works on the opened
  // index.
  network.StoreServiceAreaIndexMetadata(*metadata);
  bool indexed = false;
  Check(index->OpenIndex(&network, &indexed));
  Check(index->RebuildIndex());
  edit.Commit();
}

int Main() {
  const Ref<NetworkDataset> network = test::RealStreets::CreateNetwork(NewYorkCopy("service_area"), NewYorkTemplate());
  int64_t rows = 0;
  ReportSweeps("service areas: lines of 100 facilities at 5, 10 and 15 minutes",
               Solve(*network, {100, {5, 10, 15}, OutputLineType::kTrueShape}, rows), 30);
  // A statement of its own, after the solve has set `rows`. Within one call the order in which
  // arguments are evaluated is not fixed.
  Report("service areas: their lines", static_cast<double>(rows), "rows");
  ReportSweeps("service areas: the same lines, each edge to its nearest facility",
               Solve(*network, {100, {5, 10, 15}, OutputLineType::kTrueShape, OutputPolygonType::kNone, false}, rows),
               30);
  Report("service areas: their lines", static_cast<double>(rows), "rows");
  ReportSweeps("service areas: polygons of 100 facilities at 5, 10 and 15 minutes",
               Solve(*network, {100, {5, 10, 15}, OutputLineType::kNone, OutputPolygonType::kSimplified}, rows), 100);
  // 100 facilities with 3 breaks make 300 polygons when none is missing. The figure is the number
  // missing: 297 rows give 3.
  Report("service areas: facilities without three polygons", static_cast<double>(300 - rows), "facilities", 10);
  ReportSweeps("service areas: polygons of one facility at 15 minutes",
               Solve(*network, {1, {15}, OutputLineType::kNone, OutputPolygonType::kSimplified}, rows), 2);
  // The same facilities and breaks as the polygons above, so the two searches can be compared
  // directly.
  const Run classic{
      .facilities = 100, .breaks = {5, 10, 15}, .polygons = OutputPolygonType::kSimplified, .classic = true};
  ReportSweeps("service areas on the classic search: polygons of 100 facilities at 5, 10 and 15 minutes",
               Solve(*network, classic, rows), 100);
  Report("service areas on the classic search: facilities without three polygons", static_cast<double>(300 - rows),
         "facilities", 10);
  ReportSweeps(
      "service areas on the classic search: polygons of one facility at 15 minutes",
      Solve(*network, {.facilities = 1, .breaks = {15}, .polygons = OutputPolygonType::kSimplified, .classic = true},
            rows),
      2);
  // A second copy of the network, so that the first stays without an index and can still serve as
  // the comparison below.
  const Ref<NetworkDataset> indexed =
      test::RealStreets::CreateNetwork(NewYorkCopy("service_area_indexed"), NewYorkTemplate());
  IndexServiceAreas(*indexed);
  ReportSweeps("service areas on a network with an index: polygons of one facility at 15 minutes",
               Solve(*indexed, {1, {15}, OutputLineType::kNone, OutputPolygonType::kSimplified}, rows), 2);
  // Solved on both networks with the same settings, so the index is the intended difference
  // between the two times.
  const Run apart{
      .facilities = 100, .breaks = {5, 10, 15}, .polygons = OutputPolygonType::kSimplified, .overlap_polygons = false};
  ReportSweeps("service areas: polygons of 100 facilities at 5, 10 and 15 minutes that share no area",
               Solve(*network, apart, rows), 100);
  ReportSweeps(
      "service areas on a network with an index: polygons of 100 facilities at 5, 10 and 15 minutes that share no area",
      Solve(*indexed, apart, rows), 100);
  return 0;
}

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::Main(); }
