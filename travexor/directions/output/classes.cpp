#include "travexor/directions/output/classes.h"

#include "travexor/directions/output/custom/direction_point.h"
#include "travexor/directions/output/engine/directions_engine.h"
#include "travexor/directions/output/output_settings.h"

namespace kovu {

std::vector<ClassEntry> DirectionsClasses() {
  return {
      Creatable<DirectionsX::RZDirectionsXEngine>(),
      Creatable<DirectionsX::RZDirectionsOutput>(),
      Creatable<DirectionsX::RZElementName>(),
      Creatable<DirectionsX::RZDirectionPoint>(),
  };
}

}  // namespace kovu
