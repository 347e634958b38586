#pragma once

#include "travexor/directions/core/model/maneuver_code.h"
#include "travexor/directions/data/core_names.h"
#include "travexor/interfaces/direction_parts.h"

namespace kovu::DirectionsX {

/// The coarser type that street directions and text rows give a maneuver.
DirectionsManeuverType ManeuverTypeOf(maneuver_code code);

}  // namespace kovu::DirectionsX
