#pragma once

#include <set>
#include <string>

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/fleet_objects.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/scripting/solver_object.h"

namespace kovu {

/// Vehicles are scheduled by time: refuses a travel mode whose impedance is not its time attribute (E_INVALIDARG
/// when either is missing, else 4655's error).
void RequireTimeImpedance(const TravelMode& mode);

/// The vehicle routing analysis for scripts: which vehicle serves which orders, in what order and when. Its inputs
/// and outputs come in two schemas: schema 1 speaks the service's fields, schema 2 the analysis classes' own.
class GPRZVehicleRoutingProblemSolver final
    : public Implements<GPRZRouteAndDirectionsSolverBase, IGPRZVersionedSolver, IGPRZVehicleRoutingProblemSolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZVehicleRoutingProblemSolver, L"GPRZVehicleRoutingProblemSolver"};

  HRESULT InitializeWithVersion(IUnknown* source, PropertySet* environment, int32_t version) override;
  HRESULT Initialize(IUnknown* source, PropertySet* environment, PropertySet* connection) override;
  HRESULT put_IgnoreInvalidLocations(bool ignore) override { return PutIgnoreInvalidOrderLocations(ignore); }

  HRESULT get_DefaultDate(Variant* date) override;
  HRESULT put_DefaultDate(const Variant& date) override;
  HRESULT get_ExcessTransitFactor(int32_t* code) override;
  HRESULT put_ExcessTransitFactor(int32_t code) override;
  HRESULT put_PathCosts(IGPRZPathCosts* costs) override;
  HRESULT get_PopulateStopShapes(bool* populate) override { return Give(populate, populate_stop_shapes_); }
  HRESULT put_PopulateStopShapes(bool populate) override;
  HRESULT get_RouteShapeType(int32_t* shape) override;
  HRESULT put_RouteShapeType(int32_t shape) override;
  HRESULT get_SpatiallyClusterRoutes(bool* cluster) override;
  HRESULT put_SpatiallyClusterRoutes(bool cluster) override;
  HRESULT get_TimeWindowFactor(int32_t* code) override;
  HRESULT put_TimeWindowFactor(int32_t code) override;
  HRESULT get_TimeZoneForTimeFields(int32_t* zone) override;
  HRESULT put_TimeZoneForTimeFields(int32_t zone) override;

  // The common block, with the codes of the object's schema.
  HRESULT get_Count(int32_t input_class, int32_t* count) override;
  HRESULT FieldMappings(int32_t input_class, bool use_location_fields, Table* input,
                        Ref<IRZClassFieldMap>* mappings) override;
  HRESULT get_FieldMappingNames(int32_t input_class, bool use_location_fields, Ref<StringArray>* names) override;
  HRESULT InsertCursor(int32_t input_class, StringArray* field_names, bool append,
                       Ref<IGPRZSolverInsertCursor>* cursor) override;
  HRESULT Load(int32_t input_class, Table* input, IRZClassFieldMap* mappings, bool append, int32_t row_limit) override;
  HRESULT SetLocateSettingsOverrides(int32_t input_class, gp::ValueTable* sources, bool allow_auto_relocate,
                                     double tolerance, Units tolerance_units) override;

  int32_t schema_version() const { return schema_version_; }

 protected:
  std::wstring InputClassName(int32_t input_class) const override;
  Ref<IRZSolver> CreateSolver() const override;
  void SetAnalysisDefaults() override;
  void CheckTravelMode(const TravelMode& mode) const override;
  Ref<IGPRZSolverResult> CreateResult() override;
  void PrepareSolve() override;
  std::vector<Field> GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const override;
  std::wstring InputIdField(std::wstring_view class_name) const override;
  std::set<std::wstring> QuantityListFields(const Table& input, IRZClassFieldMap* mappings) const override;
  void AddFixedNameMappings(std::wstring_view class_name, const Table& input, IRZClassFieldMap& map) const override;
  std::vector<std::wstring> GetLocationClassNames() const override { return {L"Orders", L"Depots"}; }
  std::wstring GetServiceHelperName() const override { return L"asyncVRP"; }
  std::wstring GetServiceTaskName() const override { return L"SolveVehicleRoutingProblem"; }

 private:
  IRZVRPSolver& VehicleRouting() const;
  /// Throws 4762's error unless the code belongs to the object's schema.
  void CheckSchema(int32_t input_class) const;
  /// Throws 4655's error unless the current travel mode's impedance is its time attribute.
  void CheckTimeImpedance() const;
  /// Writes the blank-separated specialties of the rows that a schema-1 load of orders or routes added into the
  /// class of their specialties; a load that replaces the rows replaces their specialties too.
  void WriteSpecialties(std::wstring_view class_name, const Table& input, IRZClassFieldMap* mappings, bool append);

  bool populate_stop_shapes_ = false;
};

}  // namespace kovu
