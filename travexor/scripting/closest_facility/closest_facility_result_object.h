#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/scripting/result_object.h"

namespace kovu {

/// What a closest-facility solve gives a script: incidents, facilities and routes with the inputs' IDs, and the
/// facilities that some route reaches.
class GPRZClosestFacilitySolverResult final
    : public Implements<GPRZSolverResultBase, IGPRZClosestFacilitySolverResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZClosestFacilitySolverResult, L"GPRZClosestFacilitySolverResult"};

  /// What the solver object hands over before the solve.
  void SetInputOids(std::shared_ptr<const InputOidMap> incidents, std::shared_ptr<const InputOidMap> facilities,
                    bool allow_save_route_data);

  HRESULT SaveRouteData(std::wstring_view path) override;
  /// Notes the direction that the routes were solved in.
  HRESULT OnSolveSucceeded() override;
  /// The reached facilities are picked by the routes, not by a query: they take no where clause.
  HRESULT SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                       Ref<IGPRZSolverResultSearchCursor>* cursor) override;

 protected:
  std::optional<size_t> SolveSucceededOutput() const override { return 2; }
  std::wstring OutputClassName(int32_t output) const override;
  bool WritesRouteData() const override { return true; }
  std::vector<int32_t> OutputCodes() const override;
  std::pair<Units, Units> MeasureUnits(int32_t output) const override;
  WeekdayDates WeekdayDatesOf(int32_t output) const override;
  std::vector<std::wstring> HiddenFields(std::wstring_view class_name) const override;
  void AddClassOutputFields(int32_t output, std::wstring_view class_name,
                            std::vector<OutputField>& fields) const override;
  std::optional<std::vector<int64_t>> OutputRowIds(int32_t output) const override;

 private:
  void AddEndFields(int32_t output, bool incidents, std::vector<OutputField>& fields) const;
  void AddRoutesFields(std::vector<OutputField>& fields) const;

  std::shared_ptr<const OidIdMap> incident_oids_ = MakeOidIdMap(nullptr);
  std::shared_ptr<const OidIdMap> facility_oids_ = MakeOidIdMap(nullptr);
  bool allow_save_route_data_ = false;
  /// The routes' direction as solved, which their route data tells whatever the solver's has become since.
  bool solved_toward_facilities_ = true;
};

}  // namespace kovu
