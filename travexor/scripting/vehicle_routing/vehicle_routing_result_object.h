#pragma once

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/fleet_objects.h"
#include "travexor/scripting/result_object.h"

namespace kovu {

class RZODCostMatrixResult;
class Table;

/// What a vehicle routing solve gives a script. At schema 2 its outputs are the analysis classes and the direction
/// tables; schema 1 speaks the service's outputs.
class GPRZVehicleRoutingProblemSolverResult final
    : public Implements<GPRZSolverResultBase, IGPRZVehicleRoutingProblemSolverResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZVehicleRoutingProblemSolverResult,
                                    L"GPRZVehicleRoutingProblemSolverResult"};

  /// What the solver object hands over before the solve.
  void SetSolveItems(std::shared_ptr<const InputOidMap> orders, std::shared_ptr<const InputOidMap> depots,
                     std::shared_ptr<const InputOidMap> breaks, bool populate_stop_shapes, bool allow_save_route_data);

  HRESULT put_SchemaVersion(int32_t version) override;
  HRESULT OnSolveSucceeded() override;

  HRESULT get_Count(int32_t output, int32_t* count) override;
  HRESULT Export(int32_t output, std::wstring_view path) override;
  HRESULT get_Extent(int32_t output, Envelope* extent) override;
  HRESULT get_FieldNames(int32_t output, Ref<StringArray>* names) override;
  HRESULT SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                       Ref<IGPRZSolverResultSearchCursor>* cursor) override;
  HRESULT SaveRouteData(std::wstring_view path) override;
  HRESULT get_PathCosts(Ref<IGPRZPathCosts>* costs) override;

  /// Depot names and the input object IDs of the depots, once the solve has succeeded.
  const std::map<std::wstring, int32_t>& depot_input_oids() const { return depot_input_oids_; }

 protected:
  std::optional<size_t> SolveSucceededOutput() const override { return 4; }
  std::wstring OutputClassName(int32_t output) const override;
  bool WritesRouteData() const override { return true; }
  std::vector<int32_t> OutputCodes() const override;
  std::vector<std::wstring> HiddenFields(std::wstring_view class_name) const override;
  void AddClassOutputFields(int32_t output, std::wstring_view class_name,
                            std::vector<OutputField>& fields) const override;
  std::pair<Units, Units> MeasureUnits(int32_t output) const override;
  WeekdayDates WeekdayDatesOf(int32_t output) const override;

 private:
  using Output = VehicleRoutingOutput;

  /// Throws unless the output belongs to the schema, or is one that schema 1 builds from the classes.
  void CheckOutput(int32_t output) const;
  void KeepCostMatrix();
  /// Schema 1's unassigned stops, stops and routes: the tables of the vehicle routing tool, made from the result's
  /// copies of the classes on first use and kept. Null for any other output.
  Ref<Table> SchemaOneOutput(int32_t output);
  Ref<Table> BuildSchemaOneOutput(Output output);
  /// The result's copy of a class of the analysis.
  Ref<Table> KeptOutput(std::wstring_view name) const;
  /// The fields of an output in the first schema, as the classes' definitions give them.
  std::vector<Field> SchemaOneFields(Output output, const Ref<INamedSet>& definitions, const Table& routes) const;
  /// Writes an output in the first schema from the result's copies of the classes.
  void WriteSchemaOneOutput(Output output, Table& orders, Table& routes, Table& table);

  int32_t schema_version_ = 1;
  bool populate_stop_shapes_ = false;
  bool allow_save_route_data_ = true;
  std::shared_ptr<const InputOidMap> order_oids_, depot_oids_, break_oids_;
  std::map<std::wstring, int32_t> depot_input_oids_;
  /// The costs between the stops that the solve computed, taken when it ended; null when it gave none.
  Ref<RZODCostMatrixResult> matrix_;
  std::map<Output, Ref<Table>> schema_one_outputs_;
};

}  // namespace kovu
