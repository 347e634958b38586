/*
 * Scores how plausible it is that a vehicle went from each candidate state of one observation to
 * each state of a later one, by comparing route length with straight distance.
 * ComputeTransitionProbabilities marks how the origin states were reached, sets a cutoff per
 * origin, runs one search for all pairs through StateSearch, and fills a matrix of log
 * probabilities. Transition and LogStep read the costs of that latest search, so they must follow
 * it. Possible pairs score below zero, hence a penalty factor above 1 makes a pair less likely.
 */
#include "travexor/snap/transitions.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/com/ole_date.h"
#include "platform/geometry/geodesic.h"
#include "travexor/locating/navigator.h"

namespace kovu::snap {
namespace {

/// The mean of the exponential distribution of route length minus straight distance.
constexpr double kBetaMeters = 10.0;
/// No vehicle is faster, so no route may be longer than this times the time between two points.
constexpr double kTopSpeed = 100.0;
/// Speeds say how far a vehicle went only over short stretches.
constexpr double kLongestSpeedDistance = 200.0;
constexpr double kSpeedFactor = 2.0;
constexpr double kStraightFactor = 3.5;
constexpr double kGapFactor = 10.0;
// Multiplies a negative log probability, so it lowers -4 to -6.
constexpr double kUTurnFactor = 1.5;

// A state may not leave in a blocked direction or back the way it came: having arrived along the
// edge rules out leaving against it.
SearchLocation ToSearchLocation(const GPSPointState& state, size_t index) {
  const bool a = state.blocked_along || state.arrived_against;
  const bool b = state.blocked_against || state.arrived_along;
  SearchLocation location{.LocationID = static_cast<uint32_t>(index),
                          .TargetCount = state.destination_limit,
                          .ElementType = ElementType::kEdge,
                          .EID = state.eid,
                          .X = state.location.x,
                          .Y = state.location.y,
                          .PercentAlong = state.fraction_on_element,
                          .Cutoff = ImpedanceUnits{state.cutoff}};
  // Only when exactly one direction is ruled out is a restriction set; with both or neither, the
  // location keeps its default permissions.
  if (a != b) {
    location.AlongAllowed = !a;
    location.AgainstAllowed = !b;
  }
  return location;
}

std::string StateName(const GPSPointState& state) {
  return fmt::format("SID {} OID {} POS {:.6f}", state.location.sid, state.location.oid,
                     state.location.position_along_feature);
}

/// 1 when course and bearing agree, up to 3 when they are opposite.
double HeadingFactor(std::optional<double> course, const GPSPointState& state, const PathElement& element) {
  if (!course || !state.location.has_bearings) return 1.0;
  const double bearing = element.edge.IsAlong() ? state.location.bearing_along : state.location.bearing_against;
  // Squaring forgives small deviations: 30 degrees gives about 1.06, 90 degrees 1.5 and 180
  // degrees 3.
  const double mismatch = AngleDifference(*course, bearing) / 180.0;
  return 2 * mismatch * mismatch + 1;
}

bool HasUTurnInside(const std::vector<PathElement>& path) {
  for (size_t k = 1; k < path.size(); ++k) {
    if (path[k].edge.Id() == path[k - 1].edge.Id() && path[k].edge.IsAlong() != path[k - 1].edge.IsAlong()) {
      return true;
    }
  }
  return false;
}

/// Whether a U-turn policy lets a vehicle turn back at the junction of a state at a feature end.
bool MayTurnBackAt(UTurnPolicy policy, const EndJunction& junction) {
  // One edge is a dead end and three or more an intersection; with two the road merely goes on.
  if (policy == UTurnPolicy::kAtDeadEndsAndIntersections) return junction.edge_count != 0 && junction.edge_count != 2;
  if (policy == UTurnPolicy::kAtDeadEnds) return junction.edge_count == 1;
  return false;
}

}  // namespace

StateSearch::StateSearch(const SnapToRoadsEngine& engine)
    : search_(engine.traversal(),
              [&] {
                MultiAStarSettings settings{.AttributeIDs = {engine.distance_attribute().id}};
                const std::vector<int32_t>& maxima = engine.network()->schema().hierarchy_level_maxima;
                // One above the last level maximum, but at least 2: a last maximum of 4 gives 5.
                settings.HierMaxAttrValHint = maxima.empty() ? 2 : std::max(2, maxima.back() + 1);
                return settings;
              }()),
      u_turn_policy_(engine.traversal().u_turn_policy()) {}

void StateSearch::FindCandidatePaths(std::span<const GPSPointState> origins,
                                     std::span<const GPSPointState> destinations, SnapTimer& timer) {
  const SnapTimer::Lap lap(timer);
  origins_.clear();
  destinations_.clear();
  for (size_t i = 0; i < origins.size(); ++i) origins_.push_back(ToSearchLocation(origins[i], i));
  for (size_t j = 0; j < destinations.size(); ++j) {
    SearchLocation destination = ToSearchLocation(destinations[j], j);
    // Limits on targets and cost are set per origin, so destinations carry none.
    destination.TargetCount = kAllTargets;
    destination.Cutoff = ImpedanceUnits{kNoCutoff};
    destinations_.push_back(destination);
  }
  // Cleared first, so that Cost reports no route if the search throws.
  solved_ = false;
  search_.Solve({.origins = origins_, .destinations = destinations_, .KeepPairPaths = true});
  solved_ = true;
}

std::optional<double> StateSearch::Cost(size_t origin, size_t destination) const {
  if (!solved_ || origin >= origins_.size() || destination >= destinations_.size()) return {};
  const ImpedanceUnits cost = search_.PairCost(origin, destination);
  if (cost == kUnreachedCost) return {};
  return cost.value;
}

std::vector<PathElement> StateSearch::Path(size_t origin, size_t destination) const {
  if (!Cost(origin, destination)) return {};
  std::vector<PathElement> path = search_.PairPath(origin, destination);
  // Elements without an edge are dropped, since callers read the edge of each one.
  std::erase_if(path, [](const PathElement& element) { return !element.edge; });
  return path;
}

StateRoute StateSearch::BuildStateRoute(size_t origin, size_t destination) const {
  const std::optional<double> cost = Cost(origin, destination);
  if (!cost) return {};
  StateRoute route{.cost = *cost};
  for (const PathElement& element : Path(origin, destination)) {
    const bool along = element.edge.IsAlong();
    // Path fractions follow the direction of travel, segment fractions that of the edge: 0.2 to 1
    // run against the edge becomes 0.8 to 0.
    route.segments.push_back({.eid = element.edge.Id(),
                              .from = along ? element.from : 1 - element.from,
                              .to = along ? element.to : 1 - element.to});
  }
  if (!route.segments.empty()) {
    // The ends take the exact positions of the two states; with a single segment both assignments
    // hit the same one.
    route.segments.front().from = origins_[origin].PercentAlong;
    route.segments.back().to = destinations_[destination].PercentAlong;
  }
  return route;
}

// Sums up the movement between two valid observations. Pairs with mean speeds of 15 m/s for 4 s
// and 20 m/s for 2 s cover 60 m and 40 m, so the result is 100 m at 0.6 * 15 + 0.4 * 20 = 17 m/s.
TravelAttributes ComputeTravelAttributes(const std::vector<GPSPoint>& observations, size_t a, size_t b) {
  if (b < a || b >= observations.size() || !observations[a].valid || !observations[b].valid) {
    throw HrException(E_UNEXPECTED);
  }
  if (a == b) return {};
  double travel_time = 0;
  double distance_sum = 0;
  std::vector<std::pair<double, double>> pieces;  // distance and speed of each pair with speeds
  size_t last = a;
  for (size_t k = a + 1; k <= b; ++k) {
    // Invalid observations are bridged: the next valid one is paired with the last valid one.
    if (!observations[k].valid) continue;
    const GPSPoint& from = observations[last];
    const GPSPoint& to = observations[k];
    // One missing time makes the total unknown, so all attributes stay empty.
    if (!from.timestamp || !to.timestamp) return {};
    const double dt = (*to.timestamp - *from.timestamp) * kSecondsPerDay;
    if (dt < 0) throw HrException(E_UNEXPECTED);
    travel_time += dt;
    if (from.speed && to.speed) {
      const double speed = (*from.speed + *to.speed) / 2;
      pieces.emplace_back(dt * speed, speed);
      distance_sum += dt * speed;
    }
    last = k;
  }
  TravelAttributes attributes{.travel_time = travel_time};
  // A sum of 0 would divide by zero below, and beyond the limit only the travel time is kept.
  if (!pieces.empty() && distance_sum > 0 && distance_sum <= kLongestSpeedDistance) {
    double speed = 0;
    for (const auto& [piece, pair_speed] : pieces) speed += piece / distance_sum * pair_speed;
    attributes.average_speed = speed;
    attributes.travel_distance = distance_sum;
  }
  return attributes;
}

// The matrix is sized once, SlotCount by SlotCount, and reused for each step, so no observation
// may have more states than that.
TransitionCalculator::TransitionCalculator(HiddenMarkovModel& hmm, Ref<SpatialReference> reference, StateSearch& search,
                                           double units_per_meter, SnapToRoadsTimings& timings)
    : hmm_(hmm),
      reference_(std::move(reference)),
      search_(search),
      units_per_meter_(units_per_meter),
      timings_(timings),
      matrix_(hmm.SlotCount(), std::vector<double>(hmm.SlotCount(), kImpossible)) {}

// Turns the way each state of prev was reached, as the route in its cell records, into limits for
// the search that leaves it.
void TransitionCalculator::SetArrivalDirections(size_t prev) {
  std::vector<GPSPointState>& states = hmm_.states[prev];
  const HMMRow& row = hmm_.table[prev];
  const UTurnPolicy policy = search_.u_turn_policy();
  for (size_t i = 0; i < states.size(); ++i) {
    GPSPointState& state = states[i];
    const HMMCell& cell = row.cells[i];
    // A state that could not be reached asks for no targets.
    if (cell.total == kImpossible) {
      state.destination_limit = 0;
      continue;
    }
    // Either turning back is allowed everywhere or no route says how the state was entered, so no
    // direction is barred.
    if (policy == UTurnPolicy::kAlways || cell.route.segments.empty()) continue;
    if (state.junction && MayTurnBackAt(policy, *state.junction)) continue;
    if (cell.route.segments.back().RunsAlong()) {
      state.arrived_along = true;
    } else {
      state.arrived_against = true;
    }
  }
}

// Log probability of one pair. A route of 65 m over a straight distance of 50 m gives -ln 10 - 15
// / 10, about -3.80; a heading factor of 1.5 makes it -5.70, and a U-turn -8.56.
double TransitionCalculator::Transition(size_t prev, size_t cur, size_t i, size_t j, double straight) const {
  const std::optional<double> cost = search_.Cost(i, j);
  // A route of no length counts as impossible, just as a missing one.
  if (!cost || *cost <= 0) return kImpossible;
  const double route_meters = *cost / units_per_meter_;
  double probability = -std::log(kBetaMeters) - std::abs(route_meters - straight) / kBetaMeters;

  const std::vector<PathElement> path = search_.Path(i, j);
  const GPSPointState& origin = hmm_.states[prev][i];
  // The worse of two headings counts: the arrival is checked on the last path element, the
  // departure on the first.
  const GPSPointState& destination = hmm_.states[cur][j];
  const double heading = std::max(HeadingFactor(hmm_.observations[cur].course, destination, path.back()),
                                  HeadingFactor(hmm_.observations[prev].course, origin, path.front()));
  probability *= heading;

  const std::vector<RouteSegment>& arrival = hmm_.table[prev].cells[i].route.segments;
  if (!arrival.empty() && arrival.back().eid == path.front().edge.Id() &&
      arrival.back().RunsAlong() != path.front().edge.IsAlong()) {
    // Leaving the element the way it came is a turn back, however little of it was travelled. Where that is none, the
    // vehicle turns at the junction that it touched, which the U-turn policy has allowed or kept from the search; were
    // it impossible, a state reached there would be a dead end that no later fix could leave.
    return probability * kUTurnFactor;
  }
  return HasUTurnInside(path) ? probability * kUTurnFactor : probability;
}

// Returns the shared matrix, which the next call overwrites. Unused slots, and all of them when
// either side has no states, hold kImpossible.
const std::vector<std::vector<double>>& TransitionCalculator::ComputeTransitionProbabilities(size_t prev, size_t cur) {
  for (std::vector<double>& row : matrix_) std::ranges::fill(row, kImpossible);
  std::vector<GPSPointState>& origins = hmm_.states[prev];
  const std::vector<GPSPointState>& destinations = hmm_.states[cur];
  if (origins.empty() || destinations.empty()) return matrix_;

  double skipped = 0;
  for (size_t k = prev; k < cur; ++k) skipped += hmm_.observations[k].distance_to_next;
  // With observations skipped in between, the stored distance to the next one does not span the
  // pair, so the straight distance is measured anew below.
  const bool gap = cur - prev >= 2 && skipped >= 0;
  if (hmm_.table[prev].cells.size() < origins.size()) throw HrException(E_UNEXPECTED);
  // Has to run before the search, which reads the direction flags and target limits set here.
  SetArrivalDirections(prev);

  const GPSPoint& from = hmm_.observations[prev];
  const GPSPoint& to = hmm_.observations[cur];
  const double straight =
      gap ? GeodesicDistance(from.location->Position(), to.location->Position(), *reference_) : from.distance_to_next;
  const TravelAttributes attributes = ComputeTravelAttributes(hmm_.observations, prev, cur);
  // Speeds that give 40 m allow 80 m, or 400 m over a gap; without them, 50 m straight allows 175
  // m or 500 m.
  double cutoff = attributes.travel_distance ? *attributes.travel_distance * (gap ? kGapFactor : kSpeedFactor)
                                             : straight * (gap ? kGapFactor : kStraightFactor);
  // With 1 s between the points, 175 m shrinks to 100 m.
  if (attributes.travel_time) cutoff = std::min(cutoff, *attributes.travel_time * kTopSpeed);
  for (GPSPointState& state : origins) {
    // Accuracy widens the cutoff, and the distance from the point to its candidate narrows it: 10
    // m accuracy, a 100 m cutoff and 4 m distance give 20 + 100 - 4 = 116 m, stored in network
    // units.
    state.cutoff =
        from.horizontal_accuracy
            ? (2 * *from.horizontal_accuracy + cutoff - state.location.distance_to_candidate) * units_per_meter_
            : cutoff * units_per_meter_;
  }

  search_.FindCandidatePaths(origins, destinations, timings_.search);
  for (size_t i = 0; i < origins.size(); ++i) {
    for (size_t j = 0; j < destinations.size(); ++j) matrix_[i][j] = Transition(prev, cur, i, j, straight);
  }
  if (hmm_.log.IsOpen()) LogStep(prev, cur, straight, attributes);
  return matrix_;
}

void TransitionCalculator::LogStep(size_t prev, size_t cur, double straight, const TravelAttributes& attributes) const {
  SnapToRoadsLog& log = hmm_.log;
  log.Line("");
  log.Line(fmt::format("Transitions between Observations ({}), ({}):", prev, cur));
  log.Indent();
  log.Line(fmt::format("Geodesic distance between observations (points) in meters: {}", straight));
  if (attributes.travel_time || attributes.average_speed || attributes.travel_distance) {
    log.Line("Calculated Travel Attributes:");
    log.Indent();
    if (attributes.travel_time) log.Line(fmt::format("Travel time in seconds: {:f}", *attributes.travel_time));
    if (attributes.average_speed) {
      log.Line(fmt::format("Average speed in meters per second: {:f}", *attributes.average_speed));
    }
    if (attributes.travel_distance) {
      log.Line(fmt::format("Average travel distance in meters: {:f}", *attributes.travel_distance));
    }
    log.Outdent();
  }
  const std::vector<GPSPointState>& origins = hmm_.states[prev];
  const std::vector<GPSPointState>& destinations = hmm_.states[cur];
  for (size_t i = 0; i < origins.size(); ++i) {
    for (size_t j = 0; j < destinations.size(); ++j) {
      log.Line(fmt::format("From State ({}) To State ({}):", StateName(origins[i]), StateName(destinations[j])));
      log.Indent();
      log.Line(fmt::format("Probability: {:.6f}", matrix_[i][j]));
      // Cutoffs and costs are held in network units and divided back into metres for the log.
      log.Line(fmt::format("Cutoff in meters: {:.6f}", origins[i].cutoff / units_per_meter_));
      const std::optional<double> cost = search_.Cost(i, j);
      log.Line(cost ? fmt::format("Cost in meters: {:.6f}", *cost / units_per_meter_) : std::string("NO_PATH"));
      log.Outdent();
    }
  }
  log.Outdent();
  log.Line("");
}

}  // namespace kovu::snap
