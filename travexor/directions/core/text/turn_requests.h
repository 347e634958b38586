#pragma once

/// The sentences for turns, U-turns and ferries, and the short voice text.

#include "travexor/directions/core/access/schema.h"
#include "travexor/directions/core/text/text_request.h"

namespace kovu::travexor::directions {

/// A turn onto another street, or along the same one.
text_request BuildTurnRequest(DirectionItem& item);
text_request BuildPathCurveRequest(DirectionItem& item);
/// `type` is one of "TurnAtLandmark", "TurnAtStopSign" and "TurnAtTrafficLight".
text_request BuildTurnAtLandmarkRequest(DirectionItem& item, text_type type);
text_request BuildDoubleTurnRequest(const DirectionItem& item);
text_request BuildMaritimeTurnRequest(DirectionItem& item);

text_request BuildUTurnRequest(DirectionItem& item);
/// `type` is one of "UTurnAtLandmark", "UTurnAtStopSign" and "UTurnAtTrafficLight".
text_request BuildUTurnAtLandmarkRequest(DirectionItem& item, text_type type);

/// A landing is told as the turn off the ferry, and takes that turn's code.
text_request BuildFerryRequest(DirectionItem& item);

/// Only its voice text is of use.
text_request BuildShortManeuverRequest(const DirectionItem& item, const DirectionsSchema& schema);

}  // namespace kovu::travexor::directions
