/*
 * Measures positions along network features and turns a network location back into the shape or
 * the point it names. LocatedOn checks the caller's pointer and the network before it reads the
 * location, and what it returns can go to FeatureShapeAt or PointOfLocation.
 */
#include "travexor/locating/source_geometry.h"

#include <cmath>

#include "travexor/context/errors.h"
#include "travexor/locating/errors.h"
#include "travexor/locating/messages.h"

namespace kovu {

bool MatchesInThreeDimensions(const NetworkDataset& network) {
  if (network.schema().elevation_model != ElevationModel::kZCoordinates) return false;
  const CoordinateSystem* vertical = network.GetSpatialReference()->Vertical();
  return vertical && vertical->unit.factor > 0;
}

Metric PositionMetric(const NetworkDataset& network) {
  // Heights count along a feature only where x and y are lengths too; in a geographic reference
  // they are angles, so positions stay 2D.
  const bool climbs = network.schema().elevation_model == ElevationModel::kZCoordinates &&
                      !network.GetSpatialReference()->IsGeographic();
  return climbs ? Metric::k3D : Metric::k2D;
}

double PositionOfPlanarFraction(CurveView curve, double fraction, Metric metric) {
  // Start and end are the same place under either metric, so they need no search.
  if (metric == Metric::k2D || fraction == 0 || fraction == 1) return fraction;
  const CurveHit hit = NearestPoint(curve, PointAt(curve, fraction), metric);
  // A part's start has the same fraction as the end of the part before, so the smallest step up
  // keeps the position on the later part.
  return hit.starts_part ? std::nextafter(hit.fraction, 1.0) : hit.fraction;
}

void RequireBound(const NetworkDataset* network) {
  if (!network) throw HrException(context_error::kNotBound, Message::AgentNotBound);
}

NetworkLocation LocatedOn(const NetworkDataset* network, IRZLocation* location) {
  if (!location) throw HrException(E_POINTER);
  RequireBound(network);
  const NetworkLocation value = LocationValueOf(location);
  if (!value.IsLocated()) throw HrException(locating_error::kUnlocated, Message::QueriedLocationUnlocated);
  return value;
}

Ref<Geometry> FeatureShapeAt(const NetworkDataset& network, const NetworkLocation& location) {
  return network.SourceTable(location.source_id)->GetRow(location.source_oid)->Shape();
}

Ref<Geometry> PointOfLocation(const NetworkDataset& network, const NetworkLocation& location) {
  const Ref<Geometry> shape = FeatureShapeAt(network, location);
  if (shape && shape->IsPolyline()) return shape->PointAt(location.position, PositionMetric(network));
  return shape && shape->IsPoint() ? shape : nullptr;
}

}  // namespace kovu
