/*
 * Maps each detailed maneuver code to the coarser type that the outputs show, by one lookup in a
 * constant table of pairs. Nothing here keeps state, so the answer depends on the code alone.
 */
#include "travexor/directions/output/wording/maneuver_types.h"

#include "travexor/directions/core/text/key_values.h"

namespace kovu::DirectionsX {
namespace {

using enum maneuver_code;
using enum DirectionsManeuverType;

// Several codes may share one type, so the mapping can't be reversed: up_stairs, down_stairs and
// stairs all give kStairs, and both directions of a roundabout give kRoundabout. Side is kept only
// for forks, ramps, bears and turns.
constexpr std::pair<maneuver_code, DirectionsManeuverType> kManeuverTypeTable[] = {
    {arrive, kStop},
    {depart, kDepart},
    {straight, kStraight},
    {on_ferry, kFerry},
    {off_ferry, kEndOfFerry},
    {central_fork, kForkCenter},
    {roundabout, kRoundabout},
    {u_turn, kUTurn},
    {door, kDoorPassage},
    {stairs, kStairs},
    {elevator, kElevator},
    {escalator, kEscalator},
    {pedestrian_ramp, kPedestrianRamp},
    {left_fork, kForkLeft},
    {left_ramp, kRampLeft},
    {clockwise_roundabout, kRoundabout},
    {left_handed_u_turn, kUTurn},
    {bear_left, kBearLeft},
    {turn_left, kTurnLeft},
    {sharp_left, kSharpLeft},
    {turn_left_then_left, kTurnLeftLeft},
    {turn_left_then_right, kTurnLeftRight},
    {right_fork, kForkRight},
    {right_ramp, kRampRight},
    {counter_clockwise_roundabout, kRoundabout},
    {right_handed_u_turn, kUTurn},
    {bear_right, kBearRight},
    {turn_right, kTurnRight},
    {sharp_right, kSharpRight},
    {turn_right_then_left, kTurnRightLeft},
    {turn_right_then_right, kTurnRightRight},
    {up_elevator, kElevator},
    {up_escalator, kEscalator},
    {up_stairs, kStairs},
    {down_elevator, kElevator},
    {down_escalator, kEscalator},
    {down_stairs, kStairs},
};

}  // namespace

// A code gets its type only from a row above, so a new maneuver_code needs one too.
DirectionsManeuverType ManeuverTypeOf(maneuver_code code) { return MapValue(kManeuverTypeTable, code); }

}  // namespace kovu::DirectionsX
