#pragma once

#include <map>
#include <utility>
#include <vector>

#include "travexor/snap/gps_point_table.h"
#include "travexor/snap/match_types.h"
#include "travexor/snap/snap_engine.h"

namespace kovu::snap {

/// The GPS points as observations, in time order: timed points by their time (equal times in the reverse of their
/// reading order), then the untimed ones as read. Marks the invalid ones, measures the distance from each valid point
/// to the next, and brings every valid point into the network's spatial reference.
std::vector<GPSPoint> BuildObservations(SnapToRoadsEngine& engine, const GPSPointTable& table);

/// A search tolerance in the network's map units, never below its minimum distance.
double ConvertToleranceToMapUnits(double value, Units units, const SpatialReferenceHolder& holder);

/// A compass bearing in degrees, clockwise from the map's y axis, where a map unit east is `east_scale` of one north
/// (see EastScale).
double ComputeBearing(const Vertex& from, const Vertex& to, double east_scale = 1);

/// The edge elements of the features that candidates lie on, read once per feature and run.
class EdgeInfoCache {
 public:
  explicit EdgeInfoCache(const SnapToRoadsEngine& engine) : engine_(engine) {}

  /// The state of a candidate location: its element, that element's open directions, and the junction at a feature end.
  /// None on a feature that the build did not take in.
  std::optional<GPSPointState> GetEdgeInfo(const CandidateLocation& location);

 private:
  struct ElementSpan {
    ElementId eid = 0;
    double from = 0;
    double to = 1;
    bool blocked_along = false;
    bool blocked_against = false;
    Edge edge;
  };

  const std::vector<ElementSpan>& ElementsOf(int32_t sid, int32_t oid);

  const SnapToRoadsEngine& engine_;
  std::map<std::pair<int32_t, int32_t>, std::vector<ElementSpan>> features_;
};

/// Places on every searchable edge source within the point's radius: its effective accuracy, else the tolerance.
std::vector<CandidateLocation> FindCandidateLocations(const SnapToRoadsEngine& engine, const GPSPoint& point);

/// The candidate locations as states; those on elements closed in both directions are left out.
std::vector<GPSPointState> FindCandidateStates(const SnapToRoadsEngine& engine, EdgeInfoCache& cache,
                                               const GPSPoint& point);

}  // namespace kovu::snap
