/*
 * Declares the shared half of both cursors. Stepping is reduced to choosing a pair of position
 * methods, one of which Move applies, and reading a time to choosing a stored member, which
 * LocalTime converts. The concrete cursors use the protected helpers with members of their own.
 */
#pragma once

#include "travexor/directions/output/custom/element_bases.h"

namespace kovu::DirectionsX {

/// What the cursors on junctions and on edges have in common.
class RouteElementCursor : public Implements<WithNames<TraveledElement>, IRZRouteElementCursor> {
 public:
  // Hands over the steps for both kinds in the order junction, edge, and Move uses one of them.
  // Both have the same type, so a swap would still compile.
  HRESULT NextElement(RouteElementKind kind, Ref<IRZRouteElementCursor>* cursor) final {
    return Move(kind, &position::next_junction, &position::next_edge, cursor);
  }
  HRESULT PreviousElement(RouteElementKind kind, Ref<IRZRouteElementCursor>* cursor) final {
    return Move(kind, &position::previous_junction, &position::previous_edge, cursor);
  }
  HRESULT get_ElementKind(RouteElementKind* kind) final;
  HRESULT SetDirectionPoints(ObjectArray* points) final;
  HRESULT get_DirectionPoints(Ref<ObjectArray>* points) final;
  HRESULT get_SpatialLandmarks(Ref<ObjectArray>* landmarks) final;
  HRESULT get_EstimatedArrivalTime(CivilTime* time, double* utc_offset) final {
    return LocalTime(&element_properties::estimated_arrival_time, time, utc_offset);
  }
  HRESULT get_EstimatedDepartTime(CivilTime* time, double* utc_offset) final {
    return LocalTime(&element_properties::estimated_depart_time, time, utc_offset);
  }

 protected:
  explicit RouteElementCursor(RouteEntry entry) : Implements(std::move(entry)) {}

  // Refers into the route, so the result must not be kept past the loan.
  const element_properties& Properties() const { return At().element().properties; }
  // The type of the member pointer picks the overload: element times here, stop times in the next.
  HRESULT LocalTime(std::optional<double> element_properties::*utc, CivilTime* time, double* utc_offset) const;
  HRESULT LocalTime(std::optional<double> stop_properties::*utc, CivilTime* time, double* utc_offset) const;
  /// A level that the element lacks is taken from its neighbors.
  HRESULT Level(std::optional<int32_t> sparse_properties::*member, int32_t* level) const;

 private:
  using Step = position (position::*)() const;

  const name_list& Names() final { return At().element().names; }
  HRESULT Move(RouteElementKind kind, Step to_junction, Step to_edge, Ref<IRZRouteElementCursor>* cursor) const;
};

/// A junction cursor or an edge cursor, as the element is.
Ref<IRZRouteElementCursor> CreateRouteCursor(RouteEntry entry);

}  // namespace kovu::DirectionsX
