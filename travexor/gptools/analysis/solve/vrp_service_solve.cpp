/*
 * Takes a vehicle-routing or last-mile analysis through one service job, from reading the layer to
 * writing the results back. The state's constructor gathers the layer's tables and travel mode,
 * and RunVRPServiceSolve then reads the connection and the task's parameters, builds the request,
 * runs the job and copies its outputs. State and connection carry the data between these steps, so
 * their order is fixed. A small table keyed by solver kind picks the functions that build the
 * request and copy the results.
 */
#include "travexor/gptools/analysis/solve/vrp_service_solve.h"

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/network_description.h"
#include "platform/network/travel_mode.h"
#include "platform/store/table.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/helpers/messages.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_record_sets.h"
#include "travexor/gptools/helpers/service_results.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/layer/class_kinds.h"
#include "travexor/schema/messages.h"

namespace kovu {
namespace {

// A parameter that the solver kind does not list stands for a class of its own name, so the result
// is the parameter name itself.
std::wstring ClassOfParameter(SolverKind kind, std::wstring_view parameter) {
  for (const ServiceRecordSetClass& entry : RoutingServiceKindOf(kind).record_set_classes)
    if (entry.parameter == parameter) return std::wstring(entry.class_name);
  return std::wstring(parameter);
}

/// How each fleet kind builds the request of its job and copies the job's results back.
struct FleetJob {
  SolverKind kind;
  void (*build)(VRPServiceSolveState&, Messages*);
  void (*copy)(VRPServiceSolveState&, const ServiceConnectionContext&);
};

// Success is taken from the final status of the job, where the vehicle-routing copy looks for a
// "solve_succeeded" output instead.
void CopyLastMileJobResults(VRPServiceSolveState& state, const ServiceConnectionContext& connection) {
  state.job_succeeded = connection.final_status == gp::JobStatus::kSucceeded;
  CopyLastMileDeliveryServiceResults(state, connection);
}

constexpr FleetJob kFleetJobs[] = {
    {SolverKind::kVRP, BuildVRPTaskParameters, CopyVRPServiceResults},
    {SolverKind::kLastMileDelivery, BuildLastMileDeliveryTaskParameters, CopyLastMileJobResults},
};

// Gives null for any solver kind outside the table; callers turn that into an error of their own.
const FleetJob* FleetJobOf(SolverKind kind) {
  const auto found = std::ranges::find(kFleetJobs, kind, &FleetJob::kind);
  return found == std::end(kFleetJobs) ? nullptr : found;
}

bool IsRecordSetType(std::wstring_view data_type) {
  return EqualsNoCase(data_type, L"GPFeatureRecordSetLayer") || EqualsNoCase(data_type, L"GPRecordSet");
}

// The direction may be text or a number: "input" in any case, "0" and 0 mean input, and so does a
// missing direction. Anything else, such as 1 or a JSON null, counts as output.
bool IsInput(const Json& parameter) {
  const Json* direction = parameter.Find(L"direction");
  if (!direction) return true;
  if (direction->IsString()) return EqualsNoCase(direction->AsString(), L"Input") || direction->AsString() == L"0";
  return direction->IsNumber() && direction->AsInt64() == 0;
}

void Show(ServiceConnectionContext& connection, std::wstring_view text) {
  if (connection.progressor) connection.progressor->SetMessage(text);
}

/// Runs `step`; a failure adds the error `number` to `messages`, when given, and is passed on.
template <class Step>
void Reported(Messages* messages, int32_t number, Step&& step) {
  try {
    step();
  } catch (const HrException& error) {
    // An error without a description gets a stock text, so the message is not left blank.
    if (messages) {
      std::wstring description = error.GetErrorDescription();
      if (description.empty()) description = std::wstring(Message::NoSource.text);
      messages->Add(gp::Error(number, std::to_wstring(error.Code()), description));
    }
    // A bare rethrow passes on the original exception, so the caller still sees its code.
    // Exceptions of other types go through without a message.
    throw;
  }
}

// Collects one table per class name of the context. A class for which no table is found is left
// out, and GetLocalTable throws if it is asked for later.
void ReadLocalTables(VRPServiceSolveState& state) {
  const Ref<INamedSet> classes = Get(state.context, &IRZContext::get_Classes);
  if (!classes) return;
  const int32_t count = Get(classes, &INamedSet::get_Count);
  for (int32_t i = 0; i < count; ++i) {
    const std::wstring name = Get(classes, &INamedSet::get_Name, i);
    if (name.empty() || state.local_tables.contains(name)) continue;
    // The layer's own table takes precedence; the context's class is only the fallback.
    Ref<Table> table = state.layer->FindClassTable(name);
    if (!table) table = As<Table>(Get(classes, &INamedSet::get_Item, i));
    if (table) state.local_tables.emplace(name, std::move(table));
  }
}

void ReadTravelModeAttributes(VRPServiceSolveState& state) {
  const Ref<NetworkDescription> network = state.layer->GetNetworkElement();
  if (!state.travel_mode || !network) return;
  const TravelModeAttributeUnits attributes = ReadTravelModeAttributeUnits(*state.travel_mode, *network);
  if (!attributes.distance.empty()) state.distance_attribute = {attributes.distance, attributes.distance_units};
  if (!attributes.time.empty()) state.time_attribute = {attributes.time, attributes.time_units};
}

/// The task's parameters into the state: outputs by place, inputs with their values and prepared record sets.
void ReadTaskParameters(VRPServiceSolveState& state, const ServiceConnectionContext& connection) {
  if (!connection.task_parameters || !connection.task_parameters->IsArray()) return;
  size_t output = 0;
  for (const Json& parameter : connection.task_parameters->items()) {
    const std::wstring name = parameter.Get<std::wstring>(L"name");
    if (!IsInput(parameter)) {
      // An output without a name still advances the count, because places must line up with the
      // job's results. With an unnamed output followed by "out_routes", the latter gets place 1.
      // Inputs do not count.
      if (!name.empty()) state.output_parameters.try_emplace(name, output);
      ++output;
      continue;
    }
    if (name.empty()) continue;
    const Json* value = parameter.Find(L"defaultValue");
    // A parameter without a default is stored as an empty Json, so that later lookups find an
    // entry instead of throwing.
    state.parameter_values.try_emplace(name, value ? *value : Json());
    std::wstring class_name;
    if (IsRecordSetType(parameter.Get<std::wstring>(L"dataType"))) {
      class_name = ClassOfParameter(connection.solver_kind, name);
      const auto local = state.local_tables.find(class_name);
      Ref<Table> record_set = PrepareServiceRecordSet(
          parameter, local == state.local_tables.end() ? nullptr : local->second.get(), class_name);
      // Record sets are kept by class name, not by parameter name. The pair added to the inputs
      // below ties the two together for JobInputs.
      state.service_record_sets.try_emplace(class_name, std::move(record_set));
    }
    state.inputs.emplace_back(name, std::move(class_name));
  }
}

// Must run after the request is built, since it serializes the record sets and values as they
// stand at that moment. The inputs keep the order in which the task declares them.
std::vector<gp::JobInput> JobInputs(const VRPServiceSolveState& state) {
  std::vector<gp::JobInput> inputs;
  for (const auto& [name, class_name] : state.inputs) {
    if (!class_name.empty()) {
      inputs.push_back({name, gp::RecordSetToJson(*state.GetServiceRecordSet(class_name))});
    } else if (const auto value = state.parameter_values.find(name); value != state.parameter_values.end()) {
      inputs.push_back({name, value->second});
    }
  }
  return inputs;
}

// Sorts each result into a record set, a file location or both, under its output name. Results are
// found by the places counted in ReadTaskParameters, and an output beyond the end of the results
// is skipped.
void ReadJobOutputs(VRPServiceSolveState& state, const ServiceConnectionContext& connection) {
  for (const auto& [name, place] : state.output_parameters) {
    if (place >= connection.job_results.size()) continue;
    const gp::JobOutput& output = connection.job_results[place];
    if (output.table) {
      // An entry that already has this name is kept, since try_emplace does not overwrite.
      state.service_record_sets.try_emplace(name, output.table);
    } else if (output.value.IsObject() && output.value.Has(L"fields")) {
      // Services name their outputs' types as their tasks do ("GPRecordSet" and the like); the value tells.
      state.service_record_sets.try_emplace(name, gp::RecordSetFromJson(output.value));
    }
    if (!output.file_url.empty()) state.output_file_urls.try_emplace(name, output.file_url);
  }
}

}  // namespace

VRPServiceSolveState::VRPServiceSolveState(AnalysisMapLayer* solved) : today(LocalDate::Today()) {
  if (!solved) throw HrException(E_INVALIDARG, L"layer cannot be null");
  layer = solved;
  context = &layer->Context();
  solver = Get(context, &IRZContext::get_Solver);
  settings = As<IRZSolverDefinition>(solver);
  // A solver without these settings leaves a state with neither context nor solver. Construction
  // still succeeds, and BuildVRPServiceRequest is where such a state is refused.
  if (!settings) {
    context.reset();
    solver.reset();
    return;
  }
  if (const auto modes = As<IRZSolverTravelModeDefinition>(solver))
    travel_mode = Get(modes, &IRZSolverTravelModeDefinition::get_AppliedTravelMode);
  ReadLocalTables(*this);
  // Needs the travel mode read just above; without one, the distance and time attributes stay as
  // they were.
  ReadTravelModeAttributes(*this);
}

// Returns a pointer into the state, so a change made through it goes out with the request. A
// missing parameter gives null if `optional` is set and throws otherwise.
Json* VRPServiceSolveState::GetServiceParameterValue(std::wstring_view name, bool optional) {
  const auto found = parameter_values.find(name);
  if (found != parameter_values.end()) return &found->second;
  if (optional) return nullptr;
  throw HrException(E_UNEXPECTED, Message::ServiceParameterMissing(name));
}

const Ref<Table>& VRPServiceSolveState::GetLocalTable(std::wstring_view class_name) const {
  const auto found = local_tables.find(class_name);
  if (found == local_tables.end()) throw HrException(E_UNEXPECTED, Message::LocalTableMissing(class_name));
  return found->second;
}

// The same map holds the prepared inputs under their class names and, once the job has run, its
// outputs under their parameter names.
const Ref<Table>& VRPServiceSolveState::GetServiceRecordSet(std::wstring_view name) const {
  const auto found = service_record_sets.find(name);
  if (found == service_record_sets.end()) throw HrException(E_UNEXPECTED, Message::ServiceParameterMissing(name));
  return found->second;
}

void BuildVRPServiceRequest(VRPServiceSolveState& state, Messages* messages) {
  if (!state.solver || !state.settings || !state.context)
    throw HrException(E_UNEXPECTED, L"The layer has no solver to build a request from.");
  const FleetJob* job = FleetJobOf(GetSolverKind(state.solver.get()));
  if (!job) throw HrException(E_UNEXPECTED, L"The layer's solver is neither a vehicle-routing nor a last-mile solver.");
  job->build(state, messages);
}

// Guard turns an exception from any step into the returned HRESULT. Connecting, building and
// copying each add their own error message first, while the job runner is handed `messages` to
// report for itself.
HRESULT RunVRPServiceSolve(VRPServiceSolveState& state, ServiceConnectionContext& connection, Messages* messages,
                           const ServiceJobRunner& run_job) {
  return Guard([&] {
    Show(connection, Message::PreparingNetworkAnalysis);
    state.cancel = connection.cancel;
    state.messages = connection.messages;
    Reported(messages, gp::msg::kServiceNotConnected, [&] { ReadVRPServiceConnection(connection); });
    ReadTaskParameters(state, connection);
    Reported(messages, gp::msg::kServiceRequestNotBuilt, [&] { BuildVRPServiceRequest(state, messages); });

    Show(connection, Message::ExecutingNetworkAnalysis);
    Check(run_job(connection, JobInputs(state), messages));

    Show(connection, Message::ProcessingResults);
    if (!connection.has_job_results) throw HrException(E_UNEXPECTED, L"The job left no results.");
    // The copy step below looks its tables and files up by name, so the outputs have to be sorted
    // into the state first.
    ReadJobOutputs(state, connection);
    Reported(messages, gp::msg::kServiceResultsNotCopied, [&] {
      const FleetJob* job = FleetJobOf(connection.solver_kind);
      if (!job) throw HrException(E_UNEXPECTED, L"Only vehicle routing and last-mile delivery run as such a job.");
      job->copy(state, connection);
    });
    Show(connection, Message::NetworkAnalysisDone);
  });
}

}  // namespace kovu
