#pragma once

#include <map>
#include <utility>

#include "platform/framework/persist.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/vrp_result.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"

namespace kovu::vrp {
class InternalRoutes;
}

namespace kovu {

/// What a vehicle routing solve leaves in its context: the cost matrix between its depots and orders, the internal
/// route context that holds the routes' paths along the network, and which row of Orders, DepotVisits or Breaks each
/// of its stops stands for. The context keeps one result over its solves: each solve marks it not valid as it starts,
/// and valid once it has written its outputs. A layer keeps no fleet result between commands; they solve again. The
/// stream of a context holds it with its route context and a cost matrix without costs, but not which row each stop
/// stands for.
class RZVRPResult final : public Implements<Unknown, IRZResult, IRZVRPResult, IDocumentVersionSupport, IPersistStream> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZVRPResult, L"RZVRPResult"};

  HRESULT Initialize() override;
  HRESULT Create(std::wstring_view name, IRZContextHelper* helper, bool use_swap_file) override;
  /// Binds the route context to the network of the context that the helper stands for.
  HRESULT Bind(IRZContextHelper* helper) override;
  HRESULT AttachContext(IRZContext* context) override;
  HRESULT Reset() override;
  HRESULT get_Name(std::wstring* name) override { return Give(name, name_); }
  HRESULT get_Context(Ref<IRZContext>* context) override;
  HRESULT get_Properties(Ref<PropertySet>* properties) override;
  HRESULT get_HasValidResult(bool* valid) override { return Give(valid, is_valid_); }
  /// The results of the cost matrix and of the route context follow.
  HRESULT put_HasValidResult(bool valid) override;

  HRESULT get_InternalODCostMatrixResult(Ref<IRZResult>* result) override;
  HRESULT get_InternalRouteContext(Ref<IRZContext>* context) override { return Give(context, route_context_); }
  HRESULT GetStopRole(int32_t stop_id, StopRole* role, int32_t* role_id) override;

  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= kFirstSavedVersion; }
  bool IsDirty() const override { return true; }
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

  /// The costs between the depots and orders of the solve; null when the engine brought its own.
  void SetCostMatrix(Ref<IRZResult> matrix) { cost_matrix_ = std::move(matrix); }
  /// Replaces the route context of the previous solve, and forgets its stops.
  void SetRouteContext(Ref<IRZContext> context);
  /// Throws for a stop that has a role already.
  void AddStopRole(int32_t stop_id, StopRole role, int32_t role_id);

 private:
  static constexpr DocumentVersion kFirstSavedVersion = 3;

  std::wstring name_;
  Ref<IRZContextHelper> helper_;
  bool is_valid_ = false;
  Ref<IRZResult> cost_matrix_;
  Ref<IRZContext> route_context_;
  std::map<int32_t, std::pair<StopRole, int32_t>> roles_;
};

/// The lifecycle of the result over the solves of a context, for the solvers that leave one. A solve first outdates
/// the result of the one before: it answers as not valid, and so do the results of its cost matrix and route context,
/// and it lets go of them and of its stops, so that no client takes the old routes for this solve's.
void InvalidatePreviousResult(IRZContext& context);
/// The context's result, which a later solve takes over; the first solve gives the context a new one. Either stays
/// not valid until MarkVRPResultAsValid.
Ref<RZVRPResult> TakeOverOrCreateResult(IRZContext& context);
/// Ends a successful solve: the result takes the route context of `paths`, if they were solved, and answers as valid.
/// Only then, so that a solve that fails or is cancelled while its routes are solved leaves no routes of its own. A
/// context without a result is the solver's own fault.
void MarkVRPResultAsValid(IRZContext& context, const VrpSolverReports& reports, const vrp::InternalRoutes* paths);

}  // namespace kovu
