#pragma once

#include <span>
#include <vector>

#include "platform/network/builder/source_features.h"

namespace kovu::network_builder {

struct JunctionDraft {
  Vertex point;
  FeatureRef feature;  ///< Of the system junction source, and with no number yet, where no junction feature lies.
};

struct EdgeDraft {
  FeatureRef feature;
  double from;  ///< Positions on the feature.
  double to;
  double share;  ///< Of the feature's costs: the part of its length that the edge covers.
  JunctionIndex from_junction;
  JunctionIndex to_junction;
  float along_azimuth;    ///< On leaving the from junction.
  float against_azimuth;  ///< On leaving the to junction.
};

struct Topology {
  std::vector<JunctionDraft> junctions;
  std::vector<EdgeDraft> edges;  ///< By source, feature and position.
};

/// Finds where features connect, and cuts the lines into edges there. `sources` holds every source, in order.
Topology Connect(BuildContext& build, std::span<const SourceFeatures> sources);

}  // namespace kovu::network_builder
