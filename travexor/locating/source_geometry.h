#pragma once

// Positions on the features of a network's sources.

#include "platform/network/network_dataset.h"
#include "travexor/locating/location.h"

namespace kovu {

/// Whether the network connects by Z and says in which unit. Points are then matched in 3D and measured in meters.
bool MatchesInThreeDimensions(const NetworkDataset& network);

/// How positions along the network's features are measured.
Metric PositionMetric(const NetworkDataset& network);

/// The position of the place that lies at a fraction of a curve's length on the map.
double PositionOfPlanarFraction(CurveView curve, double fraction, Metric metric);

/// A location that is asked for its shape. Throws when there is no network, or the location is not located.
NetworkLocation LocatedOn(const NetworkDataset* network, IRZLocation* location);

/// The shape of the feature on which a location lies, and the location's point on it.
Ref<Geometry> FeatureShapeAt(const NetworkDataset& network, const NetworkLocation& location);
Ref<Geometry> PointOfLocation(const NetworkDataset& network, const NetworkLocation& location);

/// Throws for an agent that has no network.
void RequireBound(const NetworkDataset* network);

}  // namespace kovu
