#pragma once

// The surface of one facility along the edges' true shapes: every reached piece along its feature's shape, with
// heights by distance along it, and what the facility did not reach of the features in its extent as raised lines.

#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "platform/geometry/envelope.h"
#include "travexor/solvers/service_area/allocation/surface_population.h"

namespace kovu {
class Geometry;
}

namespace kovu::allocation {

using EdgeFeatureVisitor = std::function<void(int32_t source_id, int32_t source_oid, const Geometry& shape)>;
/// Visits the edge features of the network sources, other than excluded ones, that meet the envelope.
using EdgeFeatures = std::function<void(const Envelope& extent, const EdgeFeatureVisitor& visit)>;

/// For exclusive polygons: whether the pieces of a source feature belong to one facility (1) or several (2).
using SharedSourceEdges = std::map<std::pair<int32_t, int32_t>, int>;
SharedSourceEdges BuildSharedSourceEdgeTable(std::span<const TraversalEdgeRecord> pieces);

struct ShapePopulationSettings {
  PopulationSettings pieces;
  double metre_step = 0;
  double curve_generalization = 0;  ///< Map units; 0 keeps the shapes as they are.
  bool exclusive = false;
  const SharedSourceEdges* shared = nullptr;
};

/// The stretches, as fractions 0..1, of a feature that none of its pieces covers.
std::vector<std::pair<double, double>> ComputeUnreachedIntervals(std::span<const TraversalEdgeRecord> pieces);

/// `partition` is sorted `BySourceEdge`.
void AddPieceShapes(Tin& surface, std::span<const TraversalEdgeRecord> partition, const EdgeFeatures& features,
                    const Envelope& extent, const ShapePopulationSettings& settings);

}  // namespace kovu::allocation
