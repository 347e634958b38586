#pragma once

/// Measuring stretches of a route, and sharing the route out among its items.

#include "travexor/directions/core/model/direction_item.h"

namespace kovu::travexor::directions {

/// The accumulated time or length at a position along the edge's source feature.
double InterpolateAccumulatedValue(position edge, double measure, double element_base::*value);

DirectionSpan MakeItemSpanAtMeasures(position from_edge, double from_measure, position to_edge, double to_measure,
                                     span_kind kind);
/// At least one edge must lie between the two.
DirectionSpan MakeItemSpanBetweenJunctions(position from, position to, span_kind kind);
/// Makes the stretch between two junctions part of the maneuver, unless no edge lies between them.
void AppendSpanBetweenJunctions(DirectionItem& item, position from, position to);

/// Gives each maneuver a segment from where it ends to where the next one begins.
void FillItemGaps(item_list& items);
/// Drops an item's own maneuver segment when the next maneuver begins inside it.
void RemoveOverlappingStopSpans(item_list& items);

}  // namespace kovu::travexor::directions
