#pragma once

// Routes that are written without a search, for the tests of what comes after one.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/streets/test_network.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/framework/solver.h"
#include "travexor/solvers/framework/solver_output.h"

namespace kovu::test {

/// A solver of any schema that solves nothing. It passes for a route solver.
Ref<RZSolver> MakeIdleSolver(const SolverSchema& schema = RouteSchema, std::wstring_view name = L"Route Solver");

/// A new context of the solver, bound to the network.
Ref<IRZContext> BoundContext(RZSolver& solver, NetworkDataset* network, Workspace* workspace = nullptr);

Ref<Table> AnalysisClass(IRZContext& context, std::wstring_view name);

/// The output of one solve, with the traversal result open for rows unless it is told to keep none.
class WrittenRoutes : public RZSolverOutput {
 public:
  WrittenRoutes(IRZContext& context, ForwardStar* star, bool keep_traversal = true);

  /// Ends of legs, with rows in the source "Stops".
  LegEnd StopAt(Junction junction) const { return {.junction = junction, .source_id = stops_}; }
  LegEnd StopOn(Edge edge, double fraction) const {
    return {.position = edge.IsAlong() ? fraction : 1 - fraction, .source_id = stops_};
  }
  Ref<RZTraversalResult> Result() const { return As<RZTraversalResult>(Get(Context(), &IRZContext::get_Result)); }

 private:
  int32_t stops_ = -1;
};

/// The steps from letter to letter, with the turns that a search would meet.
std::vector<PathStep> StepsAlong(const TestNetwork& town, std::string_view letters);

/// Each edge row's shape, its ordinates as bits so that missing heights and measures compare equal.
std::vector<std::vector<uint64_t>> EdgeRowShapeBits(Table& edges);

}  // namespace kovu::test
