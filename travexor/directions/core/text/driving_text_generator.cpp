#include "travexor/directions/core/text/interchange_requests.h"
#include "travexor/directions/core/text/stop_requests.h"
#include "travexor/directions/core/text/text_generator.h"
#include "travexor/directions/core/text/turn_requests.h"

namespace kovu::travexor::directions {
namespace {

text_request BuildTurnOrCurveRequest(DirectionItem& item) {
  const bool keeps_name = HasName(item.names) && !item.position.junction().flags.has(junction_flag::full_name_change);
  return keeps_name && item.point_type != maneuver_code::straight ? BuildPathCurveRequest(item)
                                                                  : BuildTurnRequest(item);
}

}  // namespace

/// How a kind of maneuver is told without a reference landmark, and with each kind of one.
struct driving_text_generator::ManeuverTexts {
  text_request (*plain)(DirectionItem& item);
  text_request (*placed)(DirectionItem& item, text_type type);
  text_type at_landmark;
  text_type at_stop_sign;
  text_type at_traffic_light;
};

const driving_text_generator::ManeuverTexts driving_text_generator::kTurn{
    BuildTurnOrCurveRequest, BuildTurnAtLandmarkRequest, text_type::TurnAtLandmark, text_type::TurnAtStopSign,
    text_type::TurnAtTrafficLight};
const driving_text_generator::ManeuverTexts driving_text_generator::kUTurn{
    BuildUTurnRequest, BuildUTurnAtLandmarkRequest, text_type::UTurnAtLandmark, text_type::UTurnAtStopSign,
    text_type::UTurnAtTrafficLight};
const driving_text_generator::ManeuverTexts driving_text_generator::kFork{
    BuildForkRequest, BuildForkAtLandmarkRequest, text_type::ForkAtLandmark, text_type::ForkAtStopSign,
    text_type::ForkAtTrafficLight};

text_pair driving_text_generator::ItemText(DirectionItem& item) {
  const maneuver_code code = item.point_type;
  const bool by_junction = code <= maneuver_code::general_event && !IsStopCode(code) && item.position.is_junction();
  text_pair text = by_junction ? TextByJunction(item) : TextByCode(item);
  if (settings().voice() && !IsEventCode(code))
    item.short_voice_instruction = Compose(BuildShortManeuverRequest(item, schema())).voice;
  return text;
}

/// One code may stand for several maneuvers; the marks that its recognizer left tell them apart.
text_pair driving_text_generator::TextByJunction(DirectionItem& item) {
  const flag_set<junction_flag> marks = item.position.junction().flags;
  const maneuver_code code = item.point_type;
  if (marks.has(junction_flag::u_turn) && IsUTurnCode(code) && !item.position.is_stop())
    return TextByLandmark(item, kUTurn);
  if (marks.has(junction_flag::turn) && IsTurnTextCode(code)) return TextByLandmark(item, kTurn);
  if (marks.has(junction_flag::turn_to_roundabout)) {
    return Compose(IsEventCode(code) ? BuildRoundaboutStayRequest(item) : BuildRoundaboutRequest(item));
  }
  if (marks.has(junction_flag::turn_to_ramp)) return Compose(BuildRampRequest(item));
  if (marks.has(junction_flag::transit_point)) return Compose(text_request(text_type::transit));
  return TextByCode(item);
}

text_pair driving_text_generator::TextByCode(DirectionItem& item) {
  using enum maneuver_code;
  if (item.point_type == straight || IsUTurnCode(item.point_type)) return Compose(BuildStopDepartRequest(item));
  if (IsDoubleTurnCode(item.point_type)) return Compose(BuildDoubleTurnRequest(item));
  switch (item.point_type) {
    case arrive:
      return Compose(BuildArriveRequest(item, kDrivingStopTexts, schema()));
    case depart:
      return Compose(BuildDepartRequest(item, kDrivingStopTexts, schema()));
    case on_ferry:
    case off_ferry:
      return Compose(BuildFerryRequest(item));
    case central_fork:
    case left_fork:
    case right_fork:
      return TextByLandmark(item, kFork);
    case general_event:
      return Compose(BuildForkStayRequest(item));
    case landmark:
      return Compose(BuildLandmarkEventRequest(item));
    case time_zone_change:
      return ComposeTimeChange(item, kDrivingTimeChangeTexts);
    case boundary_crossing:
      return Compose(BuildBoundaryCrossingRequest(item, language()));
    case restriction_violation:
      return Compose(BuildRestrictionRequest(item, text_type::EventRestrictionViolation));
    case lane_guidance:
      return {};  // Dropped at the end of the run, unless a custom generator words it.
    default:
      ThrowDirectionsError(error_code::not_implemented);
  }
}

text_pair driving_text_generator::TextByLandmark(DirectionItem& item, const ManeuverTexts& texts) {
  if (!item.landmark) return Compose(texts.plain(item));
  switch (item.landmark->guidance) {
    case guidance_type::stop_sign:
      return Compose(texts.placed(item, texts.at_stop_sign));
    case guidance_type::traffic_light:
      return Compose(texts.placed(item, texts.at_traffic_light));
    case guidance_type::turn:
      break;
    default:
      ThrowDirectionsError(error_code::not_implemented);
  }
  const name_record& landmark = item.landmark->name;
  if (!landmark.phrase.empty()) return Compose(texts.placed(item, texts.at_landmark));
  if (IsNameEmpty(landmark)) ThrowDirectionsError(error_code::unexpected);
  text_pair maneuver = Compose(texts.plain(item));
  text_pair guidance = Compose(BuildLandmarkGuidanceRequest(landmark, text_type::EventLandmarkManeuverGuidance));
  return Compose(BuildManeuverAtLandmarkRequest(std::move(maneuver), std::move(guidance)));
}

}  // namespace kovu::travexor::directions
