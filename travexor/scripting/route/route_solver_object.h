#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/scripting/solver_object.h"

namespace kovu {

/// The route analysis for scripts: stops, barriers, the order of the stops and the shapes of the routes.
class GPRZRouteSolver final : public Implements<GPRZRouteAndDirectionsSolverBase, IGPRZRouteSolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZRouteSolver, L"GPRZRouteSolver"};

  HRESULT get_FindBestSequence(bool* find) override;
  HRESULT put_FindBestSequence(bool find) override;
  HRESULT get_PreserveFirstStop(bool* preserve) override;
  HRESULT put_PreserveFirstStop(bool preserve) override;
  HRESULT get_PreserveLastStop(bool* preserve) override;
  HRESULT put_PreserveLastStop(bool preserve) override;
  HRESULT get_ReturnRouteEdges(bool* value) override { return Give(value, return_edges_); }
  HRESULT put_ReturnRouteEdges(bool value) override { return Keep(return_edges_, value); }
  HRESULT get_ReturnRouteJunctions(bool* value) override { return Give(value, return_junctions_); }
  HRESULT put_ReturnRouteJunctions(bool value) override { return Keep(return_junctions_, value); }
  HRESULT get_ReturnRouteTurns(bool* value) override { return Give(value, return_turns_); }
  HRESULT put_ReturnRouteTurns(bool value) override { return Keep(return_turns_, value); }
  HRESULT get_ReturnToStart(bool* value) override { return Give(value, return_to_start_); }
  HRESULT put_ReturnToStart(bool value) override { return Keep(return_to_start_, value); }
  HRESULT get_RouteShapeType(int32_t* shape) override;
  HRESULT put_RouteShapeType(int32_t shape) override;
  HRESULT get_TimeZoneForTimeFields(int32_t* zone) override;
  HRESULT put_TimeZoneForTimeFields(int32_t zone) override;
  HRESULT put_PathCosts(IGPRZPathCosts* costs) override;
  HRESULT get_AnalysisExtentDistance(double* meters) override;
  HRESULT Load(int32_t input_class, Table* input, IRZClassFieldMap* mappings, bool append, int32_t row_limit) override;

 protected:
  std::wstring InputClassName(int32_t input_class) const override;
  Ref<IRZSolver> CreateSolver() const override;
  void SetAnalysisDefaults() override;
  Ref<IGPRZSolverResult> CreateResult() override;
  void PrepareSolve() override;
  void AddServiceTaskParameters(TaskRequest& request) const override;
  std::vector<Field> GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const override;
  std::wstring InputIdField(std::wstring_view class_name) const override;
  std::vector<std::wstring> GetLocationClassNames() const override { return {L"Stops"}; }
  std::wstring GetServiceHelperName() const override { return L"asyncRoute"; }
  std::wstring GetServiceTaskName() const override { return L"FindRoutes"; }

 private:
  IRZRouteSolver& Route() const;
  void AddReturnToStartStops();
  /// Whether the IDs of the copies that a solve added, and of the stops that they copy, still stand for those rows.
  bool CopiedIdsStand() const;
  /// Whether the copies that the last solve added are still the class's rows of their IDs.
  bool ReturnToStartStopsRemain() const;
  void DeleteReturnToStartStops();
  void ForgetReturnToStartStops();
  void DecideTimeWindows();

  bool return_edges_ = true;
  bool return_junctions_ = true;
  bool return_turns_ = true;
  bool return_to_start_ = false;
  bool return_stops_added_ = false;
  /// The IDs of the copies in Stops, while `return_stops_added_`.
  std::vector<int64_t> return_stops_;
  /// The stop that the last copies were made of, by route name; "" where no stop has one. Copies that a load deletes
  /// are made of these stops again.
  std::map<std::wstring, int64_t> copied_stops_;
  /// The run of IDs that the class gave the last copies from (for a class in memory), the highest of them, and the
  /// context whose Stops they are in.
  std::shared_ptr<const memory::IdRun> copies_run_;
  int64_t copies_last_ = 0;
  Ref<IRZContext> copies_context_;
};

}  // namespace kovu
