#include "travexor/directions/output/classes.h"

#include "travexor/directions/output/output_settings.h"

namespace kovu {

std::vector<ClassEntry> DirectionsClasses() {
  return {
      Creatable<DirectionsX::RZDirectionsOutput>(),
  };
}

}  // namespace kovu
