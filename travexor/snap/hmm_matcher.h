#pragma once

#include <vector>

#include "travexor/snap/hidden_markov_model.h"
#include "travexor/snap/snap_engine.h"
#include "travexor/snap/snap_timings.h"

namespace kovu::snap {

class TransitionCalculator;
class StateSearch;

/// Matches one time-ordered track: candidate states per point, a Viterbi pass over transitions from network routes,
/// and the chosen states' routes joined into one.
MatchOutput MatchTrackWithHMM(SnapToRoadsEngine& engine, std::vector<GPSPoint>& points, SnapToRoadsTimings& timings);

/// The Gaussian log-density of the distance from a point to a state; twice as negative at a feature end. Sigma is the
/// reported accuracy, at least 1 m; 10 m without one.
double ComputeEmissionProbability(const HiddenMarkovModel& hmm, size_t observation, size_t state);

/// The most probable state of each observation, -1 where it has none on the path. Ties go to the lowest index.
std::vector<int64_t> RunViterbi(HiddenMarkovModel& hmm, TransitionCalculator& transitions, StateSearch& search);

/// Joins a route to the list, merging at the seam where both run the same way on the element.
void AppendRoute(std::vector<RouteSegment>& list, const std::vector<RouteSegment>& route);

}  // namespace kovu::snap
