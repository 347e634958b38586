#pragma once

#include <string>
#include <string_view>

#include "travexor/interfaces/solver_kinds/output_lines.h"
#include "travexor/solvers/framework/persistent_solver.h"
#include "travexor/solvers/framework/solve/barrier_loader.h"
#include "travexor/solvers/framework/solve/snapshot_transaction.h"

namespace kovu {

class SolveSession;
struct ContextRequest;

/// The base of all solvers. It makes their contexts and leads each solve up to the search.
///
/// Between solves it holds nothing but settings: what a solve works with lives in its SolveSession.
class RZSolver : public Implements<PersistentSolver, IRZSolver, IRZSolverImpl, IRZSolverForwardStar, IRZSolverKind,
                                   IRZSolverOutputLines> {
 public:
  /// The solver that made this one for its own use, or null. Such a solver leaves locating to its owner.
  RZSolver* owner() const { return owner_; }
  void SetOwner(RZSolver* owner) { owner_ = owner; }
  const std::wstring& caller_text() const { return caller_text_; }
  /// The group of the user's settings of its kind, or where it has none, of its owner's; empty for neither.
  std::wstring_view settings_group() const {
    return traits().settings_group.empty() && owner_ ? owner_->traits().settings_group : traits().settings_group;
  }
  const SharedBarriers& shared_barriers() const { return shared_barriers_; }

  /// Whether a solve has a time of day.
  virtual bool UsesTimeOfDay() const { return time_.IsUsed(); }

  /// Throws unless the context is this solver's.
  void CheckContextOwner(IRZContext* context) const;

  /// The time at which the owner's travel starts; nothing when it has none, or there is no owner.
  struct StartTime {
    double value;
    bool is_utc;
  };
  std::optional<StartTime> GetOwnerStartTime() const;
  /// The start of the solvers that this one owns. A kind whose start is not its time of day overrides this.
  virtual std::optional<StartTime> StartTimeOfOwnedSolvers() const;

  HRESULT get_Name(std::wstring* name) override { return Give(name, traits().name); }
  HRESULT get_DisplayName(std::wstring* name) override { return Give(name, traits().display_name.text); }
  HRESULT get_ClassDefinitions(Ref<INamedSet>* definitions) override;
  HRESULT get_CanUseHierarchy(bool* can_use) override { return Give(can_use, traits().can_use_hierarchy); }
  HRESULT get_CanAccumulateAttributes(bool* can_accumulate) override { return Give(can_accumulate, true); }
  HRESULT get_Properties(Ref<PropertySet>* properties) override;
  HRESULT get_Output(Ref<IUnknown>* output) override;
  HRESULT CheckLayer(IUnknown* layer, bool* changed) override;
  HRESULT Solve(IRZContext* context, Messages* messages, TrackCancel* cancel, bool* partial) override;
  HRESULT CreateContext(NetworkDescription* element, std::wstring_view name, Ref<IRZContext>* context) override;
  HRESULT UpdateContext(IRZContext* context, NetworkDescription* element, Messages* messages) override;
  HRESULT Bind(IRZContext* context, NetworkDescription* element, Messages* messages) override;

  HRESULT GetSolveStatistics(SolveStatistics* statistics) override { return Give(statistics, statistics_); }
  HRESULT CreateNavigator(IRZContext* context, Ref<IRZNavigator>* navigator) override;
  HRESULT CreateContextForVersion(NetworkDescription* element, std::wstring_view name, int32_t version,
                                  bool default_settings, Ref<IRZContext>* context) override;
  HRESULT CreateContextInWorkspace(NetworkDescription* element, std::wstring_view name, Workspace* workspace,
                                   IRZContext* source, Ref<IRZContext>* context) override;
  HRESULT UpdateContextForVersion(IRZContext* context, NetworkDescription* element, int32_t version,
                                  Messages* messages) override;
  HRESULT ShareBarriers(Table* points, Table* lines, Table* polygons, double time_factor,
                        double distance_factor) override;
  HRESULT CopyDefinitionTo(IRZSolverDefinition* target) override;
  HRESULT RunSolve(IRZContext* context, Messages* messages, TrackCancel* cancel, bool* partial) override;
  HRESULT GetOutputAttributeFieldNames(IRZContext* context, TraversalFields* fields) override;
  HRESULT put_CallerText(std::wstring_view text) override { return Keep(caller_text_, text); }

  HRESULT get_Kind(SolverKind* kind) override { return Give(kind, traits().kind); }
  HRESULT get_RouteFamily(RouteFamily* family) override { return Give(family, traits().routes); }
  /// A kind that can keep its traversal or not overrides this.
  HRESULT KeepTraversalResult() override { return S_FALSE; }
  HRESULT get_NoTraversalReason(int32_t* message) override;
  HRESULT get_TimesFollowImpedance(bool* follow) override { return Give(follow, traits().times_follow_impedance); }
  HRESULT get_TraversalOnlyOnClassicSearch(bool* only) override {
    return Give(only, traits().traversal_only_on_classic_search);
  }
  /// Each kind answers from its own settings.
  HRESULT get_OutputLines(OutputLineType* lines) override { return Give(lines, OutputLineType::kNone); }

  HRESULT PrepareForwardStar(IRZContext* context, bool forward, Messages* messages, TrackCancel* cancel,
                             Ref<ForwardStar>* forward_star) override;

 protected:
  explicit RZSolver(const SolverTraits& traits, RZSolver* owner = nullptr) : Implements(traits), owner_(owner) {}

  /// Searches and writes the results. The inputs are located by then. A failure of the search engine that escapes is
  /// reported as an error message, and its cancellation as E_ABORT.
  virtual void InternalSolve(SolveSession& session) = 0;

  /// Called when a context has been made for a network, or bound to one. The network may be null.
  virtual void OnContextBound(IRZContext& /*context*/, const NetworkDescription* /*network*/) {}

 private:
  HRESULT MakeContext(const ContextRequest& request, bool default_settings, Ref<IRZContext>* context);
  void Search(SolveSession& session);
  /// Runs `work` in the session that is under way for the context, or else in one of its own, which leaves the live
  /// traffic as it is: outside a solve the work is locating.
  template <class Work>
  void InSession(IRZContext* context, Messages* messages, TrackCancel* cancel, Work work);

  friend class SolveSession;

  RZSolver* owner_;
  std::wstring caller_text_;
  SharedBarriers shared_barriers_;
  SolveStatistics statistics_;
  SolveSession* session_ = nullptr;
};

}  // namespace kovu
