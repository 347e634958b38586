#pragma once

#include <functional>

#include "travexor/solvers/framework/solver_with_directions.h"

namespace kovu::test {

/// The least solver that the base can carry: it finds the cost from the first stop to the last.
class LegSolver final : public RZSolverWithDirections {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("LegSolver"), L"LegSolver"};

  LegSolver();

  void ResetProperties() override;
  HRESULT get_ResultKindKeyword(std::wstring* keyword) override { return Give(keyword, L"leg"); }
  HRESULT EstimateOutputCount(IRZContext*, int32_t* count) override { return Give(count, 1); }

  OutputLineType lines = OutputLineType::kTrueShapeWithMeasure;
  Variant cutoff = Variant::Null();

  /// Called when the inputs are located.
  std::function<void()> before_search;
  /// -1 when there is no path.
  double cost = -1;

 private:
  void InternalSolve(SolveSession& session) override;
  Settings DocumentSettings() override;
  StreamLayout StreamSettings(StreamVersions versions) override;
};

}  // namespace kovu::test
