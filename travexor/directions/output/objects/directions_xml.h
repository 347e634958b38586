#pragma once

#include "travexor/interfaces/street_directions.h"

namespace kovu::DirectionsX {

/// The text of the XML document from which style sheets make reports. Throws E_FAIL for a route without a summary, an
/// object of the wrong kind, and a maneuver or string type that has no name.
std::wstring BuildDirectionsXMLDocument(IRZStreetDirectionsContainer& container);

}  // namespace kovu::DirectionsX
