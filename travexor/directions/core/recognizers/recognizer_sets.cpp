/*
 * Walks a route junction by junction and asks a fixed sequence of recognizers, chosen by the kind
 * of travel, what to tell there. A cascade holds the runners for one walk, and its first match
 * decides where the walk goes on. The junctions just passed then go to the event recognizers,
 * whose items therefore follow those of the maneuver. Recognizers also depend on marks that others
 * leave on the junctions, so the order inside a cascade is part of the result.
 */
#include "travexor/directions/core/recognizers/recognizer_sets.h"

#include "travexor/directions/core/recognizers/areas.h"
#include "travexor/directions/core/recognizers/chain_turns.h"
#include "travexor/directions/core/recognizers/elevation.h"
#include "travexor/directions/core/recognizers/events.h"
#include "travexor/directions/core/recognizers/forks.h"
#include "travexor/directions/core/recognizers/landmarks.h"
#include "travexor/directions/core/recognizers/lanes.h"
#include "travexor/directions/core/recognizers/ramps.h"
#include "travexor/directions/core/recognizers/rides.h"
#include "travexor/directions/core/recognizers/roundabouts.h"
#include "travexor/directions/core/recognizers/stops.h"
#include "travexor/directions/core/recognizers/turns.h"
#include "travexor/directions/core/recognizers/u_turns.h"
#include "travexor/directions/core/recognizers/walking_turns.h"

namespace kovu::travexor::directions {
namespace {

/// Walks the route. `cascade` describes a junction and moves it on, or returns false; every junction that the walk
/// passes is then offered to the event recognizers.
template <class Cascade>
void RunRecognizerLoop(recognition_context& context, Cascade cascade,
                       std::initializer_list<const recognizer*> event_recognizers) {
  // A runner remembers its last answer and how far that reaches, so the runners are built once and
  // outlive the loop.
  std::vector<recognizer_runner> events;
  for (const recognizer* event : event_recognizers) events.emplace_back(*event, context);
  for (position at = context.route.first_junction(); at;) {
    context.data.check_cancel();
    const position start = at;
    // After a match `at` is on the next junction unless the recognizer moved `resume` further; a
    // miss is stepped over here. Either way the walk gets on.
    if (!cascade.RecognizeManeuver(at)) at = at.next_junction();
    // A maneuver can take in several junctions. If a roundabout is entered at J1 and left at J4,
    // `at` jumps from J1 to J4, and events at J1, J2 and J3 are looked for here; J4 comes with the
    // next step.
    for (position passed : position_range(start, at)) {
      for (recognizer_runner& event : events) event.Test(passed);
    }
  }
}

struct DrivingCascade {
  bool RecognizeManeuver(position& at) {
    // `Test` appends the stop's own items but leaves `at` alone, so the maneuver that leads away
    // from the same place can follow. `depart` declines a roundabout or a ferry ahead, which is
    // why their recognizers are asked here too.
    if (stop.Test(at)) return AdvanceFirstMatch({&roundabout_ramp, &roundabout, &depart, &ferry}, at);
    if (AdvanceFirstMatch({&transit, &reversal, &highway_stay}, at)) return true;
    // `entry` keeps the junction as it was: a match moves `at` past the roundabout and its exit
    // ramp, and the exit has to be found again from the entry.
    if (const position entry = at; AdvanceFirstMatch({&roundabout_u_turn, &roundabout_ramp}, at)) {
      SweepForks({FindRoundaboutExit(entry), at});
      return true;
    }
    // From the special to the general: `roundabout` takes what the other roundabout recognizers
    // declined, and `double_turn` goes before `simple_turn`, which could otherwise tell the first
    // half as a turn of its own.
    return AdvanceFirstMatch(
        {&roundabout, &ferry, &u_turn_via_intersection, &u_turn_via_connection, &u_turn_at_first_road, &ramp,
         &maneuver_turn, &intersection_turn, &road_fork, &road_split, &double_turn, &simple_turn},
        at);
  }

  /// The ramp after a roundabout belongs to that maneuver, but may fork on the way.
  void SweepForks(position_range junctions) {
    // `at` is a copy, so a match here does not move the walk.
    for (position at : junctions) AdvanceFirstMatch({&road_fork, &road_split}, at);
  }

  // Declared first because the runners below are initialized from it, in order of declaration.
  recognition_context& context;
  recognizer_runner stop{stop_recognizer, context};
  recognizer_runner depart{depart_recognizer, context};
  recognizer_runner transit{transit_recognizer, context};
  recognizer_runner ferry{ferry_recognizer, context};
  recognizer_runner highway_stay{roundabout_highway_stay_recognizer, context};
  recognizer_runner roundabout_u_turn{roundabout_u_turn_recognizer, context};
  recognizer_runner roundabout_ramp{roundabout_ramp_recognizer, context};
  recognizer_runner roundabout{roundabout_simple_recognizer, context};
  recognizer_runner reversal{u_turn_azimuth_recognizer, context};
  recognizer_runner u_turn_via_intersection{u_turn_via_intersection_recognizer, context};
  recognizer_runner u_turn_via_connection{u_turn_via_connection_recognizer, context};
  recognizer_runner u_turn_at_first_road{u_turn_at_first_road_recognizer, context};
  recognizer_runner ramp{ramp_recognizer, context};
  recognizer_runner road_fork{road_fork_recognizer, context};
  recognizer_runner road_split{road_split_fork_recognizer, context};
  recognizer_runner maneuver_turn{maneuver_turn_recognizer, context};
  recognizer_runner intersection_turn{internal_intersection_turn_recognizer, context};
  recognizer_runner double_turn{double_turn_recognizer, context};
  recognizer_runner simple_turn{simple_turn_recognizer, context};
};

struct MaritimeCascade {
  bool RecognizeManeuver(position& at) { return stop.Test(at) ? depart.Advance(at) : turn.Advance(at); }

  recognition_context& context;
  recognizer_runner stop{stop_recognizer, context};
  recognizer_runner depart{depart_recognizer, context};
  recognizer_runner turn{maritime_turn_recognizer, context};
};

struct WalkingCascade {
  bool RecognizeManeuver(position& at) {
    if (stop.Test(at)) {
      passed_landmarks.Test(at);
      return AdvanceFirstMatch({&elevation, &depart}, at);
    }
    if (transit.Advance(at)) return true;
    // The answer is ignored, so an entrance does not use up the junction and a turn at the same
    // place can still be told.
    building_entrance.Test(at);
    return AdvanceFirstMatch({&elevation, &indoor_turn_after_elevation, &indoor_turn, &outdoor_turn_after_elevation,
                              &street_turn, &walkway_turn, &building_depart},
                             at);
  }

  recognition_context& context;
  recognizer_runner stop{stop_recognizer, context};
  recognizer_runner depart{indoor_depart_recognizer, context};
  recognizer_runner passed_landmarks{indoor_confirmation_spatial_landmarks_recognizer, context};
  recognizer_runner transit{transit_recognizer, context};
  recognizer_runner building_entrance{building_entrance_recognizer, context};
  recognizer_runner building_depart{building_depart_recognizer, context};
  recognizer_runner elevation{elevation_recognizer, context};
  recognizer_runner indoor_turn_after_elevation{indoor_simple_turn_after_elevation_recognizer, context};
  recognizer_runner indoor_turn{indoor_simple_turn_recognizer, context};
  recognizer_runner outdoor_turn_after_elevation{outdoor_simple_turn_after_elevation_recognizer, context};
  recognizer_runner street_turn{outdoor_street_simple_turn_recognizer, context};
  recognizer_runner walkway_turn{outdoor_walkway_simple_turn_recognizer, context};
};

}  // namespace

void RecognizeDrivingRoute(recognition_context& context) {
  // Done before the walk, because recognizers read marks ahead of it: the double turn also looks
  // at the junction after its own.
  MarkReversalJunctions(context.route);
  RunRecognizerLoop(context, DrivingCascade{context},
                    {&timezone_change_recognizer, &daylight_saving_time_recognizer, &cross_boundary_recognizer,
                     &restriction_violation_recognizer, &road_closure_recognizer,
                     &street_turn_spatial_landmarks_recognizer, &street_confirmation_spatial_landmarks_recognizer,
                     &confirmation_reference_landmark_recognizer, &lanes_recognizer});
}

void RecognizeMaritimeRoute(recognition_context& context) {
  RunRecognizerLoop(context, MaritimeCascade{context},
                    {&timezone_change_recognizer, &daylight_saving_time_recognizer, &restriction_violation_recognizer});
}

void RecognizeWalkingRoute(recognition_context& context) {
  RunRecognizerLoop(context, WalkingCascade{context},
                    {&simple_building_transition_recognizer, &indoor_turn_spatial_landmarks_recognizer});
}

}  // namespace kovu::travexor::directions
