#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/fleet_objects.h"
#include "travexor/scripting/result_object.h"

namespace kovu {

/// What a last-mile delivery solve gives a script: the analysis classes, and the direction points and lines while
/// the solver object's directions are on.
class GPRZLastMileDeliverySolverResult final
    : public Implements<GPRZSolverResultBase, IGPRZLastMileDeliverySolverResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZLastMileDeliverySolverResult, L"GPRZLastMileDeliverySolverResult"};

  void SetAllowSaveRouteData(bool allow) { allow_save_route_data_ = allow; }
  HRESULT SetSolverObject(IGPRZSolver* solver) override;

  HRESULT get_Count(int32_t output, int32_t* count) override;
  HRESULT Export(int32_t output, std::wstring_view path) override;
  HRESULT get_Extent(int32_t output, Envelope* extent) override;
  HRESULT get_FieldNames(int32_t output, Ref<StringArray>* names) override;
  HRESULT SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                       Ref<IGPRZSolverResultSearchCursor>* cursor) override;
  HRESULT SaveRouteData(std::wstring_view path) override;
  HRESULT get_PathCosts(Ref<IGPRZPathCosts>* costs) override;

 protected:
  std::wstring OutputClassName(int32_t output) const override;
  bool WritesRouteData() const override { return true; }
  std::vector<int32_t> OutputCodes() const override;
  bool SavesOnlyAsPackage() const override { return true; }
  std::vector<std::wstring> HiddenFields(std::wstring_view) const override { return {L"StopID"}; }
  void AddClassOutputFields(int32_t, std::wstring_view, std::vector<OutputField>&) const override {}
  std::pair<Units, Units> MeasureUnits(int32_t output) const override;

 private:
  static bool IsDirectionOutput(int32_t output);
  /// The direction outputs exist only when the solver object described its routes.
  bool directions_ = false;
  bool allow_save_route_data_ = true;
};

}  // namespace kovu
