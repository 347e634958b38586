/*
 * Walks the items of one route in order, makes a direction of each maneuver and hangs each event
 * on the latest direction. Derived classes supply the direction and summary objects; the values
 * common to both kinds are filled in here. The points and lines made on the way grow one envelope,
 * which goes into the summary, so the summary has to come after the items. The envelope is never
 * reset, so a builder serves a single route.
 */
#include "travexor/directions/output/streets/route_builder.h"

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "travexor/directions/output/wording/maneuver_types.h"
#include "travexor/interfaces/class_ids/directions.h"

namespace kovu::DirectionsX {

RouteDirectionsBuilder::RouteDirectionsBuilder(const DirectionsRunOutputs& outputs, const OutputGeometry& geometry,
                                               directions_route& route, TrackCancel* cancel)
    : cancel_(cancel),
      geometry_(geometry),
      route_(route),
      wording_(outputs, route),
      output_type_(outputs.context.output_type),
      spatial_reference_(outputs.context.spatial_reference) {}

void RouteDirectionsBuilder::Build(const item_list& items, IRouteDirectionsImpl& directions) {
  Ref<IDirectionManeuverImpl> latest;
  for (const DirectionItem& item : items) {
    ThrowIfCancelled(cancel_);
    // A summary-only run fails both tests and builds nothing here. Events are added only to
    // complete output, so an instructions-only run has maneuvers without events.
    if (!IsEventCode(item.point_type) && output_type_ != DirectionsOutputType::kSummaryOnly) {
      latest = BuildDirection(item);
      Check(directions.AddDirection(latest));
    } else if (output_type_ == DirectionsOutputType::kComplete) {
      AddEvent(item, latest);
    }
  }
  Check(directions.put_RouteID(static_cast<int32_t>(route_.route_id)));
  Check(directions.put_RouteName(route_.name.value_or(L"")));
  Check(directions.putref_Summary(
      MakeSummary(ComputeRouteMeasures(route_, wording_.units()), ComputeRouteEnvelope(items))));
}

Ref<IDirectionManeuverImpl> RouteDirectionsBuilder::BuildDirection(const DirectionItem& item) {
  const ItemMeasures measures = ComputeItemMeasures(item, wording_.units());
  // MakeDirection comes first because it creates the object that the common values are put on.
  const Ref<IDirectionManeuverImpl> direction = MakeDirection(item, measures);
  Check(direction->put_DepartBearing(ShownAzimuth(item.azimuth.value_or(0))));
  // Only the first angle is told; without one the property is left unset.
  if (!item.turn_angles.empty()) Check(direction->put_TurnAngle(item.turn_angles.front()));
  Check(direction->put_ManeuverType(ManeuverTypeOf(item.point_type)));
  Check(direction->put_Length(measures.length));
  Check(direction->put_Time(measures.time));
  PutArrival(*direction, item.arrival_time, item.position.element());
  return direction;
}

void RouteDirectionsBuilder::AddEvent(const DirectionItem& item, IDirectionManeuverImpl* direction) {
  if (!direction) throw HrException(E_UNEXPECTED, L"An event comes before the first maneuver of its route.");
  const auto event = Create<IRZStreetDirectionEventImpl>(CLSID_RZStreetDirectionEvent);
  PutArrival(*event, item.arrival_time, item.position.element());
  Check(event->putref_Point(MakeManeuverPoint(item)));
  AddTexts(*event, wording_.DirectionEventTexts(item));

  // The first event finds no array and starts one. The array is put back after each event, since
  // the direction does not know a new one yet.
  Ref<ObjectArray> events = Get(Require<IDirectionManeuver>(direction), &IDirectionManeuver::get_Events);
  if (!events) events = Make<ObjectArray>();
  events->push_back(event);
  Check(direction->putref_Events(events));
}

Ref<Geometry> RouteDirectionsBuilder::MakeManeuverPoint(const DirectionItem& item) {
  const Ref<Geometry> point = geometry_.MakeElementPoint(item);
  // OutputGeometry may give null for a place without a shape, but directions and events cannot do
  // without their point.
  if (!point) throw HrException(E_UNEXPECTED, L"The place of a maneuver has no shape.");
  return GrowRouteEnvelope(point);
}

Ref<Geometry> RouteDirectionsBuilder::MakeManeuverLine(const DirectionItem& item) {
  if (const Ref<Geometry> line = item.spans.empty() ? nullptr : geometry_.MakeManeuverLine(item)) {
    return GrowRouteEnvelope(line);
  }
  // Reached without spans, or when none of the spans used has length. A point at (5, 7) becomes a
  // line from (5, 7) to (5, 7); an empty point gives an empty line.
  const Ref<Geometry> point = MakeManeuverPoint(item);
  const Ref<Geometry> line = point->NewLike(GeometryType::kPolyline);
  if (!point->IsEmpty()) line->AddPart(std::array{point->Position(), point->Position()});
  return line;
}

Ref<Geometry> RouteDirectionsBuilder::GrowRouteEnvelope(Ref<Geometry> shape) {
  route_envelope_.Add(shape->Bounds());
  return shape;
}

Ref<Geometry> RouteDirectionsBuilder::ComputeRouteEnvelope(const item_list& items) {
  // The envelope has three sources, each tried only if the one before left it empty: the shapes
  // already made for the items, the solver's route shape, and shapes made now for every item. A
  // summary-only run starts at the second.
  if (route_envelope_.IsEmpty()) {
    if (const Ref<Geometry> shape = geometry_.MakeRouteShape(route_)) GrowRouteEnvelope(shape);
  }
  if (route_envelope_.IsEmpty()) {
    // The shapes themselves are dropped; the calls are made because they grow the envelope.
    for (const DirectionItem& item : items) LastTraveledSpan(item) ? MakeManeuverLine(item) : MakeManeuverPoint(item);
  }
  return route_envelope_.IsEmpty() ? nullptr : MakeEnvelope(route_envelope_, spatial_reference_);
}

double RouteDirectionsBuilder::ComputeGeneralBearing(const DirectionItem& item, const Geometry* line) {
  // This test must come first, since `line` may be null for an item without spans.
  if (item.spans.empty()) return ShownAzimuth(item.azimuth.value_or(0));
  if (line->IsEmpty()) return 0;
  // Only the two ends count, whatever the line does in between. If they give no azimuth, 0 stands
  // in.
  const Vertex& from = line->FromPoint();
  const Vertex& to = line->ToPoint();
  return ShownAzimuth(SegmentAzimuth({from.x, from.y}, {to.x, to.y}).value_or(0));
}

Ref<Geometry> RouteDirectionsBuilder::EnvelopeOf(const Geometry& shape) {
  return MakeEnvelope(shape.Bounds(), shape.GetSpatialReference());
}

void RouteDirectionsBuilder::AddTexts(IDirectionStepImpl& step, const TypedTexts& texts) {
  for (const auto& [text, type] : texts) Check(step.AddString(text, type));
}

// Times and offsets are in days, and the arrival is stored in the local time of the place. With
// 45000.75 and an offset of -0.25 it is 45000.5: 18:00 UTC is shown as noon.
void RouteDirectionsBuilder::PutArrival(IDirectionStepImpl& step, double utc, const element_base& place) {
  const double offset = ElementUTCOffsetDays(place);
  Check(step.put_ETA(OleDate{utc + offset}));
  Check(step.put_UTCOffset(offset));
}

}  // namespace kovu::DirectionsX
