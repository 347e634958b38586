#pragma once

/// The sentences for forks, ramps and roundabouts.

#include "travexor/directions/core/text/text_request.h"

namespace kovu::travexor::directions {

text_request BuildForkRequest(DirectionItem& item);
/// `type` is one of "ForkAtLandmark", "ForkAtStopSign" and "ForkAtTrafficLight".
text_request BuildForkAtLandmarkRequest(DirectionItem& item, text_type type);
/// The event of staying on a main road where it splits.
text_request BuildForkStayRequest(DirectionItem& item);

/// A ramp that leads straight back is told as a sharp turn, and takes that code.
text_request BuildRampRequest(DirectionItem& item);

text_request BuildRoundaboutRequest(DirectionItem& item);
/// The event of staying on a main road through a roundabout.
text_request BuildRoundaboutStayRequest(DirectionItem& item);

}  // namespace kovu::travexor::directions
