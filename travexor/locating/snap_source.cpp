/*
 * Looks a named source up in the network's schema and gathers what a search on it needs, failing
 * at once for a source that cannot be searched.
 */
#include "travexor/locating/snap_source.h"

#include "travexor/locating/source_geometry.h"

namespace kovu {

SnapSource::SnapSource(NetworkDataset& dataset, std::wstring_view name)
    : network(&dataset),
      reference(dataset.GetSpatialReference()),
      uses_z(MatchesInThreeDimensions(dataset)),
      metric(PositionMetric(dataset)) {
  const NetworkSource* source = dataset.schema().FindSource(name);
  if (!source || !source->locatable) throw HrException(E_INVALIDARG);
  id = source->id;
  element_type = source->element_type();
  table = dataset.SourceTable(id);
  // Points are the only other shape that passes the next line, so a false flag means points.
  has_lines = table->ShapeType() == GeometryType::kPolyline;
  if (!has_lines && table->ShapeType() != GeometryType::kPoint) throw HrException(E_INVALIDARG);
}

}  // namespace kovu
