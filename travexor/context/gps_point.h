#pragma once

#include "platform/store/row.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/location.h"

namespace kovu {

inline constexpr Guid CLSID_RZGPSPoint{"{2FBC526B-80CC-4619-ADEC-D9A90F979470}"};

/// Reads the rows of one input, one after another, as GPS fixes: a point with a bearing, a bearing tolerance and a
/// latency, each cleaned of what cannot be used.
class RZGPSPoint final : public Implements<Unknown, IRZGPSPoint> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZGPSPoint, L"RZGPSPoint"};

  /// Where the values are found. A field that the input lacks has the index -1.
  struct Layout {
    /// Of a multipoint the first point is taken. Rows of any other type give no fix.
    GeometryType shape_type = GeometryType::kPoint;
    /// The points are projected into it, unless it is null.
    Ref<SpatialReference> spatial_reference;
    int bearing_field = -1;
    int latency_field = -1;
    int tolerance_field = -1;
    /// In degrees, for a row that has a bearing but no tolerance.
    double default_tolerance = 0;
  };

  explicit RZGPSPoint(Layout layout) : layout_(std::move(layout)), tolerance_(layout_.default_tolerance) {}

  HRESULT get_Point(Ref<Geometry>* point) override { return Give(point, point_); }
  HRESULT get_Bearing(Variant* bearing) override { return Give(bearing, bearing_); }
  HRESULT get_NavLatency(Variant* latency) override { return Give(latency, latency_); }
  HRESULT get_BearingTol(Variant* tolerance) override { return Give(tolerance, tolerance_); }
  HRESULT get_Row(Ref<Row>* row) override { return Give(row, row_); }
  HRESULT Load(Row* row) override;

 private:
  void ReadPoint(const Row& row);
  void ReadBearing(const Row& row);

  const Layout layout_;
  Ref<Row> row_;
  Ref<Geometry> point_;
  Variant bearing_;
  Variant latency_;
  Variant tolerance_;
};

}  // namespace kovu
