#pragma once

#include <vector>

#include "travexor/snap/gps_point_table.h"
#include "travexor/snap/match_types.h"
#include "travexor/snap/result_builder.h"
#include "travexor/snap/snap_engine.h"
#include "travexor/snap/snap_timings.h"

namespace kovu::snap {

/// Matches all loaded points as one track, scores each match, reports the points that could not be snapped and, when
/// lines are returned, cuts the route into pieces of source features.
void MatchSnapToRoadsTracks(SnapToRoadsEngine& engine, const GPSPointTable& points, SnapToRoadsTimings& timings,
                            SnapToRoadsResultBuilder& builder);

/// The probability that a point's ratio of network distance to straight distance belongs to good matches: a mixture of
/// two Laplace distributions of its logarithm, with scales 1 and 10 and weights 0.8 and 0.2.
void ScoreMatchConfidence(double units_per_meter, std::vector<SnappedPointResult>& results,
                          const std::vector<GPSPoint>& observations, const MatchOutput& output);

/// The confidence of one log-ratio of network to straight distance.
double MatchConfidence(double log_ratio);

std::vector<MatchedLinePiece> BuildMatchedLines(const NetworkDataset& network, const std::vector<RouteSegment>& route);

}  // namespace kovu::snap
