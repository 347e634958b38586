/*
 * Fills one cost cache, `costs_`, either from cost-matrix solves or from records that an engine
 * supplies. In the first case the places become origins and destinations of a separate context,
 * the solve runs there, and its rows are copied into the cache under node numbers that are
 * positions in the caller's list. `Locate` can do the loading ahead of time; its context then goes
 * to the first solve, which must not load the places again. A partial matrix takes a second solve
 * that adds the legs from orders to depots to rows the first one wrote. Messages, running time and
 * the result matrix are gathered along the way for the accessors.
 */
#include "travexor/solvers/vehicle_routing/vrp_cost_matrix.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/network/network_description.h"
#include "platform/store/insert_cursor.h"
#include "travexor/context/context_helper.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/solve/classic_setup.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/owned_context.h"
#include "travexor/solvers/framework/solver.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/vehicle_routing/errors.h"
#include "travexor/solvers/vehicle_routing/messages.h"

namespace kovu::vrp {
namespace {

/// Orders ask the solve for `target` destinations only, when it is given.
void AddPlaces(IRZContext& context, std::wstring_view class_name, const std::vector<InternalCostMatrix::Place>& places,
               std::optional<int32_t> target, SolveSession& session) {
  const Ref<Table> table = GetContextClassTable(&context, class_name);
  if (!table) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  InsertCursor inserted(*table);
  const int curb_field = table->FieldIndex(kCurbApproachField);
  // The target field may be absent: a negative index skips the limit below, while the curb
  // approach field is taken as given.
  const int target_field = table->FindField(L"TargetDestinationCount");
  for (const InternalCostMatrix::Place& place : places) {
    const Ref<Row> row = session.GetInputClass(place.class_name)->GetRow(place.record.object_id);
    inserted.buffer().SetShape(row->Shape());
    for (const std::wstring_view field : kNetworkLocationFields) inserted.buffer().Set(field, row->Value(field));
    // The curb approach comes from the place's record and not from its row, so the caller can give
    // a place another side than the stored one.
    inserted.buffer().Set(curb_field, static_cast<int32_t>(place.record.curb_approach));
    if (target_field >= 0) {
      // Null is written too, because one buffer serves all the rows: a depot's value must not
      // depend on the row before it.
      const bool limited = target && place.class_name == kOrdersClass;
      inserted.buffer().Set(target_field, limited ? Variant(*target) : Variant::Null());
    }
    inserted.Insert();
  }
  inserted.Flush();
}

/// The context of a cost-matrix solve on the session's network and settings.
InternalCostMatrix::LocatedPlaces OwnedMatrixContext(SolveSession& session) {
  InternalCostMatrix::LocatedPlaces owned{.solver = Create<RZSolver>(CLSID_RZODCostMatrixSolver),
                                          .messages = Make<Messages>()};
  owned.context = CreateOwnedContext(session, *owned.solver, L"Internal OD", *owned.messages,
                                     [&] { ConfigureOwnedCostMatrix(session, *owned.solver, Variant::Null()); });
  return owned;
}

/// The fleet's solve fails as one without its costs; the cost matrix's own reason goes before it.
[[noreturn]] void FailAsMatrix(SolveSession& session, HRESULT outcome) {
  // The outcome's own code survives only in this warning, since the exception below carries the
  // fleet solver's code whatever went wrong.
  if (const std::wstring reason = ErrorDescription(outcome); !reason.empty())
    session.messages().Add(Severity::kWarning, outcome, reason);
  throw HrException(solver_error::kInternalODFailure, Message::InternalMatrixNotLoaded);
}

std::optional<int32_t> TargetOf(const std::optional<PartialMatrix>& partial) {
  return partial ? std::optional(partial->destinations_per_order) : std::optional<int32_t>();
}

// Counts depots only up to the first place of another class, so the list must have its depots in
// front: depot, depot, order, depot gives 2, and the last one would be taken for an order. A list
// of depots alone gives its full size.
size_t LeadingDepots(const std::vector<InternalCostMatrix::Place>& places) {
  const auto first_order = std::ranges::find_if(
      places, [](const InternalCostMatrix::Place& place) { return place.class_name != kDepotsClass; });
  return static_cast<size_t>(first_order - places.begin());
}

}  // namespace

InternalCostMatrix::LocatedPlaces InternalCostMatrix::Locate(SolveSession& session, const std::vector<Place>& places,
                                                             const std::optional<PartialMatrix>& partial) {
  LocatedPlaces located = OwnedMatrixContext(session);
  // Both classes get the whole list, but only the origins carry the limit. This must match what
  // `RunMatrix` loads for the first solve, which takes this context as it stands.
  AddPlaces(*located.context, kOriginsClass, places, TargetOf(partial), session);
  AddPlaces(*located.context, kDestinationsClass, places, std::nullopt, session);
  const Ref<IRZODCostMatrixSolverImpl> matrix = As<IRZODCostMatrixSolverImpl>(located.solver);
  if (!matrix) throw HrException(E_UNEXPECTED, Message::InternalMatrixNotLoaded);
  bool partial_places = false;
  const HRESULT outcome = matrix->PrepareODInputs(located.context, located.messages, session.cancel(), &partial_places);
  // A cancelled solve keeps its own code and is not reported as a matrix failure.
  if (outcome == E_ABORT) throw HrException(outcome);
  // The two location failures pass here, and the context is returned all the same; `RunSolve`
  // meets them later and fails then.
  if (Failed(outcome) && outcome != solver_error::kInvalidLocations && outcome != solver_error::kTooFewLocations)
    FailAsMatrix(session, outcome);
  return located;
}

InternalCostMatrix::InternalCostMatrix(SolveSession& session, const std::vector<Place>& places, double time_grain,
                                       double distance_factor, const std::optional<PartialMatrix>& partial,
                                       const std::optional<LocatedPlaces>& located_places)
    : time_grain_(time_grain), distance_factor_(distance_factor) {
  const auto count = static_cast<int32_t>(places.size());
  if (partial) {
    costs_.MakeSparse(count, partial->hash_factor);
  } else {
    costs_.MakeDense(count);
  }
  // An empty list leaves a cache of size 0 and runs no solve.
  if (count == 0) return;
  std::vector<int32_t> nodes(places.size());
  std::iota(nodes.begin(), nodes.end(), 0);
  // All places against all places. With depots 0 and 1, orders 2, 3 and 4 and a target of 2, order
  // 4 may keep only its legs to 2 and 3; the second solve, of three orders by two depots, then
  // adds 4 to 0 and 4 to 1.
  const std::vector<bool> located = Solve(session, {places, nodes, places, nodes, TargetOf(partial), Fill::kRows,
                                                    located_places ? &*located_places : nullptr});
  if (!partial) return;
  // The legs from the orders into the depots, between the places that the first solve could locate.
  const size_t depot_count = LeadingDepots(places);
  std::vector<Place> orders, depots;
  std::vector<int32_t> order_nodes, depot_nodes;
  // The split lists keep the original node numbers beside the places, so dropping an unlocated
  // place does not shift the rows of those after it.
  for (size_t k = 0; k < places.size(); ++k) {
    if (!located[k]) continue;
    (k < depot_count ? depots : orders).push_back(places[k]);
    (k < depot_count ? depot_nodes : order_nodes).push_back(nodes[k]);
  }
  if (orders.empty() || depots.empty()) return;
  // Runs without a target, so that no depot is cut off, and on a new context, because the located
  // one holds the full list. It must follow the first solve, whose rows it extends.
  Solve(session, {orders, order_nodes, depots, depot_nodes, std::nullopt, Fill::kMoreLegs});
}

std::vector<bool> InternalCostMatrix::Solve(SolveSession& session, const Block& block) {
  const Ref<RZODCostMatrixResult> matrix = RunMatrix(session, block);
  const CostColumns columns = ColumnsOf(session, *matrix);
  // Several places may share one location of the matrix.
  std::vector<std::vector<int32_t>> at_destination(matrix->GetDestinationCount());
  // If nodes 3 and 7 share destination index 2, entry 2 holds both, and one cost from the matrix
  // becomes a leg to each. A place with a negative index enters no list, so no leg leads to it.
  for (size_t k = 0; k < block.destinations.size(); ++k) {
    const int32_t index = matrix->GetDestinationIndex(LocationKey::Of(block.destinations[k].record));
    if (index >= 0) at_destination[index].push_back(block.destination_nodes[k]);
  }
  std::vector<bool> located(block.origins.size());
  for (size_t k = 0; k < block.origins.size(); ++k) {
    const int32_t origin = matrix->GetOriginIndex(LocationKey::Of(block.origins[k].record));
    // An unlocated origin still goes to `FillRow`, which then writes it an empty row.
    located[k] = origin >= 0;
    FillRow(*matrix, block, columns, at_destination, k, origin);
  }
  return located;
}

Ref<RZODCostMatrixResult> InternalCostMatrix::RunMatrix(SolveSession& session, const Block& block) {
  const LocatedPlaces owned = block.located ? *block.located : OwnedMatrixContext(session);
  const Ref<RZSolver>& solver = owned.solver;
  const Ref<Messages>& messages = owned.messages;
  const Ref<IRZContext>& context = owned.context;
  // Places that `Locate` loaded are in the context already; adding them again would double them.
  if (!block.located) {
    AddPlaces(*context, kOriginsClass, block.origins, block.target, session);
    AddPlaces(*context, kDestinationsClass, block.destinations, std::nullopt, session);
  }
  {
    Stopwatch own;
    const Stopwatch::Lap lap(session.metrics().search);
    const Stopwatch::Lap own_lap(own);
    bool partial = false;
    const HRESULT outcome = solver->RunSolve(context, messages, session.cancel(), &partial);
    if (outcome == E_ABORT) throw HrException(outcome);
    if (Failed(outcome)) FailAsMatrix(session, outcome);
    seconds_ += own.Seconds();
  }
  PassOnUnwrittenSearchLog(session, *messages);
  // Each of the three is filled only while empty, so a second solve supplies just what the first
  // left out.
  if (general_message_.empty()) FindFirstPlainMessage(messages, &general_message_);
  if (performance_metrics_.empty()) FindPerformanceMetrics(true, messages, &performance_metrics_);
  if (route_index_messages_.empty()) route_index_messages_ = RouteIndexMessagesOf(*messages);
  const Ref<RZODCostMatrixResult> matrix = As<RZODCostMatrixResult>(Get(context, &IRZContext::get_Result));
  if (!matrix) throw HrException(E_UNEXPECTED, Message::InternalMatrixNotLoaded);
  // Only the first solve is kept for `solved()`: the extra legs of a partial matrix are in
  // `costs_` but not in the matrix handed out.
  if (block.fill == Fill::kRows) {
    // The result keeps the matrix after its context, which goes with this solve, so it must not point there.
    Check(matrix->Bind(Make<RZContextHelper>()));
    solved_ = matrix;
  }
  return matrix;
}

InternalCostMatrix::CostColumns InternalCostMatrix::ColumnsOf(SolveSession& session,
                                                              const RZODCostMatrixResult& matrix) {
  const std::vector<std::wstring>& names = matrix.AttributeNames();
  const auto column_of = [&](std::wstring_view name) -> std::optional<uint32_t> {
    const auto found = std::ranges::find_if(names, [&](const std::wstring& n) { return EqualsNoCase(n, name); });
    if (found == names.end()) return std::nullopt;
    return static_cast<uint32_t>(found - names.begin());
  };
  const std::optional<uint32_t> time_column = column_of(session.impedance().name);
  // The impedance column is required, whereas a missing distance column only leaves the distances
  // at 0 and `has_distance_` false. Of several accumulated attributes, the first alone counts.
  if (!time_column) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  CostColumns columns{.time = *time_column};
  const SolverDefinition& definition = session.definition();
  if (!definition.Accumulated().empty()) columns.distance = column_of(definition.Accumulated().front());
  has_distance_ = columns.distance.has_value();
  return columns;
}

void InternalCostMatrix::FillRow(const RZODCostMatrixResult& matrix, const Block& block, const CostColumns& columns,
                                 const std::vector<std::vector<int32_t>>& at_destination, size_t k, int32_t origin) {
  // `k` is the position in the block, `from` the node in the cache; they differ in the second
  // solve, whose block holds only part of the places.
  const int32_t from = block.origin_nodes[k];
  std::vector<int32_t> to;
  std::vector<VRP::Impedance> values;
  if (origin >= 0) {
    std::vector<uint32_t> reached;
    CostLists costs;
    matrix.GetRow(origin, reached, costs);
    for (size_t j = 0; j < reached.size(); ++j) {
      const double time = costs[columns.time][j];
      // A negative time yields no leg, so the pair stays as unreached.
      if (time < 0) continue;
      const VRP::Distance distance{columns.distance ? costs[*columns.distance][j] * distance_factor_ : 0};
      for (const int32_t other : at_destination[reached[j]]) {
        // Skips the node itself but not another node at the same location, which still needs its
        // leg.
        if (other == from) continue;
        to.push_back(other);
        // Time goes up to the next multiple of the grain: with a grain of 0.25, 1.1 becomes
        // ceil(4.4) * 0.25 = 1.25.
        values.push_back({RoundedTime(time), distance});
      }
    }
  }
  if (block.fill == Fill::kMoreLegs) {
    costs_.AddToRow(from, to, values);
  } else if (block.origins[k].class_name == kDepotsClass) {
    costs_.SetWholeRow(from, to, values);
  } else {
    costs_.SetRow(from, to, values);
  }
}

InternalCostMatrix::InternalCostMatrix(const std::vector<VRP::InjectedCost>& records,
                                       const std::vector<int32_t>& depot_nodes, double time_grain,
                                       double distance_factor, const std::optional<PartialMatrix>& partial)
    : time_grain_(time_grain),
      distance_factor_(distance_factor),
      has_distance_(distance_factor > 0),
      supplied_by_engine_(true) {
  // The origins must be numbered 0, 1, ... in runs, one run each.
  int32_t count = 0;
  // Counts the runs and checks their numbers at once: origins 0, 0, 1, 2 give 3 nodes, while 0, 1,
  // 0 throws at the third record, where 2 is expected.
  for (size_t k = 0; k < records.size(); ++k) {
    if (k > 0 && records[k].origin == records[k - 1].origin) continue;
    if (records[k].origin != count) throw HrException(vrp_error::kEngineError, Message::VRPInjectedCostOutOfRange);
    ++count;
  }
  // Needs the final count, hence a second pass. A node that appears only as a destination is out
  // of range, since nodes are counted by their origin runs.
  for (const VRP::InjectedCost& record : records) {
    if (record.destination < 0 || record.destination >= count)
      throw HrException(vrp_error::kEngineError, Message::VRPInjectedCostOutOfRange);
  }
  if (partial) {
    costs_.MakeSparse(count, partial->hash_factor);
  } else {
    costs_.MakeDense(count);
  }
  std::vector<int32_t> columns;
  std::vector<VRP::Impedance> values;
  for (size_t first = 0; first < records.size();) {
    const int32_t from = records[first].origin;
    columns.clear();
    values.clear();
    size_t k = first;
    for (; k < records.size() && records[k].origin == from; ++k) {
      const VRP::Impedance leg{RoundedTime(records[k].time),
                               VRP::Distance{has_distance_ ? records[k].distance * distance_factor_ : 0}};
      // The raw distance must be finite even when distances are not used; otherwise the leg is
      // dropped. An origin that loses all its legs still gets an empty row.
      if (!std::isfinite(records[k].time) || !std::isfinite(records[k].distance) || !leg.is_drivable()) continue;
      columns.push_back(records[k].destination);
      values.push_back(leg);
    }
    // Records carry no class, so the caller's node list tells the depots, whose rows stay whole.
    if (std::ranges::find(depot_nodes, from) != depot_nodes.end()) {
      costs_.SetWholeRow(from, columns, values);
    } else {
      costs_.SetRow(from, columns, values);
    }
    // The inner loop takes at least the record at `first`, so this moves on to the next origin's
    // run and the outer loop ends.
    first = k;
  }
}

}  // namespace kovu::vrp
