/*
 * Declares the object through which callers configure and run a location-allocation solve. Each
 * getter gives the stored value and its setter may refuse a new one, so settings_ is the single
 * state behind the public properties. The private overrides use that same state: InternalSolve
 * passes it on to the solve, and the two settings lists save and restore it.
 */
#pragma once

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/solver.h"
#include "travexor/solvers/location_allocation/location_allocation_log.h"
#include "travexor/solvers/location_allocation/location_allocation_settings.h"

namespace kovu {

/// Chooses facilities among candidates and allocates demand points to them, for the seven problem types, from the
/// costs of an internal cost-matrix solve; writes LALines and the allocations of Facilities and DemandPoints.
class RZLocationAllocationSolver final : public Implements<RZSolver, IRZLocationAllocationSolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocationAllocationSolver, L"RZLocationAllocationSolver"};

  RZLocationAllocationSolver();

  // Refers to the live settings, so later setter calls and ResetProperties show through it.
  const LocationAllocationSettings& settings() const { return settings_; }

  void ResetProperties() override;

  // The keyword is fixed and does not depend on the settings.
  HRESULT get_ResultKindKeyword(std::wstring* keyword) override { return Give(keyword, L"rzlademandpoint"); }
  HRESULT EstimateOutputCount(IRZContext* context, int32_t* count) override;

  HRESULT get_TravelDirection(TravelDirection* direction) override { return Give(direction, settings_.direction); }
  HRESULT put_TravelDirection(TravelDirection direction) override;
  HRESULT get_OutputLines(OutputLineType* lines) override { return Give(lines, settings_.output_lines); }
  HRESULT put_OutputLines(OutputLineType lines) override;
  HRESULT get_ProblemType(LocationAllocationProblemType* type) override { return Give(type, settings_.problem_type); }
  HRESULT put_ProblemType(LocationAllocationProblemType type) override;
  HRESULT get_NumberFacilitiesToLocate(int32_t* count) override { return Give(count, settings_.facilities_to_locate); }
  HRESULT put_NumberFacilitiesToLocate(int32_t count) override;
  // Gives Null when no default cutoff is set, so test for a value before converting to a number.
  HRESULT get_DefaultCutoff(Variant* cutoff) override { return Give(cutoff, settings_.default_cutoff); }
  HRESULT put_DefaultCutoff(const Variant& cutoff) override;
  HRESULT get_ImpedanceTransformation(ImpedanceTransformation* transformation) override {
    return Give(transformation, settings_.transformation);
  }
  HRESULT put_ImpedanceTransformation(ImpedanceTransformation transformation) override;
  HRESULT get_TransformationParameter(double* parameter) override {
    return Give(parameter, settings_.transformation_parameter);
  }
  HRESULT put_TransformationParameter(double parameter) override;
  HRESULT get_TargetMarketSharePercentage(double* percentage) override {
    return Give(percentage, settings_.target_market_share);
  }
  HRESULT put_TargetMarketSharePercentage(double percentage) override;
  HRESULT get_DefaultCapacity(double* capacity) override { return Give(capacity, settings_.default_capacity); }
  HRESULT put_DefaultCapacity(double capacity) override;

 private:
  void InternalSolve(SolveSession& session) override;
  // The settings returned here and by StreamSettings refer to members of this object and are valid
  // only while it lives.
  Settings DocumentSettings() override;
  StreamLayout StreamSettings(StreamVersions versions) override;
  /// Restored values pass the checks of their setters.
  template <class T>
  Setting Checked(std::wstring_view name, T& member, HRESULT (RZLocationAllocationSolver::*put)(T));

  // Apart from the setters, a reset and the restoring of saved settings change these values.
  LocationAllocationSettings settings_;
  // Passed by reference to each solve; ResetProperties does not clear it.
  la::LocationAllocationLog log_;
};

}  // namespace kovu
