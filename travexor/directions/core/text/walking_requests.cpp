#include "travexor/directions/core/text/walking_requests.h"

#include <tuple>

#include "travexor/directions/core/access/data_access.h"
#include "travexor/directions/core/text/event_requests.h"
#include "travexor/directions/core/text/key_values.h"

namespace kovu::travexor::directions {
namespace {

using enum text_type;

text_request BuildBuildingRequest(text_type type, const edge_element& inside, LanguageTag language) {
  text_request request(type);
  request.SetSpokenTextArgument(&template_key::locationName, placeholder::BuildingName,
                                inside.properties.sparse().administrative_area, language);
  return request;
}

/// On foot even a bend of a few degrees shows.
key_action WalkingTurnAction(const DirectionItem& item) {
  const float angle = TurnAngleAtItem(item).value_or(0);
  if (angle <= 5 || angle >= 355) return key_action::walk_on;
  if (angle <= 15) return key_action::keep_right;
  return angle >= 345 ? key_action::keep_left : TurnAction(TurnAngleToManeuverCode(angle));
}

std::pair<key_elevation, key_course> ElevationFields(maneuver_code code) {
  using enum maneuver_code;
  using enum key_course;
  constexpr std::pair<maneuver_code, std::pair<key_elevation, key_course>> kFields[] = {
      {elevator, {key_elevation::elevator, level}},     {up_elevator, {key_elevation::elevator, up}},
      {down_elevator, {key_elevation::elevator, down}}, {escalator, {key_elevation::escalator, level}},
      {up_escalator, {key_elevation::escalator, up}},   {down_escalator, {key_elevation::escalator, down}},
      {stairs, {key_elevation::stairs, level}},         {up_stairs, {key_elevation::stairs, up}},
      {down_stairs, {key_elevation::stairs, down}},     {pedestrian_ramp, {key_elevation::ramp, level}},
  };
  return MapValue(kFields, code);
}

}  // namespace

text_request BuildWalkingStartRequest(DirectionItem& item, const DirectionsSchema& schema) {
  const bool indoors = IsIndoors(item.position.next_edge().edge());
  const bool at_origin = IsRouteOrigin(item.position, schema);
  text_request request(at_origin ? (indoors ? campusDepartThrough : campusDepartOn)
                                 : (indoors ? campusContinueThrough : campusContinueOn));
  request.SetStreetNameArgument(&template_key::walkwayName,
                                indoors ? placeholder::NameHallway : placeholder::NameWalkway, item);
  if (at_origin)
    request.SetNameListArgument(&template_key::intersectionName, placeholder::TowardNames, item.intersecting_names);
  return request;
}

text_request BuildBuildingPassageRequest(const DirectionItem& item, LanguageTag language) {
  const edge_element& next = item.position.next_edge().edge();
  if (IsIndoors(next)) return BuildBuildingRequest(campusEnter, next, language);
  return BuildBuildingRequest(campusExit, item.position.previous_edge().edge(), language);
}

text_request BuildBuildingEntranceRequest(const DirectionItem& item, LanguageTag language) {
  return BuildBuildingRequest(campusEnterBuilding, item.position.next_edge().edge(), language);
}

text_request BuildElevationRequest(DirectionItem& item) {
  text_request request(campusElevation);
  std::tie(request.key.elevation, request.key.elevationCourse) = ElevationFields(item.point_type);
  request.SetStreetNameArgument(&template_key::locationName, placeholder::FloorName, item);
  return request;
}

text_request BuildWalkingTurnRequest(const DirectionItem& item) {
  text_request request(campusManeuver);
  request.key.actionFirst =
      item.point_type == maneuver_code::straight ? key_action::walk_on : TurnAction(item.point_type);
  return request;
}

text_request BuildWalkwayTurnRequest(DirectionItem& item) {
  const bool named = HasName(item.names);
  const bool signed_toward = HasName(item.toward_names);
  text_request request(named ? (signed_toward ? campusManeuverWalkwayDestination : campusManeuverWalkwayAndGoOn)
                             : (signed_toward ? campusManeuverDestinationAndGoToward : campusManeuver));
  request.key.actionFirst = WalkingTurnAction(item);
  if (named) {
    request.SetStreetNameArgument(&template_key::walkwayName, placeholder::NameWalkway, item);
  } else {
    ClearItemStreetNames(item);
  }
  if (signed_toward) {
    request.SetDestinationArgument(item);
  } else {
    item.toward_names.clear();
  }
  return request;
}

text_request BuildWalkingTurnNearLandmarkRequest(const DirectionItem& item, LanguageTag language) {
  text_request request = BuildWalkingTurnRequest(item);
  const std::vector<spatial_landmark_item>& landmarks = item.position.junction().spatial_landmarks;
  if (landmarks.empty() || landmarks.front().name.name.empty()) return request;
  request.key.stringId = campusManeuverNearLandmark;
  request.SetSpokenTextArgument(&template_key::locationName, placeholder::LandmarkName, landmarks.front().name.name,
                                language);
  return request;
}

text_request BuildLandmarkPassageRequest(const DirectionItem& item) {
  text_request request =
      BuildLandmarkGuidanceRequest(FirstName(item.names), item.side ? campusEventLandmarkPassageVerificationPosition
                                                                    : campusEventLandmarkPassageVerification);
  request.key.locationSide = KeySide(item.side);
  return request;
}

}  // namespace kovu::travexor::directions
