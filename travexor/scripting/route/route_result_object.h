#pragma once

#include "platform/network/network_types.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/scripting/result_object.h"

namespace kovu {

/// What a route solve gives a script: stops and routes as solved, with the stops' input IDs, their directions, and the
/// edges, junctions and turns that the routes pass.
class GPRZRouteSolverResult final : public Implements<GPRZSolverResultBase, IGPRZRouteSolverResult> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZRouteSolverResult, L"GPRZRouteSolverResult"};

  /// Which of the edges, junctions and turns the solver object asked for.
  struct TraversalOutputs {
    bool edges = false;
    bool junctions = false;
    bool turns = false;
  };
  /// What the solver object hands over before the solve.
  void SetRouteItems(std::shared_ptr<const InputOidMap> stop_ids, bool allow_save_route_data,
                     TraversalOutputs traversal);

  HRESULT SaveRouteData(std::wstring_view path) override;
  /// Learns the names of the network sources of the traversed elements.
  HRESULT OnSolveSucceeded() override;

  // An output that the solver object did not ask for counts no rows, has no extent and exports as an empty output; its
  // fields and rows are still there when the solve traversed for another.
  HRESULT get_Count(int32_t output, int32_t* count) override;
  HRESULT Export(int32_t output, std::wstring_view path) override;
  HRESULT get_Extent(int32_t output, Envelope* extent) override;
  HRESULT get_FieldNames(int32_t output, Ref<StringArray>* names) override;
  HRESULT SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                       Ref<IGPRZSolverResultSearchCursor>* cursor) override;

 protected:
  std::optional<size_t> SolveSucceededOutput() const override { return 0; }
  std::wstring OutputClassName(int32_t output) const override;
  bool WritesRouteData() const override { return true; }
  Ref<Table> OutputSource(int32_t output) const override;
  std::vector<int32_t> OutputCodes() const override;
  std::pair<Units, Units> MeasureUnits(int32_t output) const override;
  WeekdayDates WeekdayDatesOf(int32_t output) const override;
  std::vector<std::wstring> HiddenFields(std::wstring_view class_name) const override;
  void AddClassOutputFields(int32_t output, std::wstring_view class_name,
                            std::vector<OutputField>& fields) const override;

 private:
  bool Asked(ElementType type) const;
  /// The traversed elements of a traversal output, kept or given by the service; throws when the solve left none.
  Ref<Table> TraversedElements(int32_t output) const;
  OutputRows ReadTraversalOutput(int32_t output) const;
  void AddTraversalOutputFields(int32_t output, std::vector<OutputField>& fields) const;
  /// Puts the fields in the order of the element class's own, with the costs of the other attributes that the solve
  /// accumulated among them.
  void OrderAsStored(const Table& elements, std::vector<OutputField>& fields) const;
  void AddStopsFields(std::vector<OutputField>& fields) const;
  void AddRoutesFields(std::vector<OutputField>& fields) const;

  /// How the solve ordered the stops, which its route data tells whatever the solver's settings have become since.
  struct StopSequence {
    bool find_best_sequence = false;
    bool preserve_first_stop = true;
    bool preserve_last_stop = true;
  };

  std::shared_ptr<const OidIdMap> stop_ids_ = MakeOidIdMap(nullptr);
  std::shared_ptr<const OidIdMap> source_names_ = MakeOidIdMap(nullptr);  ///< By the sources' IDs.
  bool allow_save_route_data_ = false;
  TraversalOutputs traversal_;
  StopSequence solved_sequence_;
};

}  // namespace kovu
