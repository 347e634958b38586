#pragma once

#include <vector>

#include "travexor/vrp/general/route_sequence.h"

namespace VRP::General {

/// Positions before which a stop may go, both ends included.
struct Position_range {
  int low;
  int high;

  bool contains(int position) const { return low <= position && position <= high; }
};

/// Where the anchor rules let the order go. A clash of two anchors gives an empty range and is recorded on the order.
Position_range anchor_range(const Route_sequence& sequence, Order_record& order);

/// Whether a stop put in at `position` would come between two interchangeable orders with a time window.
bool splits_run(const Route_sequence& sequence, int position);

/// The positions worth trying for an unpaired order or the second of a pair, ascending. When the route holds orders
/// that are interchangeable with it, those are only the starts of their runs.
std::vector<int> insertion_positions(const Route_sequence& sequence, const Order_record& order, Position_range range);

/// The same for the first order of a pair, which joins such a run at its end.
std::vector<int> pickup_positions(const Route_sequence& sequence, const Order_record& order, Position_range range);

inline bool has_time_window(const Order_record& order) { return !order.definition->time_window.is_open(); }

}  // namespace VRP::General
