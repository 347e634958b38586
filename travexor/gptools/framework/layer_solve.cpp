/*
 * Solves analysis layers inside edit scopes and looks after what surrounds a solve: the solver's
 * time of day, messages, symbology and the cached result. SolveLayerContext is the plain form that
 * returns failures as codes, while SolveLayerInEditSession serves a running tool, with cancelling,
 * clock and reports. Both open scopes on the context's classes before solving and end them through
 * SaveEdits; scopes that are dropped instead undo the solve's rows. AfterSolvingAgain then ties
 * the kept result to the success of the work that follows.
 */
#include "travexor/gptools/framework/layer_solve.h"

#include "platform/com/ole_date.h"
#include "platform/framework/time_zone.h"
#include "travexor/base/value_text.h"
#include "travexor/context/named_set.h"
#include "travexor/gptools/framework/layer_data.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/gptools/helpers/solve_messages.h"
#include "travexor/interfaces/gp_layer.h"
#include "travexor/interfaces/solver_kinds.h"

namespace kovu {
namespace {

namespace msg = gp::msg;
using TimeSettings = IRZTimeAwareSolverSettings;

/// A time of day that lags by less is kept, so that solves in quick succession agree.
constexpr double kClockSlackDays = 30.0 / kSecondsPerDay;

/// Null unless the solver uses a time of day.
Ref<TimeSettings> TimeSettingsInUse(IRZSolver& solver) {
  const Ref<TimeSettings> settings = As<TimeSettings>(&solver);
  return settings && Get(settings, &TimeSettings::get_TimeOfDayUsage) != TimeOfDayUsage::kNotUsed ? settings : nullptr;
}

// A solver that has no such setting counts as kNone, so its time of day is never moved to the
// clock.
DateTimeSynchronizeUsage ClockOf(IRZSolver& solver) {
  const auto definition = As<IRZDateTimeSynchronizeSolverDefinition>(&solver);
  return definition ? Get(definition, &IRZDateTimeSynchronizeSolverDefinition::get_DateTimeSynchronizeUsage)
                    : DateTimeSynchronizeUsage::kNone;
}

// The scope on the context's first class comes before those of the output classes. If one cannot
// be opened, those already in the vector go with it and the caller gets one tool error, whatever
// the cause.
EditScopes BeginEditing(IRZContext& context) {
  const Ref<Table> target = GetContextEditTarget(context);
  EditScopes scopes;
  try {
    scopes.emplace_back(*target);
    BeginClassEditScopes(context, scopes);
  } catch (const HrException&) {
    throw gp::ToolError(msg::kCannotStartEditing);
  }
  return scopes;
}

// A failure to save becomes messages and is not thrown, so the caller goes on with the solve's own
// code. The error information is held first, because saving may replace it and ReportSolveResult
// appends the solver's text afterwards.
void SaveEdits(EditScopes& scopes, Messages& messages) {
  const PreserveErrorInfo solve_error;
  try {
    EndEditScopes(scopes);
  } catch (const HrException& failure) {
    messages.Add(gp::Error(msg::kCannotSaveEdits));
    gp::ReportFailure(failure, messages);
  }
}

void AskForTraversalResult(IRZSolver& solver) {
  if (const auto kind = As<IRZSolverKind>(&solver)) Check(kind->KeepTraversalResult());
}

}  // namespace

// A null or invalid layer gives S_FALSE, which is a success code, so a caller that must have a
// solve has to check the layer itself, as GetDirectionsContext does. Exceptions inside come back
// as codes through Guard.
HRESULT SolveLayerContext(AnalysisMapLayer* layer, Messages* messages) {
  if (!layer || !layer->IsValid()) return S_FALSE;
  return Guard([&] {
    IRZContext& context = layer->Context();
    EditScopes scopes = BeginEditing(context);
    const Ref<IRZSolver> solver = Require<IRZSolver>(Get(context, &IRZContext::get_Solver));
    AskForTraversalResult(*solver);
    bool partial = false;
    const HRESULT code = solver->Solve(&context, messages, nullptr, &partial);
    // Runs whether or not the solve succeeded. Without the caller's messages a temporary object
    // takes them, and it lives until this call ends.
    SaveEdits(scopes, messages ? *messages : *Make<Messages>());
    if (Succeeded(code)) {
      layer->RefreshSymbology();
      PutCachedLayerResult(*layer, context);
    }
    return code;
  });
}

// Class events are off only while the solver runs. They are turned on again before the code is
// looked at, so a failed or aborted solve does not leave them off, and the result of turning them
// on is ignored in favour of the solve's code.
HRESULT SolveWithoutClassEvents(IRZSolver& solver, IRZContext& context, gp::Execution& run) {
  const Ref<IRZContextImpl> classes = Require<IRZContextImpl>(&context);
  bool partial = false;
  Check(classes->put_SuppressClassEvents(true));
  const HRESULT code = solver.Solve(&context, &run.messages, &run.track_cancel, &partial);
  const PreserveErrorInfo solve_error;
  classes->put_SuppressClassEvents(false);
  if (code == E_ABORT) Require<IRZContextEdit>(&context)->ContextChanged();
  // A partial solution is worth a warning only when the solve succeeded; otherwise its failure is
  // what gets reported.
  if (partial && Succeeded(code)) run.messages.Add(gp::Warning(msg::kPartialSolution));
  return code;
}

HRESULT SolveLayerInEditSession(AnalysisMapLayer& layer, const gp::Value& output, gp::Execution& run) {
  if (!Is<IGPRZLayer>(&output)) throw gp::ToolError(msg::kNotAnAnalysisLayer);
  IRZContext& context = layer.Context();
  EditScopes scopes = BeginEditing(context);
  const Ref<IRZSolver> solver = Require<IRZSolver>(Get(context, &IRZContext::get_Solver));
  AskForTraversalResult(*solver);
  // The clock is set before the report, so that the message names the time that the solve really
  // uses.
  const std::optional<double> previous_time = SynchronizeSolverTimeOfDay(*solver);
  ReportSolverTimeOfDay(*solver, run.messages);
  Check(Require<IRZSolverDefinition>(solver)->put_IgnoreInvalidLocations(true));

  const HRESULT code = SolveWithoutClassEvents(*solver, context, run);
  // After an abort the scopes are not ended, so leaving this function undoes what the solver had
  // written.
  if (code != E_ABORT) SaveEdits(scopes, run.messages);
  ReportSolveResult(code, run.messages, SolveFailure::kFailsTheTool, ErrorDetail::kAppendSolversText);
  // previous_time is set only when the solver follows the clock. With 09:00 stored and a solve
  // that fails at 14:00, the solver goes back to 09:00.
  if (Failed(code) && previous_time) Require<TimeSettings>(solver)->put_TimeOfDay(*previous_time);
  if (code == E_ABORT) return code;
  layer.RefreshSymbology();
  // Unlike in SolveLayerContext, this does not depend on the code being a success: whatever result
  // the context now has, even none, replaces the cached one.
  PutCachedLayerResult(layer, context);
  return code;
}

void AfterSolvingAgain(AnalysisMapLayer& layer, bool solved_again, const std::function<void()>& rest) {
  try {
    // A layer that cannot keep it is solved again by the next tool, which is only slower.
    if (solved_again) (void)Guard([&] { KeepLayerResult(layer, layer.Context()); });
    rest();
  } catch (...) {
    // If the rest fails, the result just kept is marked as outdated, and RestoreLayerResult then
    // declines it. Guard swallows a failure in doing so, so that the exception of the rest is the
    // one that goes on.
    if (solved_again) (void)Guard([&] { InvalidateKeptResult(layer); });
    throw;
  }
}

Ref<Table> GetContextEditTarget(IRZContext& context) {
  const auto classes = MembersOf<Table>(Get(context, &IRZContext::get_Classes));
  if (classes.empty()) throw gp::ToolError(msg::kCannotStartEditing);
  return classes.front().object;
}

std::optional<double> SynchronizeSolverTimeOfDay(IRZSolver& solver) {
  using enum DateTimeSynchronizeUsage;
  const Ref<TimeSettings> settings = TimeSettingsInUse(solver);
  if (!settings || (ClockOf(solver) != kNow && ClockOf(solver) != kMapDateAndTimeOfDay)) return std::nullopt;
  const OleDate now = Get(settings, &TimeSettings::get_TimeOfDayIsUTC) ? UtcNow() : LocalNow();
  const double previous = Get(settings, &TimeSettings::get_TimeOfDay);
  // The clock is written when it is behind the stored time or ahead by the slack or more. With
  // 10:00:00 stored, 10:00:20 changes nothing, while 10:00:40 and 09:59:59 are both written. The
  // previous time is returned in either case.
  if (now.days < previous || now.days - previous >= kClockSlackDays) Check(settings->put_TimeOfDay(now.days));
  return previous;
}

void WarnIfTimeHasNoZone(IRZSolver& solver, const NetworkSchema& network, Messages& messages) {
  if (TimeSettingsInUse(solver) && network.time_zone_attribute.empty()) {
    messages.Add(gp::Warning(msg::kNetworkHasNoTimeZones));
  }
}

void ReportSolverTimeOfDay(IRZSolver& solver, Messages& messages) {
  const Ref<TimeSettings> settings = TimeSettingsInUse(solver);
  if (!settings) return;
  const TimeOfDayUsage usage = Get(settings, &TimeSettings::get_TimeOfDayUsage);
  // Any usage in force other than a start or end time gets the general message.
  const int32_t number = usage == TimeOfDayUsage::kStartTime ? msg::kSolvingForStartTime
                         : usage == TimeOfDayUsage::kEndTime ? msg::kSolvingForEndTime
                                                             : msg::kSolvingForTimeOfDay;
  const DateTimeFormat format{.is_now = ClockOf(solver) == DateTimeSynchronizeUsage::kNow,
                              .is_utc = Get(settings, &TimeSettings::get_TimeOfDayIsUTC)};
  messages.Add(gp::Info(number, FormatDateTimeValue(Get(settings, &TimeSettings::get_TimeOfDay), format)));
}

}  // namespace kovu
