/*
 * Implements cursors that read one element of a lent route and step from it to its neighbors. A
 * cursor stores the loan and an index, not the element, and looks the element up anew for each
 * request, so it depends on the loan still running. Junctions and edges have their own classes
 * over a shared base, and CreateRouteCursor picks between them by the element. Moving leaves a
 * cursor where it is and makes a new one on the same loan.
 */
#include "travexor/directions/output/custom/route_cursors.h"

#include "travexor/directions/core/model/levels.h"
#include "travexor/directions/output/custom/direction_point.h"
#include "travexor/directions/output/custom/element_parts.h"

namespace kovu::DirectionsX {
namespace {

class RZRouteJunctionCursor final : public Implements<RouteElementCursor, IRZRouteJunctionCursor> {
 public:
  static constexpr ClassInfo kClass{Guid("{BBDC7B88-2C3F-4624-BEF1-C1AC0004CADF}"), L"RZRouteJunctionCursor",
                                    ErrorSource::kNone};

  explicit RZRouteJunctionCursor(RouteEntry entry) : Implements(std::move(entry)) {}

  HRESULT get_SignpostID(int32_t* id) override {
    return Answer(id, [&] { return At().junction().signpost_id; });
  }
  HRESULT get_RoadSplitID(int32_t* id) override {
    return Answer(id, [&] { return At().junction().road_splt_id; });
  }
  HRESULT get_ArriveCurbApproach(int32_t* approach) override {
    // -1 tells the component that no curb approach is stored, while a stored value is passed on
    // unchanged.
    return Answer(approach, [&] { return Properties().stop().arrive_curb_approach.value_or(-1); });
  }
  HRESULT get_AdjacentEdges(Ref<ObjectArray>* edges) override {
    return Answer(edges, [&] { return CreateAdjacentEdges(entry()); });
  }
  HRESULT get_Turns(Ref<ObjectArray>* turns) override {
    return Answer(turns, [&] { return CreateTurnElements(entry()); });
  }
  HRESULT get_ReferenceLandmark(Ref<IRZReferenceLandmark>* landmark) override {
    return AnswerIfPresent(landmark, [&] {
      const boxed_optional<landmark_item>& item = At().junction().reference_landmark;
      return item ? std::optional(CreateReferenceLandmark(entry(), *item)) : std::nullopt;
    });
  }
  HRESULT get_Level(int32_t* level) override { return Level(&sparse_properties::level, level); }
  HRESULT get_TimeWindowStart(CivilTime* time, double* utc_offset) override {
    return LocalTime(&stop_properties::time_window_start, time, utc_offset);
  }
  HRESULT get_TimeWindowEnd(CivilTime* time, double* utc_offset) override {
    return LocalTime(&stop_properties::time_window_end, time, utc_offset);
  }
  HRESULT get_WaitTime(double* time) override {
    return AnswerIfPresent(time, [&] { return Properties().stop().wait; });
  }
  HRESULT get_ViolationTime(double* time) override {
    return AnswerIfPresent(time, [&] { return Properties().stop().violation; });
  }
};

class RZRouteEdgeCursor final : public Implements<RouteElementCursor, IRZRouteEdgeCursor> {
 public:
  static constexpr ClassInfo kClass{Guid("{16D857BC-F2E7-4F84-ADC8-F4346854AB94}"), L"RZRouteEdgeCursor",
                                    ErrorSource::kNone};

  explicit RZRouteEdgeCursor(RouteEntry entry) : Implements(std::move(entry)) {}

  // A bool cannot carry an error code, so the loan is checked first: once it has ended the answer
  // is false, and the route, whose access would throw, is not touched.
  bool IsAlong() override { return entry().loan->IsLent() && IsForwardTraversal(At().edge()); }
  HRESULT get_FromPosition(double* position) override {
    return Answer(position, [&] { return At().edge().from_position; });
  }
  HRESULT get_ToPosition(double* position) override {
    return Answer(position, [&] { return At().edge().to_position; });
  }
  HRESULT get_NearBearings(double* start, double* end) override {
    return AnswerBearings(start, end, [&] { return At().edge().immedaite_azimuth; });
  }
  HRESULT get_FarBearings(double* start, double* end) override {
    return AnswerBearings(start, end, [&] { return At().edge().generalized_azimuth; });
  }
  HRESULT get_ReferenceLandmarks(Ref<ObjectArray>* landmarks) override {
    return Answer(landmarks, [&] {
      const auto all = Make<ObjectArray>();
      // One new object for each landmark, in the edge's order. An edge without landmarks gives an
      // empty array, not an absent value.
      for (const landmark_item& item : At().edge().reference_landmarks)
        all->push_back(CreateReferenceLandmark(entry(), item));
      return all;
    });
  }
  HRESULT get_DrivingSide(int32_t* side) override {
    return AnswerIfPresent(side, [&] { return At().edge().driving_side; });
  }
  HRESULT get_FromLevel(int32_t* level) override { return Level(&sparse_properties::from_level, level); }
  HRESULT get_ToLevel(int32_t* level) override { return Level(&sparse_properties::to_level, level); }
  HRESULT get_AdministrativeArea(std::wstring* area) override {
    return Text(&sparse_properties::administrative_area, area);
  }
  HRESULT get_FloorName(std::wstring* name) override { return Text(&sparse_properties::floor_name, name); }
  HRESULT get_TimeZoneKey(int32_t* key) override {
    return AnswerIfPresent(key, [&] { return Properties().timezone_id; });
  }

 private:
  HRESULT Text(std::wstring_view sparse_properties::*member, std::wstring* text) const {
    return AnswerIfPresent(text, [&] {
      // An empty text counts as absent, so a missing floor name is not given out as a name.
      const std::wstring_view value = Properties().sparse().*member;
      return value.empty() ? std::nullopt : std::optional(value);
    });
  }
};

}  // namespace

// Takes the step that fits the kind and makes a cursor on the element it leads to. The new cursor
// shares this one's loan, so ending the loan cuts off both.
HRESULT RouteElementCursor::Move(RouteElementKind kind, Step to_junction, Step to_edge,
                                 Ref<IRZRouteElementCursor>* cursor) const {
  return AnswerIfPresent(cursor, [&]() -> std::optional<Ref<IRZRouteElementCursor>> {
    // Any other kind finds nothing; without this check the choice below would treat it as a
    // junction.
    if (kind != RouteElementKind::kJunction && kind != RouteElementKind::kEdge) return std::nullopt;
    const position target = (At().*(kind == RouteElementKind::kEdge ? to_edge : to_junction))();
    // A false position means that the route has no such element in that direction.
    if (!target) return std::nullopt;
    return CreateRouteCursor({entry().loan, target.index()});
  });
}

HRESULT RouteElementCursor::get_ElementKind(RouteElementKind* kind) {
  return Answer(kind, [&] { return At().is_edge() ? RouteElementKind::kEdge : RouteElementKind::kJunction; });
}

// Checks the points before storing the array, so a refused array leaves the element's earlier
// points in place.
HRESULT RouteElementCursor::SetDirectionPoints(ObjectArray* points) {
  if (!points) return E_POINTER;
  return Guard([&] {
    for (const Ref<RZDirectionPoint>& point : points->ElementsWithInterface<RZDirectionPoint>()) {
      // Points are stored by element, so one made at element 4 is refused at element 6. One from
      // another loan is refused too, as it would depend on a loan that ends separately.
      if (point->Item().position != At() || point->loan() != entry().loan) return E_INVALIDARG;
    }
    return Keep(entry().loan->PointsAt(entry().index), points);
  });
}

// Until the component sets points, this is the empty array that the loan made for the element.
HRESULT RouteElementCursor::get_DirectionPoints(Ref<ObjectArray>* points) {
  return Answer(points, [&] { return entry().loan->PointsAt(entry().index); });
}

HRESULT RouteElementCursor::get_SpatialLandmarks(Ref<ObjectArray>* landmarks) {
  return Answer(landmarks, [&] { return CreateSpatialLandmarks(entry()); });
}

// Times are stored in UTC with the offset beside them. An element without an offset counts as 0
// minutes off, so its UTC time is given unshifted.
HRESULT RouteElementCursor::LocalTime(std::optional<double> element_properties::*utc, CivilTime* time,
                                      double* utc_offset) const {
  return Guard([&] { return GiveLocalTime(Properties().*utc, Properties().utc_offset.value_or(0), time, utc_offset); });
}

// The time comes from the stop's properties, but the offset still comes from the element's.
HRESULT RouteElementCursor::LocalTime(std::optional<double> stop_properties::*utc, CivilTime* time,
                                      double* utc_offset) const {
  return Guard(
      [&] { return GiveLocalTime(Properties().stop().*utc, Properties().utc_offset.value_or(0), time, utc_offset); });
}

HRESULT RouteElementCursor::Level(std::optional<int32_t> sparse_properties::*member, int32_t* level) const {
  return AnswerIfPresent(level, [&] {
    // Missing levels are completed on the element before the member is read; in the other order a
    // level just completed would be missed. A dataset without level fields skips this and gives
    // only what is stored.
    if (HasLevelFields(entry().loan->data().schema))
      (At().is_edge() ? CompleteEdgeLevels : CompleteJunctionLevel)(At());
    return Properties().sparse().*member;
  });
}

Ref<IRZRouteElementCursor> CreateRouteCursor(RouteEntry entry) {
  // The kind has to be read before the entry is moved from.
  if (entry.at().is_edge()) return Make<RZRouteEdgeCursor>(std::move(entry));
  return Make<RZRouteJunctionCursor>(std::move(entry));
}

}  // namespace kovu::DirectionsX
