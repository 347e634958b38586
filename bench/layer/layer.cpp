// Makes route layers on Moscow in a new project, and opens them again.

#include "bench/support/report.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/layer/scratch_workspace.h"

namespace kovu::bench {
namespace {

// Both timings work on one temporary project holding a copy of the streets database. Ten calls add
// route layers to its map and save it, then ten more load that map afresh and ask one layer for
// its context. The first loop has to finish before the second, since layers are found again by the
// names "0" to "9" given at creation.
constexpr int kLayers = 10;

void MakeLayer(const std::filesystem::path& project, const std::wstring& network_path, const std::wstring& name) {
  gp::Environment environment(project);
  const Ref<NetworkDataset> network = OpenNetworkDataset(network_path);
  const auto solver = Create<IRZSolver>(CLSID_RZRouteSolver);
  // Serves just as the pattern for the context created next in the scratch workspace; the layer is
  // built on that second one.
  const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, network->Describe(), name);
  const auto context = CreateSolverContext(*solver, *GetScratchWorkspace(environment, nullptr), *pattern, name);
  carto::Map& map = environment.GetMap();
  const auto definition =
      CreateAnalysisLayerDefinition(*context, name, carto::GetDataConnectionFromDataset(*network), map);
  map.Add(*CreateAnalysisMapLayer(definition, *context, map));
  map.Save();
}

void Reopen(const std::filesystem::path& project, const std::wstring& name) {
  const auto map = Make<carto::Map>(project);
  // The context is requested for the work it causes, and the result is dropped.
  Require<AnalysisMapLayer>(map->GetLayer(name))->Context();
  map->Save();
}

void Run() {
  const test::RealStreets moscow("moscow");
  const TemporaryFolder project;
  // A copy, so that nothing is open beforehand.
  copy(moscow.database(), project.path() / "moscow.lms");
  const std::wstring network = PathText(project.path() / "moscow.lms/main/Streets_ND");

  double making = 0;
  double reopening = 0;
  for (int i = 0; i < kLayers; ++i) making += Seconds([&] { MakeLayer(project.path(), network, std::to_wstring(i)); });
  for (int i = 0; i < kLayers; ++i) reopening += Seconds([&] { Reopen(project.path(), std::to_wstring(i)); });
  Report("make a route layer and save the map", making / kLayers, "s", 0.1);
  Report("reopen one of ten layers with its context", reopening / kLayers, "s", 0.1);
}

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::Run(); }
