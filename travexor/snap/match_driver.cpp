/*
 * Runs the whole match for the loaded points and hands the outcome to the result builder.
 * MatchSnapToRoadsTracks builds the observations, has them matched, and then edits the results in
 * place: first confidence, then travel direction, then line index. The order matters, because a
 * confidence of 0 marks a point as not snapped and the later steps skip such points. Line pieces
 * are cut from the same route that the points were matched to, so that a point can refer to its
 * piece by index.
 */
#include "travexor/snap/match_driver.h"

#include <cmath>
#include <system_error>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "travexor/snap/hmm_matcher.h"
#include "travexor/snap/messages.h"
#include "travexor/snap/observations.h"

namespace kovu::snap {
namespace {

// The weights sum to 1. At a log-ratio of 0 the weighted densities are 0.8 * 0.5 = 0.4 for good
// and 0.2 * 0.05 = 0.01 for poor.
constexpr double kGoodWeight = 0.8;
constexpr double kPoorWeight = 1 - kGoodWeight;
constexpr double kGoodScale = 1.0;
constexpr double kPoorScale = 10.0;
/// Positions along a feature closer than this are one place.
constexpr double kSamePosition = 1e-9;

// Peaks at 1 / (2 * scale) and falls off equally on both sides, so a route half as long as the
// straight distance is judged like one twice as long.
double LaplaceDensity(double x, double scale) { return std::exp(-std::abs(x) / scale) / (2 * scale); }

/// The logarithm of 0 counts as 0, so that a point with no distance on either side is a perfect match.
double LogOrZero(double value) { return value == 0 ? 0 : std::log(value); }

/// Gives each point the index of the line piece it lies on, in one walk forward over both lists.
void AssignLineIndexes(std::vector<SnappedPointResult>& results, const std::vector<MatchedLinePiece>& pieces) {
  // Neither index ever goes back, so a point cannot get an earlier piece than the point before it.
  // A point that does not fit ends the inner loop and is tried again on the next piece.
  size_t point = 0;
  for (size_t piece = 0; piece < pieces.size() && point < results.size(); ++piece) {
    const MatchedLinePiece& line = pieces[piece];
    // A piece that runs against its feature has its ends swapped: 0.9 to 0.4 covers 0.4 to 0.9.
    const double low = std::min(line.from_position, line.to_position);
    const double high = std::max(line.from_position, line.to_position);
    for (; point < results.size(); ++point) {
      SnappedPointResult& result = results[point];
      if (!result.matched || result.confidence <= 0) continue;
      const double position = result.location.position_along_feature;
      if (result.location.sid != line.sid || result.location.oid != line.oid || position < low || position > high) {
        break;
      }
      result.line_index = piece;
    }
  }
}

}  // namespace

// Highest at 0, where it is 0.4 / 0.41 = 0.976. A ratio of 2 gives about 0.955, and near a
// log-ratio of 4.1 either way, a ratio of about 60, it passes 0.5.
double MatchConfidence(double log_ratio) {
  if (!std::isfinite(log_ratio)) return 0;
  const double good = kGoodWeight * LaplaceDensity(log_ratio, kGoodScale);
  const double poor = kPoorWeight * LaplaceDensity(log_ratio, kPoorScale);
  const double sum = good + poor;
  // Far out both exponentials underflow to 0, and the division would give NaN.
  if (sum == 0) return 0;
  return good > poor ? good / sum : 1 - poor / sum;
}

void ScoreMatchConfidence(double units_per_meter, std::vector<SnappedPointResult>& results,
                          const std::vector<GPSPoint>& observations, const MatchOutput& output) {
  // Without a route every confidence keeps its default of 0, so all points are later reported as
  // not snapped.
  if (output.route.empty()) return;
  if (results.size() != observations.size() || output.cumulative_cost.size() != results.size()) {
    throw HrException(E_UNEXPECTED);
  }
  size_t first = 0;
  while (first < results.size() && !results[first].matched) ++first;
  double geo = 0;
  for (size_t r = 0; r < first; ++r) geo += observations[r].distance_to_next;
  for (size_t r = first; r < results.size(); ++r) {
    geo += observations[r].distance_to_next;
    if (!results[r].matched) continue;
    // The cost is in the distance attribute's units and `geo` in meters: a cost of 0.3 at 0.001
    // units per meter is 300 m.
    const double net = output.cumulative_cost[r] / units_per_meter;
    results[r].confidence = MatchConfidence(LogOrZero(net) - LogOrZero(geo));
  }
}

std::vector<MatchedLinePiece> BuildMatchedLines(const NetworkDataset& network, const std::vector<RouteSegment>& route) {
  std::vector<MatchedLinePiece> pieces;
  for (const RouteSegment& segment : route) {
    // Always fetched along, because the segment's own `from` and `to` carry the direction. On an
    // edge spanning 0.25 to 0.75, a segment from 0.5 to 1 becomes 0.5 to 0.75, and one from 1 to 0
    // becomes 0.75 to 0.25.
    const Edge edge = network.EdgeById(segment.eid, EdgeDirection::kAlong);
    const double p = edge.FromPosition();
    const double q = edge.ToPosition();
    const double low = std::min(p, q);
    const double span = std::abs(q - p);
    const MatchedLinePiece piece{.from_position = low + span * segment.from,
                                 .to_position = low + span * segment.to,
                                 .sid = edge.SourceId(),
                                 .oid = static_cast<int32_t>(edge.ObjectId())};
    if (!pieces.empty()) {
      MatchedLinePiece& last = pieces.back();
      // The edges of one feature join where one ends and the next begins; a street that closes on itself is left at
      // its end and entered again at its start, which begins a piece of its own.
      if (last.sid == piece.sid && last.oid == piece.oid && last.RunsAlong() == segment.RunsAlong() &&
          std::abs(last.to_position - piece.from_position) <= kSamePosition) {
        // Extends the piece in place: 0 to 0.25 followed by 0.25 to 0.5 becomes 0 to 0.5.
        last.to_position = piece.to_position;
        continue;
      }
    }
    pieces.push_back(piece);
  }
  return pieces;
}

void MatchSnapToRoadsTracks(SnapToRoadsEngine& engine, const GPSPointTable& points, SnapToRoadsTimings& timings,
                            SnapToRoadsResultBuilder& builder) {
  if (!engine.network() || !engine.travel_mode()) throw HrException(E_UNEXPECTED);
  const SnapTimer::Lap lap(timings.matching);
  engine.PrepareSolve();

  std::vector<GPSPoint> observations = BuildObservations(engine, points);
  MatchOutput output = MatchTrackWithHMM(engine, observations, timings);
  if (const std::optional<UnwrittenLog>& log = output.unwritten_search_log) {
    builder.AddWarning(Message::SearchLogNotWritten(PathText(log->path), log->Reason()));
  }
  std::vector<SnappedPointResult>& results = output.results;
  ScoreMatchConfidence(engine.units_per_meter(), results, observations, output);

  if (!output.route.empty()) {
    for (size_t r = 0; r < results.size(); ++r) {
      if (!results[r].matched || results[r].confidence <= 0) continue;
      if (output.segment_index[r] >= output.route.size()) throw HrException(E_UNEXPECTED);
      const RouteSegment& segment = output.route[output.segment_index[r]];
      // Other points keep the default, true.
      results[r].travels_along = segment.from <= segment.to;
    }
  }

  // Counts points without a state on the path as well as matched ones whose confidence came out as
  // 0.
  const size_t unsnapped =
      std::ranges::count_if(results, [](const SnappedPointResult& result) { return result.confidence <= 0; });
  if (unsnapped > 0) {
    builder.AddWarning(Message::PointsNotSnapped(unsnapped, observations.size(), L"Confidence"));
    builder.has_unsnapped_points = true;
  }

  if (engine.return_lines) {
    const SnapTimer::Lap lines(timings.lines);
    builder.line_pieces = BuildMatchedLines(*engine.network(), output.route);
    // Needs the finished pieces, since the indexes point into builder.line_pieces.
    AssignLineIndexes(results, builder.line_pieces);
  }
  // Comes last, because `results` refers into `output` and is empty of use after the move.
  builder.point_results = std::move(results);
}

}  // namespace kovu::snap
