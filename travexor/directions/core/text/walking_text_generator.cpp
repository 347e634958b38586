#include "travexor/directions/core/text/stop_requests.h"
#include "travexor/directions/core/text/text_generator.h"
#include "travexor/directions/core/text/walking_requests.h"

namespace kovu::travexor::directions {
namespace {

bool IsOutdoorTurn(position at) {
  const edge_element& in = at.previous_edge().edge();
  const edge_element& out = at.next_edge().edge();
  return (IsStreetEdge(in) && IsStreetEdge(out)) || (IsOutdoorWalkway(in) && IsOutdoorWalkway(out));
}

}  // namespace

text_pair walking_text_generator::ItemText(DirectionItem& item) {
  const bool by_junction = !IsEventCode(item.point_type) && item.position.is_junction();
  return Compose(by_junction ? RequestByJunction(item) : RequestByCode(item));
}

text_request walking_text_generator::RequestByJunction(DirectionItem& item) const {
  flag_set<junction_flag>& marks = item.position.junction().flags;
  if (marks.has(junction_flag::building_entrance_point)) {
    marks.clear(junction_flag::building_entrance_point);  // The next item here tells the way on.
    return BuildBuildingPassageRequest(item, language());
  }
  if (marks.has(junction_flag::turn) && IsTurnTextCode(item.point_type)) {
    return IsOutdoorTurn(item.position) ? BuildWalkwayTurnRequest(item)
                                        : BuildWalkingTurnNearLandmarkRequest(item, language());
  }
  if (marks.has(junction_flag::turn_after_elevation)) return BuildWalkingTurnRequest(item);
  if (marks.has(junction_flag::transit_point)) return text_request(text_type::transit);
  return RequestByCode(item);
}

text_request walking_text_generator::RequestByCode(DirectionItem& item) const {
  using enum maneuver_code;
  switch (item.point_type) {
    case arrive:
      return BuildArriveRequest(item, kWalkingStopTexts, schema());
    case depart:
      return BuildDepartRequest(item, kWalkingStopTexts, schema());
    case straight:
      return item.position.is_junction() ? BuildWalkingStartRequest(item, schema()) : BuildLandmarkPassageRequest(item);
    case stairs:
    case up_stairs:
    case down_stairs:
    case escalator:
    case up_escalator:
    case down_escalator:
    case elevator:
    case up_elevator:
    case down_elevator:
    case pedestrian_ramp:
      return BuildElevationRequest(item);
    case general_event:
      return BuildBuildingEntranceRequest(item, language());
    case landmark:
      return BuildLandmarkGuidanceRequest(FirstName(item.names), text_type::campusLandmarkManeuverGuidance);
    default:
      ThrowDirectionsError(error_code::not_implemented);
  }
}

}  // namespace kovu::travexor::directions
