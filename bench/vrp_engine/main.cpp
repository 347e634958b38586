// Solves a Solomon or TSPLIB file for least distance with the engine library's engine "MediumDensity", for SECONDS.
// The routes go to standard output, one line each, as bench_vrp prints them; the totals go to standard error.
// TRAVEXOR_BENCH_THREADS sets the number of threads (8 unless given).

#include <fmt/core.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/vrp/least_distance.h"
#include "travexor/vrp/engine/engine.h"

extern "C" VRP::Engine* create_engine(const char* name, size_t length, std::pmr::memory_resource* resource);

namespace kovu::bench {
namespace {

constexpr int kDefaultThreads = 8;

/// The time limit and the threads, as a solver would hand them over.
class BenchSettings final : public VRP::Environment::Solver_overrides {
 public:
  BenchSettings(double seconds, int threads) : seconds_(seconds), threads_(threads) {}

  bool get_double(std::wstring_view name, double& value, double, double) override {
    if (name != L"VrpMdTimeLimit") return false;
    value = seconds_;
    return true;
  }
  bool get_string(std::wstring_view name, std::wstring& value) override {
    if (name != L"VrpMdParallel") return false;
    value = fmt::format(L"ThreadCount={}", threads_);
    return true;
  }

 private:
  double seconds_;
  int threads_;
};

std::vector<VRP::Route_export> Solve(const Instance& instance, double seconds, int threads) {
  std::pmr::unsynchronized_pool_resource memory;
  constexpr std::string_view kEngine = "MediumDensity";
  const std::unique_ptr<VRP::Engine> engine(create_engine(kEngine.data(), kEngine.size(), &memory));
  if (!engine) throw std::runtime_error("the engine library has no engine MediumDensity");
  BenchSettings settings(seconds, threads);
  return SolveForLeastDistance(instance, *engine, settings);
}

int Threads() {
  const char* text = std::getenv("TRAVEXOR_BENCH_THREADS");
  return text ? std::clamp(std::atoi(text), 1, 64) : kDefaultThreads;
}

bool Run(const char* path, double limit) {
  return SolveAndPrint(path, [&](const Instance& instance) { return Solve(instance, limit, Threads()); });
}

}  // namespace
}  // namespace kovu::bench

int main(int argc, char** argv) {
  const double seconds = argc == 3 ? std::atof(argv[2]) : 0;
  if (argc != 3 || !(seconds > 0)) {
    fmt::print(stderr, "usage: bench_vrp_engine FILE SECONDS\n");
    return 2;
  }
  try {
    return kovu::bench::Run(argv[1], seconds) ? 0 : 1;
  } catch (const std::exception& error) {
    fmt::print(stderr, "{}: {}\n", argv[1], error.what());
    return 1;
  }
}
