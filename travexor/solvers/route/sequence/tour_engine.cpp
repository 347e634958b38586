#include "travexor/solvers/route/sequence/tour_engine.h"

#include <memory_resource>

#include "platform/framework/number_text.h"
#include "travexor/solvers/framework/engine_failures.h"
#include "travexor/solvers/route/sequence/tour_problem.h"
#include "travexor/vrp/general/engine.h"
#include "travexor/vrp/general/folder.h"
#include "travexor/vrp/stages/stages.h"

namespace kovu::route {
namespace {

constexpr int32_t kSequencingDiagnosticsCode = 30211;

template <class T>
VRP::Handle<T> Made(VRP::Handle<T> object) {
  if (!object) throw std::bad_alloc();
  return object;
}

struct EngineResult {
  VRP::Route_export route;
  std::vector<std::wstring> diagnostics;
};

EngineResult RunEngine(const VRP::Problem& problem, const SimpleTspSettings& settings,
                       std::pmr::memory_resource& pool) {
  VRP::General::Engine engine(&pool);
  const auto folder = Made(VRP::General::Folder::create(&pool, problem, nullptr));
  VRP::Environment::Solver_overrides no_overrides;
  CheckStatus(folder->initialize(no_overrides).status);
  CheckStatus(folder->set_settings(settings).status);

  const auto solution = Made(engine.create_solution(*folder));
  CheckStatus(Made(engine.create_preprocess(*folder))->execute(*solution));
  CheckStatus(VRP::General::solve_sequence(*folder));
  CheckStatus(Made(engine.create_postprocess(*folder))->execute(*solution));

  EngineResult result{solution->export_route(kTourRouteId), solution->diagnostics()};
  CheckStatus(result.route.status);
  return result;
}

VisitOrder OrderOf(const VRP::Route_export& tour, const RouteRequest& route, const RouteSettings& settings) {
  std::unordered_map<int32_t, size_t> places;
  for (size_t place = 0; place < route.stops.size(); ++place) places[route.stops[place].object_id] = place;

  VisitOrder order;
  if (settings.preserve_first_stop) order.push_back(0);
  for (const VRP::Stop_export& stop : tour.stops) {
    if (stop.kind == VRP::Stop_kind::kOrder) order.push_back(places.at(stop.id));
  }
  if (settings.preserve_last_stop) order.push_back(route.stops.size() - 1);
  return order;
}

}  // namespace

SimpleTspSettings ReadSimpleTspSettings(SolverTuning& tuning) {
  const auto read = [&]<class T>(std::wstring_view name, T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      value = tuning.GetSolverSettingBool(settings_key::kVRPSolver, name, value);
    } else if constexpr (std::is_same_v<T, int32_t>) {
      value = tuning.GetSolverSettingInt(settings_key::kVRPSolver, name, value);
    } else {
      value = tuning.GetSolverSettingDouble(settings_key::kVRPSolver, name, value);
    }
  };

  SimpleTspSettings settings;
  int32_t neighbors = settings.three_opt_neighbor_list_size;
  read(L"VrpUseSimpleTSPInInsertion", settings.use_simple_tsp_in_insertion);
  read(L"VrpSimpleTSPConstructionAlgo", settings.simple_tsp_construction_algo);
  read(L"VrpSimpleTSP3OptApplyFirstImproving", settings.three_opt_apply_first_improving);
  read(L"VrpSimpleTSP3OptNeighborListSize", neighbors);
  read(L"VrpSimpleTSP3OptPartialGainFilter", settings.three_opt_partial_gain_filter);
  read(L"VrpSimpleTSP3OptTabuTenure", settings.three_opt_tabu_tenure);
  read(L"VrpSimpleTSP3OptUseDontLookBits", settings.three_opt_use_dont_look_bits);
  read(L"VrpSimpleTSP3OptUseMaxTime", settings.three_opt_use_max_time);
  read(L"VrpSimpleTSPIterated3OptLoopFactor", settings.iterated_three_opt_loop_factor);
  read(L"VrpSimpleTSPIterated3OptTabuTenure", settings.iterated_three_opt_tabu_tenure);
  read(L"VrpSimpleTSPIterated3OptTemperatureFactor", settings.iterated_three_opt_temperature_factor);
  read(L"VrpSimpleTSPIterated3OptThreshold", settings.iterated_three_opt_threshold);
  read(L"VrpDiagnosticLevel", settings.diagnostic_level);
  if (neighbors > 0) settings.three_opt_neighbor_list_size = neighbors;
  // 0 builds the first tour by sequential insertion, 1 greedily.
  if (settings.simple_tsp_construction_algo != 0 && settings.simple_tsp_construction_algo != 1) {
    throw HrException(E_INVALIDARG, Format(L"The override \"VrpSimpleTSPConstructionAlgo\" is {}; it must be 0 or 1.",
                                           settings.simple_tsp_construction_algo));
  }
  return settings;
}

TourEngine::TourEngine(const RouteJob& job) : job_(job), settings_(ReadSimpleTspSettings(job.session().tuning())) {
  if (settings_.diagnostic_level >= 1) diagnostics_.emplace().AddString(L"Component", L"RZRouteSolver");
}

VisitOrder TourEngine::FindBestSeqVRP(const RouteRequest& route, const TourCosts& costs, std::span<const int32_t> nodes,
                                      std::wstring_view caller) {
  const Stopwatch::Lap lap(stopwatch_);
  const RouteSettings& settings = job_.settings();
  if (route.stops.size() < 2) CheckStatus(VRP::Status::kInvalidArgument);
  if (route.stops.size() == 2 && (settings.preserve_first_stop || settings.preserve_last_stop)) return {0, 1};

  std::pmr::unsynchronized_pool_resource pool;
  VRP::Problem problem(&pool, job_.session().network().GetSpatialReference()->IsProjected(), /*capacity_count=*/0);
  BuildTourProblem(job_, route, costs, nodes, problem);

  const double started = stopwatch_.Seconds();
  const EngineResult result = RunEngine(problem, settings_, pool);
  AddSequencingDiagnostics(caller, stopwatch_.Seconds() - started, result.diagnostics);
  return OrderOf(result.route, route, settings);
}

void TourEngine::AddSequencingDiagnostics(std::wstring_view caller, double seconds,
                                          std::span<const std::wstring> lines) {
  if (!diagnostics_ || caller.empty()) return;
  DiagnosticsRecord tour;
  tour.AddString(L"Component", L"FindBestSeqVRP");
  tour.AddString(L"Caller", caller);
  tour.AddValue(L"ElapsedTimeInSeconds", FormatFixed(seconds, 6));
  tour.AddLines(lines);
  diagnostics_->AddLine(tour.ToStringWithHeader());
}

void TourEngine::ReportSequencingDiagnostics() {
  if (!diagnostics_) return;
  job_.session().messages().Add(Severity::kInformative, kSequencingDiagnosticsCode, diagnostics_->ToStringWithHeader());
}

}  // namespace kovu::route
