/*
 * Declares the script-facing location-allocation solver: public property calls on one side, and on
 * the other the hooks through which the base class drives loading and solving. Settings are stored
 * in the RZ solver, apart from the default cutoff, which is a member here.
 */
#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/solver_kinds/location_allocation.h"
#include "travexor/scripting/solver_object.h"

namespace kovu {

/// The location-allocation analysis for scripts: which facilities to open, and the demand that each one serves.
class GPRZLocationAllocationSolver final : public Implements<GPRZSolverBase, IGPRZLocationAllocationSolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZLocationAllocationSolver, L"GPRZLocationAllocationSolver"};

  HRESULT get_MeasurementTransformationFactor(double* factor) override;
  HRESULT put_MeasurementTransformationFactor(double factor) override;
  HRESULT get_MeasurementTransformationModel(int32_t* model) override;
  HRESULT put_MeasurementTransformationModel(int32_t model) override;
  HRESULT get_DefaultCapacity(double* capacity) override;
  HRESULT put_DefaultCapacity(double capacity) override;
  // Gives back the cutoff as the script set it, not the converted value that the solver holds.
  HRESULT get_DefaultMeasurementCutoff(Variant* cutoff) override { return Give(cutoff, default_cutoff_); }
  HRESULT put_DefaultMeasurementCutoff(const Variant& cutoff) override;
  HRESULT get_NumberOfFacilitiesToFind(int32_t* count) override;
  HRESULT put_NumberOfFacilitiesToFind(int32_t count) override;
  HRESULT get_AllocationLineShape(int32_t* shape) override;
  HRESULT put_AllocationLineShape(int32_t shape) override;
  HRESULT get_ProblemType(int32_t* type) override;
  HRESULT put_ProblemType(int32_t type) override;
  HRESULT get_TargetMarketShare(double* share) override;
  HRESULT put_TargetMarketShare(double share) override;
  HRESULT get_TravelDirection(int32_t* direction) override;
  HRESULT put_TravelDirection(int32_t direction) override;

 protected:
  std::wstring InputClassName(int32_t input_class) const override;
  Ref<IRZSolver> CreateSolver() const override;
  void SetAnalysisDefaults() override;
  Ref<IGPRZSolverResult> CreateResult() override;
  // Runs before a solve and puts the kept cutoff into the solver; a cutoff changed later has no
  // effect there until the next run.
  void PrepareSolve() override;
  std::vector<Field> GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const override;
  // Empty for classes whose input IDs are not tracked.
  std::wstring InputIdField(std::wstring_view class_name) const override;
  void AddFixedNameMappings(std::wstring_view class_name, const Table& input, IRZClassFieldMap& map) const override;
  std::vector<std::wstring> GetLocationClassNames() const override { return {L"Facilities", L"DemandPoints"}; }
  Variant GetDefaultCutoff() const override { return default_cutoff_; }
  std::wstring GetServiceHelperName() const override { return L"asyncLocationAllocation"; }
  std::wstring GetServiceTaskName() const override { return L"SolveLocationAllocation"; }

 private:
  // The same solver object as the base class holds, seen through its location-allocation
  // interface, so changes made through it reach the coming solve.
  IRZLocationAllocationSolver& LocationAllocation() const;

  // In the script's time or distance units, and empty when there is no default cutoff.
  Variant default_cutoff_;
};

}  // namespace kovu
