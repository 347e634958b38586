#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/od_cost_matrix_objects.h"
#include "travexor/interfaces/solver_kinds/od_cost_matrix.h"
#include "travexor/scripting/solver_object.h"

namespace kovu {

/// The cost-matrix analysis for scripts: the costs from every origin to its destinations. Its results make their
/// lines from the cost matrix when they are read; the solver writes none.
class GPRZODCostMatrixSolver final : public Implements<GPRZSolverBase, IGPRZODCostMatrixSolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZODCostMatrixSolver, L"GPRZODCostMatrixSolver"};

  HRESULT get_DefaultTargetDestinationCount(Variant* count) override;
  HRESULT put_DefaultTargetDestinationCount(const Variant& count) override;
  HRESULT get_DefaultCutoff(Variant* cutoff) override { return Give(cutoff, default_cutoff_); }
  HRESULT put_DefaultCutoff(const Variant& cutoff) override;
  HRESULT get_OutputLines(int32_t* shape) override;
  HRESULT put_OutputLines(int32_t shape) override;

 protected:
  std::wstring InputClassName(int32_t input_class) const override;
  Ref<IRZSolver> CreateSolver() const override;
  void SetAnalysisDefaults() override;
  Ref<IGPRZSolverResult> CreateResult() override;
  void PrepareSolve() override;
  std::vector<Field> GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const override;
  std::wstring InputIdField(std::wstring_view class_name) const override;
  std::vector<std::wstring> GetLocationClassNames() const override { return {L"Origins", L"Destinations"}; }
  Variant GetDefaultCutoff() const override { return default_cutoff_; }
  std::wstring GetServiceHelperName() const override { return L"asyncODCostMatrix"; }
  std::wstring GetServiceTaskName() const override { return L"GenerateOriginDestinationCostMatrix"; }
  void AddServiceTaskParameters(TaskRequest& request) const override;

 private:
  IRZODCostMatrixSolver& ODSolver() const;

  Variant default_cutoff_;  ///< In the script's units; the solver gets it only when solving.
};

}  // namespace kovu
