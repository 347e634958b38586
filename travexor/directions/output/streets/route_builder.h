#pragma once

#include "travexor/directions/output/shapes/output_geometry.h"
#include "travexor/directions/output/wording/route_wording.h"

namespace kovu::DirectionsX {

/// Turns the items of one route into direction objects. What street directions and compact directions do alike is
/// done here.
class RouteDirectionsBuilder {
 public:
  /// `cancel` may be null.
  RouteDirectionsBuilder(const DirectionsRunOutputs& outputs, const OutputGeometry& geometry, directions_route& route,
                         TrackCancel* cancel);
  virtual ~RouteDirectionsBuilder() = default;

  /// Throws E_ABORT at the cancel, which it looks at for each item.
  void Build(const item_list& items, IRouteDirectionsImpl& directions);

 protected:
  /// With its texts, its shape and its general bearing. It is called for the maneuvers in order.
  virtual Ref<IDirectionManeuverImpl> MakeDirection(const DirectionItem& item, const ItemMeasures& measures) = 0;
  /// The envelope may be null.
  virtual Ref<IUnknown> MakeSummary(const ItemMeasures& totals, Geometry* envelope) = 0;

  directions_route& route() const { return route_; }
  const RouteWording& wording() const { return wording_; }
  bool WritesShapes() const { return output_type_ != DirectionsOutputType::kInstructionsOnly; }

  /// The shapes made by these two make up the route's envelope. Neither is ever null.
  Ref<Geometry> MakeManeuverPoint(const DirectionItem& item);
  /// For an item that covers no length it is the item's point, twice.
  Ref<Geometry> MakeManeuverLine(const DirectionItem& item);

  /// From the start of the item's line to its end. An item without spans needs no line, and has its depart bearing.
  static double ComputeGeneralBearing(const DirectionItem& item, const Geometry* line);
  static Ref<Geometry> EnvelopeOf(const Geometry& shape);
  static void AddTexts(IDirectionStepImpl& step, const TypedTexts& texts);
  static void PutArrival(IDirectionStepImpl& step, double utc, const element_base& place);

 private:
  Ref<IDirectionManeuverImpl> BuildDirection(const DirectionItem& item);
  void AddEvent(const DirectionItem& item, IDirectionManeuverImpl* direction);
  Ref<Geometry> ComputeRouteEnvelope(const item_list& items);
  Ref<Geometry> GrowRouteEnvelope(Ref<Geometry> shape);

  TrackCancel* const cancel_;
  const OutputGeometry& geometry_;
  directions_route& route_;
  const RouteWording wording_;
  const DirectionsOutputType output_type_;
  const Ref<SpatialReference> spatial_reference_;
  Envelope route_envelope_;
};

}  // namespace kovu::DirectionsX
