#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/framework/time_zone.h"
#include "platform/geometry/geometry.h"

namespace kovu {

class Table;

/// The time-zone polygons of a feature class, each named by a text field, for finding the zone of many points in turn.
/// Points of one zone tend to come together, so the zone found last is tried first; only points near a boundary are
/// tested against the exact polygon.
class TimeZonePolygonIndex {
 public:
  /// Throws E_INVALIDARG when `zones` holds no polygons, lacks the field or is in no projected or geographic system.
  /// Features without a name are left out.
  TimeZonePolygonIndex(Table& zones, std::wstring_view name_field);

  /// The name of the zone that holds the point, whatever its spatial reference; none outside every zone.
  std::optional<std::wstring> FindTimeZoneName(const Geometry& point);
  /// Null for a name that the time-zone database does not know.
  const TimeZone* GetTimeZone(const std::wstring& name);

  /// How near a boundary a point must be to be tested exactly, in units of the zones' system.
  double tolerance() const { return tolerance_; }

 private:
  struct Zone {
    std::wstring name;
    Ref<Geometry> exact;
    Ref<Geometry> generalized;
    Envelope bounds;
  };

  Ref<SpatialReference> reference_;
  double tolerance_ = 0;
  std::vector<Zone> zones_;
  std::vector<size_t> order_;  // most recently found first
  std::vector<size_t> near_boundary_;
  std::unordered_map<std::wstring, std::optional<TimeZone>> time_zones_;
};

}  // namespace kovu
