#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/scripting/result_object.h"

namespace kovu {

/// What a service-area solve gives a script: the facilities, and the lines and polygons that they reach, each with the
/// facility's input ID; polygons carry the facility's fields, and their names give the breaks in the script's units.
class GPRZServiceAreaSolverResult final : public Implements<GPRZSolverResultBase, IGPRZServiceAreaSolverResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZServiceAreaSolverResult, L"GPRZServiceAreaSolverResult"};

  /// What the solver object hands over before the solve.
  void SetFacilityOids(std::shared_ptr<const InputOidMap> facilities);
  /// Whether the solve merges the polygons of similar ranges of all its facilities, so that they belong to none.
  void SetMergesSimilarRanges(bool merges) { merges_similar_ranges_ = merges; }

 protected:
  std::optional<size_t> SolveSucceededOutput() const override { return 1; }
  std::wstring OutputClassName(int32_t output) const override;
  std::vector<int32_t> OutputCodes() const override;
  std::pair<Units, Units> MeasureUnits(int32_t output) const override;
  std::vector<std::wstring> HiddenFields(std::wstring_view class_name) const override;
  void AddClassOutputFields(int32_t output, std::wstring_view class_name,
                            std::vector<OutputField>& fields) const override;
  void FinishRow(int32_t output, const std::vector<OutputField>& fields, std::vector<Variant>& values) const override;

 private:
  /// The fields of the Facilities output.
  void AddFacilitiesFields(std::vector<OutputField>& fields) const;
  void AddLinesFields(std::vector<OutputField>& fields) const;
  void AddPolygonsFields(std::vector<OutputField>& fields) const;
  /// A polygon's copies of the fields of its facility, read through the polygon's FacilityID.
  void AddFacilityFields(std::vector<OutputField>& fields) const;

  std::shared_ptr<const OidIdMap> facility_oids_ = MakeOidIdMap(nullptr);
  // Kept from the solve: the setting of the live analysis may change, or be changed by another thread's call, after it.
  bool merges_similar_ranges_ = false;
};

}  // namespace kovu
