#pragma once

#include "travexor/directions/core/model/route.h"

namespace kovu::travexor::directions {

/// Gives a short stretch that lacks names, or some of them, the names of the street around it, so that a gap in the
/// data is not told as a change of street. The same goes for a very short stretch at the route's end.
void SmoothSegmentNames(directions_route& route);

}  // namespace kovu::travexor::directions
