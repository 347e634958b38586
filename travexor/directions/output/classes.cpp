/*
 * Builds the table from which the objects of directions can be created, with one entry for a type
 * and a new vector for each call. The entries tie the street directions, the engine, the agents
 * and the two objects that a custom directions component can make for itself, a direction point
 * and an element name, to their class information.
 */
#include "travexor/directions/output/classes.h"

#include "travexor/directions/output/custom/direction_point.h"
#include "travexor/directions/output/engine/directions_engine.h"
#include "travexor/directions/output/objects/agents.h"
#include "travexor/directions/output/objects/compact_street_direction.h"
#include "travexor/directions/output/objects/compact_street_directions.h"
#include "travexor/directions/output/objects/street_direction.h"
#include "travexor/directions/output/objects/street_direction_event.h"
#include "travexor/directions/output/objects/street_directions.h"
#include "travexor/directions/output/output_settings.h"
#include "travexor/interfaces/class_ids/categories.h"

namespace kovu {

// Both agents are entered under CATID_Agent; the other entries name no category. Types such as
// RZTurnElement have a kClass but no entry, because they stand for a part of a lent route and need
// its entry to be constructed.
std::vector<ClassEntry> DirectionsClasses() {
  return {
      Creatable<DirectionsX::RZStreetDirections>(),
      Creatable<DirectionsX::RZStreetDirection>(),
      Creatable<DirectionsX::RZStreetDirectionsContainer>(),
      Creatable<DirectionsX::RZStreetDirectionArray>(),
      Creatable<DirectionsX::RZCompactStreetDirectionArray>(),
      Creatable<DirectionsX::RZStreetDirectionEventArray>(),
      Creatable<DirectionsX::RZDirectionsStringTypeArray>(),
      Creatable<DirectionsX::RZStreetDirectionEvent>(),
      Creatable<DirectionsX::RZStreetDirectionsAgent>({CATID_Agent}),
      Creatable<DirectionsX::RZCompactStreetDirectionsAgent>({CATID_Agent}),
      Creatable<DirectionsX::RZCompactStreetDirectionsContainer>(),
      Creatable<DirectionsX::RZCompactStreetDirectionSummary>(),
      Creatable<DirectionsX::RZCompactStreetDirections>(),
      Creatable<DirectionsX::RZCompactStreetDirection>(),
      Creatable<DirectionsX::RZDirectionsXEngine>(),
      Creatable<DirectionsX::RZDirectionsOutput>(),
      Creatable<DirectionsX::RZElementName>(),
      Creatable<DirectionsX::RZDirectionPoint>(),
  };
}

}  // namespace kovu
