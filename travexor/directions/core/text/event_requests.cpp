#include "travexor/directions/core/text/event_requests.h"

#include <cmath>

#include "travexor/directions/core/text/key_values.h"

namespace kovu::travexor::directions {
namespace {

using enum text_type;

long UtcOffsetMinutes(position edge) { return std::lround(edge.edge().properties.utc_offset.value_or(0)); }

void SetCount(text_request& request, text_request::status_field status, placeholder id, long count) {
  if (count != 0) request.SetTextArgument(status, id, {std::to_wstring(count), std::to_wstring(count)});
}

text_request BuildConfirmationRequest(const name_record& landmark, key_side side) {
  const bool sided = side != key_side::none;
  text_request request(sided ? ConfirmationLandmarkWithPrepositionOnSide : ConfirmationLandmarkWithPreposition);
  if (landmark.phrase.empty()) {
    request = BuildLandmarkGuidanceRequest(landmark, sided ? ConfirmationLandmarkOnSide : ConfirmationLandmark);
  } else {
    request.SetPhraseArgument(sided ? placeholder::ConfirmationLandmarkNameWithPrepositionAndSide
                                    : placeholder::ConfirmationLandmarkNameWithPreposition,
                              landmark);
  }
  request.key.locationSide = side;
  return request;
}

}  // namespace

const time_change_text_types kDrivingTimeChangeTexts{EventTimeChanged, TimeZoneChangeHrMin, TimeZoneChangeHr,
                                                     TimeZoneChangeMin};
const time_change_text_types kMaritimeTimeChangeTexts{maritimeEventTimeChanged, maritimeTimeZoneChangeHrMin,
                                                      maritimeTimeZoneChangeHr, maritimeTimeZoneChangeMin};

text_request BuildBoundaryCrossingRequest(const DirectionItem& item, LanguageTag language) {
  text_request request(EventCrossingBoundary);
  const std::wstring_view area = item.position.next_edge().edge().properties.sparse().administrative_area;
  request.SetSpokenTextArgument(&template_key::boundaryName, placeholder::BoundaryName, area, language);
  return request;
}

text_request BuildRestrictionRequest(const DirectionItem& item, text_type type) {
  if (!HasName(item.names)) return text_request(EventRoadClosure);
  text_request request(type);
  request.SetNameArgument(&template_key::locationName, placeholder::RestrictionName, item.names.front());
  return request;
}

text_request BuildLandmarkGuidanceRequest(const name_record& landmark, text_type type) {
  text_request request(type);
  request.SetNameArgument(&template_key::locationName, placeholder::LandmarkName, landmark);
  return request;
}

text_request BuildLandmarkEventRequest(const DirectionItem& item) {
  if (item.landmark && item.landmark->guidance == guidance_type::railway_crossing)
    return text_request(RailwayCrossingLandmark);
  if (item.position.is_junction())
    return BuildLandmarkGuidanceRequest(FirstName(item.names), EventLandmarkManeuverGuidance);
  return BuildConfirmationRequest(FirstName(item.names), KeySide(item.landmark ? item.landmark->side : item.side));
}

text_request BuildManeuverAtLandmarkRequest(text_pair maneuver, text_pair landmark) {
  text_request request(ManeuverAtLandmark);
  request.SetTextArgument(&template_key::text, placeholder::ManeuverText, std::move(maneuver));
  request.SetTextArgument(&template_key::landmarkText, placeholder::ManeuverAtLandmark, std::move(landmark));
  return request;
}

text_request BuildTimeZoneChangeRequest(const DirectionItem& item, const time_change_text_types& types) {
  const long shift =
      UtcOffsetMinutes(item.position.next_edge()) - UtcOffsetMinutes(PreviousEdgeWithLength(item.position));
  const long hours = std::abs(shift) / 60;
  const long minutes = std::abs(shift) % 60;
  text_request request(hours == 0 ? types.minutes : minutes == 0 ? types.hours : types.hours_and_minutes);
  SetCount(request, &template_key::hours, placeholder::Hours, hours);
  SetCount(request, &template_key::minutes, placeholder::Minutes, minutes);
  request.key.sign = shift < 0 ? key_sign::back : key_sign::forward;
  return request;
}

text_request BuildTimeChangedRequest(const std::wstring& phrase, const time_change_text_types& types) {
  text_request request(types.changed);
  request.SetTextArgument(&template_key::time, placeholder::TimeShift, {phrase, phrase});
  return request;
}

}  // namespace kovu::travexor::directions
