// Walking the legs of a route: the running totals, and the rows of the traversal result.

#include <algorithm>

#include "travexor/base/conversions.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/solvers/framework/solver_output.h"
#include "travexor/solvers/framework/traversal_rows.h"

namespace kovu {
namespace {

// The test is exact because clipping keeps a point's value intact: cutting 0.5..0.5 to the step
// 0.2..0.8 gives max(0.5, 0.2) and min(0.5, 0.8), both 0.5.
bool IsPoint(const Stretch& stretch) { return stretch.from == stretch.to; }

double FractionOf(const LegEnd& end, Edge edge, double at_junction) {
  if (end.junction) return at_junction;
  return edge.IsAlong() ? end.position : 1 - end.position;
}

/// The steps in the order of writing. Each turn lies on the step that completes it in that order.
std::vector<PathStep> StepsToWalk(const LegEnd& from, const LegEnd& to, std::span<const PathStep> path, bool forward) {
  std::vector<PathStep> steps(path.begin(), path.end());
  // The path is in travel order even when the writing runs backward. Then `from` is where the
  // writing starts, which is the end of travel, so the two leg ends swap roles here. front() and
  // back() need a path that isn't empty; WriteLeg sends an empty one elsewhere.
  steps.front().from = FractionOf(forward ? from : to, steps.front().edge, 0);
  steps.back().to = FractionOf(forward ? to : from, steps.back().edge, 1);
  // The first step has no earlier edge within this leg from which a turn could come.
  steps.front().turn = {};
  // A step can't run backward on its own edge. Going along a single edge from position 0.7 to
  // position 0.3 gives from 0.7 and to 0.3, and is refused.
  if (std::ranges::any_of(steps, [](const PathStep& step) { return step.from > step.to; })) {
    throw HrException(E_UNEXPECTED);
  }
  if (forward) return steps;

  // Written backward, a turn is completed on its first edge instead of its last. A turn over three
  // edges that lies on step 3 moves to step 3 - 3 + 1 = 1, which comes last of the three once the
  // steps are reversed. A turn that began before the leg is held at step 0. Going upward, the step
  // that receives a turn has already handed on its own.
  for (std::ptrdiff_t i = 1; i < std::ssize(steps); ++i) {
    const Turn turn = std::exchange(steps[i].turn, {});
    if (turn) steps[std::max<std::ptrdiff_t>(0, i - turn.EdgeCount() + 1)].turn = turn;
  }
  std::ranges::reverse(steps);
  return steps;
}

// -1 stands for the element id of a location that lies on no junction.
TraversedJunction RowOf(const LegEnd& end) {
  return {end.source_id, end.object_id, end.junction ? GetOIDAsLong(end.junction.Id()) : -1, end.point};
}

}  // namespace

/// Writes one leg. A junction that a location lies on counts on arriving there and again on leaving, as in the search.
class RZSolverOutput::LegWriter {
 public:
  // Dereferences star_, so the callers test it first. A new writer serves one leg or one branch
  // step, and what must last longer is kept in the output or in a TraversalBranch.
  explicit LegWriter(RZSolverOutput& output) : out_(output), evaluator_(*output.star_, output.attributes_) {
    values_.Clear(out_.attributes_);
    turn_values_.Clear(out_.attributes_);
    point_->SetHasZ(out_.network_->schema().elevation_model == ElevationModel::kZCoordinates);
  }

  // Joins two stops that have no edge between them by an edge row of zero values, so that the
  // junction rows stay linked. The junction's costs count once, on leaving; on arrival only its
  // restriction flags and the location's own values are added.
  void WriteSameJunctionLeg(const LegEnd& to) {
    if (to.junction) PassStartJunction(to.junction);
    values_.Clear(out_.attributes_);
    memory::RowCells* link = out_.Account(ElementType::kEdge, values_);
    // Taken before InsertJunctionRow moves last_junction_row_ on to the arrival.
    const int32_t from_row = out_.last_junction_row_;
    if (to.junction) evaluator_.EvaluateJunctionAttributes(to.junction, values_);
    // PassStartJunction has already added these costs; the flags are kept for the arrival row.
    std::ranges::fill(values_.costs, 0);
    values_.Add(to.values);
    out_.InsertJunctionRow(RowOf(to), values_);
    if (link) InsertEdgeRow(*link, {.source_oid = 0, .to_position = 0}, from_row);
  }

  void WriteSteps(const LegEnd& from, const LegEnd& to, std::span<const PathStep> steps) {
    if (from.junction) PassStartJunction(from.junction);
    // The last step is recognised by its address, so the loop must take the steps by reference. A
    // copy would never match, and the leg end would not be written.
    for (const PathStep& step : steps) WritePathStep(step, &step == &steps.back() ? &to : nullptr);
  }

  // Picks up the edge rows that the branch had reached, as this writer is new and knows none, and
  // returns the state from which further steps can branch. WriteTraversalStep has by then restored
  // the totals and the junction row.
  TraversalBranch WriteBranchStep(const TraversalBranch& from, const PathStep& step, bool reaches_end) {
    previous_edge_row_ = from.edge_row;
    turn_start_row_ = from.turn_start_row;
    WritePathStep(step, nullptr, !reaches_end);
    return {out_.last_junction_row_, previous_edge_row_, turn_start_row_, out_.totals_};
  }

  /// A row for a junction whose values the totals already hold.
  void WriteJunctionPassed(Junction junction) {
    // With zero values Account leaves the totals unchanged and still writes them into the row's
    // cumulative cells.
    values_.Clear(out_.attributes_);
    point_->SetPosition({junction.X(), junction.Y(), point_->HasZ() ? junction.Z() : kNoOrdinate});
    out_.InsertJunctionRow(Identify<TraversedJunction>(junction, point_), values_);
  }

  /// Its row is the one that the route stands on.
  void PassStartJunction(Junction junction) {
    // Only the totals change. If the route arrives with a total of 10 and the junction costs 2,
    // its row keeps 10 and the first edge starts from 12.
    evaluator_.EvaluateJunctionAttributes(junction, values_);
    out_.AddToTotals(values_);
  }

  void WriteNetworkJunction(Junction junction) {
    evaluator_.EvaluateJunctionAttributes(junction, values_);
    // The first cost is the impedance. has_gaps_ notes cost that arises at a place instead of
    // growing along an edge: here at a junction, elsewhere at a turn or at a point on an edge.
    out_.has_gaps_ |= values_.costs.front() != 0;
    // Without rows only the totals matter, so the shape and the ids are not worked out.
    if (!out_.rows_) return out_.AddToTotals(values_);
    point_->SetPosition({junction.X(), junction.Y(), point_->HasZ() ? junction.Z() : kNoOrdinate});
    out_.InsertJunctionRow(Identify<TraversedJunction>(junction, point_), values_);
  }

 private:
  // Writes one step as one or more edge rows, each closed by a junction row. The turn is accounted
  // for first, so its cost is in the totals that the edge is evaluated with and in the edge's
  // cumulative cells. Its row is inserted only after the first edge row, whose id it needs.
  void WritePathStep(const PathStep& step, const LegEnd* end, bool stops_inside = false) {
    memory::RowCells* turn_row = step.turn ? AccountForTurn(step.turn) : nullptr;
    CutIntoPieces(step);
    for (size_t done = 0; done < pieces_.size(); ++done) {
      // Pieces are kept in travel order, so a backward walk over three of them takes 2, 1, 0.
      const size_t piece = out_.forward_ ? done : pieces_.size() - 1 - done;
      EvaluatePiece(step.edge, piece);
      // The edge's values go into its cells now, because values_ is reused for the junction that
      // closes the piece.
      memory::RowCells* edge_row = out_.Account(ElementType::kEdge, values_);
      const int32_t from_row = out_.last_junction_row_;
      // Between two pieces, or where a branch stops inside the edge, there is no junction of the
      // network, so a midspan row closes the piece.
      if (done + 1 < pieces_.size() || (!end && stops_inside)) {
        WriteMidspanJunction();
      } else if (end) {
        WriteLegEnd(*end);
      } else {
        // Walking backward leaves the edge at the junction where travel enters it.
        WriteNetworkJunction(out_.forward_ ? step.edge.ToJunction() : step.edge.FromJunction());
      }
      if (!edge_row) continue;

      const int32_t row = InsertEdgeRow(*edge_row, Locate(step.edge, pieces_[piece]), from_row);
      // Must come before previous_edge_row_ is updated, as an implicit turn is linked to the edge
      // row before this one.
      if (done == 0 && turn_row) InsertTurnRow(*turn_row, step.turn, row);
      previous_edge_row_ = row;
    }
    // Interior edges of a turn leave this as it was. If exterior edge row 4 is followed by
    // interior row 5, a turn feature completed on row 6 is linked from 4 to 6, where an implicit
    // turn would be linked from 5.
    if (step.edge.Participation() == TurnParticipation::kExterior) turn_start_row_ = previous_edge_row_;
  }

  /// A turn that costs nothing and is not restricted gets no row.
  memory::RowCells* AccountForTurn(Turn turn) {
    // The result is null both for a turn that needs no row and when no rows are kept; in the
    // second case Account has still added the values to the totals.
    evaluator_.EvaluateTurnAttributes(turn, turn_values_);
    out_.has_gaps_ |= turn_values_.HasCost();
    return turn_values_.HasCost() || turn_values_.HasFlag() ? out_.Account(ElementType::kTurn, turn_values_) : nullptr;
  }

  /// Into the stretches over which the impedance grows evenly, and the points at which a cost is added.
  void CutIntoPieces(const PathStep& step) {
    pieces_.clear();
    if (out_.options_.honour_partial_edge_costs && step.from < step.to) {
      for (const Stretch& even : out_.star_->EvenStretches(step.edge, out_.attributes_.costs.front().id)) {
        const Stretch piece{std::max(even.from, step.from), std::min(even.to, step.to)};
        // Even stretches 0..0.4, 0.4..0.4 and 0.4..1 cut to the step 0.4..0.7 give 0.4..0.4,
        // 0.4..0.4 and 0.4..0.7. The first is a point only because it was clipped and is dropped;
        // the second is a true point and is kept.
        if (piece.from < piece.to || (IsPoint(piece) && IsPoint(even))) pieces_.push_back(piece);
      }
    }
    // Tested before the fallback below, so a step of no length does not count as a gap.
    out_.has_gaps_ |= std::ranges::any_of(pieces_, IsPoint);
    // At least one piece must exist: each step needs its edge row, and WritePathStep subtracts 1
    // from the size.
    if (pieces_.empty()) pieces_.push_back({step.from, step.to});
  }

  /// Takes the values that the walk back of WriteRouteArrivingBy gave the piece, or records them on that walk.
  void EvaluatePiece(Edge edge, size_t index) {
    std::vector<ElementValues>& walked_back = out_.walked_back_;
    if (out_.walk_back_ == WalkBack::kReplaying) {
      // The replay asks for more pieces than the walk back valued, so the two walks did not cut
      // the path alike.
      if (walked_back.empty()) throw HrException(E_UNEXPECTED);
      // The list works as a stack: pieces a, b, c are valued as c, b, a on the way back and come
      // off as a, b, c.
      values_ = std::move(walked_back.back());
      walked_back.pop_back();
      return;
    }
    ValuePiece(edge, index);
    if (out_.walk_back_ == WalkBack::kValuing) walked_back.push_back(values_);
  }

  /// A cost that is added where two pieces meet belongs to the one that is a point, or else to the earlier one.
  void ValuePiece(Edge edge, size_t index) {
    const Stretch piece = pieces_[index];
    // The totals so far go into the evaluation, so the order in which pieces are valued can affect
    // their values.
    evaluator_.EvaluateEdgeAttributes(edge, piece, {out_.StartTime, out_.forward_, out_.totals_}, values_);
    if (IsPoint(piece)) return;
    // With pieces 0.2..0.4, 0.4..0.4 and 0.4..0.7, a cost at 0.4 is left out of the first and the
    // last and stays with the point. Without the point piece the first one keeps it. The index
    // follows travel, so the split is the same whichever way the route is written.
    if (index > 0) evaluator_.LeaveOutPoint(edge, piece.from, values_);
    if (index + 1 < pieces_.size() && IsPoint(pieces_[index + 1])) evaluator_.LeaveOutPoint(edge, piece.to, values_);
  }

  void WriteMidspanJunction() {
    values_.Clear(out_.attributes_);
    point_->SetEmpty();
    out_.InsertJunctionRow({.source_id = out_.midspan_source_, .shape = point_}, values_);
  }

  void WriteLegEnd(const LegEnd& end) {
    values_.Clear(out_.attributes_);
    if (end.junction) evaluator_.EvaluateJunctionAttributes(end.junction, values_);
    values_.Add(end.values);
    out_.InsertJunctionRow(RowOf(end), values_);
  }

  // Fills the leading members by position, so each row type that is passed must begin with source
  // id, object id and element id, followed by whatever `more` holds.
  template <class Values, class Element, class... More>
  Values Identify(Element element, More... more) const {
    return {out_.source_ids_[element.SourceId()], GetOIDAsLong(element.ObjectId()), GetOIDAsLong(element.Id()),
            more...};
  }

  TraversedEdge Locate(Edge edge, Stretch piece) const {
    return Identify<TraversedEdge>(edge, edge.PositionAt(piece.from), edge.PositionAt(piece.to));
  }

  /// Rows are linked in the order of travel, whichever way they are written.
  std::pair<int32_t, int32_t> InTravelOrder(int32_t earlier_row, int32_t later_row) const {
    return out_.forward_ ? std::pair(earlier_row, later_row) : std::pair(later_row, earlier_row);
  }

  // Call this after the junction that closes the piece has been inserted, since last_junction_row_
  // is taken as the edge's other end.
  int32_t InsertEdgeRow(memory::RowCells& row, TraversedEdge edge, int32_t from_row) {
    std::tie(edge.from_junction_id, edge.to_junction_id) = InTravelOrder(from_row, out_.last_junction_row_);
    // The row holds a bare pointer to the shape, so this reference must live until the cells are
    // set.
    const Ref<Geometry> shape = out_.ShapeOfEdgeRow(edge);
    edge.shape = shape.get();
    out_.result_->SetEdgeCells(row, edge);
    ++out_.edge_row_count_;
    return out_.rows_->Of(ElementType::kEdge).Insert();
  }

  void InsertTurnRow(memory::RowCells& row, Turn turn, int32_t edge_row) {
    TraversedTurn values =
        turn.IsImplicit() ? TraversedTurn{out_.implicit_turns_source_} : Identify<TraversedTurn>(turn);
    std::tie(values.from_edge_id, values.to_edge_id) =
        InTravelOrder(turn.IsImplicit() ? previous_edge_row_ : turn_start_row_, edge_row);
    out_.result_->SetTurnCells(row, values);
    out_.rows_->Of(ElementType::kTurn).Insert();
  }

  RZSolverOutput& out_;
  const ElementEvaluator evaluator_;
  ElementValues values_;
  ElementValues turn_values_;
  std::vector<Stretch> pieces_;
  const Ref<Geometry> point_ = Make<Geometry>(GeometryType::kPoint);
  int32_t previous_edge_row_ = -1;
  /// The last edge row on which a turn feature could have begun.
  int32_t turn_start_row_ = -1;
};

// Resets the totals to one zero per cost and writes the first location's row with its own values
// only. The values of its junction are added when the first leg leaves it.
void RZSolverOutput::BeginRoute(int32_t route_id, const LegEnd& first, bool forward) {
  route_id_ = route_id;
  forward_ = forward;
  totals_.assign(attributes_.costs.size(), 0);
  ElementValues values;
  values.Clear(attributes_);
  values.Add(first.values);
  InsertJunctionRow(RowOf(first), values);
}

void RZSolverOutput::WriteLeg(const LegEnd& from, const LegEnd& to, std::span<const PathStep> steps) {
  // Empty totals mean that no route has been begun.
  if (!star_ || totals_.empty()) throw HrException(E_UNEXPECTED);
  LegWriter leg(*this);
  // A single step from a junction to itself counts as staying there, while a loop of several steps
  // is walked edge by edge.
  if (steps.empty() || !steps.front().edge || (from.junction && from.junction == to.junction && steps.size() == 1)) {
    leg.WriteSameJunctionLeg(to);
  } else {
    leg.WriteSteps(from, to, StepsToWalk(from, to, steps, forward_));
  }
}

void RZSolverOutput::WriteRouteArrivingBy(int32_t route_id, const LegEnd& from, const LegEnd& to,
                                          std::span<const PathStep> steps) {
  // The walk back writes no rows and marks no restriction; it only values the pieces of the edges, which the walk in
  // the order of travel then takes from the last valued to the first.
  std::unique_ptr<TraversalRows> rows = std::move(rows_);
  const std::vector<uint8_t> traversed = restriction_traversed_;
  const auto end_walk = [&](WalkBack next) {
    // The rows are held here only during the walk back. Without this test, a failure in the second
    // walk would replace the restored rows with null.
    if (rows) rows_ = std::move(rows);
    restriction_traversed_ = traversed;
    walk_back_ = next;
  };
  try {
    walked_back_.clear();
    walk_back_ = WalkBack::kValuing;
    // Starts at the arrival with zero totals, so each piece is valued by what lies between it and
    // the end of the route.
    BeginRoute(route_id, to, false);
    WriteLeg(to, from, steps);
    end_walk(WalkBack::kReplaying);
    BeginRoute(route_id, from);
    WriteLeg(from, to, steps);
    // Values left over mean that the replay met fewer pieces than were valued.
    if (!walked_back_.empty()) throw HrException(E_UNEXPECTED);
  } catch (...) {
    end_walk(WalkBack::kNone);
    walked_back_.clear();
    throw;
  }
  walk_back_ = WalkBack::kNone;
}

TraversalBranch RZSolverOutput::BeginTraversalTree(int32_t route_id, const LegEnd& first, bool forward) {
  if (!star_) throw HrException(E_UNEXPECTED);
  BeginRoute(route_id, first, forward);
  if (first.junction) LegWriter(*this).PassStartJunction(first.junction);
  // -1 says that no edge row precedes the first step. The totals already include leaving the
  // junction.
  return {last_junction_row_, -1, -1, totals_};
}

TraversalBranch RZSolverOutput::BeginTraversalTreeAt(int32_t route_id, Junction junction,
                                                     std::span<const double> totals, bool forward) {
  if (!star_ || totals.size() != attributes_.costs.size()) throw HrException(E_UNEXPECTED);
  route_id_ = route_id;
  forward_ = forward;
  // The search's totals already hold the junction's values.
  totals_.assign(totals.begin(), totals.end());
  LegWriter(*this).WriteJunctionPassed(junction);
  return {last_junction_row_, -1, -1, totals_};
}

TraversalBranch RZSolverOutput::WriteTraversalStep(const TraversalBranch& from, const PathStep& step,
                                                   bool reaches_end) {
  // StepsToWalk does not run for single steps, so the order of the step's ends is checked here.
  if (!star_ || from.totals.size() != attributes_.costs.size() || !step.edge || step.from > step.to) {
    throw HrException(E_UNEXPECTED);
  }
  // Going back to the branch's own totals and row lets several steps start from the same branch,
  // in whatever order they are written.
  totals_ = from.totals;
  last_junction_row_ = from.junction_row;
  return LegWriter(*this).WriteBranchStep(from, step, reaches_end);
}

RZSolverOutput::RouteMark RZSolverOutput::MarkRoute() {
  if (rows_) {
    // Each type of row remembers one range, so a new mark gives up the range of the mark before.
    for (const ElementType type : kElementTypes) rows_->Of(type).first_since_mark = -1;
  }
  return {has_gaps_, restriction_traversed_, edge_row_count_};
}

void RZSolverOutput::TakeBackRoute(const RouteMark& mark) {
  if (rows_) {
    for (const ElementType type : kElementTypes) {
      ElementRows& rows = rows_->Of(type);
      // Negative means that no row of this type was added since the mark.
      if (rows.first_since_mark < 0) continue;
      std::vector<int64_t> ids;
      // First 12 and last 15 delete rows 12 to 15, and numbering then resumes at 12, so the next
      // route leaves no hole.
      for (int64_t id = rows.first_since_mark; id <= rows.last_since_mark; ++id) ids.push_back(id);
      rows.table->DeleteRows({.ids = std::move(ids)});
      rows.table->ReuseIdsFrom(rows.first_since_mark);
      rows.first_since_mark = -1;
    }
  }
  has_gaps_ = mark.has_gaps;
  restriction_traversed_ = mark.restriction_traversed;
  edge_row_count_ = mark.edge_row_count;
}

void RZSolverOutput::AddToTotals(const ElementValues& values) {
  // Costs add up, while a restriction flag, once met, stays set.
  for (size_t i = 0; i < totals_.size(); ++i) totals_[i] += values.costs[i];
  for (size_t i = 0; i < values.flags.size(); ++i) restriction_traversed_[i] |= values.flags[i];
}

// Adds the values to the totals first, so the cumulative cells include the element itself, then
// fills the cells of this type's next row. The row is not inserted yet, and the next call for the
// same type overwrites these cells. Null means that no rows are kept.
memory::RowCells* RZSolverOutput::Account(ElementType type, const ElementValues& values) {
  AddToTotals(values);
  if (!rows_) return nullptr;
  ElementRows& rows = rows_->Of(type);
  memory::RowCells& row = rows.cells;
  for (size_t i = 0; i < totals_.size(); ++i) {
    row.Set(rows.attr_fields[i], values.costs[i]);
    row.Set(rows.cumul_fields[i], totals_[i]);
  }
  for (size_t i = 0; i < values.flags.size(); ++i) row.Set(rows.restriction_fields[i], int32_t{values.flags[i]});
  SetRouteIDOnTraversalRow(type, row);
  return &row;
}

void RZSolverOutput::InsertJunctionRow(const TraversedJunction& junction, const ElementValues& values) {
  memory::RowCells* row = Account(ElementType::kJunction, values);
  if (!row) return;
  result_->SetJunctionCells(*row, junction);
  last_junction_row_ = rows_->Of(ElementType::kJunction).Insert();
}

}  // namespace kovu
