#pragma once

/// The sentences of walking directions, but for their stops.

#include "travexor/directions/core/access/schema.h"
#include "travexor/directions/core/text/text_request.h"

namespace kovu::travexor::directions {

/// Setting off from a stop, or going on from a door.
text_request BuildWalkingStartRequest(DirectionItem& item, const DirectionsSchema& schema);

/// Entering or leaving a building.
text_request BuildBuildingPassageRequest(const DirectionItem& item, LanguageTag language);
/// From one building into the next.
text_request BuildBuildingEntranceRequest(const DirectionItem& item, LanguageTag language);
text_request BuildElevationRequest(DirectionItem& item);

/// A turn that names nothing.
text_request BuildWalkingTurnRequest(const DirectionItem& item);
/// A turn outdoors.
text_request BuildWalkwayTurnRequest(DirectionItem& item);
/// A turn indoors, with the landmark at its junction if there is one.
text_request BuildWalkingTurnNearLandmarkRequest(const DirectionItem& item, LanguageTag language);
text_request BuildLandmarkPassageRequest(const DirectionItem& item);

}  // namespace kovu::travexor::directions
