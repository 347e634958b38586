#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/scripting/result_object.h"

namespace kovu {

/// What a location-allocation solve gives a script: the facilities, the demand points and the lines between them,
/// with the inputs' IDs beside the classes' own.
class GPRZLocationAllocationSolverResult final
    : public Implements<GPRZSolverResultBase, IGPRZLocationAllocationSolverResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZLocationAllocationSolverResult, L"GPRZLocationAllocationSolverResult"};

  /// What the solver object hands over before the solve.
  void SetInputOids(std::shared_ptr<const InputOidMap> facilities, std::shared_ptr<const InputOidMap> demand);

 protected:
  std::optional<size_t> SolveSucceededOutput() const override { return 0; }
  std::wstring OutputClassName(int32_t output) const override;
  std::vector<int32_t> OutputCodes() const override;
  std::vector<std::wstring> HiddenFields(std::wstring_view class_name) const override;
  void AddClassOutputFields(int32_t output, std::wstring_view class_name,
                            std::vector<OutputField>& fields) const override;

 private:
  /// The totals under `prefix` in the units of the impedance.
  void AddTotalsFields(const std::wstring& prefix, std::vector<OutputField>& fields) const;
  void AddFacilitiesFields(std::vector<OutputField>& fields) const;
  void AddDemandPointsFields(std::vector<OutputField>& fields) const;
  void AddLinesFields(std::vector<OutputField>& fields) const;

  std::shared_ptr<const OidIdMap> facility_oids_ = MakeOidIdMap(nullptr);
  std::shared_ptr<const OidIdMap> demand_oids_ = MakeOidIdMap(nullptr);
};

}  // namespace kovu
