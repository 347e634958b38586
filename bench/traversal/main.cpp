// Writes routes across New York into a traversal result, and makes their lines.

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "platform/framework/arrays.h"
#include "platform/framework/random_generator.h"
#include "tests/support/solving/written_routes.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/dissolve_path.h"

namespace kovu::bench {
namespace {

using Path = std::vector<PathStep>;

/// Each gives one row more than twice this.
constexpr size_t kEdgesPerRoute = 50;

// Each walk starts at a random junction and leaves each one by a random edge, so it may turn back
// or repeat streets. The edges always join end to end, as a leg's path must. Junction ids start at
// 1.
std::vector<Path> RandomWalks(const NetworkDataset& network, size_t count) {
  RandomGenerator random;
  std::vector<Path> walks(count);
  for (Path& walk : walks) {
    Junction at = network.JunctionById(random.Integer(1, static_cast<int32_t>(network.graph().JunctionCount())));
    while (walk.size() < kEdgesPerRoute) {
      walk.push_back({.edge = at.EdgeLeaving(random.Integer(0, at.EdgeCount() - 1))});
      at = walk.back().edge.ToJunction();
    }
  }
  return walks;
}

// Writes each walk as a route with a single leg, from the middle of its first edge to the middle
// of its last. Route ids count from 1 in the order of the walks.
void WriteRoutes(IRZContext& context, NetworkDataset& network, std::span<const Path> walks) {
  test::WrittenRoutes output(context, network.CreateForwardStar());
  const Ref<Geometry> point = MakePoint({0, 0});
  for (int32_t id = 0; const Path& walk : walks) {
    LegEnd first = output.StopOn(walk.front().edge, 0.5);
    LegEnd last = output.StopOn(walk.back().edge, 0.5);
    // All stops share one dummy point, so no time goes into finding real ones.
    first.point = last.point = point;
    output.BeginRoute(++id, first);
    output.WriteLeg(first, last, walk);
  }
  output.CloseTraversalInsertCursors();
}

// Asks the agent for one line after another. The context must hold at least `count` routes, since
// an empty line counts as a failure.
void MakeLines(IRZContext& context, size_t count) {
  const auto agent = Create<IRZDissolvePathAgent>(CLSID_RZDissolvePathAgent);
  Check(agent->BeginDissolve(&context, kRouteIDField, true, true, nullptr));
  for (Variant key; count > 0; --count) {
    if (Get(agent, &IRZDissolvePathAgent::NextDissolvedPath, nullptr, &key)->IsEmpty()) throw HrException(E_FAIL);
  }
}

void Run() {
  const Ref<NetworkDataset> network = test::RealStreets::CreateNetwork(NewYorkCopy("traversal"), NewYorkTemplate());
  const Ref<RZSolver> solver = test::MakeIdleSolver();
  const Ref<IRZContext> context = test::BoundContext(*solver, network);
  Check(solver->put_AccumulateAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Meters"})));
  const std::vector<Path> walks = RandomWalks(*network, 10'000);

  // Not timed: these routes are only the input for the lines. They must be written before
  // MakeLines, and the larger set comes after it.
  WriteRoutes(*context, *network, std::span(walks).first(1000));
  Report("the lines of 1,000 routes of 50 edges", Seconds([&] { MakeLines(*context, 1000); }), "s", 1);
  // 10,000 routes of 50 edges at 101 rows each make 1,010,000 rows.
  ReportSweeps("a million traversal rows", Seconds([&] { WriteRoutes(*context, *network, walks); }), 100);
}

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::Run(); }
