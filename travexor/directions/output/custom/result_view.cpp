/*
 * Answers a component's questions about a lent route by turning them into reads of the route, its
 * data or another cursor. Reads of the route run inside Guard, because the loan throws once it has
 * ended; steps between elements go through the cursor's own interface instead. Cursor lists are
 * built on the first request and kept for later ones.
 */
#include "travexor/directions/output/custom/result_view.h"

#include "travexor/directions/output/custom/element_parts.h"
#include "travexor/directions/output/custom/route_cursors.h"

namespace kovu::DirectionsX {
namespace {

using Step = HRESULT (IRZRouteElementCursor::*)(RouteElementKind, Ref<IRZRouteElementCursor>*);

// Runs one step of a cursor and narrows the cursor it finds to the wanted interface. Any code but
// S_OK is returned as it is and leaves the target untouched.
template <class Cursor>
HRESULT Move(IRZRouteElementCursor* from, Step step, RouteElementKind kind, Ref<Cursor>* target) {
  if (!from) return E_UNEXPECTED;
  if (!target) return E_POINTER;
  Ref<IRZRouteElementCursor> found;
  const HRESULT code = (from->*step)(kind, &found);
  return code == S_OK ? Give(target, As<Cursor>(found)) : code;
}

}  // namespace

HRESULT RZDirectionsResultView::get_RouteID(int32_t* id) {
  return Guard([&] { return Give(id, loan_->route().route_id); });
}

HRESULT RZDirectionsResultView::get_RouteName(std::wstring* name) {
  return Guard([&] { return GiveOptional(name, loan_->route().name); });
}

HRESULT RZDirectionsResultView::get_SoftRestrictionNames(Ref<StringArray>* names) {
  return Guard([&] { return Give(names, Make<StringArray>(loan_->route().restriction_names)); });
}

// Makes one cursor for each element of the range and keeps the array in the given cache, so a
// second request returns the same array. The callers take the range from the route first, so even
// a filled cache gives nothing after the loan has ended.
const Ref<ObjectArray>& RZDirectionsResultView::Cursors(position_range elements, Ref<ObjectArray>& cache) {
  if (cache) return cache;
  cache = Make<ObjectArray>();
  for (position at : elements) cache->push_back(CreateRouteCursor({loan_, at.index()}));
  return cache;
}

HRESULT RZDirectionsResultView::get_JunctionCursors(Ref<ObjectArray>* cursors) {
  return Guard([&] { return Give(cursors, Cursors(loan_->route().junctions(), junction_cursors_)); });
}

HRESULT RZDirectionsResultView::get_EdgeCursors(Ref<ObjectArray>* cursors) {
  return Guard([&] { return Give(cursors, Cursors(loan_->route().edges(), edge_cursors_)); });
}

HRESULT RZDirectionsResultView::ReleaseCursors() {
  // A list that was not asked for yet is still null. Neither step needs the route, so this also
  // works after the loan has ended.
  if (junction_cursors_) junction_cursors_->Edit().clear();
  if (edge_cursors_) edge_cursors_->Edit().clear();
  return S_OK;
}

HRESULT RZDirectionsResultView::PreviousEdge(IRZRouteElementCursor* cursor, Ref<IRZRouteEdgeCursor>* edge) {
  return Move(cursor, &IRZRouteElementCursor::PreviousElement, RouteElementKind::kEdge, edge);
}

HRESULT RZDirectionsResultView::NextEdge(IRZRouteElementCursor* cursor, Ref<IRZRouteEdgeCursor>* edge) {
  return Move(cursor, &IRZRouteElementCursor::NextElement, RouteElementKind::kEdge, edge);
}

HRESULT RZDirectionsResultView::PreviousJunction(IRZRouteElementCursor* cursor, Ref<IRZRouteJunctionCursor>* junction) {
  return Move(cursor, &IRZRouteElementCursor::PreviousElement, RouteElementKind::kJunction, junction);
}

HRESULT RZDirectionsResultView::NextJunction(IRZRouteElementCursor* cursor, Ref<IRZRouteJunctionCursor>* junction) {
  return Move(cursor, &IRZRouteElementCursor::NextElement, RouteElementKind::kJunction, junction);
}

// Walks the route's edges from the start and takes the first whose row_id equals the chosen end of
// the turn: with from_edge_id 7 and edges 3, 7 and 9, it gives a cursor on the second. No match
// gives E_UNEXPECTED.
HRESULT RZDirectionsResultView::EdgeOfTurn(IRZTurnElement* turn, int64_t turn_element::*edge_id,
                                           Ref<IRZRouteEdgeCursor>* edge) {
  // The edge IDs are read from the concrete class, so another implementation of the interface is
  // turned away.
  const auto own = As<RZTurnElement>(turn);
  if (!own) return E_UNEXPECTED;
  return Guard([&] {
    for (position at : loan_->route().edges()) {
      if (at.edge().row_id != own->turn().*edge_id) continue;
      return Give(edge, As<IRZRouteEdgeCursor>(CreateRouteCursor({loan_, at.index()})));
    }
    return E_UNEXPECTED;
  });
}

HRESULT RZDirectionsResultView::ElementFieldValue(IRZRouteElementCursor* cursor, std::wstring_view key,
                                                  Variant* value) {
  const auto own = As<RouteElementCursor>(cursor);
  if (!own) return E_UNEXPECTED;
  // Without a value for the key, *value is assigned to itself and keeps what the caller put there.
  return Guard([&] { Out(value) = loan_->data().GetElementFieldValue(own->entry().at(), key).value_or(Out(value)); });
}

HRESULT RZDirectionsResultView::QueryNetworkElement(ElementType type, ElementId id, EdgeDirection direction,
                                                    int32_t attribute_id, Variant* value) {
  return Guard([&] {
    const NetworkDataset& network = loan_->data().network();
    const AttributeValues& values = network.values();
    // The direction matters only for edges, and a type that is neither edge nor junction is looked
    // up as a turn.
    const double number = type == ElementType::kEdge       ? values.Value(network.EdgeById(id, direction), attribute_id)
                          : type == ElementType::kJunction ? values.Value(network.JunctionById(id), attribute_id)
                                                           : values.Value(network.TurnById(id), attribute_id);
    return Give(value, values.ToVariant(attribute_id, number));
  });
}

}  // namespace kovu::DirectionsX
