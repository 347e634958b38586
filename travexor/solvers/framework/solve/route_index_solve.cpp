/*
 * Decides whether the network's route index may answer a solve, and prepares what its searches
 * stand on. Open weighs permission, time, fit and barriers in that order and builds the object
 * only if none of them objects. The constructor then prices the travel mode, files the barriers
 * and runs the customizer, which fills the table that View hands on. A caller maps locations to
 * seeds, searches over a view, and passes the resulting path of index edges to ExpandIndexPath.
 * CheckRouteIndexCompatibility weighs time and fit alone, from the solver's settings and last
 * network, without a session.
 */
#include "travexor/solvers/framework/solve/route_index_solve.h"

#include <algorithm>
#include <functional>

#include "platform/com/error.h"
#include "travexor/routeindex/customizer.h"
#include "travexor/routeindex/location_seeds.h"
#include "travexor/routeindex/route_index_cache.h"
#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu {

namespace {

using RouteIndex::IndexLocation;
using RouteIndex::RouteIndexBarrier;

constexpr double kBarrierValue = 3.4028234663852886e38;

// One element type that varies is enough: an attribute with constant edge costs still depends on
// time if its turn costs do.
bool DependsOnTime(const AttributeValues& values, int32_t attribute) {
  for (const ElementType type : {ElementType::kJunction, ElementType::kEdge, ElementType::kTurn})
    if (values.DependsOnTime(attribute, type)) return true;
  return false;
}

/// Whether a cost that the index would answer depends on the time of day.
bool DependsOnTime(SolveSession& session) {
  const AttributeValues& values = session.forward_star().values();
  return std::ranges::any_of(session.attributes().Reported(),
                             [&](const NetworkAttribute* attribute) { return DependsOnTime(values, attribute->id); });
}

/// Whether the solver's time of day keeps the index out.
bool TimeRulesOut(const RZSolver& solver, bool time_windows, const std::function<bool()>& depends_on_time) {
  const TimeSettings& time = solver.time();
  const bool by_time = solver.UsesTimeOfDay() && time.IsUsed();
  // Without time windows and without a time of day in use, the callback is not run, so no
  // attribute is looked at.
  if (!time_windows && !by_time) return false;
  // Costs that vary rule the index out in either case. Constant costs pass with time windows or a
  // start time, but any other usage of the time of day rules the index out even then.
  return depends_on_time() || (by_time && time.usage != TimeOfDayUsage::kStartTime);
}

TravelModeSettings SolveTravelMode(const SolverDefinition& definition) {
  TravelModeSettings mode;
  mode.impedance_attribute = definition.impedance;
  mode.u_turns = definition.u_turns;
  // Without a list of names the mode keeps its default restrictions, which spares a null list from
  // being read.
  if (definition.restriction_names) mode.restrictions = definition.restriction_names->Items();
  return mode;
}

}  // namespace

std::unique_ptr<RouteIndexSolve> RouteIndexSolve::Open(SolveSession& session, Wish wish) {
  if (!wish.allowed) return nullptr;
  // The check tells why the index does not fit at a level of 1 or more; the solve tells whether it used the index at
  // any level but 0.
  const int32_t level = session.tuning().GetSolverSettingInt(settings_key::kRouteIndex, L"LogIndexUsage", 0);
  // A level of -1, for example, logs whether the index was used but does not ask the check for its
  // reasons.
  const bool explain = level >= 1;
  const bool log = level != 0;
  const bool ignore = session.tuning().GetSolverSettingInt(settings_key::kRouteIndex, L"IgnoreRouteIndex", 0) != 0;
  // Each message goes out under this one code, even the one that says the index was used, so only
  // the text tells them apart.
  const auto say = [&](std::wstring_view text) { session.Warn(solver_error::kRouteIndexNotUsed, text); };
  // The index holds costs at no time of day: a time that they depend on keeps it out, and so does an end time. That
  // is weighed first, and the index is then not looked for.
  RouteIndex::RouteIndexUse use;
  // When time rules the index out, `use` stays default-constructed. The code below relies on
  // usable() being false for such a value, as there is no slot to open.
  if (TimeRulesOut(session.solver(), wish.time_windows, [&] { return DependsOnTime(session); })) {
    if (explain) {
      // Time windows get the blame only if the costs vary. With windows, constant costs and an end
      // time, the second text is the right one.
      say(wish.time_windows && DependsOnTime(session)
              ? L"Time windows are not supported when the time attribute on your travel mode uses traffic."
              : L"A start or end time is not supported when the time attribute on your travel mode uses traffic.");
    }
  } else {
    use = CheckRouteIndexUse(session, explain);
  }
  bool available = use.usable();
  // FileBarriers files blocked stretches and blocked junctions only, so a barrier that scales or
  // adds costs would be lost on the index. The barriers are asked for last, as the first request
  // loads them.
  if (available && session.barriers().changes_costs) {
    if (log) say(L"Scaled or additive barriers are not supported for use with the route index.");
    available = false;
  }
  // At level 0 the one message left is that a fitting index was switched off. At other levels
  // exactly one closing message tells the outcome.
  if (!log) {
    if (available && ignore) say(L"Route Index was available but is disabled for this analysis.");
  } else if (!available) {
    say(L"The route index was not used.");
  } else {
    say(ignore ? L"Route Index was available but is disabled for this analysis." : L"The route index was used.");
  }
  if (!available || ignore) return nullptr;
  return std::make_unique<RouteIndexSolve>(session, std::move(use));
}

// The initialisers after use_ read the member, since the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so use_ must stay declared before
// index_ and table_.
RouteIndexSolve::RouteIndexSolve(SolveSession& session, RouteIndex::RouteIndexUse use)
    : session_(session),
      use_(std::move(use)),
      index_(RouteIndex::CachedRouteIndex(use_.slot)),
      values_(std::make_unique<AttributeValues>(session.forward_star().values())),
      table_(use_.weight_ids) {
  // The order of attribute_ids is kept, because weights are matched to attributes by position: the
  // weight at place i belongs to the attribute at place i.
  std::vector<int32_t> attributes(use_.attribute_ids.begin(), use_.attribute_ids.end());
  costs_ = std::make_unique<route_index::ModeCosts>(*values_, SolveTravelMode(session.definition()), attributes);
  helper_ = std::make_unique<RouteIndex::RouteIndexNetworkHelper>(index_.id_map(), *costs_, use_.weight_ids,
                                                                  session.cancel());
  RouteIndex::RouteIndexCustomizer customizer(index_, index_.id_map(), *helper_);
  // The barriers must be filed before Run, which can only take account of records that the
  // customizer already has.
  FileBarriers(customizer);
  customizer.Run(use_.weight_ids, table_);
  // Throwing inside the constructor keeps a caller from getting an object whose table comes from a
  // run that was cut short.
  session.ThrowIfCancelled();
  recomputed_ = customizer.RecomputedCount();
}

RouteIndexSolve::~RouteIndexSolve() = default;

uint32_t RouteIndexSolve::IndexEdgeOf(Arc arc) const {
  const Graph& graph = costs_->graph();
  const RouteIndex::Memory_mapped_id_map& map = index_.id_map();
  // Keys of the index count edges from 1 and the graph counts from 0, so graph edge 41 is looked
  // up as 42. ExpandIndexPath takes the 1 off again. The direction flag means "along", the
  // opposite of IsAgainst.
  return map.IndexEdge(RouteIndex::GetDirectedEdgeKey(map, graph.EdgeOf(arc) + 1, !graph.IsAgainst(arc)));
}

void RouteIndexSolve::FileBarriers(RouteIndex::RouteIndexCustomizer& customizer) {
  const Barriers& barriers = session_.forward_star().barriers();
  // Both sides need each record: the table is what View passes to the searches, and the customizer
  // works out the changed costs from its own copy of the list.
  const auto file = [&](uint32_t side, const RouteIndexBarrier& record) {
    table_.AddBarrier(side, record);
    customizer.AddBarrier(side, record);
  };
  std::vector<Arc> arcs = barriers.TouchedArcs();
  // Sorting files the records in ascending order of arc, whatever order the barriers list them in.
  std::ranges::sort(arcs);
  for (const Arc arc : arcs) {
    // An arc blocked from 0.2 to 0.3 and from 0.6 to 0.7 gives two records with the same index
    // edge.
    for (const Stretch& stretch : barriers.BlockedStretches(arc)) {
      file(RouteIndex::kEdgeSide,
           {kBarrierValue, stretch.from, stretch.to, IndexEdgeOf(arc), RouteIndexBarrier::kRestriction});
    }
  }
  std::vector<JunctionIndex> junctions = barriers.TouchedJunctions();
  std::ranges::sort(junctions);
  for (const JunctionIndex junction : junctions) {
    // A touched junction need not be blocked, and only blocked ones may become restrictions.
    if (!barriers.IsJunctionBlocked(junction)) continue;
    // A junction has no stretch, so 0 and -1.0 stand in the places of its ends. Its number moves
    // up by 1, as that of an edge does.
    file(RouteIndex::kJunctionSide,
         {kBarrierValue, 0, -1.0, index_.id_map().IndexJunction(junction + 1), RouteIndexBarrier::kRestriction});
  }
}

// Finds each attribute's place in attribute_ids and takes the weight at the same place. With
// attributes {3, 7} and weights {0, 2}, asking for {7, 3} gives {2, 0}: the order of the request
// is kept, and so are duplicates.
std::vector<uint32_t> RouteIndexSolve::WeightsOf(std::span<const int32_t> attribute_ids) const {
  std::vector<uint32_t> weights;
  for (const int32_t attribute : attribute_ids) {
    const auto found = std::ranges::find(use_.attribute_ids, static_cast<uint32_t>(attribute));
    if (found == use_.attribute_ids.end())
      throw HrException(E_UNEXPECTED, L"The route index has no costs of an attribute that the solve accumulates.");
    weights.push_back(use_.weight_ids[static_cast<size_t>(found - use_.attribute_ids.begin())]);
  }
  return weights;
}

IndexLocation RouteIndexSolve::MapLocationToIndexSeeds(const LocationRecord& record) const {
  return RouteIndex::MapLocationToIndexSeeds(index_.id_map(), record);
}

std::vector<IndexLocation> RouteIndexSolve::MapLocationsToIndexSeeds(std::span<const LocationRecord> records) const {
  return RouteIndex::MapLocationsToIndexSeeds(index_.id_map(), records);
}

RouteIndex::RouteIndexBarrierView RouteIndexSolve::View(std::span<const IndexLocation> origins,
                                                        std::span<const IndexLocation> destinations) const {
  return RouteIndex::RouteIndexBarrierView(index_, table_, *helper_, origins, destinations);
}

// Walks the path once, carrying the previous edge and the pending turn from step to step. The
// first step has no previous edge and so gets no turn.
std::vector<PathStep> RouteIndexSolve::ExpandIndexPath(std::span<const uint32_t> path, const LocationRecord& origin,
                                                       const LocationRecord& destination) const {
  const Graph& graph = costs_->graph();
  const RouteIndex::Memory_mapped_id_map& map = index_.id_map();
  const bool implicit_turns = values_->HasImplicitTurns();
  std::vector<PathStep> steps;
  Edge arrival;
  Arc pending = kNoIndex;
  for (const uint32_t node : path) {
    const RouteIndex::NetworkEdgeOf key = RouteIndex::SplitEdgeKey(map, map.EdgeKey(node));
    const Edge edge(graph, graph.ArcOf(key.eid - 1, !key.along));
    PathStep& step = steps.emplace_back(PathStep{.edge = edge});
    // A turn element of the network comes first. An implicit turn is considered only when none is
    // found and the attribute values have implicit turns.
    if (const TurnIndex turn = arrival ? graph.FindTurn(true, pending, arrival.arc(), edge.arc()) : kNoIndex;
        turn != kNoIndex) {
      step.turn = Turn(graph, turn);
    } else if (arrival && implicit_turns && graph.IsImplicitTurn(arrival.arc(), edge.arc())) {
      step.turn = Turn(graph, arrival, edge);
    }
    // Moved on only after the lookup, which needs the state from before this edge. This is how a
    // turn over several edges is followed until the step that completes it.
    pending = graph.PendingTurnAfter(edge.arc(), pending);
    arrival = edge;
  }
  if (steps.empty()) return steps;
  const auto fraction = [](const LocationRecord& record, const Edge& edge) {
    // A position counts along the edge's own direction, while a step counts in travel order.
    // Position 0.25 stays 0.25 along the edge and becomes 0.75 against it.
    return edge.IsAlong() ? record.position : 1 - record.position;
  };
  // On a path of one edge, front and back are the same step: positions 0.7 and 0.2, travelled
  // against the edge, give from 0.3 and to 0.8. A location that is not on an edge leaves its end
  // of the step at the default.
  if (origin.IsOnEdge()) steps.front().from = fraction(origin, steps.front().edge);
  if (destination.IsOnEdge()) steps.back().to = fraction(destination, steps.back().edge);
  return steps;
}

HRESULT CheckRouteIndexCompatibility(const RZSolver& solver, bool time_windows) {
  const NetworkDataset* network = solver.last_network();
  if (!network) throw HrException(solver_error::kNotBound, Message::SolveContextNotBound);
  const SolverDefinition& definition = solver.definition();
  const NetworkAttribute* impedance = network->schema().FindAttribute(definition.impedance);
  // This comes before the time check, so a missing impedance gives S_FALSE whatever the time
  // settings are.
  if (!impedance) return S_FALSE;
  const std::shared_ptr<const AttributeValues> values = network->SharedValues();
  const auto depends_on_time = [&] {
    if (DependsOnTime(*values, impedance->id)) return true;
    if (!definition.accumulate_names) return false;
    return std::ranges::any_of(definition.accumulate_names->Items(), [&](const std::wstring& name) {
      const NetworkAttribute* attribute = network->schema().FindAttribute(name);
      // An accumulated name that the network does not know is passed over and does not count as
      // depending on time.
      return attribute && DependsOnTime(*values, attribute->id);
    });
  };
  if (TimeRulesOut(solver, time_windows, depends_on_time)) return solver_error::kRouteIndexNotUsed;
  const RouteIndex::RouteIndexUse use = RouteIndex::CheckRouteIndexUsable(*network, IndexSettingsOf(definition), false);
  // Barriers and the setting "IgnoreRouteIndex" are not weighed here, so S_OK does not promise
  // that Open will give an index for the same solver.
  return use.usable() ? S_OK : solver_error::kRouteIndexNotUsed;
}

}  // namespace kovu
