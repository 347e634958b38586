/*
 * Finds junctions where the road parts and tells to which side the route keeps. Branches come
 * either from the types and angles of the adjacent roads or from road_split flags, and ForkCode
 * turns both kinds of list into a code. RecognizeRoadFork sets that flag on the branches it finds,
 * and MarkedForkCode can read it afterwards. TellFork marks the junction as a fork, which
 * ForkCandidate refuses, so the two recognizers do not both tell the same junction, and the search
 * for branches finds none there from then on.
 */
#include "travexor/directions/core/recognizers/forks.h"

#include <algorithm>
#include <cmath>

#include "travexor/directions/core/recognizers/item_names.h"
#include "travexor/directions/core/recognizers/landmarks.h"
#include "travexor/directions/core/recognizers/lanes.h"

namespace kovu::travexor::directions {
namespace {

constexpr float kWidestRouteAngle = 60;
constexpr float kWidestBranchAngle = 45;

using Branches = std::vector<adjacency*>;

// kEquals asks for the same road type before and after the junction; in the search by angles, the
// branches must have it too and no adjacent road may be incoming. kAllRoads drops these demands.
enum class Among { kEquals, kAllRoads };

bool ForkCandidate(position at) {
  return at.element().type == element_type::road_intersection && !HasMark(at, junction_flag::fork) &&
         HasEdgesAround(at);
}

/// How far the branch lies to the right of the route.
float BranchAngle(position at, const adjacency& branch) {
  const azimuth_pair& in = EdgeBefore(at).immedaite_azimuth;
  const azimuth_pair& out = EdgeAfter(at).immedaite_azimuth;
  // If the route bends by 10 degrees and the branch by 40, the result is 30, to the right; a
  // branch at -20 gives -30, to the left. Without valid azimuths on the route the result is 0,
  // which ForkCode counts as neither side.
  return in.valid() && out.valid() ? TurnDeviation(in, branch.azimuth) - TurnDeviation(in, out) : 0;
}

maneuver_code ForkCode(position at, const Branches& branches) {
  const bool on_left = std::ranges::any_of(branches, [&](const adjacency* b) { return BranchAngle(at, *b) < 0; });
  const bool on_right = std::ranges::any_of(branches, [&](const adjacency* b) { return BranchAngle(at, *b) > 0; });
  // The code names the route's side, not the branch's: branches only on the left make a
  // right_fork. An empty list, or one where no branch leaves the route's direction, gives unknown,
  // which serves as the sign for no fork.
  if (on_left) return on_right ? maneuver_code::central_fork : maneuver_code::right_fork;
  return on_right ? maneuver_code::left_fork : maneuver_code::unknown;
}

bool NameContinues(const edge_element& edge, const name_list& names) {
  return std::ranges::any_of(names,
                             [&](const name_record& name) { return HaveSameBaseName(FirstName(edge.names), name); });
}

bool NameChangesAt(position at) { return !NameContinues(EdgeBefore(at), EdgeAfter(at).names); }

/// The branches, if any of them parts from the route. The shapes are asked where the network's azimuths show none.
Branches IfDiverging(position at, Branches branches, data_access& data) {
  if (ForkCode(at, branches) == maneuver_code::unknown) {
    for (adjacency* branch : branches) data.compute_adjacency_azimuth(*branch);
  }
  return ForkCode(at, branches) == maneuver_code::unknown ? Branches{} : branches;
}

bool CanBeTaken(const adjacency& road) {
  using enum edge_flag;
  // A maneuver edge counts as a branch only if it is a ramp. A one-way road is ruled out only when
  // it is incoming, as it can then not be entered from here.
  if (road.flags.has(maneuver) && road.type != element_type::ramp) return false;
  return !road.flags.has(restricted) && !(road.flags.has(one_way) && road.flags.has(incoming));
}

/// An unsigned split of a highway into carriageways that all keep its name.
bool HighwayOnlyDivides(position at, const Branches& branches, recognition_context& context) {
  const edge_element& in = EdgeBefore(at);
  // A signpost or a change of the route's name makes the split worth telling, whatever the
  // branches are called.
  if (in.type != element_type::highway_road || at.junction().signpost_id != kNoId || NameChangesAt(at)) return false;
  return std::ranges::all_of(branches, [&](adjacency* branch) {
    // The names have to be loaded before NameContinues reads them.
    context.data.load_adjacency_names(context.route, *branch);
    return NameContinues(in, branch->names);
  });
}

Branches RoadForkBranches(position at, Among among, recognition_context& context) {
  if (!ForkCandidate(at)) return {};
  const edge_element& in = EdgeBefore(at);
  // The branches returned are pointers into this list, so it must not grow or shrink while they
  // are in use.
  std::vector<adjacency>& roads = at.junction().adjacencies;
  const bool strict = among == Among::kEquals;
  const auto is_incoming = [](const adjacency& road) { return road.flags.has(edge_flag::incoming); };
  // The route may bend by up to 60 degrees, and a branch may lie up to 45 to either side of the
  // route, not of the road before. With the route at 30, a branch at -10 is 40 away and counts,
  // one at -20 is 50 away and does not.
  if (std::abs(TurnDeviation(in, EdgeAfter(at))) > kWidestRouteAngle) return {};
  if (strict && (in.type != EdgeAfter(at).type || std::ranges::any_of(roads, is_incoming))) return {};

  Branches branches;
  for (adjacency& road : roads) {
    // The order matters: the road is completed before its flags and type are tested, and its
    // azimuth is loaded before BranchAngle uses it. Roads already ruled out skip the second load.
    context.data.complete_adjacency(road);
    if (!CanBeTaken(road) || (strict && road.type != in.type)) continue;
    context.data.load_adjacency_azimuth(road);
    if (std::abs(BranchAngle(at, road)) <= kWidestBranchAngle) branches.push_back(&road);
  }
  if (strict && HighwayOnlyDivides(at, branches, context)) return {};
  return IfDiverging(at, std::move(branches), context.data);
}

Branches MarkedBranches(position at) {
  Branches branches;
  for (adjacency& road : at.junction().adjacencies) {
    if (road.flags.has(edge_flag::road_split)) branches.push_back(&road);
  }
  return branches;
}

Branches RoadSplitBranches(position at, Among among, data_access& data) {
  // The route's own edge must carry the split flag as well; flagged branches alone are not enough.
  if (!ForkCandidate(at) || at.junction().road_splt_id == kNoId || !EdgeAfter(at).flags.has(edge_flag::road_split))
    return {};
  if (among == Among::kEquals && EdgeBefore(at).type != EdgeAfter(at).type) return {};
  Branches branches = MarkedBranches(at);
  for (adjacency* branch : branches) data.load_adjacency_azimuth(*branch);
  return IfDiverging(at, std::move(branches), data);
}

bool StaysOnMainRoad(position at) { return IsHighwayOrMajorRoad(EdgeBefore(at)) && !NameChangesAt(at); }

/// A fork on a ramp is named for the road that the ramp leads to.
const edge_element& RoadAfterFork(position at) {
  // Where the route ends on the ramp there is no road beyond it, and the edge after the fork gives
  // the name.
  const position beyond = FindEndOfRampRun(at).next_edge();
  return EdgeBefore(at).type == element_type::ramp && beyond ? beyond.edge() : EdgeAfter(at);
}

void TellFork(position at, maneuver_code code, recognition_context& context) {
  Mark(at, junction_flag::fork);
  Mark(at, junction_flag::maneuver_point);
  DirectionItem item = MakeJunctionItem(at, code);
  SetItemNames(RoadAfterFork(at), context, item);
  item.turn_angles = {TurnAngleAt(at)};
  FillLandmarkOrSignpost(at, context, item);
  AppendLaneEntries(JunctionLanes(at.junction()), item);
  context.items.push_back(std::move(item));
}

bool RecognizeRoadFork(position at, position&, recognition_context& context) {
  const Branches branches = RoadForkBranches(at, Among::kEquals, context);
  if (branches.empty()) return false;
  for (adjacency* branch : branches) branch->flags.set(edge_flag::road_split);
  TellFork(at, ForkCode(at, branches), context);
  return true;
}

bool RecognizeRoadSplit(position at, position&, recognition_context& context) {
  const Branches branches = RoadSplitBranches(at, Among::kAllRoads, context.data);
  if (branches.empty()) return false;
  // A route that stays on a highway or major road of the same name gets a general_event here
  // instead of a side to keep to.
  TellFork(at, StaysOnMainRoad(at) ? maneuver_code::general_event : ForkCode(at, branches), context);
  return true;
}

bool HasRoadSplits(const recognition_context& context) { return context.data.schema.road_splits.is_bound(); }

}  // namespace

const recognizer road_fork_recognizer{HasRoadClasses, RecognizeRoadFork};
const recognizer road_split_fork_recognizer{HasRoadSplits, RecognizeRoadSplit};

bool IsForkAmongEquals(position at, recognition_context& context) {
  // A marked split does not count while the route just stays on its main road, but the search by
  // angles may still find a fork at the same junction.
  if (!RoadSplitBranches(at, Among::kEquals, context.data).empty() && !StaysOnMainRoad(at)) return true;
  return !RoadForkBranches(at, Among::kEquals, context).empty();
}

// Gives unknown once the junction has been told as a fork, because the search then returns no
// branches.
maneuver_code GeometricalForkCode(position at, recognition_context& context) {
  return ForkCode(at, RoadForkBranches(at, Among::kAllRoads, context));
}

// Skips ForkCandidate, so it also works after the fork has been told. It loads no azimuths and
// relies on those already stored in the branches, and `at` needs an edge on both sides.
maneuver_code MarkedForkCode(position at) { return ForkCode(at, MarkedBranches(at)); }

}  // namespace kovu::travexor::directions
