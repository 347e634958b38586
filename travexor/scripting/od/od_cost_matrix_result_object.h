#pragma once

#include <filesystem>
#include <memory>

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/od_cost_matrix_objects.h"
#include "travexor/scripting/od/od_lines.h"
#include "travexor/scripting/result_object.h"
#include "travexor/search/od_cost_matrix_result.h"

namespace kovu {

class GPRZODCostMatrixSolver;

/// What a cost-matrix solve gives a script: its origins and destinations, each with the number of the other that it
/// reaches, and the lines between them, made from the solve's cost matrix whenever they are read and never stored.
class GPRZODCostMatrixSolverResult final : public Implements<GPRZSolverResultBase, IGPRZODCostMatrixSolverResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZODCostMatrixSolverResult, L"GPRZODCostMatrixSolverResult"};

  ~GPRZODCostMatrixSolverResult() override;

  /// The maps of the solver object, shared: later loads that append add to them.
  void SetInputOids(std::shared_ptr<const InputOidMap> origins, std::shared_ptr<const InputOidMap> destinations);
  /// Whose default destination count the lines and the tables read, when they are read.
  void SetODSolver(GPRZODCostMatrixSolver* solver);

  HRESULT OnSolveSucceeded() override;

  HRESULT get_Count(int32_t output, int32_t* count) override;
  HRESULT get_Extent(int32_t output, Envelope* extent) override;
  HRESULT Export(int32_t output, std::wstring_view path) override;
  HRESULT get_FieldNames(int32_t output, Ref<StringArray>* names) override;
  HRESULT SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                       Ref<IGPRZSolverResultSearchCursor>* cursor) override;
  HRESULT get_PathCosts(Ref<IGPRZPathCosts>* path_costs) override;
  HRESULT ToArrowTable(int32_t output, const std::vector<std::wstring>& field_names, std::wstring_view path,
                       int64_t max_batch_size, Ref<IGPRZArrowTableResult>* table) override;

 protected:
  std::optional<size_t> SolveSucceededOutput() const override { return 0; }
  std::wstring OutputClassName(int32_t output) const override;
  std::vector<int32_t> OutputCodes() const override;
  void AddClassOutputFields(int32_t output, std::wstring_view class_name,
                            std::vector<OutputField>& fields) const override;
  /// The lines, which only the matrix holds.
  bool KeepsRowsOutsideClasses() const override { return matrix_ && lookups_; }
  void AddKeptRows(IRZContext& saved) const override;

 private:
  struct LineField {
    Field field;
    ODLineColumn column;  ///< How the Arrow table and the cursor fill it; kind kCost for costs.
    bool is_text = false;
  };
  /// The fields of the lines, in order: IDs, names, rank and the costs in the script's units.
  std::vector<LineField> LineFields() const;
  /// The columns of an Arrow table of the lines with the named fields, in their order; throws for no name or a name
  /// that is not one of the lines' fields of numbers.
  std::vector<ODLineColumn> ArrowColumnsOf(const std::vector<std::wstring>& field_names) const;
  /// Where an Arrow table of the lines is written: at `path`, which must not replace a database, or in a private
  /// folder of its own without one.
  std::filesystem::path ArrowTableTarget(std::wstring_view path);
  /// The store's attribute of a name, or nothing.
  std::optional<uint32_t> StoreAttribute(std::wstring_view name) const;
  ODLineCounts LineCounts() const;
  /// Throws "Result is not available." without a matrix.
  const RZODCostMatrixResult& Matrix() const;

  /// The job's output that holds a data type's rows, when a routing service solved; "Output data type not supported."
  /// for another type.
  static size_t ServiceOutputOf(int32_t output);
  /// The fields of a job's output that hold the service's IDs of the script's origins and destinations.
  ServiceIdConversions ServiceInputIds() const;

  /// The names and points of the rows, read for the first lines that need them.
  void ReadNamesAndPoints() const;

  Ref<GPRZODCostMatrixSolver> solver_object_;
  std::shared_ptr<const InputOidMap> origin_inputs_;
  std::shared_ptr<const InputOidMap> destination_inputs_;
  Ref<RZODCostMatrixResult> matrix_;
  std::unique_ptr<ODLineLookups> lookups_;
  std::shared_ptr<OidIdMap> destination_counts_ = std::make_shared<OidIdMap>();  ///< Of each origin.
  std::shared_ptr<OidIdMap> origin_counts_ = std::make_shared<OidIdMap>();       ///< Of each destination.
  std::vector<std::filesystem::path> temporary_folders_;
  mutable bool names_and_points_read_ = false;
  mutable std::unordered_map<int32_t, std::wstring> origin_names_, destination_names_;
  mutable std::unordered_map<int32_t, Vertex> origin_points_, destination_points_;

  friend class ODLineRowSource;
};

}  // namespace kovu
