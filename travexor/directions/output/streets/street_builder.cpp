/*
 * Writes each route as one street directions object, with its directions, summary and stop names,
 * and adds it to the street container. A StreetRouteBuilder made for each route supplies the
 * objects that its base class asks for while it walks the items. Besides texts and shapes, each
 * direction lists the network elements it passes, and a running count of departures tells which
 * path it belongs to.
 */
#include "travexor/directions/output/streets/street_builder.h"

#include "platform/com/class_registry.h"
#include "travexor/directions/data/result_element.h"
#include "travexor/directions/output/objects/street_direction.h"
#include "travexor/directions/output/streets/route_builder.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/street_directions.h"

namespace kovu::DirectionsX {
namespace {

using Direction = IRZStreetDirectionImpl3;

void AddResultElement(Direction& direction, ElementType type, int64_t id, const network_identity& source,
                      edge_extent stretch = {}) {
  const RZDirectionsXResultElement::Values values{
      type, static_cast<int32_t>(id), source.sid, static_cast<int32_t>(source.soid), stretch.start, stretch.end};
  // The program's own direction class takes the plain values; any other implementation is handed
  // an object for each element.
  if (auto* own = dynamic_cast<RZStreetDirection*>(&direction)) return own->AddResultElement(values);
  Check(direction.AddResultElement(Make<RZDirectionsXResultElement>(values)));
}

void AddElementResults(Direction& direction, position at) {
  if (at.is_edge()) {
    const edge_element& edge = at.edge();
    return AddResultElement(direction, ElementType::kEdge, edge.row_id, edge, {edge.from_position, edge.to_position});
  }
  AddResultElement(direction, ElementType::kJunction, at.element().row_id, at.element());
  // A junction is followed at once by the turns made at it. Turns are identified by `eid`, edges
  // and junctions by `row_id`.
  for (const turn_element& turn : at.junction().turns) AddResultElement(direction, ElementType::kTurn, turn.eid, turn);
}

/// The item's own element if it has no spans. Otherwise at least the next one, and on to the end of the last span,
/// its last edge included, as in the length of the direction.
void AddTraversedElements(Direction& direction, const DirectionItem& item) {
  const DirectionSpan* span = LastTraveledSpan(item);
  if (!span) return AddElementResults(direction, item.position);
  const position first = item.position.next();
  // The end is exclusive. With the item at 4 and the last edge at 9, elements 5 to 9 are added. If
  // the last edge is 4 itself, the end is the greater of 5 and 6, so element 5 is still added.
  const position end = std::max(span->last_edge.next(), first.next());
  if (auto* own = dynamic_cast<RZStreetDirection*>(&direction)) {
    size_t count = 0;
    // This has to count as AddElementResults adds: one for an edge, and for a junction one plus
    // its turns, so 3 for a junction with two turns.
    for (position at = first; at < end; at = at.next()) count += at.is_junction() ? 1 + at.junction().turns.size() : 1;
    own->ReserveResultElements(count);
  }
  for (position at = first; at < end; at = at.next()) AddElementResults(direction, at);
}

// Serves both directions and the summary. It sets just the two measures that
// RouteDirectionsBuilder does not put on a direction.
Ref<Direction> NewDirection(const ItemMeasures& measures) {
  const auto direction = Create<Direction>(CLSID_RZStreetDirection);
  Check(direction->put_DriveTime(measures.drive_time));
  Check(direction->put_CumulativeLength(measures.cumulative_length));
  return direction;
}

// Names go in by the order of the route's junctions; junctions that are no stops are passed over.
void WriteStopNames(directions_route& route, IRZStreetDirectionsImpl& directions) {
  for (const position at : route.junctions()) {
    if (at.is_stop()) Check(directions.AddStopName(FirstName(at.element().names).display));
  }
}

class StreetRouteBuilder final : public RouteDirectionsBuilder {
 public:
  using RouteDirectionsBuilder::RouteDirectionsBuilder;

 private:
  Ref<IDirectionManeuverImpl> MakeDirection(const DirectionItem& item, const ItemMeasures& measures) override {
    // Counted before the index is put, so directions from the first departure on have path 1 and
    // those from the second have path 2. This relies on the base class calling for the maneuvers
    // in order.
    if (item.point_type == maneuver_code::depart) ++departures_;
    const Ref<Direction> direction = NewDirection(measures);
    Check(direction->put_PathIndex(departures_));
    AddTexts(*direction, wording().StreetDirectionTexts(item, measures));
    AddTraversedElements(*direction, item);

    // The line is made even when no shapes are written, because the envelope and the general
    // bearing need it. An item without spans has none and falls back on its point; if that is not
    // made either, the direction gets no envelope.
    const Ref<Geometry> line = item.spans.empty() ? nullptr : MakeManeuverLine(item);
    const Ref<Geometry> point = WritesShapes() ? MakeManeuverPoint(item) : nullptr;
    if (point) Check(direction->putref_ManeuverPoint(point));
    if (line || point) Check(direction->putref_Envelope(EnvelopeOf(line ? *line : *point)));
    Check(direction->put_GeneralBearing(ComputeGeneralBearing(item, line)));
    return direction;
  }

  Ref<IUnknown> MakeSummary(const ItemMeasures& totals, Geometry* envelope) override {
    const Ref<Direction> summary = NewDirection(totals);
    AddTexts(*summary, wording().SummaryTexts(totals));
    // BuildDirection puts length and time on directions but never sees the summary, so they are
    // put here.
    Check(summary->put_Length(totals.length));
    Check(summary->put_Time(totals.time));
    // The route arrives when its last junction is reached. If that junction has no estimated
    // arrival, the summary's arrival and UTC offset are left unset.
    if (const position end = route().last_junction(); end && end.element().properties.estimated_arrival_time) {
      PutArrival(*summary, *end.element().properties.estimated_arrival_time, end.element());
    }
    if (envelope) Check(summary->putref_Envelope(envelope));
    return summary;
  }

  // Starts anew with each route, as each has a builder of its own.
  int32_t departures_ = 0;
};

class StreetDirectionsBuilder final : public DirectionsWriter {
 public:
  StreetDirectionsBuilder(const DirectionsRunOutputs& outputs, ShapeSource& shapes, TrackCancel* cancel)
      : outputs_(outputs), geometry_(outputs, shapes, outputs.options.return_geometry_z), cancel_(cancel) {}

  /// A route goes into the container whole, so that a cancel in the middle of it leaves none of it there.
  void WriteRoute(directions_route& route, const item_list& items) override {
    const auto directions = Create<IRZStreetDirectionsImpl>(CLSID_RZStreetDirections);
    // The object reaches the container only after the items and the stop names are in it.
    StreetRouteBuilder(outputs_, geometry_, route, cancel_).Build(items, *directions);
    WriteStopNames(route, *directions);
    Check(Require<IRZStreetDirectionsContainerImpl>(outputs_.targets.street_container)->AddRouteDirections(directions));
  }

 private:
  const DirectionsRunOutputs& outputs_;
  const OutputGeometry geometry_;
  TrackCancel* const cancel_;
};

}  // namespace

std::unique_ptr<DirectionsWriter> OpenStreetDirectionsBuilder(const DirectionsRunOutputs& outputs, ShapeSource& shapes,
                                                              TrackCancel* cancel) {
  return std::make_unique<StreetDirectionsBuilder>(outputs, shapes, cancel);
}

}  // namespace kovu::DirectionsX
