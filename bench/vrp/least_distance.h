#pragma once

#include <functional>
#include <vector>

#include "bench/vrp/instance.h"
#include "travexor/vrp/engine/engine.h"

// A published instance as a problem of least distance, solved by any engine, and its routes printed so that an outside
// check can recompute them. bench_vrp and bench_vrp_engine differ only in the engine and its settings.
namespace kovu::bench {

/// Runs every stage of `engine` on the instance and returns the routes it made, empty ones included.
std::vector<VRP::Route_export> SolveForLeastDistance(const Instance& instance, VRP::Engine& engine,
                                                     VRP::Environment::Solver_overrides& settings);

/// Solves the instance at `path` with `solve`, prints one "route:" line per route to standard output and the totals to
/// standard error, and says whether every order was served.
bool SolveAndPrint(const char* path,
                   const std::function<std::vector<VRP::Route_export>(const Instance& instance)>& solve);

}  // namespace kovu::bench
