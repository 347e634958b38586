/*
 * Finds the time zone polygon that holds a point, and the time zone for a name. Each polygon is
 * kept both exact and simplified: the simplified one settles points well away from a boundary, and
 * the exact one is consulted only for points near it. Lookups reorder the search list and reuse a
 * scratch list without a lock, so one index must not be searched by several threads at once.
 */
#include "travexor/traffic/providers/time_zone_index.h"

#include <algorithm>
#include <numbers>

#include "platform/com/error.h"
#include "platform/geometry/topology.h"
#include "platform/store/table.h"

namespace kovu {
namespace {

// Points this near a zone's boundary are tested against its exact shape: 92.6 m, or 0.05° on a globe.
constexpr double kProjectedToleranceMeters = 92.6;
constexpr double kGeographicToleranceRadians = 0.05 * std::numbers::pi / 180;

double ToleranceOf(const SpatialReference* reference) {
  if (reference != nullptr && reference->IsProjected()) return kProjectedToleranceMeters / reference->MetersPerUnit();
  if (reference != nullptr && reference->IsGeographic()) {
    return kGeographicToleranceRadians / reference->RadiansPerUnit();
  }
  throw HrException(E_INVALIDARG, L"The time zones are in no projected or geographic coordinate system.");
}

}  // namespace

TimeZonePolygonIndex::TimeZonePolygonIndex(Table& zones, std::wstring_view name_field) {
  if (!zones.IsFeatureClass() || zones.ShapeType() != GeometryType::kPolygon) {
    throw HrException(E_INVALIDARG, L"The time zones must be polygons.");
  }
  const int name_index = zones.FindField(name_field);
  if (name_index < 0)
    throw HrException(E_INVALIDARG, L"The time zones have no field " + std::wstring(name_field) + L".");
  reference_ = zones.GetSpatialReference();
  tolerance_ = ToleranceOf(reference_.get());

  const Ref<Cursor> features = zones.Search();
  while (const Ref<Row> feature = features->Next()) {
    const Variant& name = feature->Value(name_index);
    const Ref<Geometry> shape = feature->ShapeCopy();
    if (!name.IsText() || name.Text().empty() || !shape || shape->IsEmpty()) continue;
    Ref<Geometry> generalized = shape->Copy();
    generalized->Generalize(tolerance_);
    // The bounds come from the exact shape, so a zone that simplifying has emptied can still be
    // found.
    zones_.push_back({std::wstring(name.Text()), shape, std::move(generalized), shape->Bounds()});
  }
  order_.resize(zones_.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
}

std::optional<std::wstring> TimeZonePolygonIndex::FindTimeZoneName(const Geometry& point) {
  Ref<Geometry> projected = point.Copy();
  // Bounds and distances below are in the zones' coordinates, so the copy is projected before its
  // position is read.
  if (reference_) projected->Project(reference_);
  const Vertex& position = projected->Position();

  near_boundary_.clear();
  std::optional<size_t> found;
  for (size_t rank = 0; rank < order_.size() && !found; ++rank) {
    const Zone& zone = zones_[order_[rank]];
    if (!zone.bounds.Contains(position)) continue;
    // A ring of the zone runs clockwise around its inside, so a point on the right of the nearest boundary is in it.
    const CurveHit hit = NearestPoint(zone.generalized->Curve(), position);
    // Within the tolerance the simplified boundary may lie on the wrong side of the point, so the
    // zone is put off for the exact test.
    if (hit.distance <= tolerance_ || zone.generalized->IsEmpty()) {
      near_boundary_.push_back(rank);
    } else if (hit.right_side) {
      found = rank;
    }
  }
  // Reached without a result only if no zone held the point clearly, which spares most points the
  // exact test.
  if (!found) {
    const auto inside = std::ranges::find_if(
        near_boundary_, [&](size_t rank) { return Contains(*zones_[order_[rank]].exact, *projected); });
    if (inside == near_boundary_.end()) return std::nullopt;
    found = *inside;
  }
  const size_t zone = order_[*found];
  // Moves the zone found to the front, as the next point is often in the same one: with rank 2,
  // the order 0, 1, 2, 3 becomes 2, 0, 1, 3. The zone's index is read before this, because ranks
  // change here.
  std::rotate(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(*found),
              order_.begin() + static_cast<std::ptrdiff_t>(*found) + 1);
  return zones_[zone].name;
}

const TimeZone* TimeZonePolygonIndex::GetTimeZone(const std::wstring& name) {
  auto known = time_zones_.find(name);
  // A failed search is stored too, so an unknown name is looked up once and gives null from then
  // on.
  if (known == time_zones_.end()) known = time_zones_.emplace(name, TimeZone::Find(name)).first;
  return known->second ? &*known->second : nullptr;
}

}  // namespace kovu
