#include "travexor/scripting/route/route_solver_object.h"

#include <algorithm>
#include <map>

#include "platform/framework/text.h"
#include "platform/geometry/geodesic.h"
#include "platform/geometry/geometry.h"
#include "platform/network/network_dataset.h"
#include "platform/store/cursor.h"
#include "platform/store/memory/in_memory_class_base.h"
#include "platform/store/table.h"
#include "travexor/gptools/analysis/solve/service_request.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/scripting/path_costs.h"
#include "travexor/scripting/class_codes.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/route/route_result_object.h"

namespace kovu {
namespace {

constexpr std::pair<RouteInput, const wchar_t*> kInputs[] = {
    {RouteInput::kStops, L"Stops"},
    {RouteInput::kBarriers, L"Barriers"},
    {RouteInput::kPolylineBarriers, L"PolylineBarriers"},
    {RouteInput::kPolygonBarriers, L"PolygonBarriers"},
};

}  // namespace

std::wstring GPRZRouteSolver::InputClassName(int32_t input_class) const { return ClassOfCode(kInputs, input_class); }

Ref<IRZSolver> GPRZRouteSolver::CreateSolver() const { return Create<IRZSolver>(CLSID_RZRouteSolver); }

IRZRouteSolver& GPRZRouteSolver::Route() const { return SolverAs<IRZRouteSolver>(); }

void GPRZRouteSolver::SetAnalysisDefaults() {
  Check(Route().put_FindBestSequence(false));
  Check(Route().put_PreserveFirstStop(false));
  Check(Route().put_PreserveLastStop(false));
  SetRouteDefaults();
  // A service sends the traversed elements only when asked, as an output of its own.
  return_edges_ = return_junctions_ = return_turns_ = !IsService();
  // A new context's stops are none that a solve has copied yet.
  if (context() != copies_context_.get()) {
    ForgetReturnToStartStops();
    copies_context_ = nullptr;
  }
}

void GPRZRouteSolver::AddServiceTaskParameters(TaskRequest& request) const {
  request.Set(L"Populate_Route_Edges", TaskValueKind::kBoolean, return_edges_);
  request.Set(L"Populate_Route_Junctions", TaskValueKind::kBoolean, return_junctions_);
  request.Set(L"Populate_Route_Turns", TaskValueKind::kBoolean, return_turns_);
}

HRESULT GPRZRouteSolver::get_FindBestSequence(bool* find) {
  return Guard([&] { Check(Route().get_FindBestSequence(find)); });
}
HRESULT GPRZRouteSolver::put_FindBestSequence(bool find) {
  return Guard([&] { Check(Route().put_FindBestSequence(find)); });
}
HRESULT GPRZRouteSolver::get_PreserveFirstStop(bool* preserve) {
  return Guard([&] { Check(Route().get_PreserveFirstStop(preserve)); });
}
HRESULT GPRZRouteSolver::put_PreserveFirstStop(bool preserve) {
  return Guard([&] { Check(Route().put_PreserveFirstStop(preserve)); });
}
HRESULT GPRZRouteSolver::get_PreserveLastStop(bool* preserve) {
  return Guard([&] { Check(Route().get_PreserveLastStop(preserve)); });
}
HRESULT GPRZRouteSolver::put_PreserveLastStop(bool preserve) {
  return Guard([&] { Check(Route().put_PreserveLastStop(preserve)); });
}

HRESULT GPRZRouteSolver::get_RouteShapeType(int32_t* shape) {
  if (!shape) return E_POINTER;
  return Guard([&] { *shape = static_cast<int32_t>(Get(&Route(), &IRZRouteSolver::get_OutputLines)); });
}

HRESULT GPRZRouteSolver::put_RouteShapeType(int32_t shape) {
  if (shape < 0 || shape > 3) return E_UNEXPECTED;
  return Guard([&] { Check(Route().put_OutputLines(static_cast<OutputLineType>(shape))); });
}

HRESULT GPRZRouteSolver::get_TimeZoneForTimeFields(int32_t* zone) { return GetTimeZoneForTimeFields(zone); }

HRESULT GPRZRouteSolver::put_TimeZoneForTimeFields(int32_t zone) { return PutTimeZoneForTimeFields(zone); }

HRESULT GPRZRouteSolver::Load(int32_t input_class, Table* input, IRZClassFieldMap* mappings, bool append,
                              int32_t row_limit) {
  const bool stops = input_class == static_cast<int32_t>(RouteInput::kStops);
  const auto count = [&] {
    const Ref<Table> table = stops ? FindAnalysisClass(L"Stops") : nullptr;
    return table ? table->RowCount() : 0;
  };
  const int64_t before = return_stops_added_ && append ? count() : 0;
  const HRESULT outcome = GPRZRouteAndDirectionsSolverBase::Load(input_class, input, mappings, append, row_limit);
  if (!stops || !return_stops_added_) return outcome;
  // Also a load that fails may have emptied the class, or kept the rows that it wrote before the failure.
  const HRESULT kept = Guard([&] {
    if ((!append && Succeeded(outcome)) || !ReturnToStartStopsRemain()) {
      ForgetReturnToStartStops();
    } else if (append && count() > before) {
      DeleteReturnToStartStops();
    }
  });
  return Failed(outcome) ? outcome : kept;
}

bool GPRZRouteSolver::CopiedIdsStand() const {
  const Ref<Table> stops = FindAnalysisClass(L"Stops");
  if (!stops || context() != copies_context_.get()) return false;
  // A class in memory gives the IDs of the copies again once it has been emptied, also by a load that failed or by
  // another object that works in the same context: rows of those IDs are others then.
  const Ref<InMemoryClassBase> in_memory = As<InMemoryClassBase>(stops);
  return !in_memory || in_memory->KeepsIdsOf(copies_run_, copies_last_);
}

bool GPRZRouteSolver::ReturnToStartStopsRemain() const {
  if (return_stops_.empty()) return true;
  const Ref<Table> stops = FindAnalysisClass(L"Stops");
  return CopiedIdsStand() &&
         std::ranges::all_of(return_stops_, [&](int64_t copy) { return stops->FindRow(copy) != nullptr; });
}

void GPRZRouteSolver::DeleteReturnToStartStops() {
  // The copies went in after the stops of their time; the next solve copies the first stops again, after the stops
  // added since, as it would have had they all come at once.
  const Ref<Table> stops = FindAnalysisClass(L"Stops");
  if (!stops) throw HrException(E_UNEXPECTED);
  stops->DeleteRows({.ids = return_stops_});
  if (const std::shared_ptr<InputOidMap> ids = InputOidsOf(L"Stops")) {
    for (const int64_t copy : return_stops_) ids->erase(static_cast<int32_t>(copy));
  }
  return_stops_.clear();
  return_stops_added_ = false;
}

void GPRZRouteSolver::ForgetReturnToStartStops() {
  return_stops_.clear();
  copied_stops_.clear();
  copies_run_ = nullptr;
  return_stops_added_ = false;
}

HRESULT GPRZRouteSolver::put_PathCosts(IGPRZPathCosts* costs) {
  return Guard([&] {
    if (!costs) throw HrException(E_INVALIDARG);
    RequireInitialized();
    int32_t build_time = 0;
    if (Check(costs->get_NetworkBuildTime(&build_time)) == S_OK && network() && build_time != network()->BuildTime())
      throw HrException(E_FAIL, Message::PathCostsOfAnotherNetwork());
    throw HrException(E_FAIL, L"Your solver is not yet ready to receive PathCosts data.");
  });
}

HRESULT GPRZRouteSolver::get_AnalysisExtentDistance(double* meters) {
  if (!meters) return E_POINTER;
  *meters = 0;
  return Guard([&] {
    RequireInitialized();
    const Ref<Table> stops = FindAnalysisClass(L"Stops");
    if (!stops) throw HrException(E_UNEXPECTED);
    if (stops->RowCount() < 2) return S_OK;
    const int route_field = stops->FieldIndex(L"RouteName");
    // Each route spans its own stops; route names that differ only in letter case are one route.
    std::map<std::wstring, Envelope> routes;
    for (Row& row : stops->Search()) {
      const std::wstring route = ToUpper(row.Text(route_field));
      const Ref<Geometry> shape = row.Shape();
      if (route.empty() || !shape || shape->IsEmpty()) continue;
      const auto [kept, added] = routes.try_emplace(route, shape->Bounds());
      if (!added) kept->second.Add(shape->Bounds());
    }
    if (routes.empty()) return GPRZRouteAndDirectionsSolverBase::get_AnalysisExtentDistance(meters);
    const Ref<SpatialReference> reference = stops->GetSpatialReference();
    if (!reference) return S_OK;
    for (const auto& [route, extent] : routes) {
      *meters = std::max(*meters, GeodesicDistance({extent.xmin, extent.ymin}, {extent.xmax, extent.ymax}, *reference));
    }
    return S_OK;
  });
}

std::vector<Field> GPRZRouteSolver::GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const {
  if (class_name == L"Stops") {
    std::vector<Field> fields = {{.name = L"AdditionalTime", .type = FieldType::kDouble},
                                 {.name = L"AdditionalDistance", .type = FieldType::kDouble},
                                 {.name = L"AdditionalCost", .type = FieldType::kDouble}};
    if (made_for == ExtraFieldsFor::kScript) AddBearingFields(fields);
    return fields;
  }
  return GPRZSolverBase::GetExtraInputFields(class_name, made_for);
}

std::wstring GPRZRouteSolver::InputIdField(std::wstring_view class_name) const {
  return class_name == L"Stops" ? L"StopOID" : L"";
}

void GPRZRouteSolver::PrepareSolve() {
  // Copies that are gone, or whose IDs now stand for other stops, are made again.
  if (return_to_start_ && return_stops_added_ && !ReturnToStartStopsRemain()) ForgetReturnToStartStops();
  if (return_to_start_ && !return_stops_added_) {
    AddReturnToStartStops();
    return_stops_added_ = true;
    copies_context_ = context();
  }
  // A best order keeps the copies last, also one asked for after the solve that made them.
  if (return_to_start_ && Get(&Route(), &IRZRouteSolver::get_FindBestSequence)) Check(put_PreserveLastStop(true));
  DecideTimeWindows();
  if (return_edges_ || return_junctions_ || return_turns_) Check(Route().put_CreateTraversalResult(true));
  PrepareDirections();
}

void GPRZRouteSolver::DecideTimeWindows() {
  const Ref<Table> stops = FindAnalysisClass(L"Stops");
  if (!stops) throw HrException(E_UNEXPECTED);
  const int start = stops->FindField(L"TimeWindowStart");
  const int end = stops->FindField(L"TimeWindowEnd");
  bool any = false;
  if (start >= 0 && end >= 0) {
    for (Row& row : stops->Search()) {
      if (!row.IsNull(start) || !row.IsNull(end)) {
        any = true;
        break;
      }
    }
  }
  Check(Route().put_UseTimeWindows(any));
}

void GPRZRouteSolver::AddReturnToStartStops() {
  const Ref<Table> stops = FindAnalysisClass(L"Stops");
  if (!stops) throw HrException(E_UNEXPECTED);
  const int route_field = stops->FieldIndex(L"RouteName");
  const int sequence_field = stops->FieldIndex(L"Sequence");
  struct First {
    int64_t id;
    int32_t sequence;
  };
  // The first stop of each route: the one of the smallest sequence above 0, else the first read.
  const auto better = [](const First& kept, int32_t sequence) {
    return sequence != 0 && (kept.sequence == 0 || sequence < kept.sequence);
  };
  std::map<std::wstring, First> firsts;
  std::optional<First> only;
  // The stops that copies made before stand for, by their route (none for stops without a route name): a best order
  // found since has numbered the stops anew, and the route is still to end where its first stop lies.
  if (!copied_stops_.empty() && !CopiedIdsStand()) copied_stops_.clear();
  std::map<std::wstring, int64_t> copied_before;
  for (Row& row : stops->Search()) {
    const std::wstring route = row.Text(route_field);
    const int32_t sequence = row.Int(sequence_field);
    if (const auto copied = copied_stops_.find(route); copied != copied_stops_.end() && copied->second == row.Id())
      copied_before.insert(*copied);
    if (!only || better(*only, sequence)) only = First{row.Id(), sequence};
    if (route.empty()) continue;
    const auto [kept, added] = firsts.try_emplace(route, First{row.Id(), sequence});
    if (!added && better(kept->second, sequence)) kept->second = {row.Id(), sequence};
  }
  copied_stops_.clear();
  for (auto& [route, first] : firsts) {
    if (const auto copied = copied_before.find(route); copied != copied_before.end()) first.id = copied->second;
    copied_stops_[route] = first.id;
  }
  if (firsts.empty() && only) {
    if (const auto copied = copied_before.find(L""); copied != copied_before.end()) only->id = copied->second;
    copied_stops_[L""] = only->id;
  }
  std::vector<int64_t> copies;
  for (const auto& [route, id] : copied_stops_) copies.push_back(id);

  const std::shared_ptr<InputOidMap> ids = InputOidsOf(L"Stops");
  for (const int64_t id : copies) {
    const Ref<Row> stop = stops->GetRow(id);
    const Ref<Row> buffer = stops->CreateRowBuffer();
    for (int field = 0; field < stop->GetFields().Count(); ++field) {
      if (field == stop->GetFields().IdIndex() || field == sequence_field) continue;
      if (field == stop->GetFields().ShapeIndex()) {
        buffer->SetShape(stop->Shape());
      } else {
        buffer->Set(field, stop->Value(field));
      }
    }
    const int64_t copy = stops->Insert(*buffer);
    return_stops_.push_back(copy);
    if (ids) {
      if (const auto input = ids->find(static_cast<int32_t>(id)); input != ids->end())
        (*ids)[static_cast<int32_t>(copy)] = input->second;
    }
  }
  if (const Ref<InMemoryClassBase> in_memory = As<InMemoryClassBase>(stops)) copies_run_ = in_memory->CurrentIdRun();
  copies_last_ = return_stops_.empty() ? 0 : std::ranges::max(return_stops_);
}

Ref<IGPRZSolverResult> GPRZRouteSolver::CreateResult() {
  const Ref<GPRZRouteSolverResult> result = Make<GPRZRouteSolverResult>();
  // The result keeps the map as it is now; a later load, which may start it anew, leaves this one.
  const std::shared_ptr<InputOidMap> ids = InputOidsOf(L"Stops");
  result->SetRouteItems(ids ? std::make_shared<const InputOidMap>(*ids) : nullptr, allow_save_route_data(),
                        {.edges = return_edges_, .junctions = return_junctions_, .turns = return_turns_});
  return result;
}

}  // namespace kovu
