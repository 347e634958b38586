#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/network/builder/build_context.h"
#include "platform/network/builder/feature_values.h"

namespace kovu::network_builder {

/// Names a feature that the build has read: its source's ID and its number among that source's features.
struct FeatureRef {
  int32_t source_id = 0;
  uint32_t feature = 0;
};

/// One edge of a turn feature, as its fields name it.
struct TurnStep {
  int32_t class_id;
  int64_t oid;
  double position;
};

struct TurnFeature {
  bool leaves_by_end;  ///< Whether the turn passes through the end of its first edge rather than its start.
  std::vector<TurnStep> steps;
  /// The vertices of the turn's line, which tell the way round an edge that starts and ends at one junction.
  std::vector<Vertex> line;
};

/// The usable features of one source, in the order of their object IDs.
struct SourceFeatures {
  /// Reads them. The system junction source has none.
  SourceFeatures(BuildContext& build, const NetworkSource& source);

  uint32_t size() const { return static_cast<uint32_t>(oids.size()); }

  const NetworkSource& source;
  std::vector<int64_t> oids;
  FeatureValues values;

  /// Lines and points. `z` holds the elevation under the network's elevation model, NaN for none, and `m` the position
  /// along the feature.
  std::vector<Vertex> vertices;
  /// For each vertex of a line, the share of its feature's length that lies before it, by which the feature's costs
  /// are shared out among its edges. It is `m` but on a geographic system, where `m` is measured in degrees.
  std::vector<double> shares;
  struct Part {
    uint32_t feature;
    uint32_t begin;
    uint32_t end;
  };
  std::vector<Part> parts;

  std::vector<TurnFeature> turns;
};

}  // namespace kovu::network_builder
