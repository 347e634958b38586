/*
 * Binds the shared handling of a route's directions to the compact interfaces and array, and adds
 * the XML entry points.
 */
#pragma once

#include "travexor/directions/output/objects/arrays.h"
#include "travexor/directions/output/objects/compact_summary.h"
#include "travexor/directions/output/objects/route_directions.h"
#include "travexor/interfaces/class_ids/directions.h"

namespace kovu::DirectionsX {

/// The compact directions of one route.
class RZCompactStreetDirections final
    : public Implements<
          RouteDirections<IRZCompactStreetDirections, IRZCompactStreetDirectionSummary, RZCompactStreetDirectionArray>,
          IRZCompactStreetDirectionsImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZCompactStreetDirections, L"RZCompactStreetDirections"};
  RZCompactStreetDirections() : Implements(kFirstDocumentWithCompactDirections) {}

  // Whether the route has a name is asked at the time of writing and passed on to the shared code.
  void Serialize(XMLSerializeData& data) const override { SerializeRoute(data, HasName()); }

  void Deserialize(const XMLSerializeData& data) override {
    // The base knows the summary by its interface alone, so the name of the concrete class is
    // passed in.
    DeserializeRoute(data, RZCompactStreetDirectionSummary::kClass.name);
  }
};

}  // namespace kovu::DirectionsX
