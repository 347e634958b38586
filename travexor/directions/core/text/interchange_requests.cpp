#include "travexor/directions/core/text/interchange_requests.h"

#include "travexor/directions/core/recognizers/forks.h"
#include "travexor/directions/core/text/key_values.h"

namespace kovu::travexor::directions {
namespace {

using enum text_type;

/// Whether the sentence will name a road, rather than only where that leads, or nothing.
bool NamesRoad(const DirectionItem& item) {
  return HasName(item.branch_names) || (HasName(item.names) && !HasName(item.toward_names));
}

void SetDestinationOnly(text_request& request, DirectionItem& item) {
  request.SetDestinationArgument(item);
  ClearItemStreetNames(item);
}

/// Whether the ramp goes on from the fork to a highway without forking again.
bool IsLastForkBeforeMerge(position fork) {
  const position end = FindEndOfRampRun(fork);
  if (!end) return false;
  for (position at : position_range(fork.next_junction(), end.next())) {
    if (HasMark(at, junction_flag::fork)) return false;
  }
  return HasMark(end, junction_flag::ramp_to_highway) ||
         (end.next_edge() && EdgeAfter(end).type == element_type::highway_road);
}

text_type ForkTextType(const DirectionItem& item) {
  const position at = item.position;
  const bool on_ramp = EdgeBefore(at).type == element_type::ramp && EdgeAfter(at).type == element_type::ramp;
  if (on_ramp && IsLastForkBeforeMerge(at)) return ForkToMerge;
  if (!NamesRoad(item)) return Fork;
  return on_ramp ? ForkTo : ForkOnto;
}

/// The way onto a ramp, as for any turn.
key_action TurnOnAction(const DirectionItem& item) {
  const bool forks = HasMark(item.position, junction_flag::geometrical_fork);
  if (item.point_type == maneuver_code::left_ramp) return forks ? key_action::keep_left : key_action::bear_left;
  if (item.point_type == maneuver_code::right_ramp) return forks ? key_action::keep_right : key_action::bear_right;
  return TurnAction(item.point_type);
}

key_action RampAction(const DirectionItem& item) {
  using enum key_action;
  constexpr std::pair<key_action, key_action> kRampActions[] = {
      {straight, ramp_straight},   {keep_left, ramp_keep_left},   {keep_right, ramp_keep_right},
      {bear_left, ramp_bear_left}, {bear_right, ramp_bear_right}, {left, ramp_left},
      {right, ramp_right},         {sharp_left, ramp_sharp_left}, {sharp_right, ramp_sharp_right},
  };
  return MapValue(kRampActions, TurnOnAction(item));
}

key_side RampSide(maneuver_code code) {
  using enum maneuver_code;
  if (code == straight) return key_side::none;
  return code == left_ramp || code == turn_left || code == sharp_left ? key_side::left : key_side::right;
}

text_request BuildExitRequest(DirectionItem& item, bool merges) {
  const key_side side = RampSide(item.point_type);
  const bool sided = side != key_side::none;
  text_request request(merges ? (sided ? TakeExitToMergeOntoHighwaySide : TakeExitToMergeOntoHighway)
                              : (sided ? TakeExitToStreetSide : TakeExitToStreet));
  request.key.locationSide = side;
  request.SetExitArgument(item);
  request.SetSignpostOrStreetArgument(placeholder::RampBranchOrStreet, item);
  return request;
}

/// Higher numbers are not worth counting.
uint8_t TextExitNumber(const DirectionItem& item) {
  return item.exit_number <= 10 ? static_cast<uint8_t>(item.exit_number) : 0;
}

text_type RoundaboutTextType(const DirectionItem& item) {
  const bool counted = TextExitNumber(item) != 0;
  const bool to_ramp = HasMark(item.position, junction_flag::turn_to_ramp_preceded_by_roundabout);
  if (IsUTurnCode(item.point_type)) return counted ? UTurnViaRoundaboutExit : UTurnViaRoundabout;
  if (to_ramp && NamesRoad(item)) return counted ? RoundaboutExitRamp : RoundaboutRampTo;
  if (counted) return RoundaboutExit;
  return to_ramp ? RoundaboutRamp : Roundabout;
}

}  // namespace

text_request BuildForkRequest(DirectionItem& item) {
  const text_type type = ForkTextType(item);
  text_request request(type);
  if (type == Fork) {
    SetDestinationOnly(request, item);
  } else {
    request.SetSignpostOrStreetArgument(
        type == ForkOnto ? placeholder::BranchOrStreet : placeholder::RampBranchOrStreet, item);
  }
  request.SetExitArgument(item);
  request.key.actionFirst = ForkAction(item.point_type);
  return request;
}

text_request BuildForkAtLandmarkRequest(DirectionItem& item, text_type type) {
  text_request request(type);
  if (type == ForkAtLandmark) request.SetPhraseArgument(placeholder::TurnPrepositionAndLandmark, item.landmark->name);
  request.SetBranchOrStreetArgument(item);
  request.key.actionFirst = ForkAction(type == ForkAtLandmark ? item.point_type : MarkedForkCode(item.position));
  return request;
}

text_request BuildForkStayRequest(DirectionItem& item) {
  text_request request(ForkToStay);
  request.SetBranchOrStreetArgument(item);
  if (request.key.streetName != presence::present) {
    request.key.stringId = ForkTo;
  } else if (!item.exit_name.display.empty()) {
    request.key.stringId = ForkAtExitToStay;
    request.SetExitArgument(item);
  }
  request.SetDestinationArgument(item);
  request.key.actionFirst = ForkAction(MarkedForkCode(item.position));
  return request;
}

text_request BuildRampRequest(DirectionItem& item) {
  if (item.point_type == maneuver_code::u_turn) item.point_type = maneuver_code::sharp_left;
  const bool merges = HasMark(item.position, junction_flag::turn_to_highway_preceded_by_ramp);
  if (HasMark(item.position, junction_flag::ramp_from_highway)) return BuildExitRequest(item, merges);
  if (merges || NamesRoad(item)) {
    text_request request(merges ? TakeRampToMergeOntoHighway : TakeRampToRoad);
    request.key.actionFirst = RampAction(item);
    request.SetSignpostOrStreetArgument(placeholder::RampBranchOrStreet, item);
    return request;
  }
  text_request request(TurnOn);
  request.key.actionFirst = TurnOnAction(item);
  request.SetExitArgument(item);
  request.SetSignpostOrStreetArgument(placeholder::BranchOrStreet, item);
  return request;
}

text_request BuildRoundaboutRequest(DirectionItem& item) {
  const text_type type = RoundaboutTextType(item);
  text_request request(type);
  request.key.exitNumber = TextExitNumber(item);
  if (IsUTurnCode(item.point_type)) {
    request.SetStreetNameArgument(&template_key::streetName, placeholder::StreetUturn, item);
  } else if (type == RoundaboutRamp) {
    SetDestinationOnly(request, item);
  } else {
    const bool by_ramp = type == RoundaboutExitRamp || type == RoundaboutRampTo;
    request.SetSignpostOrStreetArgument(by_ramp ? placeholder::RampBranchOrStreet : placeholder::RoundaboutStreet,
                                        item);
  }
  return request;
}

text_request BuildRoundaboutStayRequest(DirectionItem& item) {
  text_request request(TextExitNumber(item) != 0 ? EventTakeRoundaboutExitToStay : EventTakeRoundaboutToStay);
  request.key.exitNumber = TextExitNumber(item);
  request.SetStreetNameArgument(&template_key::streetName, placeholder::StreetName, item);
  return request;
}

}  // namespace kovu::travexor::directions
