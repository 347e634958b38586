/*
 * Turns a track of GPS points into matched road positions and one joined route. MatchTrackWithHMM
 * looks up candidate states, RunViterbi fills a table of best totals forward and reads the
 * likeliest path backward, and AppendRoute strings together the routes kept in the chosen cells.
 * Points, states, table rows and path share one index, so a skipped point keeps its place with an
 * empty state list. A point that no state can reach is bridged: the next one is tried from the
 * last reachable point.
 */
#include "travexor/snap/hmm_matcher.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "travexor/snap/observations.h"
#include "travexor/snap/transitions.h"

namespace kovu::snap {
namespace {

// Meters. Also taken when the reported accuracy is negative.
constexpr double kDefaultSigma = 10.0;
/// A receiver that claims better is not believed: below 1 m the density would reward the distance it should punish.
constexpr double kLeastSigma = 1.0;
// Multiplies a log-density, so it is a penalty only while that is negative. With sigma at least 1
// the density's logarithm is at most -0.919, which guarantees it.
constexpr double kFeatureEndFactor = 2.0;

std::string StateName(const GPSPointState& state) {
  return fmt::format("SID {} OID {} POS {:.6f}", state.location.sid, state.location.oid,
                     state.location.position_along_feature);
}

std::string ObservationName(const GPSPoint& point) { return fmt::format("OID {}", point.oid); }

// Ends one level deeper than it began, so that the lines of the forward pass sit under
// "Probabilities:". DumpResultTable takes that level back with its first Outdent, so the two
// belong together.
void DumpStates(HiddenMarkovModel& hmm) {
  SnapToRoadsLog& log = hmm.log;
  if (!log.IsOpen()) return;
  log.Line("HMM:");
  for (size_t i = 0; i < hmm.observations.size(); ++i) {
    const GPSPoint& point = hmm.observations[i];
    log.Indent();
    log.Line(fmt::format("Observation ({}):", i));
    log.Indent();
    log.Line(fmt::format("States count: {}", hmm.states[i].size()));
    log.Line("GPSPoint:");
    log.Indent();
    log.Line(fmt::format("OID {}", point.oid));
    if (point.timestamp) log.Line(fmt::format("locationTimestamp {:.6f}", *point.timestamp));
    if (point.horizontal_accuracy) {
      log.Line(fmt::format("horizontalAccuracyInMeters {:.6f}", *point.horizontal_accuracy));
    }
    if (point.course) log.Line(fmt::format("course {:.6f}", *point.course));
    if (point.speed) log.Line(fmt::format("speedMetersPerSecond {:.6f}", *point.speed));
    log.Line("");
    log.Outdent();
    for (size_t j = 0; j < hmm.states[i].size(); ++j) {
      const GPSPointState& state = hmm.states[i][j];
      log.Line(fmt::format("State ({}):", j));
      log.Line("GPSPointState:");
      log.Indent();
      log.Line(fmt::format("SID {}", state.location.sid));
      log.Line(fmt::format("OID {}", state.location.oid));
      log.Line(fmt::format("positionAlongFeature {:.6f}", state.location.position_along_feature));
      log.Line(fmt::format("Distance to candidate in meters {:.6f}", state.location.distance_to_candidate));
      log.Line(fmt::format("EID {}", state.eid));
      log.Line("");
      log.Outdent();
    }
    log.Line("");
    log.Outdent();
    log.Outdent();
  }
  log.Line("");
  log.Line("");
  log.Line("Probabilities:");
  log.Line("");
  log.Indent();
  log.Line("Initialize first emission probabilities.");
}

void DumpResultTable(HiddenMarkovModel& hmm, const std::vector<int64_t>& path) {
  SnapToRoadsLog& log = hmm.log;
  if (!log.IsOpen()) return;
  log.Outdent();
  log.Line("");
  log.Line("HMM result table (Row index is observation, Column index is state):");
  for (size_t i = 0; i < hmm.observations.size(); ++i) {
    log.Indent();
    log.Line(fmt::format("Observation Index {} ({}):", i, ObservationName(hmm.observations[i])));
    log.Indent();
    // Prints -1 for a point off the path.
    log.Line(fmt::format("Best State Index {}", path[i]));
    log.Indent();
    for (size_t j = 0; j < hmm.states[i].size(); ++j) {
      // In range for each state, because every row has as many cells as the longest state list.
      const HMMCell& cell = hmm.table[i].cells[j];
      std::string line =
          fmt::format("State Index {} ({}) Probability {:.6f}", j, StateName(hmm.states[i][j]), cell.total);
      if (i > 0) {
        line += fmt::format(" Path (previous Observation Index {} and State Index {})", hmm.table[i].predecessor,
                            cell.back_pointer);
      }
      log.Line(line);
    }
    log.Outdent();
    log.Outdent();
    log.Outdent();
  }
}

/// Finds the states of every point worth matching; of a run of stationary points only the first.
std::vector<std::vector<GPSPointState>> LocateStates(SnapToRoadsEngine& engine, const std::vector<GPSPoint>& points) {
  // Sized up front so that states[i] belongs to points[i] even when a point is skipped; RunViterbi
  // throws if the counts differ.
  std::vector<std::vector<GPSPointState>> states(points.size());
  EdgeInfoCache cache(engine);
  // Not 0, or a track that starts at rest would lose its first point.
  double last_speed = 1.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const GPSPoint& point = points[i];
    if (!point.valid) continue;
    // A point without a speed is located and leaves last_speed as it was. Speeds 5, 0, 0, none, 0,
    // 3 locate the first, second, fourth and sixth points and skip the other two.
    if (point.speed) {
      if (last_speed == 0 && *point.speed == 0) continue;
      last_speed = *point.speed;
    }
    states[i] = FindCandidateStates(engine, cache, point);
  }
  return states;
}

}  // namespace

double ComputeEmissionProbability(const HiddenMarkovModel& hmm, size_t observation, size_t state) {
  if (observation >= hmm.observations.size() || state >= hmm.states[observation].size()) return kImpossible;
  const GPSPointState& candidate = hmm.states[observation][state];
  const GPSPoint& point = hmm.observations[observation];
  const double d = candidate.location.distance_to_candidate;
  const double sigma = point.horizontal_accuracy && *point.horizontal_accuracy >= 0
                           ? std::max(*point.horizontal_accuracy, kLeastSigma)
                           : kDefaultSigma;
  // The normal density's logarithm is computed directly, since the density itself would underflow
  // for a far state. With sigma 10, a state at 0 m gets -3.222, one at 10 m gets -3.722, and one
  // at 0 m on a feature end gets -6.443.
  double probability = -0.5 * (std::log(2 * std::numbers::pi) + (d / sigma) * (d / sigma)) - std::log(sigma);
  if (candidate.location.at_feature_end) probability *= kFeatureEndFactor;
  if (hmm.log.IsOpen()) {
    hmm.log.Line(fmt::format("Emission for Observation ({}) and State ({}): {:.6f}", ObservationName(point),
                             StateName(candidate), probability));
  }
  return probability;
}

namespace {

/// Gives the points their emission probabilities up to the first that has a possible state, which the path starts from.
size_t FirstAlive(HiddenMarkovModel& hmm) {
  const size_t count = hmm.observations.size();
  for (size_t k = 0; k < count; ++k) {
    bool alive = false;
    for (size_t j = 0; j < hmm.states[k].size(); ++j) {
      hmm.table[k].cells[j].total = ComputeEmissionProbability(hmm, k, j);
      alive = alive || hmm.table[k].cells[j].total != kImpossible;
    }
    if (alive) return k;
  }
  // With no possible state anywhere the last point is returned, which leaves the forward loop of
  // RunViterbi nothing to do.
  return count - 1;
}

/// Gives each state of the point `cur` its best way from a state of the point `prev`; whether any is possible.
bool AddBestTotals(HiddenMarkovModel& hmm, TransitionCalculator& transitions, StateSearch& search, size_t prev,
                   size_t cur) {
  // Must come before BuildStateRoute below: that call passes only state indexes, so the pair of
  // points they belong to has to come from the search, which the calculator shares.
  const std::vector<std::vector<double>>& matrix = transitions.ComputeTransitionProbabilities(prev, cur);
  HMMRow& row = hmm.table[cur];
  row.predecessor = prev;
  bool alive = false;
  for (size_t j = 0; j < hmm.states[cur].size(); ++j) {
    size_t best = 0;
    double best_value = kImpossible;
    for (size_t i = 0; i < hmm.states[prev].size(); ++i) {
      // Adding logarithms multiplies the probabilities. An impossible term makes the sum minus
      // infinity, which never beats best_value, and the strict comparison keeps the lowest index
      // on a tie.
      const double value = hmm.table[prev].cells[i].total + matrix[i][j];
      if (value > best_value) {
        best = i;
        best_value = value;
      }
    }
    HMMCell& cell = row.cells[j];
    // If no way is possible, best is still 0 and the total below becomes impossible, so this
    // back-pointer carries no meaning then.
    cell.back_pointer = best;
    cell.route = search.BuildStateRoute(best, j);
    // The emission depends on j alone, so it can be added after the best predecessor is chosen.
    cell.total = ComputeEmissionProbability(hmm, cur, j) + best_value;
    if (hmm.log.IsOpen()) {
      const std::string from = hmm.states[prev].empty() ? std::string("none") : StateName(hmm.states[prev][best]);
      hmm.log.Line(fmt::format("Add best total probability to HMM - From State({}) To State({}):{:.6f}", from,
                               StateName(hmm.states[cur][j]), cell.total));
      hmm.log.Line("");
    }
    alive = alive || cell.total != kImpossible;
  }
  return alive;
}

/// The state of each point on the likeliest path, back from the best state of the point `last`; -1 off the path.
std::vector<int64_t> BestPath(const HiddenMarkovModel& hmm, size_t first_alive, size_t last) {
  std::vector<int64_t> path(hmm.observations.size(), -1);
  size_t best = 0;
  for (size_t j = 1; j < hmm.states[last].size(); ++j) {
    if (hmm.table[last].cells[j].total > hmm.table[last].cells[best].total) best = j;
  }
  path[last] = static_cast<int64_t>(best);
  // Follows the recorded predecessors, not index - 1. If the path starts at point 1 and point 3
  // was unreachable, row 4 leads to 2 and row 2 to 1, which leaves path[0] and path[3] at -1.
  for (size_t current = last; current != first_alive;) {
    const size_t predecessor = hmm.table[current].predecessor;
    // Each step has to reach an earlier point, otherwise the walk might not end.
    if (predecessor >= current) throw HrException(E_UNEXPECTED);
    path[predecessor] = static_cast<int64_t>(hmm.table[current].cells[static_cast<size_t>(path[current])].back_pointer);
    current = predecessor;
  }
  return path;
}

}  // namespace

std::vector<int64_t> RunViterbi(HiddenMarkovModel& hmm, TransitionCalculator& transitions, StateSearch& search) {
  const size_t count = hmm.observations.size();
  if (count != hmm.states.size()) throw HrException(E_UNEXPECTED);
  const size_t slots = hmm.SlotCount();
  // The table is not built here, so a caller that gets an empty path must not read any cell.
  if (count == 0 || slots == 0) return {};
  DumpStates(hmm);
  hmm.table.assign(count, HMMRow{.cells = std::vector<HMMCell>(slots)});
  const size_t first_alive = FirstAlive(hmm);
  size_t prev = first_alive;
  for (size_t cur = first_alive + 1; cur < count; ++cur) {
    // prev moves only to a point that was reached. After an unreachable point 3, point 4 is
    // computed from point 2 and records 2 as its predecessor.
    if (AddBestTotals(hmm, transitions, search, prev, cur)) prev = cur;
  }
  std::vector<int64_t> path = BestPath(hmm, first_alive, prev);
  DumpResultTable(hmm, path);
  return path;
}

void AppendRoute(std::vector<RouteSegment>& list, const std::vector<RouteSegment>& route) {
  if (route.empty()) return;
  if (list.empty()) {
    list = route;
    return;
  }
  RouteSegment& last = list.back();
  const RouteSegment& first = route.front();
  // Consecutive routes meet in the same state, so the new one has to start on the element where
  // the list ends.
  if (first.eid != last.eid) throw HrException(E_UNEXPECTED);
  // On one element, 0.2 to 0.5 followed by 0.5 to 1 becomes 0.2 to 1, while 0.2 to 0.5 followed by
  // 0.5 to 0.1 stays two segments, a turn back. The length tests are needed because a segment of
  // no length counts as running along and would otherwise be split from one running against.
  if (first.RunsAlong() == last.RunsAlong() || first.Length() <= kNoLength || last.Length() <= kNoLength) {
    // Written before the insert, which may reallocate the list and invalidate `last`.
    last.to = first.to;
    list.insert(list.end(), route.begin() + 1, route.end());
  } else {
    list.insert(list.end(), route.begin(), route.end());
  }
}

MatchOutput MatchTrackWithHMM(SnapToRoadsEngine& engine, std::vector<GPSPoint>& points, SnapToRoadsTimings& timings) {
  timings.locate.Start();
  engine.tolerance_in_map_units =
      ConvertToleranceToMapUnits(engine.search_tolerance, engine.tolerance_units, engine.spatial_reference());
  std::vector<std::vector<GPSPointState>> states = LocateStates(engine, points);
  timings.locate.Stop();

  const SnapTimer::Lap lap(timings.hmm);
  // The model only refers to `points` and `states`, so both must outlive it and keep their sizes
  // while it is in use.
  HiddenMarkovModel hmm{.observations = points, .states = states, .log = SnapToRoadsLog("SnapToRoads.log")};
  StateSearch search(engine);
  TransitionCalculator transitions(hmm, engine.spatial_reference().reference(), search, engine.units_per_meter(),
                                   timings);
  const std::vector<int64_t> path = RunViterbi(hmm, transitions, search);

  MatchOutput output{.unwritten_search_log = search.TakeUnwrittenLog()};
  for (size_t i = 0; i < points.size(); ++i) {
    SnappedPointResult result{.point_oid = points[i].oid, .row = points[i].row};
    double cost = 0;
    // The test for empty states is not redundant: BestPath writes 0 for the point it starts from,
    // even if that point has no states.
    const bool matched = !states[i].empty() && i < path.size() && path[i] >= 0;
    if (matched) {
      const HMMCell& cell = hmm.table[i].cells[static_cast<size_t>(path[i])];
      result.matched = true;
      result.location = states[i][static_cast<size_t>(path[i])].location;
      cost = cell.route.cost;
      // Asked before AppendRoute, which fills an empty route and would make the first stretch look
      // like a continuation. A route that is already filled also means that an earlier point has
      // pushed a cost, so back() is valid.
      const bool joins = !cell.route.segments.empty() && !output.route.empty();
      AppendRoute(output.route, cell.route.segments);
      if (joins) cost += output.cumulative_cost.back();
    }
    // Stays valid as the route grows, because AppendRoute only extends the last segment or adds
    // behind it. Points whose routes merge into one segment share its index.
    output.segment_index.push_back(output.route.empty() ? 0 : output.route.size() - 1);
    output.cumulative_cost.push_back(cost);
    output.results.push_back(result);
  }
  return output;
}

}  // namespace kovu::snap
