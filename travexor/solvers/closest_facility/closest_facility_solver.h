/*
 * Keeps the closest-facility settings behind the solver's property interface and supplies them to
 * the solve. Simple properties are read through Give and written through Change right here, while
 * the target count and the cutoff are set in the source file because they need a check or a
 * conversion. One struct holds the settings, so reset, saving and solving work on the same state.
 */
#pragma once

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/closest_facility/facility_settings.h"
#include "travexor/solvers/framework/solver_with_directions.h"

namespace kovu {

/// Finds the nearest facilities of each incident, and writes a route to or from each of them into CFRoutes.
class RZClosestFacilitySolver final : public Implements<RZSolverWithDirections, IRZClosestFacilitySolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClosestFacilitySolver, L"RZClosestFacilitySolver"};

  RZClosestFacilitySolver();

  // A reference to the live settings: later calls of the setters show through it.
  const ClosestFacilitySettings& settings() const { return settings_; }

  void ResetProperties() override;

  HRESULT get_ResultKindKeyword(std::wstring* keyword) override { return Give(keyword, L"rzcfroute"); }
  HRESULT EstimateOutputCount(IRZContext* context, int32_t* count) override;
  HRESULT GetOutputAttributeFieldNames(IRZContext* context, TraversalFields* fields) override;

  HRESULT get_DefaultTargetFacilityCount(int32_t* count) override {
    return Give(count, settings_.default_target_count);
  }
  HRESULT put_DefaultTargetFacilityCount(int32_t count) override;
  HRESULT get_DefaultCutoff(Variant* cutoff) override { return Give(cutoff, settings_.default_cutoff); }
  HRESULT put_DefaultCutoff(const Variant& cutoff) override;
  HRESULT get_TravelDirection(TravelDirection* direction) override { return Give(direction, settings_.direction); }
  HRESULT put_TravelDirection(TravelDirection direction) override { return Change(settings_.direction, direction); }
  HRESULT get_CreateTraversalResult(bool* create) override { return Give(create, settings_.create_traversal_result); }
  HRESULT put_CreateTraversalResult(bool create) override { return Change(settings_.create_traversal_result, create); }
  // Can turn the traversal result on but not off, and does so through the property's own setter.
  HRESULT KeepTraversalResult() override { return put_CreateTraversalResult(true); }
  HRESULT get_OutputLines(OutputLineType* lines) override { return Give(lines, settings_.output_lines); }
  HRESULT put_OutputLines(OutputLineType lines) override { return Change(settings_.output_lines, lines); }

 private:
  void InternalSolve(SolveSession& session) override;
  Settings DocumentSettings() override;
  StreamLayout StreamSettings(StreamVersions versions) override;
  Settings AfterLimits(std::initializer_list<Setting> rest);

  // The solve receives this by reference and FacilityJob holds on to that reference, so the
  // settings must not change until the solve has ended.
  ClosestFacilitySettings settings_;
};

}  // namespace kovu
