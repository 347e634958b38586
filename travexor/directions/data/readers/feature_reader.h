#pragma once

#include <map>

#include "travexor/directions/data/readers/source_reader.h"
#include "travexor/directions/data/route_context.h"

namespace kovu::DirectionsX {

/// What the source features say of a route's elements and of its side streets: names, headings, levels, landmarks. A
/// feature that has been deleted since the build says nothing.
class FeatureReader {
 public:
  /// Fills in `sources`, which must stay as it then is.
  FeatureReader(const DirectionsRouteContext& context, std::vector<source_schema>& sources);

  /// Throws E_ABORT at the cancel of the context.
  void ReadRouteFeatures(directions_route& route);
  void LoadAdjacentEdgeNames(directions_route& route, adjacency& side);
  /// The side street must have its length.
  void LoadEdgeBearingsFromShape(const unit_factors& units, adjacency& side);

 private:
  /// Null for an unknown source.
  SourceReader* FindSource(int32_t source_id);
  void ReadRun(position_range run);
  void MeasureRunBearings(const SourceReader& source, const Geometry& shape, position_range run);
  void ReadJunction(position at);

  const DirectionsRouteContext& context_;
  std::map<int32_t, SourceReader> sources_;
  MeasuredShape measured_;
};

}  // namespace kovu::DirectionsX
