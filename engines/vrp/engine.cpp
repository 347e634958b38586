/*
 * Turns away problems the engine cannot solve and creates the objects that work on the others, all
 * from the engine's one memory resource. The environment has to come first: each stage and the
 * solution view are created on it, and through it they share the settings, the flattened problem
 * and the plan. The stages are given the environment to change, the solution view only to read.
 */
#include "engines/vrp/engine.h"

#include "engines/vrp/environment.h"
#include "engines/vrp/solution_view.h"
#include "engines/vrp/stages.h"

namespace VRP::Medium_density {
namespace {

// A static_cast checks nothing at run time, so the environment has to be one that this kind of
// engine created.
Environment& state_of(VRP::Environment& environment) { return static_cast<Environment&>(environment); }

}  // namespace

Create_result Engine::create_environment(const Problem& problem, const VRP::Environment::Interrupt* interrupt) {
  try {
    if (!incompatibilities(problem).empty()) return {nullptr, Status::kUnsupportedProblem};
  } catch (const std::bad_alloc&) {
    // Listing the reasons builds strings and can itself run out of memory, which must not be
    // mistaken for an unsupported problem.
    return {nullptr, Status::kOutOfMemory};
  }
  Handle<Environment> environment = Environment::create(resource_, problem, interrupt);
  const Status status = environment ? Status::kOk : Status::kOutOfMemory;
  return {std::move(environment), status};
}

Handle<VRP::Preprocess> Engine::create_preprocess(VRP::Environment& environment) {
  return Preprocess::create(resource_, state_of(environment));
}

Handle<VRP::Loader> Engine::create_loader(VRP::Environment& environment) {
  return Loader::create(resource_, state_of(environment));
}

Handle<VRP::Construction> Engine::create_construction(VRP::Environment& environment) {
  return Construction::create(resource_, state_of(environment));
}

Handle<VRP::Improvement> Engine::create_improvement(VRP::Environment& environment) {
  return Improvement::create(resource_, state_of(environment));
}

Handle<VRP::Postprocess> Engine::create_postprocess(VRP::Environment& environment) {
  return Postprocess::create(resource_, state_of(environment));
}

Handle<VRP::Solution> Engine::create_solution(const VRP::Environment& environment) {
  return Solution_view::create(resource_, static_cast<const Environment&>(environment));
}

// Gives each kind of obstacle once, however many routes, orders or depots show it: three routes
// with breaks yield one reason. An empty list lets create_environment() go on.
std::vector<std::wstring> Engine::incompatibilities(const Problem& problem) const {
  std::vector<std::wstring> reasons;
  const auto has_gap = [](const Time_window& window) { return window.has_gap(); };
  bool breaks = false;
  bool renewals = false;
  for (const auto& [id, route] : problem.routes()) {
    breaks |= !route.breaks.empty();
    renewals |= !route.renewals.empty();
  }
  bool gaps = false;
  for (const auto& [id, order] : problem.orders()) gaps |= has_gap(order.time_window);
  for (const auto& [id, depot] : problem.depots()) gaps |= has_gap(depot.time_window);
  if (breaks) reasons.push_back(L"The engine MediumDensity does not schedule breaks.");
  if (renewals) reasons.push_back(L"The engine MediumDensity does not renew routes at depots.");
  if (!problem.order_pairs().empty()) reasons.push_back(L"The engine MediumDensity does not serve order pairs.");
  if (gaps) reasons.push_back(L"The engine MediumDensity does not handle a second time window per stop.");
  return reasons;
}

}  // namespace VRP::Medium_density
