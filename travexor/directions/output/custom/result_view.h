/*
 * Presents a lent route to a component through one interface. The view holds the loan and not the
 * route, so it may outlive the call it was made for; requests that need the route then fail.
 * Questions about a junction are forwarded to the junction's cursor, and both ends of a turn go
 * through one search that is told which ID to compare.
 */
#pragma once

#include "travexor/base/unknown.h"
#include "travexor/directions/output/custom/lent_route.h"
#include "travexor/interfaces/custom_directions.h"

namespace kovu::DirectionsX {

/// A lent route as a custom directions component receives it.
class RZDirectionsResultView final : public Implements<Unknown, IRZDirectionsResultView> {
 public:
  static constexpr ClassInfo kClass{Guid("{2C4021F9-DE99-461B-AC92-D94225504CE4}"), L"RZDirectionsResultView",
                                    ErrorSource::kNone};

  // Takes a share in the loan, which keeps the LentRoute alive but not the route behind it.
  explicit RZDirectionsResultView(LentRoute* loan) : loan_(loan) {}

  HRESULT get_RouteID(int32_t* id) override;
  HRESULT get_RouteName(std::wstring* name) override;
  HRESULT get_SoftRestrictionNames(Ref<StringArray>* names) override;
  HRESULT get_JunctionCursors(Ref<ObjectArray>* cursors) override;
  HRESULT get_EdgeCursors(Ref<ObjectArray>* cursors) override;
  HRESULT ReleaseCursors() override;
  HRESULT PreviousEdge(IRZRouteElementCursor* cursor, Ref<IRZRouteEdgeCursor>* edge) override;
  HRESULT NextEdge(IRZRouteElementCursor* cursor, Ref<IRZRouteEdgeCursor>* edge) override;
  HRESULT PreviousJunction(IRZRouteElementCursor* cursor, Ref<IRZRouteJunctionCursor>* junction) override;
  HRESULT NextJunction(IRZRouteElementCursor* cursor, Ref<IRZRouteJunctionCursor>* junction) override;
  HRESULT AdjacentEdges(IRZRouteJunctionCursor* junction, Ref<ObjectArray>* edges) override {
    // The junction cursor does the work with the loan it was made for; this view's own loan is not
    // consulted.
    return junction ? junction->get_AdjacentEdges(edges) : E_UNEXPECTED;
  }
  HRESULT Turns(IRZRouteJunctionCursor* junction, Ref<ObjectArray>* turns) override {
    return junction ? junction->get_Turns(turns) : E_UNEXPECTED;
  }
  HRESULT TurnFromEdge(IRZTurnElement* turn, Ref<IRZRouteEdgeCursor>* edge) override {
    return EdgeOfTurn(turn, &turn_element::from_edge_id, edge);
  }
  HRESULT TurnToEdge(IRZTurnElement* turn, Ref<IRZRouteEdgeCursor>* edge) override {
    return EdgeOfTurn(turn, &turn_element::to_edge_id, edge);
  }
  HRESULT ElementFieldValue(IRZRouteElementCursor* cursor, std::wstring_view key, Variant* value) override;
  HRESULT QueryNetworkElement(ElementType type, ElementId id, EdgeDirection direction, int32_t attribute_id,
                              Variant* value) override;

 private:
  // Fills the cache on the first call. The result refers to the cache itself, so it must not
  // outlive the view.
  const Ref<ObjectArray>& Cursors(position_range elements, Ref<ObjectArray>& cache);
  HRESULT EdgeOfTurn(IRZTurnElement* turn, int64_t turn_element::*edge_id, Ref<IRZRouteEdgeCursor>* edge);

  Ref<LentRoute> loan_;
  // Null until the junctions are first asked for.
  Ref<ObjectArray> junction_cursors_;
  Ref<ObjectArray> edge_cursors_;
};

}  // namespace kovu::DirectionsX
