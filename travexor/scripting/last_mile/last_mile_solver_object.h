#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/fleet_objects.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/scripting/solver_object.h"

namespace kovu {

/// The last-mile delivery analysis for scripts: many small orders served from depots by routes that keep to zones.
/// Its settings live on the RZ solver alone.
class GPRZLastMileDeliverySolver final
    : public Implements<GPRZRouteAndDirectionsSolverBase, IGPRZLastMileDeliverySolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZLastMileDeliverySolver, L"GPRZLastMileDeliverySolver"};

  GPRZLastMileDeliverySolver() { schema_version_ = 3; }

  HRESULT Initialize(IUnknown* source, PropertySet* environment, PropertySet* connection) override;
  HRESULT put_IgnoreInvalidLocations(bool ignore) override { return PutIgnoreInvalidOrderLocations(ignore); }

  HRESULT get_EarliestRouteStartDate(Variant* date) override;
  HRESULT put_EarliestRouteStartDate(const Variant& date) override;
  HRESULT get_EarliestRouteStartTime(Variant* time) override;
  HRESULT put_EarliestRouteStartTime(const Variant& time) override;
  HRESULT put_PathCosts(IGPRZPathCosts* costs) override;
  HRESULT get_RouteShapeType(int32_t* shape) override;
  HRESULT put_RouteShapeType(int32_t shape) override;
  HRESULT get_MaxRouteTotalTime(Variant* time) override;
  HRESULT put_MaxRouteTotalTime(const Variant& time) override;
  HRESULT get_SequenceGap(int32_t* gap) override;
  HRESULT put_SequenceGap(int32_t gap) override;
  HRESULT get_TimeZoneForTimeFields(int32_t* zone) override;
  HRESULT put_TimeZoneForTimeFields(int32_t zone) override;

  HRESULT SetLocateSettingsOverrides(int32_t input_class, gp::ValueTable* sources, bool allow_auto_relocate,
                                     double tolerance, Units tolerance_units) override;

 protected:
  std::wstring InputClassName(int32_t input_class) const override;
  Ref<IRZSolver> CreateSolver() const override;
  void SetAnalysisDefaults() override;
  void CheckTravelMode(const TravelMode& mode) const override;
  Ref<IGPRZSolverResult> CreateResult() override;
  void PrepareSolve() override;
  void FinishResult(GPRZSolverResultBase& result) override;
  std::vector<std::wstring> GetLocationClassNames() const override { return {L"Orders", L"Depots"}; }
  /// Its barriers have "Additional_Time" and the like, in the analysis's units, in place of attribute fields.
  bool MovesFixedNamesToAttributeFields() const override { return false; }
  /// Only the bearings: the barrier classes have their cost fields of their own.
  std::vector<Field> GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const override;
  std::wstring GetServiceHelperName() const override { return L"asyncFleetRouting"; }
  std::wstring GetServiceTaskName() const override { return L"SolveLastMileDelivery"; }

 private:
  IRZLastMileDeliverySolver& LastMile() const;
};

}  // namespace kovu
