#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/com/variant.h"
#include "platform/framework/gp_messages.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "travexor/snap/gps_point_table.h"
#include "travexor/snap/match_types.h"
#include "travexor/snap/road_properties.h"

namespace kovu::snap {

/// Values of road properties by source ID, then object ID: one value per property, in the order they were asked for.
using FeatureValues = std::unordered_map<int32_t, std::unordered_map<int32_t, std::vector<Variant>>>;
using FeatureShapes = std::unordered_map<int32_t, std::unordered_map<int32_t, Ref<Geometry>>>;

/// Everything one solve produces, handed on whole to its result.
struct SnapToRoadsResultBuilder {
  Ref<Messages> messages = Make<Messages>();
  GPSPointTable points;
  std::vector<SnappedPointResult> point_results;
  std::vector<MatchedLinePiece> line_pieces;
  std::vector<ResolvedRoadProperty> point_properties;
  std::vector<ResolvedRoadProperty> line_properties;
  FeatureShapes line_shapes;
  FeatureValues point_values_along;
  FeatureValues point_values_against;
  FeatureValues line_values_along;
  FeatureValues line_values_against;
  bool has_unsnapped_points = false;
  bool return_location_fields = false;
  HRESULT status = S_OK;
  /// Of the matched places.
  Ref<SpatialReference> network_reference;

  void AddWarning(std::wstring_view text) const { messages->Add(Severity::kWarning, E_FAIL, text); }
  /// Stores the status; a failure also becomes an error message with its text.
  void RecordStatus(HRESULT code, std::wstring_view text);
};

}  // namespace kovu::snap
