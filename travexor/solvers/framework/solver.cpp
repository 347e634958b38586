/*
 * Takes a solve from the outer call to the search of the solver's kind and turns its failures into
 * result codes. Solve opens the snapshot transaction, RunSolve checks the arguments, builds the
 * session and prepares the inputs, and Search runs InternalSolve and keeps its statistics. The
 * context is notified after the session has ended, whether the solve succeeded or failed. Calls
 * that need a network outside that path go through InSession, which joins the session under way
 * for the same context or opens a short one.
 */
#include "travexor/solvers/framework/solver.h"

#include <new>
#include <system_error>

#include "platform/com/class_registry.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/forward_star.h"
#include "travexor/base/messages.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/engine_failures.h"
#include "travexor/solvers/framework/solve/input_preparation.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {
namespace {

/// Up to this many degrees, a navigator takes a way on for straight on.
constexpr double kMaxNavigatorDeviation = 30;

SolveStatistics StatisticsOf(const SolveMetrics& metrics) {
  const double total = metrics.total.Seconds();
  const double input = metrics.validate_locations.Seconds();
  const double output = metrics.write_results.Seconds() + metrics.write_shapes.Seconds();
  // Capped before the cast, as the count is 64 bits wide and the statistics hold 32.
  const auto queries = std::min<int64_t>(metrics.adjacency_queries, std::numeric_limits<int32_t>::max());
  // The last figure is what remains: a total of 10 s with 2 s of input and 1.5 s of output leaves
  // 6.5 s.
  return {static_cast<int32_t>(queries), total, input, output, total - input - output};
}

/// The first notification would mark the new result as out of date.
void NotifySolved(IRZContext& context, IRZContextEdit& edit) {
  // The flag is read before the notification and written back after it, so a result that was not
  // valid does not become valid here.
  const Ref<IRZResult> result = Get(context, &IRZContext::get_Result);
  const bool is_valid = result && Get(result, &IRZResult::get_HasValidResult);
  edit.ContextChanged();
  if (result) result->put_HasValidResult(is_valid);
  edit.SolveCompleted();
}

}  // namespace

void RZSolver::CheckContextOwner(IRZContext* context) const {
  if (!context) throw HrException(E_INVALIDARG, Message::InvalidArgument);
  if (!SameObject(Get(context, &IRZContext::get_Solver), this)) {
    throw HrException(solver_error::kContextOfOtherSolver, Message::ContextOfOtherSolver);
  }
}

std::optional<RZSolver::StartTime> RZSolver::GetOwnerStartTime() const {
  // The call is virtual, so an owner whose kind defines its start differently answers with that.
  return owner_ ? owner_->StartTimeOfOwnedSolvers() : std::nullopt;
}

std::optional<RZSolver::StartTime> RZSolver::StartTimeOfOwnedSolvers() const {
  if (!traits().lends_time_of_day || !time().IsUsed()) return std::nullopt;
  return StartTime{time().time_of_day, time().is_utc};
}

HRESULT RZSolver::get_NoTraversalReason(int32_t* message) {
  switch (traits().traversal) {
    case SolverTraits::Traversal::kKept:
      // Zero stands for no reason, as the traversal is kept.
      return Give(message, 0);
    case SolverTraits::Traversal::kNotSupported:
      return Give(message, gp::msg::kSolverNotSupported);
    default:
      return Give(message, gp::msg::kSolverHasNoTraversal);
  }
}

HRESULT RZSolver::get_Properties(Ref<PropertySet>* properties) {
  // Clears the caller's pointer first, so that it holds null although the call then fails.
  const HRESULT code = Give(properties, nullptr);
  return Failed(code) ? code : Fail(E_NOTIMPL, Message::MethodDeprecated);
}

HRESULT RZSolver::get_Output(Ref<IUnknown>* output) {
  const HRESULT code = Give(output, nullptr);
  // S_FALSE counts as success, so a caller that tests only for failure goes on with a null output.
  return Failed(code) ? code : S_FALSE;
}

HRESULT RZSolver::CheckLayer(IUnknown* layer, bool* changed) {
  if (!layer || !changed) return Fail(E_POINTER, Message::InvalidPointer);
  *changed = false;
  return Guard([&] {
    const Ref<IRZContext> context = Get(Require<IRZLayer>(layer), &IRZLayer::get_Context);
    if (!context) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
    CheckContextOwner(context);
    // The layer is only checked, so `changed` stays false.
    return S_FALSE;
  });
}

HRESULT RZSolver::ShareBarriers(Table* points, Table* lines, Table* polygons, double time_factor,
                                double distance_factor) {
  // Replaces the earlier shares as a whole, units included. Factors of 0 and 2 therefore leave the
  // units at their default, since both must be positive.
  shared_barriers_ = {points, lines, polygons};
  if (time_factor > 0 && distance_factor > 0) shared_barriers_.units = {time_factor, distance_factor};
  return S_OK;
}

HRESULT RZSolver::CopyDefinitionTo(IRZSolverDefinition* target) {
  return Guard([&] {
    // The first setter that fails ends the copy, and the target keeps what it has been given up to
    // then.
    const HierarchySettings& hierarchy = definition_.hierarchy;
    Check(Require<IRZSolverDefinition>(target)->put_ImpedanceAttributeName(definition_.impedance));
    Check(target->put_AccumulateAttributeNames(definition_.accumulate_names));
    // Where no restriction names are set here, the target keeps its own.
    if (definition_.restriction_names) Check(target->put_RestrictionAttributeNames(definition_.restriction_names));
    Check(target->put_RestrictUTurns(definition_.u_turns));
    Check(target->put_IgnoreInvalidLocations(definition_.ignore_invalid_locations));
    Check(target->put_HierarchyAttributeName(hierarchy.attribute));
    Check(target->put_UseHierarchy(hierarchy.use));
    Check(target->put_HierarchyLevelCount(hierarchy.level_count));
    for (int32_t level = 1; level < hierarchy.level_count; ++level) {
      // A level that has no maximum yet has none in the target either.
      if (hierarchy.MaxValue(level) > 0) Check(target->put_HierarchyMaxValue(level, hierarchy.MaxValue(level)));
      Check(target->put_HierarchyNumTransitions(level, hierarchy.NumTransitions(level)));
    }
    Check(target->put_ResetHierarchyRangesOnBind(hierarchy.reset_ranges_on_bind));
    Check(Require<IRZSolverDefinitionImpl>(target)->put_AttributeParameterValues(definition_.parameter_values));
    Check(Require<IRZSolverOverrides>(target)->put_SolverOverrides(definition_.overrides));
  });
}

HRESULT RZSolver::GetOutputAttributeFieldNames(IRZContext* context, TraversalFields* fields) {
  return context ? Give(fields, TraversalFields{}) : E_INVALIDARG;
}

HRESULT RZSolver::Solve(IRZContext* context, Messages* messages, TrackCancel* cancel, bool* partial) {
  // Clears what an earlier call left on this thread, so that its text is not taken for this
  // solve's.
  SetErrorInfo(std::nullopt);
  return Guard([&] {
    // An internal solver must see the build that its owner sees.
    const Ref<NetworkDataset> network = context && !owner_ ? Get(context, &IRZContext::get_NetworkDataset) : nullptr;
    // A null context gets this far with a null network; RunSolve then answers with its own error.
    return RunTransactionInSnapshotIsolationMode(network, [&] { return RunSolve(context, messages, cancel, partial); });
  });
}

HRESULT RZSolver::RunSolve(IRZContext* context, Messages* messages, TrackCancel* cancel, bool* partial) {
  if (!context) return Fail(solver_error::kNullContext, Message::NullContext);
  if (!messages) return Fail(solver_error::kNullMessages, Message::NullMessages);
  if (!partial) return Fail(solver_error::kNullPartialFlag, Message::NullPartialFlag);
  *partial = false;
  // Both outcomes notify through this interface, so it is obtained before any work starts.
  const Ref<IRZContextEdit> edit = As<IRZContextEdit>(context);
  if (!edit) return Fail(E_INVALIDARG, Message::InvalidArgument);

  const int32_t located_on = definition_.network_build_hash;
  // Set only once the inputs are prepared; it decides whether a failed solve also reports
  // completion.
  bool searched = false;
  const HRESULT code = Guard([&] {
    try {
      // Lives inside the try block, so the session is gone before a catch clause or a notification
      // runs.
      SolveSession session(*this, *context, messages, cancel);
      PrepareSolveInputs(session);
      searched = true;
      Search(session);
      *partial = session.IsPartial();
    } catch (const HrException& failure) {
      // A cancel of the solve reads the same in whichever step it lands. A wait for another process's lock that was
      // given up at the cancel of another thread's call keeps its own text: this solve was not cancelled.
      if (failure.Code() == E_ABORT && (!IsLockWaitCancelled() || IsCancelled(cancel)))
        throw HrException(E_ABORT, Message::SolveCancelled);
      throw;
    } catch (const std::bad_alloc&) {
      throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    } catch (const std::system_error& error) {
      // A thread that cannot start for want of memory for its stack.
      if (error.code() != std::errc::resource_unavailable_try_again) throw;
      throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    }
  });
  // Has a guard of its own, because the first one has ended. If notifying fails, that code is
  // returned and the steps below are skipped.
  if (Succeeded(code)) return Guard([&] { NotifySolved(*context, *edit); });

  // Puts back the hash from before the solve, so that a failed one leaves no other value in the
  // definition.
  definition_.network_build_hash = located_on;
  // The notifications below may set error info of their own; the caller should still read why the
  // solve failed.
  const PreserveErrorInfo preserved;
  edit->ContextChanged();
  if (searched) edit->SolveCompleted();
  return code;
}

void RZSolver::Search(SolveSession& session) {
  try {
    const Stopwatch::Lap lap(session.metrics().total);
    InternalSolve(session);
    // Reached only when the search succeeds, so after a failure the figures of the last successful
    // search remain.
    statistics_ = StatisticsOf(session.metrics());
  } catch (const rz::Err& error) {
    HrException failure = EngineFailure(error);
    // A cancel is no error message; RunSolve gives it its text. Other engine failures are reported
    // here and still thrown on.
    if (failure.Code() != E_ABORT) session.messages().AddError(0, failure.GetErrorDescription());
    throw failure;
  }
}

template <class Work>
void RZSolver::InSession(IRZContext* context, Messages* messages, TrackCancel* cancel, Work work) {
  if (!context) throw HrException(E_INVALIDARG, Message::InvalidArgument);
  // Work that joins a running session uses that session's messages and cancel tracker, not the
  // ones passed in.
  if (session_ && &session_->context() == context) return work(*session_);
  SolveSession session(*this, *context, messages, cancel, NetworkDataset::LiveTraffic::kKeep);
  work(session);
}

// The caller gets a copy, which it may change.
HRESULT RZSolver::PrepareForwardStar(IRZContext* context, bool forward, Messages* messages, TrackCancel* cancel,
                                     Ref<ForwardStar>* forward_star) {
  // A null context passes this check on purpose of order: InSession rejects it before the work
  // would write to `forward_star`.
  if (context && !forward_star) return Fail(E_POINTER, Message::InvalidPointer);
  return Guard([&] {
    InSession(context, messages, cancel, [&](SolveSession& session) {
      *forward_star = Make<ForwardStar>(session.forward_star());
      (*forward_star)->SetForward(forward);
    });
  });
}

HRESULT RZSolver::CreateNavigator(IRZContext* context, Ref<IRZNavigator>* navigator) {
  return Guard([&] {
    Check(Give(navigator, nullptr));
    InSession(context, nullptr, nullptr, [&](SolveSession& session) {
      // Goes through InSession again for the same context and yields a copy, so the U-turn policy
      // set next does not reach the session's own star.
      const Ref<ForwardStar> star = Get(this, &RZSolver::PrepareForwardStar, context, true, nullptr, nullptr);
      star->SetUTurnPolicy(UTurnPolicy::kNever);
      const Ref<IRZNavigator> made = Create<IRZNavigator>(CLSID_RZNavigator);
      // The caller's pointer is set only after this succeeds; until then it stays null.
      Check(made->Initialize(star, session.impedance().id, kMaxNavigatorDeviation));
      *navigator = made;
    });
  });
}

}  // namespace kovu
