#pragma once

#include <optional>

#include "travexor/interfaces/locator.h"
#include "travexor/locating/location.h"
#include "travexor/locating/snap_source.h"

namespace kovu {

/// The way that a vehicle heads and how far an edge may deviate from it, both in degrees.
struct GPSBearing {
  double degrees;
  double tolerance;
};

/// One search for the feature of a source that is nearest to a point. Of equally near features the one with the lowest
/// object ID wins.
class PointSnapper {
 public:
  /// `tolerance` is in map units, on a geographic system in degrees of latitude. With a navigator, what cannot be
  /// travelled is passed over.
  PointSnapper(const SnapSource& source, const Geometry& point, double tolerance, CurbApproach curb_approach,
               IRZNavigator* navigator);

  /// Makes the point a GPS fix. With a bearing, an edge counts only in the directions that fit it.
  void TreatAsFix(std::optional<GPSBearing> bearing);

  /// Among the features that pass `filter`.
  LocateResult FindNearest(QueryFilter filter);

 private:
  /// The nearest place on one feature.
  struct Candidate {
    NetworkLocation location;
    Vertex point;
    double distance = 0;
    bool along = true;
    bool against = true;
  };

  Candidate Measure(const Geometry& shape) const;
  /// In map units north, without heights.
  double PlanarDistanceTo(const Vertex& place) const;
  double DistanceTo(const Vertex& place) const;
  bool IsInReach(const Candidate& candidate) const;
  bool Beats(const Candidate& candidate, int64_t oid) const;
  void FitBearing(Candidate& candidate, const Geometry& shape) const;
  /// False when the candidate cannot be travelled, or no longer wins from where the navigator has shifted it.
  bool Navigate(Candidate& candidate, const Geometry& shape);
  LocateResult Result() const;

  const SnapSource& source_;
  Vertex point_;
  bool has_height_;
  double east_scale_;
  /// In map units north.
  double tolerance_;
  CurbApproach curb_approach_;
  IRZNavigator* navigator_;
  bool is_fix_ = false;
  std::optional<GPSBearing> bearing_;

  std::optional<Candidate> best_;
  Ref<Row> best_feature_;
  double nearest_rejected_ = LocateResult().nearest_rejected;
};

}  // namespace kovu
