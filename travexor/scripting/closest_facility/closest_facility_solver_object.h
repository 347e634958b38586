/*
 * Declares the closest-facility object that scripts configure and solve. Its public properties
 * either reach the network solver directly or rest in the two fields at the end, which take effect
 * when PrepareSolve runs. The protected overrides supply what is particular to this analysis, such
 * as class names, extra fields and the result object, to the shared base class.
 */
#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/solver_kinds/closest_facility.h"
#include "travexor/scripting/solver_object.h"

namespace kovu {

/// The closest-facility analysis for scripts: for each incident, the nearest facilities, from them or to them.
class GPRZClosestFacilitySolver final
    : public Implements<GPRZRouteAndDirectionsSolverBase, IGPRZClosestFacilitySolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZClosestFacilitySolver, L"GPRZClosestFacilitySolver"};

  HRESULT get_DefaultCutoff(Variant* cutoff) override { return Give(cutoff, default_cutoff_); }
  HRESULT put_DefaultCutoff(const Variant& cutoff) override;
  HRESULT get_NumberOfFacilitiesToFind(int32_t* count) override;
  HRESULT put_NumberOfFacilitiesToFind(int32_t count) override;
  HRESULT get_RouteShapeType(int32_t* shape) override;
  HRESULT put_RouteShapeType(int32_t shape) override;
  HRESULT get_TimeOfDayUsage(int32_t* usage) override { return Give(usage, time_of_day_usage_); }
  // Takes the number without a range check here; PrepareSolve judges it, and only when a time of
  // day is set.
  HRESULT put_TimeOfDayUsage(int32_t usage) override { return Keep(time_of_day_usage_, usage); }
  HRESULT get_TravelDirection(int32_t* direction) override;
  HRESULT put_TravelDirection(int32_t direction) override;

 protected:
  std::wstring InputClassName(int32_t input_class) const override;
  Ref<IRZSolver> CreateSolver() const override;
  void SetAnalysisDefaults() override;
  Ref<IGPRZSolverResult> CreateResult() override;
  void PrepareSolve() override;
  std::vector<Field> GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const override;
  std::wstring InputIdField(std::wstring_view class_name) const override;
  std::vector<std::wstring> GetLocationClassNames() const override { return {L"Incidents", L"Facilities"}; }
  // Gives the cutoff as the script set it, before the conversion to impedance units.
  Variant GetDefaultCutoff() const override { return default_cutoff_; }
  std::wstring GetServiceHelperName() const override { return L"asyncClosestFacility"; }
  std::wstring GetServiceTaskName() const override { return L"FindClosestFacilities"; }

 private:
  IRZClosestFacilitySolver& ClosestFacility() const;

  // In the script's time or distance units. PrepareSolve converts a copy, so this value survives
  // repeated solves unchanged.
  Variant default_cutoff_;
  int32_t time_of_day_usage_ = 0;  ///< 0 start time, 1 end time; other values are refused by the solve.
};

}  // namespace kovu
