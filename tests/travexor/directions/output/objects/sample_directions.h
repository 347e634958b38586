/*
 * Builds a street direction and a route filled with telling values, for tests that write objects
 * out and read them back; a property that is dropped or mixed up with another then shows.
 */
#pragma once

#include "travexor/directions/output/objects/street_direction.h"
#include "travexor/directions/output/objects/street_direction_event.h"
#include "travexor/directions/output/objects/street_directions.h"

// Directions objects in which every member has a value of its own.
namespace kovu::DirectionsX::sample {

/// 18:00 on 2 May 2024.
inline constexpr OleDate kArrival{45414.75};

// Takes the common step type, so that street directions and compact ones can both be filled with
// the same values.
inline void FillManeuver(ManeuverStep& step) {
  const auto event = Make<RZStreetDirectionEvent>();
  event->put_ETA(kArrival);
  event->put_UTCOffset(5.5 / 24);
  event->putref_Point(MakePoint({7, 8}));
  event->AddString(L"Pass the mill", DirectionsStringType::kGeneral);
  const auto events = Make<ObjectArray>();
  events->push_back(event);

  step.putref_Events(events);
  step.put_Length(2.5);
  step.put_Time(3.25);
  step.put_ETA(kArrival);
  // Offsets are fractions of a day: -0.25 is six hours behind UTC, and the event's 5.5 / 24 is 330
  // minutes ahead, so the two cannot be confused.
  step.put_UTCOffset(-0.25);
  step.put_ManeuverType(DirectionsManeuverType::kTurnRightRight);
  step.put_TurnAngle(91);
  step.put_DepartBearing(92);
  step.put_GeneralBearing(93);
  // The ampersand and the quotation marks are characters that can need escaping in XML.
  step.AddString(L"A & \"B\"", DirectionsStringType::kStreetName);
}

inline Ref<RZStreetDirection> Direction() {
  const auto direction = Make<RZStreetDirection>();
  FillManeuver(*direction);
  direction->put_PathIndex(1);
  direction->put_DriveTime(3);
  direction->put_CumulativeLength(1234.5);
  direction->putref_Envelope(MakeEnvelope({-1, 2, 3, 4}));
  direction->putref_ManeuverPoint(MakePoint({-1, 2}));
  return direction;
}

/// Its summary holds nothing but a time of arrival.
inline Ref<RZStreetDirections> Route(OleDate arrival = kArrival) {
  const auto summary = Make<RZStreetDirection>();
  // The argument reaches the summary alone; the direction added below keeps kArrival.
  summary->put_ETA(arrival);
  const auto route = Make<RZStreetDirections>();
  route->put_RouteID(7);
  route->put_RouteName(L"Zürich");
  route->AddStopName(L"Home");
  route->AddStopName(L"Work");
  route->AddDirection(Direction());
  route->putref_Summary(summary);
  return route;
}

}  // namespace kovu::DirectionsX::sample
