#pragma once

// Route lines that do not follow the network. There is one for each route row, in row order.

#include <string_view>
#include <vector>

#include "platform/store/table.h"

namespace kovu {

struct StraightLines {
  std::vector<Ref<Geometry>> lines;
  /// Whether a stop or an origin, or a destination, had no point.
  bool point_missing = false;
  bool destination_missing = false;
};

/// Through the stops that a route used, in sequence. A route is known by its first stop.
StraightLines LinesThroughStops(Table& routes, Table& stops, std::wstring_view sequence_field);

/// One end of the routes: its class, and the routes' field that holds its object ID.
struct RouteEnds {
  Table& features;
  std::wstring_view id_field;
};

StraightLines LinesBetweenEnds(Table& routes, const RouteEnds& origins, const RouteEnds& destinations);

}  // namespace kovu
