/*
 * Fetches shapes for the dump: an edge's line is cut from its source feature, a junction's point
 * comes from the shape source, and empty shapes are turned into null.
 */
#include "travexor/directions/output/dump/dump_input.h"

namespace kovu::DirectionsX {

Ref<Geometry> DirectionsDumpInput::CutSourceFeature(const network_identity& edge,
                                                    std::pair<double, double> stretch) const {
  const NetworkDataset& network = outputs_.data.network();
  // A source that the network does not know gives no shape, but a feature missing from a known
  // source is an error.
  if (!network.schema().FindSource(edge.sid)) return nullptr;
  const Ref<Row> feature = network.SourceTable(edge.sid)->FindRow(edge.soid);
  if (!feature) throw HrException(E_UNEXPECTED, Format(L"Feature {} of source {} is gone.", edge.soid, edge.sid));
  const Ref<Geometry> shape = feature->Shape();
  if (!shape || shape->IsEmpty()) return nullptr;
  // The stretch comes sorted, so an edge traveled from 0.8 to 0.2 is cut from 0.2 to 0.8 and keeps
  // the digitized direction.
  const Ref<Geometry> cut = shape->SubCurve(stretch.first, stretch.second, shapes_.FractionMetric());
  if (!shapes_.HasZ()) cut->SetHasZ(false);
  return cut;
}

Ref<Geometry> DirectionsDumpInput::GetDumpJunctionPoint(const junction_element& junction) const {
  const Ref<Geometry> point = shapes_.JunctionShape(junction);
  return point && !point->IsEmpty() ? point : nullptr;
}

}  // namespace kovu::DirectionsX
