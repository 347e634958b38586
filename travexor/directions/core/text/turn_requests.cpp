/*
 * Builds the requests for turns, U-turns, ferries and the short voice text. Each builder picks a
 * text type, then sets just the key fields which that type uses; the rest stay 0, and the packed
 * key must match the template in the resources. PlaceTurn tells where a turn is and
 * SetRoadAndAction tells onto what and which way. Builders that take a non-const item may clear
 * names or change its code, so the order in which requests are built for one item matters.
 */
#include "travexor/directions/core/text/turn_requests.h"

#include "travexor/directions/core/access/data_access.h"
#include "travexor/directions/core/text/key_values.h"

namespace kovu::travexor::directions {
namespace {

/// A highway goes by the name on its sign.
void SetRoadAndAction(text_request& request, DirectionItem& item) {
  // The road after the maneuver decides, so `position` must have a next edge. Both branches fill
  // the same field and placeholder, but take the action from different functions.
  if (item.position.next_edge().edge().type == element_type::highway_road) {
    request.SetBranchOrStreetArgument(item);
    request.key.actionFirst = HighwayTurnAction(item.point_type);
  } else {
    request.SetStreetNameArgument(&template_key::streetName, placeholder::BranchOrStreet, item);
    request.key.actionFirst = TurnAction(item.point_type);
  }
}

/// A turn is placed by its intersection, as text type `at`, or else by its exit, as text type `plain`.
text_request PlaceTurn(DirectionItem& item, text_type plain, text_type at, placeholder intersection) {
  // The choice settles which key fields are used: signpostName stays unused at an intersection,
  // and intersectionName stays unused without one.
  const bool at_intersection = HasName(item.intersecting_names);
  text_request request(at_intersection ? at : plain);
  request.SetDestinationArgument(item);
  if (!at_intersection) {
    request.SetExitArgument(item);
    return request;
  }
  // If the junction has a name of its own, the list holds that name and its alternate, told as "A
  // (B)". Otherwise its entries are separate names, told as "A / B".
  if (HasName(item.position.junction().names)) {
    request.SetIntersectionArgument(intersection, item);
  } else {
    request.SetNameListArgument(&template_key::intersectionName, intersection, item.intersecting_names);
  }
  // The sentence does not tell the exit here, so the item must not report it.
  item.exit_name = {};
  return request;
}

void SetTwoTurns(template_key& key, const DirectionItem& item, key_maneuver (*value_of)(float angle)) {
  // `at` throws if the item has fewer than two angles. The caller passes the mapping, because the
  // full and the short sentence use different values for the same angle.
  key.maneuverFirst = value_of(item.turn_angles.at(0));
  key.maneuverSecond = value_of(item.turn_angles.at(1));
}

key_maneuver ShortValue(const DirectionItem& item, const DirectionsSchema& schema) {
  switch (item.point_type) {
    case maneuver_code::depart:
      // Only the ends of the whole route give start and finish; a stop on the way gives depart and
      // arrive.
      return IsRouteOrigin(item.position, schema) ? key_maneuver::start : key_maneuver::depart;
    case maneuver_code::arrive:
      return IsRouteDestination(item.position, schema) ? key_maneuver::finish : key_maneuver::arrive;
    default:
      return ShortManeuverValue(item.point_type);
  }
}

}  // namespace

text_request BuildTurnRequest(DirectionItem& item) {
  text_request request = PlaceTurn(item, text_type::TurnOn, text_type::TurnAt, placeholder::IntersectionName);
  SetRoadAndAction(request, item);
  return request;
}

text_request BuildPathCurveRequest(DirectionItem& item) {
  text_request request =
      PlaceTurn(item, text_type::PathCurves, text_type::PathCurvesAt, placeholder::IntersectionOrCross);
  // Unlike SetRoadAndAction, this uses the street even on a highway, and so drops the branch
  // names.
  request.SetStreetNameArgument(&template_key::streetName, placeholder::StreetName, item);
  request.key.actionFirst = TurnAction(item.point_type);
  return request;
}

text_request BuildTurnAtLandmarkRequest(DirectionItem& item, text_type type) {
  text_request request(type);
  // The other two types leave landmarkText unused and do not read `landmark`, so it has to be set
  // for this type alone.
  if (type == text_type::TurnAtLandmark)
    request.SetPhraseArgument(placeholder::TurnPrepositionAndLandmark, item.landmark->name);
  SetRoadAndAction(request, item);
  return request;
}

text_request BuildDoubleTurnRequest(const DirectionItem& item) {
  text_request request(text_type::DoubleTurn);
  SetTwoTurns(request.key, item, DoubleTurnManeuverValue);
  request.SetIntersectionArgument(placeholder::IntersectionFirst, item);
  // The two names are the streets of the first and second turn here, not a name and its alternate.
  request.SetNameArgument(&template_key::streetName, placeholder::StreetFirstManeuver, NameAt(item.names, 0));
  request.SetNameArgument(&template_key::streetNameSecondary, placeholder::StreetSecondManeuver, NameAt(item.names, 1));
  return request;
}

text_request BuildMaritimeTurnRequest(DirectionItem& item) {
  const azimuth_pair& course = item.position.next_edge().edge().immedaite_azimuth;
  // A course is told just for going straight on. For a real turn, or without a valid azimuth, the
  // field stays at none and the plain type is used.
  const bool tells_course = course.valid() && item.point_type == maneuver_code::straight;
  text_request request(tells_course ? text_type::maritimeTurnOnAzimuth : text_type::maritimeTurnOn);
  if (tells_course) request.key.azimuth = CompassSector(course.start);
  request.key.actionFirst = TurnAction(item.point_type);
  request.SetStreetNameArgument(&template_key::streetName, placeholder::SailingLineName, item);
  return request;
}

text_request BuildUTurnRequest(DirectionItem& item) {
  text_request request(text_type::UTurn);
  // There is one text type with or without an intersection: an empty list marks the field absent,
  // and that picks the wording.
  request.SetNameListArgument(&template_key::intersectionName, placeholder::UturnIntersectionOrCross,
                              item.intersecting_names);
  request.SetStreetNameArgument(&template_key::streetName, placeholder::StreetUturn, item);
  return request;
}

text_request BuildUTurnAtLandmarkRequest(DirectionItem& item, text_type type) {
  text_request request(type);
  if (type == text_type::UTurnAtLandmark)
    request.SetPhraseArgument(placeholder::TurnPrepositionAndLandmark, item.landmark->name);
  request.SetStreetNameArgument(&template_key::streetName, placeholder::StreetUturn, item);
  return request;
}

text_request BuildFerryRequest(DirectionItem& item) {
  if (item.point_type == maneuver_code::on_ferry) {
    text_request request(text_type::TakeFerry);
    request.SetStreetNameArgument(&template_key::ferryName, placeholder::Ferry, item);
    return request;
  }
  // Any code but on_ferry is taken as a landing. The new code must be set before the action is
  // read from it, and it stays in the item for whatever reads it later.
  item.point_type = TurnAngleToManeuverCode(item.turn_angles.at(0));
  text_request request(text_type::TurnOn);
  request.key.actionFirst = HighwayTurnAction(item.point_type);
  request.SetExitArgument(item);
  // The branch names come first whatever the road type, unlike in BuildTurnRequest.
  request.SetBranchOrStreetArgument(item);
  request.SetDestinationArgument(item);
  return request;
}

text_request BuildShortManeuverRequest(const DirectionItem& item, const DirectionsSchema& schema) {
  text_request request(text_type::ShortManeuver);
  if (item.point_type == maneuver_code::straight) {
    request.key.stringId = text_type::ShortManeuverStraight;
    // Reads the names as they stand now: if an earlier request cleared them, the street is marked
    // absent.
    request.SetNameArgument(&template_key::streetName, placeholder::StreetName, FirstName(item.names));
  } else if (IsDoubleTurnCode(item.point_type)) {
    request.key.stringId = text_type::ManeuverMerge;
    // Both turns go into one key, so this type needs two angles; the last branch sets a single
    // maneuver and needs none.
    SetTwoTurns(request.key, item, ShortTurnManeuverValue);
  } else {
    request.key.maneuverFirst = ShortValue(item, schema);
  }
  return request;
}

}  // namespace kovu::travexor::directions
