/*
 * Tells a network search which edges lead on from a junction and what elements cost, by laying its
 * own restrictions, hierarchy limit and barriers_ over the shared attribute values in values_.
 * Arcs are kept in the direction of travel, so a backward search swaps each arc that leaves a
 * junction for its opposite. The setters shape later queries, while the queries leave the object
 * unchanged.
 */
#include "platform/network/forward_star.h"

#include <algorithm>

#include "platform/network/network_dataset.h"

namespace kovu {
namespace {

void RequireUsage(const NetworkAttribute& attribute, AttributeUsage usage, std::wstring_view usage_name) {
  if (attribute.usage == usage) return;
  throw HrException(E_INVALIDARG, Format(L"The attribute \"{}\" is no {} attribute.", attribute.name, usage_name));
}

}  // namespace

ForwardStar::ForwardStar(NetworkDataset* network) : network_(network), values_(network->SharedValues()) {}

ForwardStar::~ForwardStar() = default;

// The usage is checked first, so a refused attribute leaves the list as it was. Adding one twice
// has no effect; a duplicate would only repeat the lookup for each element.
void ForwardStar::AddRestriction(int32_t attribute_id) {
  RequireUsage(values_->schema().Attribute(attribute_id), AttributeUsage::kRestriction, L"restriction");
  if (std::ranges::find(restrictions_, attribute_id) == restrictions_.end()) restrictions_.push_back(attribute_id);
}

void ForwardStar::SetHierarchyAttribute(int32_t attribute_id) {
  // -1 has no attribute to look up. QueryAdjacencies then skips the limit, as it applies it only
  // to IDs above 0.
  if (attribute_id != -1)
    RequireUsage(values_->schema().Attribute(attribute_id), AttributeUsage::kHierarchy, L"hierarchy");
  hierarchy_id_ = attribute_id;
}

void ForwardStar::CheckAdjustment(const CostAdjustment& adjustment) const {
  RequireUsage(values_->schema().Attribute(adjustment.attribute_id), AttributeUsage::kCost, L"cost");
}

void ForwardStar::Adjust(Junction junction, const CostAdjustment& adjustment) {
  CheckAdjustment(adjustment);
  barriers_.AdjustJunction(junction.index(), adjustment);
}

void ForwardStar::Adjust(Edge edge, double from, double to, const CostAdjustment& adjustment) {
  CheckAdjustment(adjustment);
  barriers_.AdjustArc(edge.arc(), {from, to}, adjustment);
}

// The tests that ignore the arrival edge come first. An edge that is closed anyway therefore never
// sets depends_on_arrival; with the turn test earlier, it could.
void ForwardStar::QueryAdjacencies(Junction junction, Edge arrival, Edge pending, Adjacencies& result) const {
  const Graph& g = graph();
  result.items.clear();
  result.depends_on_arrival = false;
  const Arc banned_u_turn =
      arrival && !g.AllowsUTurn(u_turn_policy_, junction.index()) ? g.opposite[arrival.arc()] : kNoIndex;

  for (const Arc leaving : g.ArcsFrom(junction.index())) {
    const Arc arc = forward_ ? leaving : g.opposite[leaving];
    if (IsArcRestricted(arc)) continue;
    if (hierarchy_id_ > 0 && values_->ArcValue(hierarchy_id_, arc) > hierarchy_limit_) continue;
    // The open piece is sought from the end that touches the junction: fraction 0 of an arc that
    // leaves it, 1 of an arc that enters it.
    const OpenPiece piece = barriers_.OpenPieceAt(arc, forward_ ? 0 : 1);
    if (piece.IsBlocked()) continue;

    const Turn turn = arrival ? TurnBetween(pending.arc(), arrival.arc(), arc) : Turn();
    if (arc == banned_u_turn || (turn && IsRestricted(turn))) {
      result.depends_on_arrival = true;
      continue;
    }
    const Junction far(g, g.head[leaving]);
    const bool reaches_far = forward_ ? piece.ReachesEnd() : piece.ReachesStart();
    // An edge that is cut short is still listed, since places on its open piece can be reached;
    // only its far junction is marked as blocked.
    result.items.push_back({Edge(g, arc), piece.from, piece.to, far, !reaches_far || IsRestricted(far), turn});
  }
}

// A turn stored in the graph wins over an implicit one. Going backward, `next` is travelled before
// `arrival`, so the two edges of an implicit turn are swapped.
Turn ForwardStar::TurnBetween(Arc pending, Arc arrival, Arc next) const {
  const Graph& g = graph();
  if (const TurnIndex turn = g.FindTurn(forward_, pending, arrival, next); turn != kNoIndex) return {g, turn};
  if (!values_->HasImplicitTurns() || !g.IsImplicitTurn(arrival, next)) return {};
  return {g, Edge(g, forward_ ? arrival : next), Edge(g, forward_ ? next : arrival)};
}

// Any value other than 0 prohibits, and one restriction is enough. With none set, nothing is
// restricted.
bool ForwardStar::IsArcRestricted(Arc arc) const {
  return std::ranges::any_of(restrictions_, [&](int32_t id) { return values_->ArcValue(id, arc) != 0; });
}

bool ForwardStar::IsRestricted(Junction junction) const {
  return barriers_.IsJunctionBlocked(junction.index()) || std::ranges::any_of(restrictions_, [&](int32_t id) {
           return values_->JunctionValue(id, junction.index()) != 0;
         });
}

bool ForwardStar::IsRestricted(Edge edge) const {
  return IsArcRestricted(edge.arc()) || barriers_.IsArcBlocked(edge.arc());
}

bool ForwardStar::IsRestricted(Turn turn) const {
  return std::ranges::any_of(restrictions_, [&](int32_t id) { return values_->Value(turn, id) != 0; });
}

double ForwardStar::Value(Junction junction, int32_t attribute_id) const {
  values_->CheckAttributeId(attribute_id);
  return barriers_.JunctionValue(*values_, attribute_id, junction.index());
}

// The fractions may come in either order: 0.8 to 0.3 is taken as the stretch from 0.3 to 0.8.
double ForwardStar::Value(Edge edge, int32_t attribute_id, double from, double to, When when) const {
  values_->CheckAttributeId(attribute_id);
  return barriers_.ArcValue(*values_, attribute_id, edge.arc(), {std::min(from, to), std::max(from, to)}, when);
}

// Within a stretch cost grows evenly, so the answer is interpolated there. Take an edge costing 10
// with 5 added at 0.5, stretches 0 to 0.5 and 0.5 to 1, and start 0. The first covers amounts up
// to 5. At 0.5 the cost jumps to 10, so 7 gives 0.5, and 12 gives 0.5 + 0.5 * (12 - 10) / (15 -
// 10) = 0.7.
double ForwardStar::FractionAfter(Edge edge, int32_t attribute_id, double start, double amount) const {
  std::vector<Stretch> stretches = EvenStretches(edge, attribute_id);
  // With no entry the loop would not run, and the answer would be 1 for any amount.
  if (stretches.empty()) stretches.push_back({});
  for (const Stretch& stretch : stretches) {
    if (stretch.to <= start || stretch.from == stretch.to) continue;
    const double from = std::max(start, stretch.from);
    const double at_from = Value(edge, attribute_id, start, from);
    if (amount <= at_from) return from;
    // Leaves out what is added exactly at the stretch's end, so that this jump falls to the next
    // stretch's `from`.
    const double before_to =
        Value(edge, attribute_id, start, stretch.to) - Value(edge, attribute_id, stretch.to, stretch.to);
    // The divisor is positive here, because amount is above at_from and at most before_to.
    if (amount <= before_to) return from + (stretch.to - from) * (amount - at_from) / (before_to - at_from);
  }
  return 1;
}

}  // namespace kovu
