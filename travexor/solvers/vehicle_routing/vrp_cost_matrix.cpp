#include "travexor/solvers/vehicle_routing/vrp_cost_matrix.h"

#include <algorithm>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/network/network_description.h"
#include "platform/store/insert_cursor.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solver.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/vehicle_routing/messages.h"

namespace kovu::vrp {
namespace {

void Configure(SolveSession& session, RZSolver& solver) {
  Check(session.solver().CopyDefinitionTo(&solver));
  Check(solver.put_IgnoreInvalidLocations(true));
  solver.time() = session.solver().time();
  const auto od = Require<IRZODCostMatrixSolver>(&solver);
  Check(od->put_MatrixResultType(ODCostMatrixType::kFull));
  Check(od->put_PopulateODLines(false));
  Check(od->put_OutputLines(OutputLineType::kNone));
  Check(od->put_DefaultCutoff(Variant::Null()));
  const auto barriers = [&](std::wstring_view name) { return GetContextClassTable(&session.context(), name); };
  Check(solver.ShareBarriers(barriers(kBarriersClass), barriers(kPolylineBarriersClass),
                             barriers(kPolygonBarriersClass), 0, 0));
}

void AddPlaces(IRZContext& context, std::wstring_view class_name, const std::vector<InternalCostMatrix::Place>& places,
               SolveSession& session) {
  const Ref<Table> table = GetContextClassTable(&context, class_name);
  if (!table) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  InsertCursor inserted(*table);
  const int curb_field = table->FieldIndex(kCurbApproachField);
  for (const InternalCostMatrix::Place& place : places) {
    const Ref<Row> row = session.GetInputClass(place.class_name)->GetRow(place.record.object_id);
    inserted.buffer().SetShape(row->Shape());
    for (const std::wstring_view field : kNetworkLocationFields) inserted.buffer().Set(field, row->Value(field));
    inserted.buffer().Set(curb_field, static_cast<int32_t>(place.record.curb_approach));
    inserted.Insert();
  }
  inserted.Flush();
}

}  // namespace

InternalCostMatrix::InternalCostMatrix(SolveSession& session, const std::vector<Place>& places, double time_factor,
                                       double distance_factor)
    : count_(places.size()), costs_(places.size() * places.size(), {VRP::kInfinity, VRP::kInfinity}) {
  for (size_t k = 0; k < count_; ++k) costs_[k * count_ + k] = {};
  if (count_ > 0) Solve(session, places, time_factor, distance_factor);
}

void InternalCostMatrix::Solve(SolveSession& session, const std::vector<Place>& places, double time_factor,
                               double distance_factor) {
  const Ref<RZSolver> solver = Create<RZSolver>(CLSID_RZODCostMatrixSolver);
  solver->SetOwner(&session.solver());
  IRZContext& owner = session.context();
  const Ref<NetworkDescription> network = Get(Require<IRZContextImpl>(&owner), &IRZContextImpl::get_NetworkElement);
  const auto messages = Make<Messages>();
  const Ref<IRZContext> context = Get(solver, &IRZSolver::CreateContext, network, L"Internal OD");
  const auto edit = Require<IRZContextEdit>(context);
  Check(edit->Bind(&session.network(), messages));
  Configure(session, *solver);
  Check(solver->UpdateContext(context, network, messages));
  const auto locator = Require<IClone>(Get(owner, &IRZContext::get_Locator));
  Check(edit->putref_Locator(Require<IRZLocator>(locator->Clone())));
  AddPlaces(*context, kOriginsClass, places, session);
  AddPlaces(*context, kDestinationsClass, places, session);
  {
    Stopwatch own;
    const Stopwatch::Lap lap(session.metrics().search);
    const Stopwatch::Lap own_lap(own);
    bool partial = false;
    const HRESULT outcome = solver->RunSolve(context, messages, session.cancel(), &partial);
    if (outcome == E_ABORT) throw HrException(outcome);
    Check(outcome);
    seconds_ = own.Seconds();
  }
  FindFirstPlainMessage(messages, &general_message_);
  FindPerformanceMetrics(true, messages, &performance_metrics_);
  const Ref<RZODCostMatrixResult> matrix = As<RZODCostMatrixResult>(Get(context, &IRZContext::get_Result));
  if (!matrix) throw HrException(E_UNEXPECTED, Message::InternalMatrixNotLoaded);
  const std::vector<std::wstring>& names = matrix->AttributeNames();
  const auto column_of = [&](std::wstring_view name) -> std::optional<uint32_t> {
    const auto found = std::ranges::find_if(names, [&](const std::wstring& n) { return EqualsNoCase(n, name); });
    if (found == names.end()) return std::nullopt;
    return static_cast<uint32_t>(found - names.begin());
  };
  const std::optional<uint32_t> time_column = column_of(session.impedance().name);
  if (!time_column) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  std::optional<uint32_t> distance_column;
  const SolverDefinition& definition = session.definition();
  if (!definition.Accumulated().empty()) distance_column = column_of(definition.Accumulated().front());
  has_distance_ = distance_column.has_value();

  std::vector<int32_t> origin(count_), destination(count_);
  std::vector<std::vector<int32_t>> at_destination(matrix->GetDestinationCount());
  for (size_t k = 0; k < count_; ++k) {
    const LocationKey key = LocationKey::Of(places[k].record);
    origin[k] = matrix->GetOriginIndex(key);
    destination[k] = matrix->GetDestinationIndex(key);
    if (destination[k] >= 0) at_destination[destination[k]].push_back(static_cast<int32_t>(k));
  }
  std::vector<uint32_t> reached;
  CostLists costs;
  for (size_t k = 0; k < count_; ++k) {
    if (origin[k] < 0) continue;
    matrix->GetRow(origin[k], reached, costs);
    for (size_t j = 0; j < reached.size(); ++j) {
      const double time = costs[*time_column][j];
      if (time < 0) continue;
      const double distance = distance_column ? costs[*distance_column][j] * distance_factor : 0;
      for (const int32_t other : at_destination[reached[j]]) {
        if (static_cast<size_t>(other) != k) costs_[k * count_ + other] = {time * time_factor, distance};
      }
    }
  }
}

bool InternalCostMatrix::IsConnected(int32_t node) const {
  for (size_t other = 0; other < count_; ++other) {
    if (static_cast<int32_t>(other) == node) continue;
    if (get_impedance(node, static_cast<int32_t>(other)).is_drivable() ||
        get_impedance(static_cast<int32_t>(other), node).is_drivable())
      return true;
  }
  return count_ == 1;
}

bool DelayedImpedance::is_same(const Impedance_calc& other) const {
  const auto* delayed = dynamic_cast<const DelayedImpedance*>(&other);
  return delayed && &delayed->matrix_ == &matrix_ && delayed->delay_ == delay_;
}

VRP::Impedance DelayedImpedance::get_impedance(int32_t from, int32_t to) const {
  VRP::Impedance leg = matrix_.get_impedance(from, to);
  if (from != to && leg.is_drivable()) leg.time += delay_;
  return leg;
}

}  // namespace kovu::vrp
