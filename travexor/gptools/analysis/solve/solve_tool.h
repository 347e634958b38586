#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {

/// Solves an analysis layer, and writes its directions if it asks for them.
///
/// What a failed solve wrote is kept, since the statuses of the inputs say why it failed. A run that is cancelled, or
/// that ends before the solve or cannot save, leaves the layer as it was.
class GPRZSolve final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZSolve, L"GPRZSolve", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kLayer = L"in_network_analysis_layer";
  static constexpr std::wstring_view kIgnoreInvalids = L"ignore_invalids";
  static constexpr std::wstring_view kTerminate = L"terminate_on_solve_error";
  static constexpr std::wstring_view kSimplification = L"simplification_tolerance";
  static constexpr std::wstring_view kOutput = L"output_layer";
  static constexpr std::wstring_view kSucceeded = L"solve_succeeded";
  static constexpr std::wstring_view kOverrides = L"overrides";

  /// Removes the layer's directions. S_OK when new ones are to be written, S_FALSE when none are wanted, and the
  /// failure that keeps them from being written, which it reports.
  HRESULT PrepareDirections(AnalysisMapLayer& layer, IRZSolver& solver, Messages& messages);
  HRESULT WriteDirections(IRZContext& context, gp::Execution& run) const;

  /// Made when first needed, and kept, since the engine holds the texts of directions.
  Ref<IRZDirectionsEngine> directions_engine_;
  Ref<IRZDirectionsOutput> directions_output_;
};

}  // namespace kovu
