#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/scripting/result_object.h"

namespace kovu {

/// What a route solve gives a script: routes, stops and barriers as solved, with the stops' input IDs.
class GPRZRouteSolverResult final : public Implements<GPRZSolverResultBase, IGPRZRouteSolverResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZRouteSolverResult, L"GPRZRouteSolverResult"};

  /// What the solver object hands over before the solve.
  void SetRouteItems(std::shared_ptr<const InputOidMap> stop_ids, bool allow_save_route_data);

  HRESULT SaveRouteData(std::wstring_view path) override;

 protected:
  std::optional<size_t> SolveSucceededOutput() const override { return 0; }
  std::wstring OutputClassName(int32_t output) const override;
  std::vector<int32_t> OutputCodes() const override;
  std::pair<Units, Units> MeasureUnits(int32_t output) const override;
  std::vector<std::wstring> HiddenFields(std::wstring_view class_name) const override;
  void AddClassOutputFields(int32_t output, std::wstring_view class_name,
                            std::vector<OutputField>& fields) const override;

 private:
  std::shared_ptr<const OidIdMap> stop_ids_ = MakeOidIdMap(nullptr);
  bool allow_save_route_data_ = false;
};

}  // namespace kovu
