#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "travexor/traffic/openlr/decode/line_location.h"
#include "travexor/traffic/openlr/decode/network_line.h"

namespace kovu::openlr {

class DataAccess;

/// The tuning of the line decoder. Stored caches were decoded with these values.
struct DecoderParameters {
  /// How far below the lowest road class to the next point a route may go, by that class.
  std::array<int32_t, 8> frc_variance = {2, 2, 2, 2, 2, 2, 2, 2};
  int32_t max_node_distance_m = 100;  ///< Search radius for junctions and lines; base of the distance rating.
  int32_t min_accepted_rating = 800;
  float junction_factor = 1.0f;  ///< On the distance rating at a junction of more than two edges.
  int32_t node_factor = 3;       ///< Weight of the distance rating.
  int32_t line_factor = 3;       ///< Weight of the form of way, road class and bearing ratings together.
  int32_t bearing_distance_m = 20;
  int32_t max_bearing_difference = 45;  ///< Degrees at which the bearing rating reaches 0.
  int32_t max_bearing_rating = 100;
  float projection_factor = 0.95f;  ///< On a projected candidate where junction candidates were accepted too.
  float connected_bonus = 0.1f;     ///< For a candidate on the line where the previous route ended.
  int32_t max_retries = 3;          ///< Candidate pairs tried per pair of points, less one.
  int32_t dnp_variance_m = 118;     ///< Tolerance of a route's length against the distance to the next point.

  /// The lowest road class allowed on the way from a point with this lowest class to the next point; -1 for none.
  int32_t LowestAllowedRoadClass(uint32_t lfrcnp) const {
    return lfrcnp < frc_variance.size() ? static_cast<int32_t>(lfrcnp) + frc_variance[lfrcnp] : -1;
  }
};

/// A junction near a reference point.
struct CandidateNode {
  int64_t node = 0;
  int32_t distance_m = 0;
};

/// A line that could carry a reference point. Its candidate point is the line's start junction (the end junction for
/// the last point), unless the point was projected onto the line: then it lies `projection_offset_m` from the start.
struct CandidateLine {
  Line line;
  bool valid = false;
  int32_t rating = 0;
  std::optional<int32_t> projection_offset_m;

  bool IsProjected() const { return projection_offset_m.has_value(); }
  bool OnSameLine(const CandidateLine& other) const { return line.key == other.line.key; }
};

/// The junctions within the search radius, nearest first.
std::vector<CandidateNode> FindCandidateNodes(const LocationReferencePoint& point, const DecoderParameters& parameters,
                                              DataAccess& access);

/// The lines rated acceptable for the point, best first. Lines at its junctions come first; when those are poor (the
/// nearest over 5 m away, or the best rated below 1150) the point is also projected onto the lines near it.
std::vector<CandidateLine> FindCandidateLines(const LocationReferencePoint& point, bool is_last,
                                              const std::vector<CandidateNode>& nodes,
                                              const DecoderParameters& parameters,
                                              const std::shared_ptr<DataAccess>& access);

/// The rating of a line for a point: `distance_m` from the point to the candidate point, which lies `along_m` along
/// the line.
int32_t RateLine(const LocationReferencePoint& point, bool is_last, const Line& line, int32_t distance_m,
                 int32_t along_m, const DecoderParameters& parameters, const std::shared_ptr<DataAccess>& access);

/// Degrees clockwise from north, [0, 360), of the line from `along_m` to the point `bearing_distance_m` further (back
/// for the last point); -1 where the line gives none.
double LineBearing(const Line& line, bool is_last, int32_t along_m, const DecoderParameters& parameters,
                   const std::shared_ptr<DataAccess>& access);

}  // namespace kovu::openlr
