#include "travexor/directions/core/text/stop_requests.h"

#include "travexor/directions/core/access/data_access.h"
#include "travexor/directions/core/text/key_values.h"

namespace kovu::travexor::directions {
namespace {

using enum text_type;

key_timing TimingOf(const stop_properties& stop) {
  if (stop.wait > 0) return key_timing::early;
  return stop.violation > 0 ? key_timing::late : key_timing::none;
}

key_side SideOf(const stop_properties& stop) {
  constexpr int32_t kRightSideOfVehicle = 1;
  if (!stop.arrive_curb_approach) return key_side::none;
  return stop.arrive_curb_approach == kRightSideOfVehicle ? key_side::right : key_side::left;
}

key_action DepartAction(const DirectionItem& item) {
  const std::optional<float> angle = TurnAngleAtItem(item);
  if (!angle) return key_action::go_on;
  if (*angle < 5 || *angle > 355) return key_action::straight;
  return *angle >= 175 && *angle <= 185 ? key_action::go_back : key_action::go_on;
}

}  // namespace

const stop_text_types kDrivingStopTexts{
    Header, Depart, {Footer, FooterTime, FooterSide, FooterTimeSide}, {Arrive, ArriveTime, ArriveSide, ArriveTimeSide}};
const stop_text_types kMaritimeStopTexts{maritimeHeader,
                                         maritimeDepart,
                                         {maritimeFooter, none, maritimeFooterSide, none},
                                         {maritimeArrive, none, maritimeArriveSide, none}};
const stop_text_types kWalkingStopTexts{campusHeader,
                                        campusDepart,
                                        {campusFooter, campusFooterTime, campusFooterSide, campusFooterTimeSide},
                                        {campusArrive, campusArriveTime, campusArriveSide, campusArriveTimeSide}};

text_request BuildDepartRequest(const DirectionItem& item, const stop_text_types& types,
                                const DirectionsSchema& schema) {
  text_request request(IsRouteOrigin(item.position, schema) ? types.header : types.depart);
  request.SetNameArgument(&template_key::locationName, placeholder::StopNameDeparture, FirstName(item.names));
  return request;
}

text_request BuildArriveRequest(const DirectionItem& item, const stop_text_types& types,
                                const DirectionsSchema& schema) {
  const stop_properties& stop = item.position.element().properties.stop();
  const auto& variants = IsRouteDestination(item.position, schema) ? types.footer : types.arrive;
  const key_timing timing = variants[1] == none ? key_timing::none : TimingOf(stop);
  const key_side side = SideOf(stop);
  text_request request(variants[(timing == key_timing::none ? 0 : 1) + (side == key_side::none ? 0 : 2)]);
  request.key.violationTime = timing;
  request.key.locationSide = side;
  request.SetNameArgument(&template_key::locationName, placeholder::StopNameArrival, FirstName(item.names));
  return request;
}

text_request BuildStopDepartRequest(DirectionItem& item) {
  // A highway that is signed "North" may well run east here.
  const bool signed_direction = HasName(item.names) && !item.names.front().compass_direction.empty();
  text_request request(signed_direction ? StopDepartHwy : StopDepart);
  if (!signed_direction) request.key.azimuth = CompassSector(item.position.next_edge().edge().immedaite_azimuth.start);
  request.key.actionFirst = DepartAction(item);
  request.SetNameListArgument(&template_key::intersectionName, placeholder::CrossToward, item.intersecting_names);
  request.SetStreetNameArgument(&template_key::streetName, placeholder::StreetName, item);
  return request;
}

text_request BuildMaritimeStopDepartRequest(DirectionItem& item) {
  const azimuth_pair& course = item.position.next_edge().edge().immedaite_azimuth;
  text_request request(course.valid() ? maritimeStopDepartAzimuth : maritimeStopDepart);
  if (course.valid()) request.key.azimuth = CompassSector(course.start);
  request.key.actionFirst = DepartAction(item);
  request.SetStreetNameArgument(&template_key::streetName, placeholder::SailingLineName, item);
  return request;
}

}  // namespace kovu::travexor::directions
