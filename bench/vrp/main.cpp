// Solves a Solomon or TSPLIB file for least distance with the built-in engine's default settings. The routes go to
// standard output, one line each; the totals go to standard error.

#include <fmt/core.h>

#include <memory_resource>

#include "bench/vrp/least_distance.h"
#include "travexor/vrp/general/engine.h"

namespace kovu::bench {
namespace {

bool Run(const char* path) {
  return SolveAndPrint(path, [](const Instance& instance) {
    std::pmr::unsynchronized_pool_resource memory;
    VRP::General::Engine engine(&memory);
    VRP::Environment::Solver_overrides defaults;
    return SolveForLeastDistance(instance, engine, defaults);
  });
}

}  // namespace
}  // namespace kovu::bench

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: bench_vrp FILE\n");
    return 2;
  }
  try {
    return kovu::bench::Run(argv[1]) ? 0 : 1;
  } catch (const std::exception& error) {
    fmt::print(stderr, "{}: {}\n", argv[1], error.what());
    return 1;
  }
}
