/*
 * Builds straight lines from point tables instead of from network edges. Each function first
 * indexes the points by object ID, then goes through the routes and adds one line per row. A route
 * without enough points still gets an empty line, so that the index of a line matches the row
 * order, and flags in the result report the missing points.
 */
#include "travexor/context/route_shapes/straight_lines.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "platform/framework/text.h"
#include "travexor/interfaces/enums.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

constexpr std::wstring_view kFirstStopField = L"FirstStopID";

int RequiredField(const Table& table, std::wstring_view name) {
  const int field = table.FindField(name);
  if (field < 0) throw HrException(E_INVALIDARG);
  return field;
}

/// Empty with fewer than two points.
Ref<Geometry> LineThrough(std::span<const Vertex> points, const Table& like) {
  const auto line = Make<Geometry>(GeometryType::kPolyline, like.GetSpatialReference());
  line->SetHasZ(like.GetGeometryDef()->has_z);
  if (points.size() >= 2) line->AddPart(points);
  return line;
}

// The statuses from kNotLocated to kNotReached, both included, mean that a stop was not used;
// those on either side count as used.
bool WasUsed(LocationStatus status) {
  return status < LocationStatus::kNotLocated || status > LocationStatus::kNotReached;
}

/// The stops that were used, by route. Stops belong to one route as the route solver groups them: by the whole of
/// their route name, blanks included, without regard to case.
class StopsByRoute {
 public:
  struct Stop {
    int32_t sequence;
    Ref<Geometry> point;
  };

  // Only the status field is required. Without a route name field all stops form one route, and
  // without a sequence field all get 0.
  StopsByRoute(Table& stops, std::wstring_view sequence_field) {
    const int status = RequiredField(stops, kStatusField);
    const int route_name = stops.FindField(kRouteNameField);
    const int sequence = stops.FindField(sequence_field);
    for (const Row& row : stops.Search()) {
      std::vector<Stop>& route = by_name_[route_name < 0 ? L"" : row.Text(route_name)];
      // Noted for unused stops too, so a route whose first stop was not used is still found by it.
      by_stop_[row.Id()] = &route;
      if (WasUsed(LocationStatus{row.Int(status)}))
        route.push_back({sequence < 0 ? 0 : row.Int(sequence), row.ShapeCopy()});
    }
    // The sort is stable, so stops with equal sequence numbers stay in table order.
    for (auto& [name, route] : by_name_) std::ranges::stable_sort(route, {}, &Stop::sequence);
  }

  // An unknown ID gives an empty span, which later becomes an empty line.
  std::span<const Stop> OfRouteWith(int64_t stop_id) const {
    const auto route = by_stop_.find(stop_id);
    return route == by_stop_.end() ? std::span<const Stop>() : *route->second;
  }

 private:
  NoCaseMap<std::vector<Stop>> by_name_;
  // Points at the vectors in by_name_, so those must stay in place for as long as this object is
  // used.
  std::unordered_map<int64_t, const std::vector<Stop>*> by_stop_;
};

/// The points that the rows of a routes class name in one field.
class EndPoints {
 public:
  EndPoints(const Table& routes, const RouteEnds& ends) : id_field_(RequiredField(routes, ends.id_field)) {
    for (const Row& row : ends.features.Search({.fields = ends.features.ShapeFieldName()})) {
      // Rows with no shape or an empty one are left out, so Of gives nothing for them, just as for
      // an ID that is not in the class.
      if (const Ref<Geometry> point = row.Shape(); point && !point->IsEmpty()) points_[row.Id()] = point->Position();
    }
  }

  std::optional<Vertex> Of(const Row& route) const {
    const auto point = points_.find(route.Int64(id_field_, -1));
    return point == points_.end() ? std::nullopt : std::optional(point->second);
  }

 private:
  int id_field_;
  std::unordered_map<int64_t, Vertex> points_;
};

}  // namespace

StraightLines LinesThroughStops(Table& routes, Table& stops, std::wstring_view sequence_field) {
  const StopsByRoute by_route(stops, sequence_field);
  const int first_stop = RequiredField(routes, kFirstStopField);
  StraightLines result;
  for (const Row& route : routes.Search({.fields = std::wstring(kFirstStopField)})) {
    std::vector<Vertex> points;
    for (const auto& [sequence, point] : by_route.OfRouteWith(route.Int64(first_stop, -1))) {
      // A null shape or one that is not a point is an error, whereas an empty point is only
      // reported and passed over; the line then goes on through the other stops.
      if (!point || !point->IsPoint()) throw HrException(E_INVALIDARG);
      if (point->IsEmpty()) {
        // Raised once for the whole result; it does not tell which route is affected.
        result.point_missing = true;
      } else if (points.empty() || points.back() != point->Position()) {
        // Only successive repeats are dropped: stops at A, A, B, A give A, B, A. If all the stops
        // are at one place, a single point remains and the line is empty.
        points.push_back(point->Position());
      }
    }
    result.lines.push_back(LineThrough(points, stops));
  }
  return result;
}

StraightLines LinesBetweenEnds(Table& routes, const RouteEnds& origins, const RouteEnds& destinations) {
  const EndPoints origin_points(routes, origins);
  const EndPoints destination_points(routes, destinations);
  StraightLines result;
  for (const Row& route : routes.Search()) {
    const std::optional<Vertex> from = origin_points.Of(route);
    const std::optional<Vertex> to = destination_points.Of(route);
    result.point_missing |= !from;
    // Reported only when the origin was found. A route that lacks both ends raises point_missing
    // alone.
    result.destination_missing |= from && !to;
    // With either end missing, the row still gets an empty line to keep its place.
    result.lines.push_back(from && to ? LineThrough(std::array{*from, *to}, routes) : LineThrough({}, routes));
  }
  return result;
}

}  // namespace kovu
