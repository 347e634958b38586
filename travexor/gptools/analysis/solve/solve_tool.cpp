#include "travexor/gptools/analysis/solve/solve_tool.h"

#include "platform/cartography/map.h"
#include "platform/com/class_registry.h"
#include "platform/framework/json.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/network_dataset.h"
#include "platform/store/errors.h"
#include "platform/store/workspace.h"
#include "travexor/base/solver_overrides_json.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/analysis/solve/directions_classes.h"
#include "travexor/gptools/analysis/solve/run_settings.h"
#include "travexor/gptools/analysis/solve/service_solve.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/gptools/framework/layer_solve.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/utilities.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/gptools/helpers/solve_messages.h"
#include "travexor/gptools/helpers/tool_steps.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/gp_values.h"
#include "travexor/interfaces/gp_layer.h"
#include "travexor/interfaces/vrp_result.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

bool HoldsError(const Messages& messages, size_t earlier) {
  const std::vector<GPMessage> all = messages.All();
  return std::ranges::any_of(all | std::views::drop(earlier), gp::IsError);
}

constexpr std::wstring_view kIgnoreInvalidLocations = L"IgnoreInvalidLocations";

/// The user's choice goes into the layer's value; without one the parameter takes the layer's.
void MatchInvalidLocationPolicy(gp::Parameter& ignore, IGPRZLayerImpl& layer) {
  const Ref<PropertySet> properties = Get(layer, &IGPRZLayerImpl::get_GenericProperties);
  if (!properties) return;
  if (ignore.altered) {
    properties->SetProperty(kIgnoreInvalidLocations, ignore.Bool());
    Check(layer.put_GenericProperties(properties));
    return;
  }
  const Variant stored = properties->GetProperty(kIgnoreInvalidLocations);
  if (!stored.IsEmpty()) ignore.Set(stored.TryBool().value_or(EqualsNoCase(stored.Text(), L"SKIP")));
}

void ProposeStoredOverrides(gp::Parameter& overrides, AnalysisMapLayer& layer) {
  const std::wstring stored = ToJsonText(Get(layer, &IRZContextSource::get_Definition).solver);
  if (!stored.empty()) overrides.SetText(stored);
}

/// Messages that pass on to `messages`, an error as a warning, so that it does not fail the run.
Ref<Messages> WithoutErrors(Messages& messages) {
  return Make<Messages>([&messages](GPMessage message) {
    if (message.severity == Severity::kError) message.severity = Severity::kWarning;
    messages.Add(std::move(message));
  });
}

/// The database cannot take the rows: it is full or held by another writer, or it refuses a row.
bool IsWriteFailure(HRESULT code) {
  return code == store_error::kStorage || code == store_error::kLocked || code == store_error::kInvalidValue;
}

/// A solve on an old build may use roads that are gone; it goes ahead, but says so.
void WarnIfNetworkIsStale(AnalysisMapLayer& layer, Messages& messages) {
  const Ref<NetworkDataset> dataset = layer.GetNetworkDataset();
  if (dataset && dataset->State() == NetworkState::kStale) messages.Add(gp::Warning(msg::kNetworkStale));
}

/// A service refuses what is too large only after the upload; this says so before. A network on this machine is
/// solved also when its build is old, with a warning.
void CheckBeforeSolve(AnalysisMapLayer& layer, bool on_service, Messages& messages) {
  if (on_service) {
    if (const std::optional<GPMessage> exceeded = CheckServiceLimits(layer)) throw gp::ToolError(*exceeded);
  } else {
    WarnIfNetworkIsStale(layer, messages);
  }
}

/// What a solve came to, and what of it the run keeps.
struct SolveOutcome {
  HRESULT solved = S_OK;
  HRESULT prepared = S_OK;    ///< Of the direction classes, before the solve.
  HRESULT described = S_OK;   ///< Of the directions, after it.
  bool solve_failed = false;  ///< The solve gave an error, which under CONTINUE is a warning.
  bool on_service = false;

  // Directions that cannot be made fail the run, but not the solve: the routes stay, without directions. A database
  // that cannot be written fails the solve too, as it would fail to save it.
  bool Writes() const { return !IsWriteFailure(solved) && !IsWriteFailure(prepared) && !IsWriteFailure(described); }
  // Under CONTINUE the solve's errors are warnings, so its own failure counts too.
  bool KeepsSolve() const { return Succeeded(solved) && !solve_failed && Writes(); }
  // A solver that fails keeps the statuses that its checks wrote, so that the rows at fault can be seen. A service
  // writes nothing of its checks: what a failed solve on it wrote is a copy of its results that broke off.
  bool KeepsRows() const { return KeepsSolve() || (Failed(solved) && Writes() && !on_service); }
};

/// The rows and the layer's settings are saved together, so a failure of either is the solve's.
HRESULT SaveSolve(AnalysisMapLayer& layer, IRZContext& context, std::optional<EditScope>& edit, RunSettings& settings,
                  const SolveOutcome& outcome, gp::Environment& environment) {
  if (outcome.solved == E_ABORT || outcome.described == E_ABORT) return E_ABORT;
  return Guard([&] {
    if (Failed(outcome.described)) EmptyDirectionsClasses(layer);
    KeepLayerResult(layer, context);
    edit->Commit();
    settings.Finish(Succeeded(outcome.solved));
    // The runner undoes a run that has failed, so the rows that are kept are saved here.
    if (outcome.KeepsRows()) environment.SaveMap();
  });
}

/// A save that failed fails the run: error 30009 with its reason, or the cancellation.
void FailForUnsavedSolve(HRESULT saved, IRZContext& context) {
  if (Failed(saved)) {
    const GPMessage failure = WithReason(gp::Error(msg::kCannotSaveEdits), saved);
    Require<IRZContextEdit>(&context)->ContextChanged();
    if (saved == E_ABORT) throw HrException(E_ABORT);
    throw gp::ToolError(failure, saved);
  }
}

}  // namespace

gp::Parameters GPRZSolve::ParameterInfo() const {
  const auto layer_type = Create<gp::DataType>(CLSID_GPRZLayerType);
  return {
      {kLayer, Message::InputAnalysisLayerParameter, layer_type},
      {kIgnoreInvalids, Message::IgnoreInvalidsParameter, gp::BooleanType(), gp::kOptional, L"true",
       gp::MakeBooleanDomain(L"SKIP", L"HALT")},
      {kTerminate, Message::TerminateOnSolveErrorParameter, gp::BooleanType(), gp::kOptional, L"true",
       gp::MakeBooleanDomain(L"TERMINATE", L"CONTINUE")},
      {kSimplification, Message::SimplificationToleranceParameter, gp::LinearUnitType(), gp::kOptional},
      {kOutput, Message::TravexorLayerParameter, layer_type, gp::kDerived},
      {kSucceeded, Message::SolveSucceededParameter, gp::BooleanType(), gp::kDerived, L"false"},
      {kOverrides, Message::OverridesParameter, gp::StringType(), gp::kOptional},
  };
}

void GPRZSolve::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  gp::ValidateParameters(parameters, environment);
  if (parameters.HasError()) return;
  const auto layer = As<AnalysisMapLayer>(gp::DecodeLayer(*parameters[kLayer].value, environment));
  if (!layer) return parameters[kLayer].SetError(msg::kNotAnAnalysisLayer);

  parameters[kOutput].CopyValue(parameters[kLayer]);
  MatchInvalidLocationPolicy(parameters[kIgnoreInvalids], *Require<IGPRZLayerImpl>(parameters[kOutput].value));
  if (const auto tolerance = parameters[kSimplification].Distance(); tolerance && tolerance->distance <= 0) {
    parameters[kSimplification].SetError(msg::kMustBePositive);
  }

  gp::Parameter& overrides = parameters[kOverrides];
  if (!overrides.IsEmpty()) {
    std::wstring problem;
    try {
      if (!Json::Parse(overrides.Text()).IsObject()) problem = L"The text is not a JSON object";
    } catch (const HrException& error) {
      std::wstring reason = error.GetErrorDescription();
      if (reason.ends_with(L'.')) reason.pop_back();
      problem = Format(L"The text is not JSON ({})", reason);
    }
    if (!problem.empty()) overrides.message = {Severity::kWarning, 0, problem + L", so the solve has no overrides."};
  }
  if (!update_values) return;
  const bool layer_is_new = parameters[kLayer].TakeAltered();
  if (!overrides.TakeAltered() && layer_is_new && environment.run_mode != gp::RunMode::kScript) {
    ProposeStoredOverrides(overrides, *layer);
  }
}

void GPRZSolve::Execute(gp::Parameters& parameters, gp::Execution& run) {
  parameters[kSucceeded].Set(false);
  const Ref<AnalysisMapLayer> layer = RequireAnalysisLayer(*parameters[kLayer].value, run.environment);
  IRZContext& context = layer->Context();
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  const Ref<NetworkDescription> network = layer->GetNetworkElement();
  if (!solver || !network) throw gp::ToolError(msg::kLayerHasNoNetwork);
  SolveOutcome outcome{.on_service = network->IsService()};
  CheckBeforeSolve(*layer, outcome.on_service, run.messages);

  RunSettings settings(*solver);
  settings.Apply(context, {parameters[kIgnoreInvalids].Bool(), parameters[kSimplification].Distance(),
                           parameters[kOverrides].Text()});
  ReportSolverTimeOfDay(*solver, run.messages);
  WarnIfTimeHasNoZone(*solver, *network, run.messages);

  std::optional<EditScope> edit;
  RunStep(gp::Error(msg::kCannotStartEditing), [&] { edit.emplace(GetContextEditTarget(context)->GetWorkspace()); });
  outcome.prepared = PrepareDirections(*layer, *solver, run.messages);
  Check(Require<IRZContextEdit>(&context)->putref_Result(nullptr));
  Check(solver->UpdateContext(&context, network, nullptr));

  // Under CONTINUE the errors of the solve are warnings. Those of its directions are not: they fail the run under
  // either choice, which keeps the solved rows without directions.
  const bool terminate = parameters[kTerminate].IsEmpty() || parameters[kTerminate].Bool();
  const Ref<Messages> solve_messages = terminate ? Ref<Messages>(&run.messages) : WithoutErrors(run.messages);
  gp::Execution solve_run{run.environment, *solve_messages, run.track_cancel};
  const size_t solve_messages_start = run.messages.size();
  outcome.solved = outcome.on_service ? SolveOnService(*layer, solve_run, directions_engine_.get())
                                      : SolveWithoutClassEvents(*solver, context, solve_run);
  ReportSolveResult(outcome.solved, run.messages, terminate ? SolveFailure::kFailsTheTool : SolveFailure::kOnlyWarns,
                    ErrorDetail::kAppendSolversText);
  outcome.solve_failed = HoldsError(run.messages, solve_messages_start);
  if (!outcome.on_service && Succeeded(outcome.solved) && outcome.prepared == S_OK)
    outcome.described = WriteDirections(context, run);

  const HRESULT saved = SaveSolve(*layer, context, edit, settings, outcome, run.environment);
  // A run that fails is undone, and a later tool of this process must not describe the rows that it wrote.
  if (saved != E_ABORT && (Failed(saved) || !outcome.KeepsSolve())) (void)Guard([&] { InvalidateKeptResult(*layer); });
  FailForUnsavedSolve(saved, context);
  // A run that goes on past a failed solve undoes it too where its rows could not be written.
  if (!outcome.KeepsRows()) {
    run.environment.DiscardChanges();
    run.environment.GetMap().LeaveUnsaved();
  }
  parameters[kOutput].value = gp::MakeLayerValue(*layer);
  parameters[kSucceeded].Set(Succeeded(outcome.solved) && Succeeded(outcome.described));
}

HRESULT GPRZSolve::PrepareDirections(AnalysisMapLayer& layer, IRZSolver& solver, Messages& messages) {
  const auto directions = As<IRZSolverDirectionsDefinition>(&solver);
  if (!directions) return S_FALSE;
  EmptyDirectionsClasses(layer);
  if (!Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsEnabled)) return S_FALSE;

  if (!directions_engine_) directions_engine_ = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  if (!directions_output_) directions_output_ = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  const HRESULT code = Guard([&] { PrepareDirectionsFeatureClasses(layer, *directions_engine_, *directions_output_); });
  if (Failed(code)) messages.Add(WithReason(gp::Error(msg::kDirectionsFailed), code));
  return code;
}

HRESULT GPRZSolve::WriteDirections(IRZContext& context, gp::Execution& run) const {
  const Ref<IRZResult> result = Get(context, &IRZContext::get_Result);
  if (!result) {
    run.messages.Add(gp::Warning(msg::kDirectionsFailed));
    return S_FALSE;
  }
  const auto fleet = As<IRZVRPResult>(result);
  if (fleet && !Get(fleet, &IRZVRPResult::get_InternalRouteContext)) return S_FALSE;

  const HRESULT code = directions_engine_->GenerateContextDirections(nullptr, &context, &run.track_cancel,
                                                                     directions_output_, &run.messages);
  if (Failed(code) && code != E_ABORT) run.messages.Add(WithReason(gp::Error(msg::kDirectionsFailed), code));
  return code;
}

}  // namespace kovu
