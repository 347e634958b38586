/*
 * Binds the route solver's properties to the framework and starts its solves. The settings live in
 * one struct, which the property methods, the document settings and the stream settings all draw
 * on, so a new property usually has to be added to each of these. Binding a context may change the
 * setting for the traversal result, and a solve on the runtime may change it again. The search
 * itself is left to route::SolveContext.
 */
#include "travexor/solvers/route/route_solver.h"

#include "travexor/base/enum_names.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/route_index_solve.h"
#include "travexor/solvers/framework/solver_output.h"
#include "travexor/solvers/route/messages.h"
#include "travexor/solvers/route/route_solve.h"
#include "travexor/solvers/route/stops/stop_loader.h"

namespace kovu {
namespace {

// Designated initializers have to follow the order in which SolverTraits declares its members, so
// a new trait goes in at its declared place.
const SolverTraits kTraits{.kind = SolverKind::kRoute,
                           .routes = RouteFamily::kStopSequence,
                           .name = L"Route Solver",
                           .display_name = Message::RouteSolverName,
                           .schema = RouteSchema,
                           .output_class = kRoutesClass,
                           .stream_versions = {{.common = 0, .written_from = 1},
                                               {.common = 1},
                                               {.common = 2, .written_from = 2},
                                               {.common = 3, .written_from = 4},
                                               {.common = 5, .written_from = 100}},
                           .has_time_fields = true,
                           .lends_time_of_day = true,
                           .traversal = SolverTraits::Traversal::kKept};

}  // namespace

RZRouteSolver::RZRouteSolver(RZSolver* owner) : Implements(kTraits, /*enabled=*/false, owner) {}

// Replacing the whole struct also brings back the defaults of the two switches that have no entry
// in the document settings: the route index is allowed again, and costs follow the time of day
// again.
void RZRouteSolver::ResetProperties() {
  RZSolverWithDirections::ResetProperties();
  settings_ = {};
}

HRESULT RZRouteSolver::get_ResultKindKeyword(std::wstring* keyword) {
  return Give(keyword, settings_.find_best_sequence ? L"rztsproute" : L"rzsimpleroute");
}

HRESULT RZRouteSolver::EstimateOutputCount(IRZContext* context, int32_t* count) {
  return Guard([&] {
    // Set before the lookup, so that the count stays -1 when the context has no Stops class.
    Out(count) = -1;
    if (const Ref<Table> stops = GetContextClassTable(context, kStopsClass)) *count = route::CountRoutes(*stops);
  });
}

HRESULT RZRouteSolver::GetOutputAttributeFieldNames(IRZContext* context, TraversalFields* fields) {
  if (!context) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Guard([&] {
    Out(fields) = {};
    // The fields stay empty only when neither a traversal result nor shapes are wanted. With
    // create_traversal_result off and straight lines chosen, WritesShapes still holds, so the
    // schema is built.
    if (!settings_.KeepsTraversal()) return;
    RZSolverOutput output;
    output.PrepareOutput(context, nullptr, {});
    *fields = output.BuildTraversalResultSchema(RZSolverOutput::CreateRouteIDFieldSet());
  });
}

HRESULT RZRouteSolver::put_TimeOfDayUsage(TimeOfDayUsage usage) {
  if (usage == TimeOfDayUsage::kEndTime) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return RZSolverWithDirections::put_TimeOfDayUsage(usage);
}

// While no time is used this answers kNone, but the stored value is left alone and shows again
// once a time is used.
HRESULT RZRouteSolver::get_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage* usage) {
  return Give(usage, time_.IsUsed() ? time_.synchronize : DateTimeSynchronizeUsage::kNone);
}

HRESULT RZRouteSolver::ClearRouteStartTimes() {
  start_times_.entries.clear();
  return S_OK;
}

// Names are not checked for duplicates. A lookup takes the first match, so after adding "North"
// with 0.25 and "North" with 0.5, the route starts at 0.25. To replace an entry, clear the list
// and add the entries anew.
HRESULT RZRouteSolver::AddRouteStartTime(std::wstring_view route, double start_time, int32_t value) {
  if (route.empty()) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Guard([&] { start_times_.entries.push_back({std::wstring(route), start_time, value}); });
}

HRESULT RZRouteSolver::SetStartTimeParts(int32_t weekday, double date, double fraction) {
  return Modify([&] { time_.time_of_day = ComposeTimeValue({weekday, date, fraction}); });
}

HRESULT RZRouteSolver::RunRouteIndexCheck() {
  return Guard([&] { return CheckRouteIndexCompatibility(*this, settings_.use_time_windows); });
}

void RZRouteSolver::InternalSolve(SolveSession& session) {
  // Set before the solve reads its settings. The change is made to the solver's own setting and
  // not to a copy, so it still holds after the solve.
  if (session.UseRuntime()) settings_.create_traversal_result = true;
  route::SolveContext(*this, session);
}

// Shared by the document and the stream settings: a switch added here turns up in both.
Settings RZRouteSolver::Switches() {
  return {{L"FindBestSequence", settings_.find_best_sequence},
          {L"PreserveFirstStop", settings_.preserve_first_stop},
          {L"PreserveLastStop", settings_.preserve_last_stop},
          {L"UseTimeWindows", settings_.use_time_windows},
          {L"CreateTraversalResult", settings_.create_traversal_result}};
}

// The setting is a plain yes or no over the usage enum, and writing yes selects kStartTime. Both
// lambdas hold `this`, so the setting must not outlive the solver.
Setting RZRouteSolver::UseStartTimeSetting() {
  return {L"UseStartTime", VT_BOOL, [this] { return Variant(time_.IsUsed()); },
          [this](const Variant& use) { time_.usage = UsageOf(use.ToBool()); }};
}

Settings RZRouteSolver::DocumentSettings() {
  Settings settings = Switches();
  settings.insert(settings.end(), {{L"OutputLines", settings_.output_lines, kOutputLineEnumNames},
                                   UseStartTimeSetting(),
                                   {L"StartTime", time_.time_of_day},
                                   {L"TimeOfDayIsUTC", time_.is_utc},
                                   {L"DateTimeSynchronizeUsage", time_.synchronize, kDateTimeSynchronizeEnumNames},
                                   {L"InputDateTimeFieldsAreUTC", time_.input_fields_are_utc}});
  return settings;
}

RZRouteSolver::StreamLayout RZRouteSolver::StreamSettings(StreamVersions versions) {
  Settings properties;
  // The same switches as in the document settings, each passed on in its short form.
  for (const Setting& setting : Switches()) properties.push_back(setting.AsShort());
  properties.insert(properties.end(), {LineShapeProperty(L"RoutesShape", settings_.output_lines, versions),
                                       Setting(L"TimeOfDayIsUTC", time_.is_utc).Optional(),
                                       Setting(L"InputDateTimeFieldsAreUTC", time_.input_fields_are_utc).Optional()});
  return {std::move(properties),
          {Setting(L"StartTime", time_.time_of_day).Since(1), UseStartTimeSetting().Since(1),
           Setting::Code(L"DateTimeSynchronizeUsage", time_.synchronize).Since(4)}};
}

void RZRouteSolver::OnContextBound(IRZContext& context, const NetworkDescription* network) {
  RZSolverWithDirections::OnContextBound(context, network);
  // Without a dataset the setting keeps its value. With one, it becomes the opposite of the
  // runtime flag: a flag that is on turns the traversal result off here, until InternalSolve turns
  // it on for a session that uses the runtime.
  const Ref<NetworkDataset> dataset = Get(context, &IRZContext::get_NetworkDataset);
  if (dataset) settings_.create_traversal_result = !ReadUseRuntimeFlag(dataset, definition_.overrides);
}

}  // namespace kovu
