#pragma once

/// Filling in the floor levels that an element lacks from its neighbors.

#include "travexor/directions/core/model/direction_item.h"

namespace kovu::travexor::directions {

void CompleteEdgeLevels(position edge);
void CompleteJunctionLevel(position junction);
/// Completes the item's element and the ends of its spans.
void CompleteItemLevels(const DirectionItem& item);

}  // namespace kovu::travexor::directions
