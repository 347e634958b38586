#pragma once

#include <vector>

#include "platform/store/table.h"

// A turn feature class: lines with the text field "Edge1End" and, for each edge that a turn may have, the fields
// "EdgeNFCID", "EdgeNFID" and "EdgeNPos".
namespace kovu {

/// The three fields of the edge with this number, from 1.
std::vector<Field> TurnEdgeFields(int32_t edge);

/// The most edges that a turn can have, which is at least 2; 0 for the fields of any other class.
int32_t MaximumTurnEdges(const Fields& fields);

/// Adds the fields of the further edges, all of them or none. The rows stay.
void IncreaseMaximumTurnEdges(Table& turns, int32_t maximum);

}  // namespace kovu
